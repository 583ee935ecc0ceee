// The display lease: what lets launchers of several projects on one display, and a launcher killed
// outright, still end with the display as it was before the first switch.
//
// One file per server instance (display_identity.h), ".display." and the server's identity, in
// the folder the server's identity names (the guard folder of the first launcher on it) or else the
// launcher's own guard folder. The first launcher that switches the display writes it whole before
// the switch: the configuration recorded before it, and the one about to be set. Every launcher
// whose task runs on the switched display holds a shared flock on it; the one that ends last (it
// gets the lock exclusively) puts the recorded configuration back and removes the file, the others
// leave the display as it is. A lease that nobody holds was left by launchers that were killed:
// the next launcher takes it over while the lease's output still shows exactly the switched
// configuration, and drops it otherwise. While a lease for another output than its own is held or
// taken over, a launcher leaves its own output alone and holds that lease with the others. Every
// change to a lease, and every display change made under one, happens with the display's lock
// file (".lock." and the same identity) flocked, so that the lease a launcher reads and the
// display it sees belong together.
#pragma once

#include <signal.h>

#include "display_identity.h"
#include "display_records.h"
#include "lease_file.h"
#include "lease_inspect.h"
#include "os_answers.h"  // GuardAnswer, of the guard folder the lease shares
#include "randr_view.h"

// How long a launcher waits for the display's lock: a holder keeps it for one display operation
// at most. A local server answers in about a millisecond, so this is reached only on a display
// that hardly answers at all; a holder found stopped (SIGSTOP) is given up on at once.
constexpr int SectionWaitMs = XOperationCapMs + XSilenceLimitMs;
// How long a tool's look at the lease waits for the lock.
constexpr int LookWaitMs = 1000;

// The display's lock file locked against the lease and display changes of the user's other
// launchers on the display; the stop signals of job control are held back meanwhile, so that no
// launcher is stopped while it keeps the others waiting.
struct LeaseSection {
    int Folder;                                // the lease's folder (opened as a path), or -1
    int Lock;                                  // the display's lock file, or -1
    bool Locked;                               // false: no folder, no identity, or it stayed locked for the whole wait
    bool LockBusy;                             // the lock stayed held by another process for the whole wait
    unsigned long long LockDevice, LockInode;  // the lock file's, when LockBusy
    bool StopsHeld;                            // the stops are held back, and Previous is the mask to go back to
    sigset_t Previous;
    char FileName[LeaseNameCapacity];      // the lease in the folder
    char FolderPath[LeaseFolderCapacity];  // the folder, for a tool's words
    GuardAnswer Guard;                     // where the launcher's own guard folder is
};

// Where a launcher's own lease folder is, for a server that carries no identity yet.
void OwnLeaseFolder(char (&path)[LeaseFolderCapacity]);

// Waits up to `waitMs` for the lock of the server `identity`; nothing of the lease is read or
// changed without it.
void BeginLeaseSection(LeaseSection& section, const DisplayIdentity& identity, int waitMs);
void EndLeaseSection(LeaseSection& section);

// The lease in the section's folder under the section's name: Absent without the lock, Bad when
// it was written for another server.
LeaseRead ReadLease(const LeaseSection& section, const DisplayIdentity& identity, LeaseFile& lease);
// Sets whatever lies under the lease's name aside: a file or link is removed, a folder renamed.
void RemoveLease(const LeaseSection& section);
// Removes the lease's name where it still names `lease`, the file this process holds.
void RemoveOwnLease(const LeaseSection& section, const LeaseFile& lease);

// Whether the lease's own output shows exactly what the lease switched it to, and the lease names
// only what the server has: then, left by killed launchers, its recorded configuration is what
// to put back.
bool LeaseApplies(const LeaseFile& lease, const XConnection& x, const RandrView& view);

// The lease a launcher holds while its display is switched, and the configuration it puts back
// when it ends last: from SaveCurrentMode to the restore.
struct HeldLease {
    DisplayIdentity Identity;    // of the server the record was made on
    DisplayModeRecord Recorded;  // what the last launcher puts back
    // A lease left by killed launchers, in force on another output than this launcher's, whose
    // record it took over: its switched configuration, to keep in the lease written anew.
    DisplayModeRecord InForce;
    LeaseFile File;
    bool Written;            // by this launcher, for its switch
    LeaseFile Replaced;      // the unheld lease that writing replaced (Descriptor unused)
    bool LeavesOutputAlone;  // another output's lease is in force: this launcher switches nothing
};

// The launcher's steps, in the order the launch sequence makes them. SaveCurrentMode hands its
// record and view to TakeLeasedRecord, which puts a lease's recorded configuration in its place
// where the lease applies; the switch enters the lease (joins the one of the launchers already
// running, or writes a new one); the restore asks LeaveLease whether this launcher is the last,
// and FinishLease drops the lease once the display has given its final answer.
void TakeLeasedRecord(const LeaseSection& section, const XConnection& x, const RandrView& view,
                      DisplayModeRecord& saved, HeldLease& held);
void EnterLease(LeaseSection& section, const DisplayModeRecord& target, HeldLease& held);
// False: other launchers still hold the lease, so the display stays as it is. True: `restore`
// is what to put back (the lease's recorded configuration, or `restore` itself without a lease).
bool LeaveLease(HeldLease& held, DisplayModeRecord& restore);
void FinishLease(const LeaseSection& section, HeldLease& held, bool finalAnswer);
// For a switch that was withheld: the lease this launcher entered is left as it was found (within
// the same section as the entry, so no other launcher joined it meanwhile): one it wrote is
// removed, or the unheld lease it replaced is put back as it was.
void WithdrawLease(const LeaseSection& section, HeldLease& held);

// How long after its first attempt the restore is tried again.
constexpr int RestoreRetryMs = 10000;

enum class RestoreAnswer {
    Set,      // the display took the configuration
    Refused,  // an answer that will not change (an X error, no RandR, another server): no later
              // attempt helps
    GaveUp,   // the display stayed unreachable for the whole retry window
};

// How the display mode provider puts `record` back on the server `identity` with the launcher's
// retry rules, leaving the section between attempts and taking it again. The lease hands a left
// lease's recorded configuration to it and never calls the mode provider by itself.
using PutBackFunction = RestoreAnswer (*)(LeaseSection& section, const DisplayIdentity& identity,
                                          const DisplayModeRecord& record);

// RestoreDisplayLease (lease_inspect.h) with the mode provider's `putBack`.
LeaseRestore RestoreLeftLease(LeaseLook& look, PutBackFunction putBack);
