/*
 * Turns a display lease into a short text and back, and uses the file's flock state to show
 * whether launchers still hold it. Writing builds the text, puts it in a temporary file, locks
 * that and renames it into place; reading checks the opened file first and then parses it
 * strictly, so one wrong byte rejects the whole lease. The open descriptor travels in LeaseFile
 * and carries the lock, so a written lease is held only while it stays open. Functions that take a
 * folder expect an open directory descriptor and work relative to it.
 */
#include "lease_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launch/bounded_copy.h"

namespace {

const char LeaseHeader[] = "vgalaunch display lease 2\n";
const char LeaseEnd[] = "end\n";
// A lease is a few hundred bytes; anything larger is no lease and is not read through.
constexpr int MaxLeaseBytes = 2048;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// --- the file's text ------------------------------------------------------------------------------

int AppendNumber(char* text, int at, long long value) {
    // snprintf returns the length the full text needs, even when it was cut, so reaching the limit
    // counts as failure. At 2040, the value 1234567 needs 8 characters with its blank; 2048 is not
    // below MaxLeaseBytes, and the result is -1.
    int written = snprintf(text + at, MaxLeaseBytes - at, " %lld", value);
    return written > 0 && at + written < MaxLeaseBytes ? at + written : -1;
}

// A position of -1 means an earlier piece did not fit. It passes through every later step
// unchanged, so LeaseText needs to test only the final result.
int AppendRecord(char* text, int at, const char* label, const DisplayModeRecord& record) {
    at = at >= 0 ? CopyText(label, text, at, MaxLeaseBytes) : -1;
    const long long fields[] = {record.Crtc,
                                record.Output,
                                record.Mode,
                                record.X,
                                record.Y,
                                record.Rotation,
                                record.ScreenWidth,
                                record.ScreenHeight,
                                record.ScreenWidthMm,
                                record.ScreenHeightMm,
                                record.OutputCount};
    for (long long field : fields)
        at = at >= 0 ? AppendNumber(text, at, field) : -1;
    for (int i = 0; i < record.OutputCount && at >= 0; ++i)
        at = AppendNumber(text, at, record.Outputs[i]);
    return at >= 0 ? CopyText("\n", text, at, MaxLeaseBytes) : -1;
}

// The order of the pieces and fields must match ParseLease and ReadRecord exactly; a change to one
// side makes every new lease unreadable. Returns the text's length, or -1 if it does not fit.
int LeaseText(const LeaseFile& lease, char (&text)[MaxLeaseBytes]) {
    int at = CopyText(LeaseHeader, text, 0, MaxLeaseBytes);
    at = at >= 0 ? CopyText("server ", text, at, MaxLeaseBytes) : -1;
    at = at >= 0 ? CopyText(lease.Server, text, at, MaxLeaseBytes) : -1;
    at = at >= 0 ? CopyText("\n", text, at, MaxLeaseBytes) : -1;
    at = AppendRecord(text, at, "recorded", lease.Recorded);
    at = AppendRecord(text, at, "switched", lease.Switched);
    return at >= 0 ? CopyText(LeaseEnd, text, at, MaxLeaseBytes) : -1;
}

// A strict reader of that text: each piece exactly where it belongs, every number in its range.
struct Reader {
    const char* At;
    const char* End;
    // Once set, it stays set and later reads consume nothing more, so callers can read a run of
    // fields and check once at the end.
    bool Failed;

