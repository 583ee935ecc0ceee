// The display lease's file: its text, and reading, writing, probing and removing it in the guard
// folder. What the file means to launchers, and when each of these is done, is the lease
// protocol's (display_lease.h).
#pragma once

#include "display_records.h"

constexpr int LeaseNameCapacity = 256;

struct LeaseFile {
    int Descriptor;                 // open while read and valid, or -1
    char Server[ServerIdCapacity];  // the identity of the server it was written for

    DisplayModeRecord Recorded;
    DisplayModeRecord Switched;
};

constexpr LeaseFile NoLeaseFile = {-1, {}, {}, {}};

enum class LeaseRead {
    Absent,
    Bad,    // unreadable, cut short, another format version, too large, not a regular file, not
            // the user's own with mode 0600, an output named twice, or a screen size in
            // millimetres that no screen has
    Valid,  // open, with no lock of its own
};

// Reads the lease `name` in `folder`.
LeaseRead ReadLease(int folder, const char* name, LeaseFile& lease);
void CloseLease(LeaseFile& lease);

// Writes `contents` whole under a temporary name, takes its shared lock and only then renames it
// to `name`: no other launcher ever sees it partly written or unheld. `lease` gets the file.
bool WriteLease(int folder, const char* name, const LeaseFile& contents, LeaseFile& lease);

enum class LeaseHold {
    Unheld,     // its launchers ended without putting the display back
    Held,       // by launchers whose task runs
    Restoring,  // by the last launcher, putting the display back now
};

// Who holds `lease`; no lock of this process is left on it.
LeaseHold ProbeLease(const LeaseFile& lease);

// Sets whatever lies under `name` aside: a file or a link is removed, a folder (empty or not)
// renamed to `name` and "~" and this process's id, so that nothing of the user's is lost.
void RemoveLeaseName(int folder, const char* name);
// Removes `name` where it still names `lease`, the file this process holds.
void RemoveOwnLeaseName(int folder, const char* name, const LeaseFile& lease);
