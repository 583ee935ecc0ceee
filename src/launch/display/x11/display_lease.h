// The display lease: what lets launchers of several projects on one display, and a launcher killed
// outright, still end with the display as it was before the first switch.
//
// One file per display in the guard folder, ".display." and the display's name in the guard's
// encoding (no guard file begins with '.'). The first launcher that switches the display writes it
// whole before the switch: the configuration recorded before it, and the one about to be set.
// Every launcher whose task runs on the switched display holds a shared flock on it; the one that
// ends last (it gets the lock exclusively) puts the recorded configuration back and removes the
// file, the others leave the display as it is. A lease that nobody holds was left by launchers
// that were killed: the next launcher takes it over while the display still shows exactly the
// switched configuration, and drops it otherwise. Every change to a lease, and every display
// change made under one, happens with the display's lock file (".lock." and the same name)
// flocked, so that the lease a launcher reads and the display it sees belong together.
#pragma once

#include <signal.h>

#include "display_records.h"
#include "launch/lease_inspect.h"
#include "lease_file.h"
#include "os_answers.h"  // GuardAnswer, of the guard folder the lease shares
#include "randr_view.h"

// The display's lock file locked against the lease and display changes of the user's other
// launchers on the display; the stop signals of job control are held back meanwhile, so that no
// launcher is stopped while it keeps the others waiting.
struct LeaseSection {
    int Folder;        // the guard folder (opened as a path), or -1
    int Lock;          // the display's lock file, or -1
    bool Locked;       // false: no folder, no display named, or it stayed locked for the whole wait
    bool StopsHeld;     // the stops are held back, and Previous is the mask to go back to
    sigset_t Previous;
    char FileName[LeaseNameCapacity];  // the display's lease in the folder
    char Display[LeaseNameCapacity];   // the display's name as the lease gives it, e.g. ":5.0"
    GuardAnswer Guard;                 // where the guard folder is, as the guard found it
};

// Waits a bounded time for the lock; nothing of the lease is read or changed without it.
void BeginLeaseSection(LeaseSection& section);
void EndLeaseSection(LeaseSection& section);

// The lease in the section's folder under the section's name: Absent without the lock.
LeaseRead ReadLease(const LeaseSection& section, LeaseFile& lease);
// Removes whatever lies under the lease's name: a file, a link, an empty folder.
void RemoveLease(const LeaseSection& section);
// Removes the lease's name where it still names `lease`, the file this process holds.
void RemoveOwnLease(const LeaseSection& section, const LeaseFile& lease);

// Whether the display shows exactly what a lease left by killed launchers switched it to, on the
// server that lease was written for, and the lease names only what the server has: then its
// recorded configuration is what to put back.
bool LeaseApplies(const LeaseFile& lease, const XConnection& x, const RandrView& view,
                  const DisplayModeRecord& current);
// The lease a launcher holds while its display is switched, and the configuration it puts back
// when it ends last: from SaveCurrentMode to the restore.
struct HeldLease {
    DisplayModeRecord Recorded;
    long Server;
    LeaseFile File;
    bool Written;  // by this launcher, for its switch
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
// For a switch that was withheld: the lease this launcher entered is left (removed where it wrote
// it; within the same section as the entry, so no other launcher joined it meanwhile).
void WithdrawLease(const LeaseSection& section, HeldLease& held);

// How long after its first attempt the restore is tried again.
constexpr int RestoreRetryMs = 10000;

enum class RestoreAnswer {
    Set,        // the display took the configuration
    Refused,    // an answer that will not change (an X error, no RandR): no later attempt helps
    GaveUp,     // the display stayed unreachable for the whole retry window
};

// How the display mode provider puts `record` back with the launcher's retry rules, leaving the
// section between attempts and taking it again. The lease hands a left lease's recorded
// configuration to it and never calls the mode provider by itself.
using PutBackFunction = RestoreAnswer (*)(LeaseSection& section, const DisplayModeRecord& record);

// RestoreDisplayLease (launch/lease_inspect.h) with the mode provider's `putBack`.
LeaseRestore RestoreLeftLease(LeaseLook& look, PutBackFunction putBack);
