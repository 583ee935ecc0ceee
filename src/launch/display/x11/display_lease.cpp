#include "display_lease.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "launch/lease_inspect.h"
#include "launch/os/posix/guard_folder.h"
#include "launch/os/posix/monotonic_clock.h"
#include "launch/program_name.h"

namespace {

const char LeasePrefix[] = ".display.";
// The display's lock file, empty and kept like a guard file: the two prefixes differ before any
// byte an encoded name can hold, so no display's lock file is another display's lease.
const char LockPrefix[] = ".lock.";
const char LeaseHeader[] = "vgalaunch display lease 1\n";
const char LeaseEnd[] = "end\n";
// A lease is a few hundred bytes; anything larger is no lease and is not read through.
constexpr int MaxLeaseBytes = 2048;

// How long a launcher waits for the display's lock, and for a restore under way on its display: a
// holder keeps the lock for one display operation at most, and a restore goes on for its retry
// window and one more operation. A local server answers in about a millisecond, so these are
// reached only on a display that hardly answers at all.
const int SectionWaitMs = XOperationCapMs + XSilenceLimitMs;
const int RestoreWaitMs = RestoreRetryMs + XOperationCapMs + XSilenceLimitMs;
const int LockPauseMs = 2;
const int LongestLockPauseMs = 50;

// The lease this launcher holds while its display is switched, and the configuration it puts back
// when it ends last. Kept from SaveCurrentMode to the restore.
struct HeldLease {
    DisplayModeRecord Recorded;
    long Server;
    LeaseFile File;
    bool Written;  // by this launcher, for its switch
};
HeldLease Held = {{}, 0, {-1, 0, {}, {}}, false};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ":5", ":5.0" and "unix:5" name the same screen: the lease is named by the host (none for a local
// display), the display number and the screen. A name of another form is taken as it is.
bool LeaseDisplayName(const char* display, char* name, int capacity) {
    const char* colon = strrchr(display, ':');
    const char* number = colon ? colon + 1 : nullptr;
    const char* end = number;
    while (end && IsDigit(*end))
        ++end;
    const char* screen = end && *end == '.' ? end + 1 : nullptr;
    const char* screenEnd = screen;
    while (screenEnd && IsDigit(*screenEnd))
        ++screenEnd;
    bool plain = number && end > number && (screen ? screenEnd > screen && *screenEnd == '\0' : *end == '\0');
    if (!plain)
        return CopyText(display, name, 0, capacity) >= 0;
    int hostLength = static_cast<int>(colon - display);
    bool local = hostLength == 0 || (hostLength == 4 && strncmp(display, "unix", 4) == 0);
    int at = 0;
    for (int i = 0; !local && i < hostLength; ++i) {
        if (at >= capacity - 1)
            return false;
        name[at++] = display[i];
    }
    int numberLength = static_cast<int>(end - number);
    int screenLength = screen ? static_cast<int>(screenEnd - screen) : 1;
    if (at + 1 + numberLength + 1 + screenLength >= capacity)
        return false;
    name[at++] = ':';
    memcpy(name + at, number, numberLength);
    at += numberLength;
    name[at++] = '.';
    memcpy(name + at, screen ? screen : "0", screenLength);
    at += screenLength;
    name[at] = '\0';
    return true;
}

bool LeaseFileName(const char* prefix, const char* display, char (&file)[LeaseNameCapacity]) {
    int at = CopyText(prefix, file, 0, LeaseNameCapacity);
    return at >= 0 && EncodeFileName(display, file + at, LeaseNameCapacity - at);
}

// The job-control stops: caught signals only leave a note, so these are the ones that could keep
// a launcher from ever giving the lock back.
void HoldStops(sigset_t& previous) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    sigaddset(&stops, SIGTTIN);
    sigaddset(&stops, SIGTTOU);
    sigprocmask(SIG_BLOCK, &stops, &previous);
}

// Takes `operation` on `descriptor` without blocking, trying again until `limitMs` has passed.
bool LockWithin(int descriptor, int operation, int limitMs) {
    long long giveUp = MonotonicNs() + limitMs * NanosecondsPerMs;
    int pause = LockPauseMs;
    while (flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (MonotonicNs() + pause * NanosecondsPerMs >= giveUp)
            return false;
        PauseMs(pause);
        pause = pause * 2 < LongestLockPauseMs ? pause * 2 : LongestLockPauseMs;
    }
    return true;
}

// --- the file's text ------------------------------------------------------------------------------

int AppendNumber(char* text, int at, long long value) {
    int written = snprintf(text + at, MaxLeaseBytes - at, " %lld", value);
    return written > 0 && at + written < MaxLeaseBytes ? at + written : -1;
}

int AppendRecord(char* text, int at, const char* label, const DisplayModeRecord& record) {
    at = at >= 0 ? CopyText(label, text, at, MaxLeaseBytes) : -1;
    const long long fields[] = {record.Crtc,        record.Output,        record.Mode,           record.X,
                                record.Y,           record.Rotation,      record.ScreenWidth,    record.ScreenHeight,
                                record.ScreenWidthMm, record.ScreenHeightMm, record.OutputCount};
    for (long long field : fields)
        at = at >= 0 ? AppendNumber(text, at, field) : -1;
    for (int i = 0; i < record.OutputCount && at >= 0; ++i)
        at = AppendNumber(text, at, record.Outputs[i]);
    return at >= 0 ? CopyText("\n", text, at, MaxLeaseBytes) : -1;
}

int LeaseText(const LeaseFile& lease, char (&text)[MaxLeaseBytes]) {
    int at = CopyText(LeaseHeader, text, 0, MaxLeaseBytes);
    at = at >= 0 ? CopyText("server", text, at, MaxLeaseBytes) : -1;
    at = at >= 0 ? AppendNumber(text, at, lease.Server) : -1;
    at = at >= 0 ? CopyText("\n", text, at, MaxLeaseBytes) : -1;
    at = AppendRecord(text, at, "recorded", lease.Recorded);
    at = AppendRecord(text, at, "switched", lease.Switched);
    return at >= 0 ? CopyText(LeaseEnd, text, at, MaxLeaseBytes) : -1;
}

// A strict reader of that text: each piece exactly where it belongs, every number in its range.
struct Reader {
    const char* At;
    const char* End;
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
        while (At < End && IsDigit(*At) && At - digits < 12)
            value = value * 10 + (*At++ - '0');
        value = negative ? -value : value;
        if (At == digits || (At < End && IsDigit(*At)) || value < lowest || value > highest)
            Failed = true;
        return value;
    }
};

