// What a tool may ask of the X11 display's lease beyond the launcher's own operations: whether a
// lease is left on the display, and putting its recorded configuration back now. Only this display
// part keeps a lease, so only a tool's pieces for it include this header.
#pragma once

#include "display_records.h"  // DisplayModeRecord

constexpr int LeaseTextCapacity = 512;

enum class LeaseFinding {
    None,        // no lease for this display (or no display named, or no guard folder to keep one in)
    Held,        // launchers whose task runs hold it: the last of them puts the display back
    Restoring,   // the last launcher is putting the display back now
    Applies,     // left by launchers that were killed; the display shows exactly its switched
                 // configuration, so the next launcher of any project puts the recorded one back
    Stale,       // left, but the display shows something else: the next launcher removes it unused
    Unverified,  // left, but the display cannot be read now to compare
    Bad,         // a file under the lease's name that is no lease: the next launcher removes it
    LockHeld,    // unknown: another process held the display's lock for the whole look
};

struct LeaseLook {
    LeaseFinding Finding;
    bool Reached;                              // the display answered: false, nothing could be looked for
    char Display[LeaseTextCapacity];           // DISPLAY as given
    char Server[LeaseTextCapacity];            // the identity of the server instance, empty where it has none
    char Path[LeaseTextCapacity];              // the lease file
    unsigned long long LockDevice, LockInode;  // the display's lock file, when LockHeld
    DisplayModeRecord Recorded;                // what it puts back (a lease that was read)
    DisplayModeRecord Switched;                // the configuration its launchers set
    // The display shows exactly that configuration, on the server the lease was written for: a
    // launcher then records Recorded as its mode to go back to.
    bool SwitchedInForce;
};

// For a tool that only looks: the display operations wait for the display's lock about a second,
// as a look does, rather than as long as a launcher would, and put no identity on a server that
// carries none yet.
void LookOnly();

// Looks at the lease of the display that DISPLAY names, changing nothing, waiting about a second
// at most for the display's lock.
void InspectDisplayLease(LeaseLook& look);

enum class LeaseRestore {
    NothingLeft,  // no lease
    Restored,     // the recorded configuration is back and the lease removed
    Removed,      // a stale or bad lease removed, nothing applied
    StillHeld,    // running launchers hold it: nothing done
    Unreachable,  // the display could not be reached or read: the lease stays
    Refused,      // the display refused the configuration for good: the lease is removed
    LockHeld,     // another process held the display's lock for the whole wait: nothing looked at
};

// Puts a lease's recorded configuration back now, under the rules a launcher follows when it
// takes a left lease over: only where the display shows exactly the switched configuration and no
// launcher holds the lease. `look` gets what was found.
LeaseRestore RestoreDisplayLease(LeaseLook& look);