    bool Take(const char* expected) {
        size_t length = strlen(expected);
        if (Failed || static_cast<size_t>(End - At) < length || memcmp(At, expected, length) != 0)
            return !(Failed = true);
        At += length;
        return true;
    }
    long long Number(long long lowest, long long highest) {
        if (Failed || !Take(" "))
            return 0;
        bool negative = At < End && *At == '-';
        if (negative)
            ++At;
        long long value = 0;
        const char* digits = At;
        // Twelve digits at most keep the value far from overflow; a thirteenth digit is left
        // unread and fails the check below. The largest limit in use, 4294967295, has ten.
        while (At < End && IsDigit(*At) && At - digits < 12)
            value = value * 10 + (*At++ - '0');
        value = negative ? -value : value;
        if (At == digits || (At < End && IsDigit(*At)) || value < lowest || value > highest)
            Failed = true;
        return value;
    }
    // 32 lowercase hexadecimal digits after a blank.
    void Identity(char (&id)[ServerIdCapacity]) {
        Take(" ");
        int length = ServerIdCapacity - 1;
        for (int i = 0; i < length && !Failed; ++i) {
            char c = At < End ? *At : '\0';
            if (!IsDigit(c) && !(c >= 'a' && c <= 'f'))
                Failed = true;
            id[i] = c;
            // At the end of the text this steps one past End, but only with Failed set, which Take
            // and Number test before they measure what is left.
            ++At;
        }
        id[Failed ? 0 : length] = '\0';
    }
};

// A screen's size in millimetres is unknown (0) or within what any screen could measure: from a
// hundredth of a millimetre to ten millimetres a pixel.
bool PlausibleMillimetres(int millimetres, int pixels) {
    // For 1920 pixels this accepts 20 to 19200 mm: 19 * 100 is below 1920, 20 * 100 is not. The
    // products are 64-bit because the millimetres read may be as large as an int holds.
    return millimetres == 0 || (millimetres * 100LL >= pixels && millimetres <= pixels * 10LL);
}

// Each output at most once.
bool DistinctOutputs(const DisplayModeRecord& record) {
    for (int i = 0; i < record.OutputCount; ++i) {
        for (int j = 0; j < i; ++j) {
            if (record.Outputs[i] == record.Outputs[j])
                return false;
        }
    }
    return true;
}

void ReadRecord(Reader& reader, const char* label, DisplayModeRecord& record) {
    record = DisplayModeRecord{};
    reader.Take(label);
    const long long Id = 0xFFFFFFFFLL;
    record.Crtc = static_cast<uint32_t>(reader.Number(1, Id));
    record.Output = static_cast<uint32_t>(reader.Number(1, Id));
    record.Mode = static_cast<uint32_t>(reader.Number(1, Id));
    // The ranges from here to the screen's height are those of the 16-bit fields the values are
    // cast to when the change is sent, so no cast can alter them.
    record.X = static_cast<int>(reader.Number(-32768, 32767));
    record.Y = static_cast<int>(reader.Number(-32768, 32767));
    record.Rotation = static_cast<uint16_t>(reader.Number(1, 0xFFFF));
    record.ScreenWidth = static_cast<int>(reader.Number(1, 65535));
    record.ScreenHeight = static_cast<int>(reader.Number(1, 65535));
    record.ScreenWidthMm = static_cast<int>(reader.Number(0, 0x7FFFFFFF));
    record.ScreenHeightMm = static_cast<int>(reader.Number(0, 0x7FFFFFFF));
    record.OutputCount = static_cast<int>(reader.Number(1, MaxModeOutputs));
    // Number returns its value even when it is out of range, so Failed has to be tested before the
    // count is used to index Outputs.
    for (int i = 0; i < record.OutputCount && !reader.Failed; ++i)
        record.Outputs[i] = static_cast<uint32_t>(reader.Number(1, Id));
    reader.Take("\n");
    if (!reader.Failed &&
        (!DistinctOutputs(record) || !PlausibleMillimetres(record.ScreenWidthMm, record.ScreenWidth) ||
         !PlausibleMillimetres(record.ScreenHeightMm, record.ScreenHeight)))
        reader.Failed = true;
    record.Valid = !reader.Failed;
}

bool ParseLease(const char* text, int length, LeaseFile& lease) {
    Reader reader{text, text + length, false};
    reader.Take(LeaseHeader);
    reader.Take("server");
    reader.Identity(lease.Server);
    reader.Take("\n");
    ReadRecord(reader, "recorded", lease.Recorded);
    ReadRecord(reader, "switched", lease.Switched);
    reader.Take(LeaseEnd);
    // The text does not say which record is for the restore, nor repeat the server in each; both
    // are filled in here, as the restore compares the record's server with the one it reaches.
    lease.Recorded.IsRestore = true;
    memcpy(lease.Recorded.Server, lease.Server, ServerIdCapacity);
    memcpy(lease.Switched.Server, lease.Server, ServerIdCapacity);
    // Text after the end line also makes the lease bad, just as a missing end line does.
    return !reader.Failed && reader.At == reader.End;
}

// Reads the whole file, at most MaxLeaseBytes; -1 on an error or a larger file.
int ReadWhole(int descriptor, char (&text)[MaxLeaseBytes + 1]) {
    int length = 0;
    // The buffer is one byte larger than a lease may be, so a file that grew after its size was
    // checked is noticed: reading 2049 bytes gives -1.
    while (length < MaxLeaseBytes + 1) {
        ssize_t got = read(descriptor, text + length, sizeof text - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        length += static_cast<int>(got);
    }
    return length > MaxLeaseBytes ? -1 : length;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "<lease name>+<pid>": '+' never occurs in an encoded name, so no lease has this name.
bool TemporaryName(const char* name, char (&temporary)[LeaseNameCapacity + 16]) {
    int at = CopyText(name, temporary, 0, sizeof temporary);
    return at >= 0 && snprintf(temporary + at, sizeof temporary - at, "+%ld", static_cast<long>(getpid())) > 0;
}

// Removes the temporary leases of launchers that were killed while they wrote one: their process
// is gone. Called within a section, so no live launcher's file is ever taken for one.
void RemoveOrphanedTemporaries(int folder, const char* name) {
    // Opens the folder anew because closedir closes the descriptor given to fdopendir, and the
    // caller's must stay open.
    int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listed = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!listed) {
        if (listing >= 0)
            close(listing);
        return;
    }
    size_t length = strlen(name);
    while (dirent* entry = readdir(listed)) {
        const char* pid = entry->d_name + length + 1;
        // The order of these tests matters: the character at length is read only after the name
        // matched that far, and the one behind it only after the '+'.
        if (strncmp(entry->d_name, name, length) != 0 || entry->d_name[length] != '+' || !IsDigit(*pid))
            continue;
        char* end = nullptr;
        long process = strtol(pid, &end, 10);
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone; EPERM means it runs under another user, and the file stays.
        if (*end == '\0' && process > 0 && kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
            unlinkat(folder, entry->d_name, 0);
    }
    closedir(listed);
}

}  // namespace

bool WriteLease(int folder, const char* name, const LeaseFile& contents, LeaseFile& lease) {
    char text[MaxLeaseBytes];
    char temporary[LeaseNameCapacity + 16];
    int length = LeaseText(contents, text);
    if (length < 0 || !TemporaryName(name, temporary))
        return false;
    RemoveOrphanedTemporaries(folder, name);
    unlinkat(folder, temporary, 0);  // one left by a killed launcher of the same pid
    int descriptor = openat(folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    // The umask may have taken bits from the mode given to openat, and ReadLease accepts exactly
    // 0600, hence the fchmod. The rename comes last, so a failure or a short write before it
    // leaves any earlier lease under the name untouched.
    bool written = fchmod(descriptor, 0600) == 0 && flock(descriptor, LOCK_SH) == 0 &&
                   write(descriptor, text, length) == length && renameat(folder, temporary, folder, name) == 0;
    if (!written) {
        unlinkat(folder, temporary, 0);
        close(descriptor);
        return false;
    }
    lease = contents;
    // The descriptor stays open on success because closing it would release the shared lock. The
    // caller ends the hold with CloseLease.
    lease.Descriptor = descriptor;
    return true;
}

LeaseRead ReadLease(int folder, const char* name, LeaseFile& lease) {
    lease = NoLeaseFile;
    // Not following a link, and not waiting on a FIFO.
    int descriptor = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? LeaseRead::Absent : LeaseRead::Bad;
    struct stat status;
    char text[MaxLeaseBytes + 1];
    int length = -1;
    // The checks are made on the opened descriptor, not on the name, so they apply to the very
    // file that is read even if the name is replaced meanwhile.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        (status.st_mode & 07777) == 0600 && status.st_size <= MaxLeaseBytes)
        length = ReadWhole(descriptor, text);
    if (length < 0 || !ParseLease(text, length, lease)) {
        close(descriptor);
        // A failed parse may have filled in part of the lease, so it is reset before the caller
        // sees it.
        lease = NoLeaseFile;
        return LeaseRead::Bad;
    }
    lease.Descriptor = descriptor;
    return LeaseRead::Valid;
}

void CloseLease(LeaseFile& lease) {
    if (lease.Descriptor >= 0)
        close(lease.Descriptor);
    lease.Descriptor = -1;
}

// An exclusive lock succeeds only if nobody holds one; a shared lock succeeds beside other shared
// ones; if both fail, someone holds it exclusively. The lease must come from ReadLease, without a
// lock: a lock already held through this descriptor would be converted and then released here.
LeaseHold ProbeLease(const LeaseFile& lease) {
    if (flock(lease.Descriptor, LOCK_EX | LOCK_NB) == 0) {
        flock(lease.Descriptor, LOCK_UN);
        return LeaseHold::Unheld;
    }
    if (flock(lease.Descriptor, LOCK_SH | LOCK_NB) == 0) {
        flock(lease.Descriptor, LOCK_UN);
        return LeaseHold::Held;
    }
    return LeaseHold::Restoring;
}

void RemoveLeaseName(int folder, const char* name) {
    // On Linux, unlinking a folder fails with EISDIR, the one case that goes on to the rename. A
    // name that is already absent needs nothing more.
    if (unlinkat(folder, name, 0) == 0 || errno != EISDIR)
        return;
    char aside[LeaseNameCapacity + 16];
    int at = CopyText(name, aside, 0, sizeof aside);
    if (at >= 0 && snprintf(aside + at, sizeof aside - at, "~%ld", static_cast<long>(getpid())) > 0)
        renameat(folder, name, folder, aside);
}

// Another launcher may have renamed its own lease over the name since this one was written. The
// descriptor still refers to the old file, so comparing device and inode keeps the newer lease in
// place.
void RemoveOwnLeaseName(int folder, const char* name, const LeaseFile& lease) {
    struct stat own, named;
    if (lease.Descriptor >= 0 && fstat(lease.Descriptor, &own) == 0 &&
        fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(own, named))
        unlinkat(folder, name, 0);
}