void ReadRecord(Reader& reader, const char* label, DisplayModeRecord& record) {
    record = DisplayModeRecord{};
    reader.Take(label);
    const long long Id = 0xFFFFFFFFLL;
    record.Crtc = static_cast<uint32_t>(reader.Number(1, Id));
    record.Output = static_cast<uint32_t>(reader.Number(1, Id));
    record.Mode = static_cast<uint32_t>(reader.Number(1, Id));
    record.X = static_cast<int>(reader.Number(-32768, 32767));
    record.Y = static_cast<int>(reader.Number(-32768, 32767));
    record.Rotation = static_cast<uint16_t>(reader.Number(1, 0xFFFF));
    record.ScreenWidth = static_cast<int>(reader.Number(1, 65535));
    record.ScreenHeight = static_cast<int>(reader.Number(1, 65535));
    record.ScreenWidthMm = static_cast<int>(reader.Number(0, 0x7FFFFFFF));
    record.ScreenHeightMm = static_cast<int>(reader.Number(0, 0x7FFFFFFF));
    record.OutputCount = static_cast<int>(reader.Number(1, MaxModeOutputs));
    for (int i = 0; i < record.OutputCount && !reader.Failed; ++i)
        record.Outputs[i] = static_cast<uint32_t>(reader.Number(1, Id));
    reader.Take("\n");
    record.Valid = !reader.Failed;
}

bool ParseLease(const char* text, int length, LeaseFile& lease) {
    Reader reader{text, text + length, false};
    reader.Take(LeaseHeader);
    reader.Take("server");
    lease.Server = static_cast<long>(reader.Number(0, 0x7FFFFFFF));
    reader.Take("\n");
    ReadRecord(reader, "recorded", lease.Recorded);
    ReadRecord(reader, "switched", lease.Switched);
    reader.Take(LeaseEnd);
    lease.Recorded.IsRestore = true;
    return !reader.Failed && reader.At == reader.End;
}

