#include "display_lease.h"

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
#include "launch/os/posix/guard_folder.h"
#include "launch/os/posix/monotonic_clock.h"
#include "lease_inspect.h"

namespace {

const char LeasePrefix[] = ".display.";
// The display's lock file, empty and kept like a guard file: no guard file begins with '.', and
// the two prefixes differ, so no display's lock file is another display's lease.
const char LockPrefix[] = ".lock.";
// How long a launcher waits for a restore under way on its display: it goes on for its retry
// window and one more operation.
const int RestoreWaitMs = RestoreRetryMs + XOperationCapMs + XSilenceLimitMs;
const int LockPauseMs = 2;
const int LongestLockPauseMs = 50;
const int StoppedLookMs = 500;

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

// Takes `operation` on `descriptor` (the lock file `status` describes) without blocking, trying
// again until `limitMs` has passed; `busy` tells whether another process held it all that time.
// A holder that was stopped with SIGSTOP keeps the lock until it is continued, which may be never:
// found stopped on a look each StoppedLookMs, it is given up on at once.
bool LockWithin(int descriptor, int operation, int limitMs, const struct stat& status, bool& busy) {
    long long giveUp = MonotonicNs() + limitMs * NanosecondsPerMs;
    long long nextLook = MonotonicNs() + StoppedLookMs * NanosecondsPerMs;
    int pause = LockPauseMs;
    busy = false;
    while (flock(descriptor, operation | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        long long now = MonotonicNs();
        if (now + pause * NanosecondsPerMs >= giveUp)
            return busy = true, false;
        if (now >= nextLook) {
            long holder = FlockHolder(status.st_dev, status.st_ino);
            if (holder > 0 && ProcessStopped(holder))
                return busy = true, false;
            nextLook = now + StoppedLookMs * NanosecondsPerMs;
        }
        PauseMs(pause);
        pause = pause * 2 < LongestLockPauseMs ? pause * 2 : LongestLockPauseMs;
    }
    return true;
}

bool SameText(const char* a, const char* b) { return strcmp(a, b) == 0; }

// The folder a server's identity names, where it is one this launcher could have made itself: an
// absolute path whose last part is "vgalaunch" or "vgalaunch-<uid>", a directory of this user's
// own with mode 0700 and no symlink. -1 otherwise.
int OpenNamedFolder(const char* path) {
    const char* last = strrchr(path, '/');
    char shared[GuardFolderNameCapacity];
    snprintf(shared, sizeof shared, "vgalaunch-%lu", static_cast<unsigned long>(geteuid()));
    if (path[0] != '/' || !last || (!SameText(last + 1, "vgalaunch") && !SameText(last + 1, shared)))
        return -1;
    int folder = open(path, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    if (folder >= 0 && (fstat(folder, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
                        (status.st_mode & 07777) != 0700)) {
        close(folder);
        folder = -1;
    }
    return folder;
}

// The lease's folder: the one the server's identity names where this launcher may use it, else
// its own guard folder.
int OpenLeaseFolder(const DisplayIdentity& identity, LeaseSection& section) {
    int folder = OpenNamedFolder(identity.Folder);
    if (folder >= 0) {
        CopyText(identity.Folder, section.FolderPath, 0, LeaseFolderCapacity);
        return folder;
    }
    OwnLeaseFolder(section.FolderPath);
    return OpenGuardFolder(section.Guard);
}

// The state of the lease as a tool sees it, within a section and on the display's view; `inForce`
// tells whether a launcher would take its recorded configuration now.
LeaseFinding Judge(const LeaseSection& section, const DisplayIdentity& identity, const XConnection* x,
                   const RandrView* view, LeaseFile& lease, bool& inForce) {
    inForce = false;
    LeaseRead read = ReadLease(section, identity, lease);
    if (read != LeaseRead::Valid)
        return read == LeaseRead::Absent ? LeaseFinding::None : LeaseFinding::Bad;
    if (x && view)
        inForce = LeaseApplies(lease, *x, *view);
    LeaseHold hold = ProbeLease(lease);
    if (hold != LeaseHold::Unheld)
        return hold == LeaseHold::Held ? LeaseFinding::Held : LeaseFinding::Restoring;
    if (!x || !view)
        return LeaseFinding::Unverified;
    return inForce ? LeaseFinding::Applies : LeaseFinding::Stale;
}

void FillLook(const LeaseSection& section, const LeaseFile& lease, LeaseFinding finding, LeaseLook& look) {
    look.Finding = finding;
    int at = CopyText(section.FolderPath, look.Path, 0, LeaseTextCapacity);
    at = at >= 0 ? CopyText("/", look.Path, at, LeaseTextCapacity) : -1;
    if (at >= 0)
        CopyText(section.FileName, look.Path, at, LeaseTextCapacity);
    look.LockDevice = section.LockDevice;
    look.LockInode = section.LockInode;
    look.Recorded = lease.Recorded;
    look.Switched = lease.Switched;
}

// Reads the display and judges its lease within a section, waiting a second at most for the lock;
// `act` then gets the finding.
template <typename Act>
void OnDisplayLease(LeaseLook& look, Act act) {
    look = LeaseLook{};
    const char* display = getenv("DISPLAY");
    CopyText(display ? display : "", look.Display, 0, LeaseTextCapacity);
    XConnection x;
    RandrView view{};
    DisplayIdentity identity{};
    LeaseSection section{};
    section.Folder = section.Lock = -1;
    bool open = OpenXConnection(x) == XOpenResult::Open;
    look.Reached = open;
    bool identified = open && ReadDisplayIdentity(x, false, "", identity);
    CopyText(identity.Id, look.Server, 0, ServerIdCapacity);
    if (identified) {
        BeginLeaseSection(section, identity, LookWaitMs);
        bool ready = ReadRandrView(x, view) == ViewResult::Ready;
        LeaseFile lease = NoLeaseFile;
        bool inForce = false;
        LeaseFinding finding =
            section.LockBusy ? LeaseFinding::LockHeld
                             : Judge(section, identity, ready ? &x : nullptr, ready ? &view : nullptr, lease, inForce);
        DisplayModeRecord* records[] = {&lease.Recorded, &lease.Switched};
        for (DisplayModeRecord* record : records) {
            if (ready && record->Valid) {
                record->Answer.RootDepth = x.Screen->root_depth;
                KeepModeFigures(x, view, *record);
            }
        }
        FillLook(section, lease, finding, look);
        look.SwitchedInForce = inForce;
        act(section, identity, lease, finding);
        CloseLease(lease);
        EndLeaseSection(section);
    }
    FreeRandrView(view);
    CloseXConnection(x);
}

}  // namespace

void OwnLeaseFolder(char (&path)[LeaseFolderCapacity]) {
    char name[GuardFolderNameCapacity];
    RuntimeDirUse why;
    int at = CopyText(GuardFolderParent(name, why), path, 0, LeaseFolderCapacity);
    at = at >= 0 ? CopyText("/", path, at, LeaseFolderCapacity) : -1;
    if (at < 0 || CopyText(name, path, at, LeaseFolderCapacity) < 0)
        path[0] = '\0';
}

void BeginLeaseSection(LeaseSection& section, const DisplayIdentity& identity, int waitMs) {
    section.Folder = section.Lock = -1;
    section.Locked = section.LockBusy = section.StopsHeld = false;
    section.LockDevice = section.LockInode = 0;
    section.Guard = GuardAnswer{};
    section.FileName[0] = section.FolderPath[0] = '\0';
    char lockName[LeaseNameCapacity];
    if (!identity.Id[0] ||
        CopyText(identity.Id, section.FileName, CopyText(LeasePrefix, section.FileName, 0, LeaseNameCapacity),
                 LeaseNameCapacity) < 0 ||
        CopyText(identity.Id, lockName, CopyText(LockPrefix, lockName, 0, LeaseNameCapacity), LeaseNameCapacity) < 0)
        return;
    HoldStops(section.Previous);
    section.StopsHeld = true;
    section.Folder = OpenLeaseFolder(identity, section);
    struct stat status {};
    if (section.Folder >= 0)
        section.Lock = OpenLockFile(section.Folder, lockName, status);
    section.Locked = section.Lock >= 0 && LockWithin(section.Lock, LOCK_EX, waitMs, status, section.LockBusy);
    if (section.LockBusy) {
        section.LockDevice = status.st_dev;
        section.LockInode = status.st_ino;
    }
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

LeaseRead ReadLease(const LeaseSection& section, const DisplayIdentity& identity, LeaseFile& lease) {
    lease = NoLeaseFile;
    if (!section.Locked)
        return LeaseRead::Absent;
    LeaseRead read = ReadLease(section.Folder, section.FileName, lease);
    if (read == LeaseRead::Valid && !SameText(lease.Server, identity.Id)) {
        CloseLease(lease);
        lease = NoLeaseFile;
        return LeaseRead::Bad;
    }
    return read;
}

void RemoveLease(const LeaseSection& section) {
    if (section.Locked)
        RemoveLeaseName(section.Folder, section.FileName);
}

void RemoveOwnLease(const LeaseSection& section, const LeaseFile& lease) {
    if (section.Locked)
        RemoveOwnLeaseName(section.Folder, section.FileName, lease);
}

bool LeaseApplies(const LeaseFile& lease, const XConnection& x, const RandrView& view) {
    DisplayModeRecord current{};
    return RecordOutputMode(x, view, lease.Switched.Output, current) && SameConfiguration(lease.Switched, current) &&
           ServerHas(x, view, lease.Recorded);
}

void TakeLeasedRecord(const LeaseSection& section, const XConnection& x, const RandrView& view,
                      DisplayModeRecord& saved, HeldLease& held) {
    LeaseFile lease;
    held.InForce = DisplayModeRecord{};
    // Held or not: the launchers that hold it now may all have ended by this launcher's switch.
    if (ReadLease(section, held.Identity, lease) == LeaseRead::Valid && LeaseApplies(lease, x, view)) {
        DisplayAnswer answer = saved.Answer;
        saved = lease.Recorded;
        saved.Answer = answer;
        held.InForce = lease.Switched;
    }
    CloseLease(lease);
    held.Recorded = saved;
}

// Where a lease is in force on another output than the one this launcher would switch, the
// launcher leaves its own output alone: two leases' records of one screen could not both be put
// back.
void EnterLease(LeaseSection& section, const DisplayModeRecord& target, HeldLease& held) {
    long long giveUp = MonotonicNs() + RestoreWaitMs * NanosecondsPerMs;
    int pause = LockPauseMs;
    held.Written = held.LeavesOutputAlone = false;
    held.Replaced = NoLeaseFile;
    while (section.Locked && held.Recorded.Valid) {
        LeaseFile lease;
        LeaseRead read = ReadLease(section, held.Identity, lease);
        if (read == LeaseRead::Valid) {
            LeaseHold hold = ProbeLease(lease);
            if (hold == LeaseHold::Held && flock(lease.Descriptor, LOCK_SH | LOCK_NB) == 0) {
                // Launchers already run on the switched display: this one joins them.
                held.File = lease;
                held.Recorded = lease.Recorded;
                held.LeavesOutputAlone = lease.Switched.Output != target.Output;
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
                BeginLeaseSection(section, held.Identity, SectionWaitMs);
                continue;
            }
            held.Replaced = lease;
            held.Replaced.Descriptor = -1;
        } else if (read == LeaseRead::Bad) {
            RemoveLease(section);
        }
        // None, a bad one, or one that nobody holds: SaveCurrentMode has already taken over its
        // recorded configuration where it applied; a new lease replaces it.
        held.LeavesOutputAlone = held.Recorded.Output != target.Output && held.InForce.Valid;
        LeaseFile contents = {-1, {}, held.Recorded, held.LeavesOutputAlone ? held.InForce : target};
        CopyText(held.Identity.Id, contents.Server, 0, ServerIdCapacity);
        held.Written = WriteLease(section.Folder, section.FileName, contents, held.File);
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
    if (held.Written && held.Replaced.Recorded.Valid) {
        // Put back unheld, as the killed launchers left it: the next launcher takes it over again.
        LeaseFile putBack = NoLeaseFile;
        if (WriteLease(section.Folder, section.FileName, held.Replaced, putBack))
            CloseLease(putBack);
    } else if (held.Written) {
        RemoveOwnLease(section, held.File);
    }
    CloseLease(held.File);
}

void FinishLease(const LeaseSection& section, HeldLease& held, bool finalAnswer) {
    if (finalAnswer)
        RemoveOwnLease(section, held.File);
    CloseLease(held.File);
}

void InspectDisplayLease(LeaseLook& look) {
    OnDisplayLease(look, [](const LeaseSection&, const DisplayIdentity&, const LeaseFile&, LeaseFinding) {});
}

LeaseRestore RestoreLeftLease(LeaseLook& look, PutBackFunction putBack) {
    LeaseRestore result = LeaseRestore::NothingLeft;
    OnDisplayLease(look,
                   [&](LeaseSection& section, const DisplayIdentity& identity, LeaseFile& lease, LeaseFinding finding) {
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
                           RestoreAnswer answer = putBack(section, identity, lease.Recorded);
                           if (answer != RestoreAnswer::GaveUp)
                               RemoveOwnLease(section, lease);
                           result = answer == RestoreAnswer::Set       ? LeaseRestore::Restored
                                    : answer == RestoreAnswer::Refused ? LeaseRestore::Refused
                                                                       : LeaseRestore::Unreachable;
                           break;
                       }
                       case LeaseFinding::Unverified:
                           result = LeaseRestore::Unreachable;
                           break;
                       case LeaseFinding::LockHeld:
                           result = LeaseRestore::LockHeld;
                           break;
                       case LeaseFinding::None:
                           break;
                       }
                   });
    return look.Reached ? result : LeaseRestore::Unreachable;
}
