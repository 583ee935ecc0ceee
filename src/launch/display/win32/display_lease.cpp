// Windows keeps no display lease: each launcher records and restores the mode by itself, so a
// tool never finds one to show or put back.
#include "launch/lease_inspect.h"

void WaitBrieflyForLeaseLock() {}

void InspectDisplayLease(LeaseLook& look) { look = LeaseLook{}; }

LeaseRestore RestoreDisplayLease(LeaseLook& look) {
    look = LeaseLook{};
    return LeaseRestore::NothingLeft;
}