// Reads the whole file, at most MaxLeaseBytes; -1 on an error or a larger file.
int ReadWhole(int descriptor, char (&text)[MaxLeaseBytes + 1]) {
    int length = 0;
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

// The process id of the server at the other end of a local connection, 0 where it cannot be told
// (a connection over TCP, a server in another process namespace).
long ServerProcess(const XConnection& x) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(x.Api->FileDescriptor(x.Connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return 0;
    return peer.pid;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// "<lease name>+<pid>": '+' never occurs in an encoded name, so no lease has this name.
bool TemporaryName(const LeaseSection& section, char (&name)[LeaseNameCapacity + 16]) {
    int at = CopyText(section.FileName, name, 0, sizeof name);
    return at >= 0 && snprintf(name + at, sizeof name - at, "+%ld", static_cast<long>(getpid())) > 0;
}

// Removes the temporary leases of launchers that were killed while they wrote one: their process
// is gone. Within a section, so no live launcher's file is ever taken for one.
void RemoveOrphanedTemporaries(const LeaseSection& section) {
    int listing = openat(section.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!folder) {
        if (listing >= 0)
            close(listing);
        return;
    }
    size_t length = strlen(section.FileName);
    while (dirent* entry = readdir(folder)) {
        const char* pid = entry->d_name + length + 1;
        if (strncmp(entry->d_name, section.FileName, length) != 0 || entry->d_name[length] != '+' || !IsDigit(*pid))
            continue;
        char* end = nullptr;
        long process = strtol(pid, &end, 10);
        if (*end == '\0' && process > 0 && kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH)
            unlinkat(section.Folder, entry->d_name, 0);
    }
    closedir(folder);
}

// Writes the lease whole under a temporary name, takes its shared lock and only then renames it
// into place: no other launcher ever sees it partly written or unheld.
bool WriteLease(const LeaseSection& section, const LeaseFile& contents, LeaseFile& lease) {
    char text[MaxLeaseBytes];
    char temporary[LeaseNameCapacity + 16];
    int length = LeaseText(contents, text);
    if (length < 0 || !TemporaryName(section, temporary))
        return false;
    RemoveOrphanedTemporaries(section);
    unlinkat(section.Folder, temporary, 0);  // one left by a killed launcher of the same pid
    int descriptor = openat(section.Folder, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    bool written = fchmod(descriptor, 0600) == 0 && flock(descriptor, LOCK_SH) == 0 &&
                   write(descriptor, text, length) == length &&
                   renameat(section.Folder, temporary, section.Folder, section.FileName) == 0;
    if (!written) {
        unlinkat(section.Folder, temporary, 0);
        close(descriptor);
        return false;
    }
    lease = contents;
    lease.Descriptor = descriptor;
    return true;
}

const xcb_randr_get_output_info_reply_t* OutputInfo(const RandrView& view, uint32_t output) {
    for (int i = 0; i < view.OutputCount; ++i) {
        if (view.OutputIds[i] == output)
            return view.Outputs[i];
    }
    return nullptr;
}

const xcb_randr_get_crtc_info_reply_t* CrtcInfo(const RandrView& view, uint32_t crtc) {
    for (int i = 0; i < view.CrtcCount; ++i) {
        if (view.CrtcIds[i] == crtc)
            return view.Crtcs[i];
    }
    return nullptr;
}

bool ListsMode(const XConnection& x, const xcb_randr_get_output_info_reply_t& output, uint32_t mode) {
    const xcb_randr_mode_t* modes = x.Api->OutputModes(&output);
    for (int i = 0; i < output.num_modes; ++i) {
        if (modes[i] == mode)
            return true;
    }
    return false;
}

template <typename Id>
bool Holds(const Id* ids, int count, uint32_t id) {
    for (int i = 0; i < count; ++i) {
        if (ids[i] == id)
            return true;
    }
    return false;
}

// The state of the lease as a tool sees it, within a section and on the display's view; `inForce`
// tells whether a launcher would take its recorded configuration now.
LeaseFinding Judge(const LeaseSection& section, const XConnection* x, const RandrView* view, LeaseFile& lease,
                   bool& inForce) {
    inForce = false;
    LeaseRead read = ReadLease(section, lease);
    if (read != LeaseRead::Valid)
        return read == LeaseRead::Absent ? LeaseFinding::None : LeaseFinding::Bad;
    if (x && view) {
        DisplayModeRecord current{};
        RecordCurrentMode(*x, *view, current);
        inForce = LeaseApplies(lease, *x, *view, current);
    }
    LeaseHold hold = ProbeLease(lease);
    if (hold != LeaseHold::Unheld)
        return hold == LeaseHold::Held ? LeaseFinding::Held : LeaseFinding::Restoring;
    if (!x || !view)
        return LeaseFinding::Unverified;
    return inForce ? LeaseFinding::Applies : LeaseFinding::Stale;
}

void FillLook(const LeaseSection& section, const LeaseFile& lease, LeaseFinding finding, LeaseLook& look) {
    look.Finding = finding;
    CopyText(section.Display, look.Display, 0, LeaseTextCapacity);
    int at = CopyText(section.Guard.FolderParent, look.Path, 0, LeaseTextCapacity);
    at = at >= 0 ? CopyText("/", look.Path, at, LeaseTextCapacity) : -1;
    at = at >= 0 ? CopyText(section.Guard.FolderName, look.Path, at, LeaseTextCapacity) : -1;
    at = at >= 0 ? CopyText("/", look.Path, at, LeaseTextCapacity) : -1;
    if (at >= 0)
        CopyText(section.FileName, look.Path, at, LeaseTextCapacity);
    look.Recorded = lease.Recorded;
    look.Switched = lease.Switched;
}

// Reads the display and judges its lease within a section; `act` then gets the finding.
template <typename Act>
void OnDisplayLease(LeaseLook& look, Act act) {
    look = LeaseLook{};
    LeaseSection section;
    BeginLeaseSection(section);
    if (section.Locked) {
        XConnection x;
        RandrView view{};
        bool ready = OpenXConnection(x) == XOpenResult::Open &&
                     ReadRandrView(x, view) == ViewResult::Ready;
        LeaseFile lease{-1, 0, {}, {}};
        bool inForce = false;
        LeaseFinding finding = Judge(section, ready ? &x : nullptr, ready ? &view : nullptr, lease, inForce);
        DisplayModeRecord* records[] = {&lease.Recorded, &lease.Switched};
        for (DisplayModeRecord* record : records) {
            if (ready && record->Valid) {
                record->Answer.RootDepth = x.Screen->root_depth;
                KeepModeFigures(x, view, *record);
            }
        }
        FreeRandrView(view);
        CloseXConnection(x);
        FillLook(section, lease, finding, look);
        look.SwitchedInForce = inForce;
        act(section, lease, finding);
        CloseLease(lease);
    }
    EndLeaseSection(section);
}

}  // namespace

void BeginLeaseSection(LeaseSection& section) {
    section.Folder = section.Lock = -1;
    section.Locked = section.StopsHeld = false;
    section.Guard = GuardAnswer{};
    section.FileName[0] = section.Display[0] = '\0';
    const char* display = getenv("DISPLAY");
    char lockName[LeaseNameCapacity];
    if (!display || !display[0] || !LeaseDisplayName(display, section.Display, LeaseNameCapacity) ||
        !LeaseFileName(LeasePrefix, section.Display, section.FileName) ||
        !LeaseFileName(LockPrefix, section.Display, lockName))
        return;
    HoldStops(section.Previous);
    section.StopsHeld = true;
    section.Folder = OpenGuardFolder(section.Guard);
    struct stat status;
    if (section.Folder >= 0)
        section.Lock = OpenLockFile(section.Folder, lockName, status);
    section.Locked = section.Lock >= 0 && LockWithin(section.Lock, LOCK_EX, SectionWaitMs);
}

void EndLeaseSection(LeaseSection& section) {
    if (section.Lock >= 0)
        close(section.Lock);  // and with it the lock
    if (section.Folder >= 0)
        close(section.Folder);
    section.Folder = section.Lock = -1;
    section.Locked = false;
    if (section.StopsHeld)
        sigprocmask(SIG_SETMASK, &section.Previous, nullptr);
    section.StopsHeld = false;
}

LeaseRead ReadLease(const LeaseSection& section, LeaseFile& lease) {
    lease = LeaseFile{-1, 0, {}, {}};
    if (!section.Locked)
        return LeaseRead::Absent;
    // Not following a link, and not waiting on a FIFO.
    int descriptor =
        openat(section.Folder, section.FileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? LeaseRead::Absent : LeaseRead::Bad;
    struct stat status;
    char text[MaxLeaseBytes + 1];
    int length = -1;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
        (status.st_mode & 07777) == 0600 && status.st_size <= MaxLeaseBytes)
        length = ReadWhole(descriptor, text);
    if (length < 0 || !ParseLease(text, length, lease)) {
        close(descriptor);
        lease = LeaseFile{-1, 0, {}, {}};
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

void RemoveLease(const LeaseSection& section) {
    if (section.Locked && unlinkat(section.Folder, section.FileName, 0) != 0 && errno == EISDIR)
        unlinkat(section.Folder, section.FileName, AT_REMOVEDIR);
}

void RemoveOwnLease(const LeaseSection& section, const LeaseFile& lease) {
    struct stat own, named;
    if (section.Locked && lease.Descriptor >= 0 && fstat(lease.Descriptor, &own) == 0 &&
        fstatat(section.Folder, section.FileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(own, named))
        unlinkat(section.Folder, section.FileName, 0);
}

bool SameConfiguration(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    if (!a.Valid || !b.Valid || a.Crtc != b.Crtc || a.Output != b.Output || a.Mode != b.Mode || a.X != b.X ||
        a.Y != b.Y || a.Rotation != b.Rotation || a.OutputCount != b.OutputCount || a.ScreenWidth != b.ScreenWidth ||
        a.ScreenHeight != b.ScreenHeight || a.ScreenWidthMm != b.ScreenWidthMm || a.ScreenHeightMm != b.ScreenHeightMm)
        return false;
    for (int i = 0; i < a.OutputCount; ++i) {
        if (a.Outputs[i] != b.Outputs[i])
            return false;
    }
    return true;
}

bool ServerHas(const XConnection& x, const RandrView& view, const DisplayModeRecord& record) {
    const xcb_randr_get_crtc_info_reply_t* crtc = CrtcInfo(view, record.Crtc);
    const xcb_randr_get_output_info_reply_t* output = OutputInfo(view, record.Output);
    if (!crtc || !output || !ListsMode(x, *output, record.Mode) || !Holds(record.Outputs, record.OutputCount, record.Output))
        return false;
    for (int i = 0; i < record.OutputCount; ++i) {
        if (!OutputInfo(view, record.Outputs[i]))
            return false;
    }
    // One rotation, and reflections, all among what the CRTC offers.
    unsigned rotation = record.Rotation & 0x0F;
    bool oneRotation = rotation && !(rotation & (rotation - 1));
    const xcb_randr_get_screen_size_range_reply_t& range = *view.SizeRange;
    return oneRotation && (record.Rotation & ~crtc->rotations) == 0 && range.min_width <= record.ScreenWidth &&
           record.ScreenWidth <= range.max_width && range.min_height <= record.ScreenHeight &&
           record.ScreenHeight <= range.max_height;
}

bool ResourcesHold(const XConnection& x, const xcb_randr_get_screen_resources_current_reply_t& resources,
                   const DisplayModeRecord& record) {
    const XcbApi& api = *x.Api;
    const xcb_randr_mode_info_t* modes = api.ResourceModes(&resources);
    bool mode = false;
    for (int i = 0; i < resources.num_modes; ++i)
        mode = mode || modes[i].id == record.Mode;
    bool outputs = record.OutputCount >= 1 && record.OutputCount <= MaxModeOutputs;
    for (int i = 0; outputs && i < record.OutputCount; ++i)
        outputs = Holds(api.ResourceOutputs(&resources), resources.num_outputs, record.Outputs[i]);
    return mode && outputs && Holds(api.ResourceCrtcs(&resources), resources.num_crtcs, record.Crtc);
}

bool LeaseApplies(const LeaseFile& lease, const XConnection& x, const RandrView& view,
                  const DisplayModeRecord& current) {
    return lease.Server == ServerProcess(x) && SameConfiguration(lease.Switched, current) &&
           ServerHas(x, view, lease.Recorded);
}

void TakeLeasedRecord(const LeaseSection& section, const XConnection& x, const RandrView& view,
                      DisplayModeRecord& saved) {
    LeaseFile lease;
    if (ReadLease(section, lease) == LeaseRead::Valid && LeaseApplies(lease, x, view, saved)) {
        DisplayAnswer answer = saved.Answer;
        saved = lease.Recorded;
        saved.Answer = answer;
    }
    CloseLease(lease);
    Held.Recorded = saved;
    Held.Server = ServerProcess(x);
}

void EnterLease(LeaseSection& section, const DisplayModeRecord& target) {
    long long giveUp = MonotonicNs() + RestoreWaitMs * NanosecondsPerMs;
    int pause = LockPauseMs;
    while (section.Locked && Held.Recorded.Valid) {
        LeaseFile lease;
        LeaseRead read = ReadLease(section, lease);
        if (read == LeaseRead::Valid) {
            LeaseHold hold = ProbeLease(lease);
            if (hold == LeaseHold::Held && flock(lease.Descriptor, LOCK_SH | LOCK_NB) == 0) {
                // Launchers already run on the switched display: this one joins them.
                Held.File = lease;
                Held.Recorded = lease.Recorded;
                return;
            }
            CloseLease(lease);
            if (hold == LeaseHold::Restoring) {
                // The last launcher puts the display back now: wait for it to finish.
                if (MonotonicNs() + pause * NanosecondsPerMs >= giveUp)
                    return;
                EndLeaseSection(section);
                PauseMs(pause);
                pause = pause * 2 < LongestLockPauseMs ? pause * 2 : LongestLockPauseMs;
                BeginLeaseSection(section);
                continue;
            }
        } else if (read == LeaseRead::Bad) {
            RemoveLease(section);
        }
        // None, a bad one, or one that nobody holds: SaveCurrentMode has already taken over its
        // recorded configuration where it applied; a new lease replaces it.
        Held.Written = WriteLease(section, LeaseFile{-1, Held.Server, Held.Recorded, target}, Held.File);
        return;
    }
}

bool LeaveLease(DisplayModeRecord& restore) {
    if (Held.File.Descriptor < 0)
        return true;
    // The conversion fails while another launcher still holds its shared lock.
    if (flock(Held.File.Descriptor, LOCK_EX | LOCK_NB) != 0) {
        CloseLease(Held.File);
        return false;
    }
    restore = Held.File.Recorded;
    return true;
}

void WithdrawLease(const LeaseSection& section) {
    if (Held.Written)
        RemoveOwnLease(section, Held.File);
    CloseLease(Held.File);
}

void FinishLease(const LeaseSection& section, bool finalAnswer) {
    if (finalAnswer)
        RemoveOwnLease(section, Held.File);
    CloseLease(Held.File);
}

void InspectDisplayLease(LeaseLook& look) {
    OnDisplayLease(look, [](const LeaseSection&, const LeaseFile&, LeaseFinding) {});
}

LeaseRestore RestoreDisplayLease(LeaseLook& look) {
    LeaseRestore result = LeaseRestore::NothingLeft;
    OnDisplayLease(look, [&](LeaseSection& section, LeaseFile& lease, LeaseFinding finding) {
        switch (finding) {
        case LeaseFinding::Held:
        case LeaseFinding::Restoring:
            result = LeaseRestore::StillHeld;
            break;
        case LeaseFinding::Stale:
        case LeaseFinding::Bad:
            RemoveLease(section);
            result = LeaseRestore::Removed;
            break;
        case LeaseFinding::Applies: {
            // Held exclusively for the restore, as the last launcher holds it.
            if (flock(lease.Descriptor, LOCK_EX | LOCK_NB) != 0) {
                result = LeaseRestore::StillHeld;
                break;
            }
            RestoreAnswer answer = PutBack(section, lease.Recorded);
            if (answer != RestoreAnswer::GaveUp)
                RemoveOwnLease(section, lease);
            result = answer == RestoreAnswer::Set ? LeaseRestore::Restored : LeaseRestore::Failed;
            break;
        }
        case LeaseFinding::Unverified:
            result = LeaseRestore::Failed;
            break;
        case LeaseFinding::None:
            break;
        }
    });
    return result;
}
