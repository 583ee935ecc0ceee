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

#include "launch/bounded_copy.h"
#include "launch/lease_inspect.h"
#include "launch/os/posix/guard_folder.h"
#include "launch/os/posix/monotonic_clock.h"

namespace {

const char LeasePrefix[] = ".display.";
// The display's lock file, empty and kept like a guard file: the two prefixes differ before any
// byte an encoded name can hold, so no display's lock file is another display's lease.
const char LockPrefix[] = ".lock.";
// How long a launcher waits for the display's lock, and for a restore under way on its display: a
// holder keeps the lock for one display operation at most, and a restore goes on for its retry
// window and one more operation. A local server answers in about a millisecond, so these are
// reached only on a display that hardly answers at all.
const int SectionWaitMs = XOperationCapMs + XSilenceLimitMs;
const int RestoreWaitMs = RestoreRetryMs + XOperationCapMs + XSilenceLimitMs;
const int LockPauseMs = 2;
const int LongestLockPauseMs = 50;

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

// The process id of the server at the other end of a local connection, 0 where it cannot be told
// (a connection over TCP, a server in another process namespace).
long ServerProcess(const XConnection& x) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(x.Api->FileDescriptor(x.Connection), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return 0;
    return peer.pid;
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
        LeaseFile lease = NoLeaseFile;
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
    lease = NoLeaseFile;
    return section.Locked ? ReadLease(section.Folder, section.FileName, lease) : LeaseRead::Absent;
}

void RemoveLease(const LeaseSection& section) {
    if (section.Locked)
        RemoveLeaseName(section.Folder, section.FileName);
}

void RemoveOwnLease(const LeaseSection& section, const LeaseFile& lease) {
    if (section.Locked)
        RemoveOwnLeaseName(section.Folder, section.FileName, lease);
}


bool LeaseApplies(const LeaseFile& lease, const XConnection& x, const RandrView& view,
                  const DisplayModeRecord& current) {
    return lease.Server == ServerProcess(x) && SameConfiguration(lease.Switched, current) &&
           ServerHas(x, view, lease.Recorded);
}

void TakeLeasedRecord(const LeaseSection& section, const XConnection& x, const RandrView& view,
                      DisplayModeRecord& saved, HeldLease& held) {
    LeaseFile lease;
    if (ReadLease(section, lease) == LeaseRead::Valid && LeaseApplies(lease, x, view, saved)) {
        DisplayAnswer answer = saved.Answer;
        saved = lease.Recorded;
        saved.Answer = answer;
    }
    CloseLease(lease);
    held.Recorded = saved;
    held.Server = ServerProcess(x);
}

void EnterLease(LeaseSection& section, const DisplayModeRecord& target, HeldLease& held) {
    long long giveUp = MonotonicNs() + RestoreWaitMs * NanosecondsPerMs;
    int pause = LockPauseMs;
    while (section.Locked && held.Recorded.Valid) {
        LeaseFile lease;
        LeaseRead read = ReadLease(section, lease);
        if (read == LeaseRead::Valid) {
            LeaseHold hold = ProbeLease(lease);
            if (hold == LeaseHold::Held && flock(lease.Descriptor, LOCK_SH | LOCK_NB) == 0) {
                // Launchers already run on the switched display: this one joins them.
                held.File = lease;
                held.Recorded = lease.Recorded;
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
        held.Written = WriteLease(section.Folder, section.FileName, LeaseFile{-1, held.Server, held.Recorded, target}, held.File);
        return;
    }
}

bool LeaveLease(HeldLease& held, DisplayModeRecord& restore) {
    if (held.File.Descriptor < 0)
        return true;
    // The conversion fails while another launcher still holds its shared lock.
    if (flock(held.File.Descriptor, LOCK_EX | LOCK_NB) != 0) {
        CloseLease(held.File);
        return false;
    }
    restore = held.File.Recorded;
    return true;
}

void WithdrawLease(const LeaseSection& section, HeldLease& held) {
    if (held.Written)
        RemoveOwnLease(section, held.File);
    CloseLease(held.File);
}

void FinishLease(const LeaseSection& section, HeldLease& held, bool finalAnswer) {
    if (finalAnswer)
        RemoveOwnLease(section, held.File);
    CloseLease(held.File);
}

void InspectDisplayLease(LeaseLook& look) {
    OnDisplayLease(look, [](const LeaseSection&, const LeaseFile&, LeaseFinding) {});
}

LeaseRestore RestoreLeftLease(LeaseLook& look, PutBackFunction putBack) {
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
            RestoreAnswer answer = putBack(section, lease.Recorded);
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
