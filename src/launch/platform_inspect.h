// What a tool may ask of the platform beyond the launcher's operations: why each operation
// answered as it did, and a few facts that only a tool needs. Each operation keeps its answer in
// the record it fills, at the call that produced it, so asking repeats no platform call:
//   CreateInstanceGuard   InstanceGuard::Answer      (GuardAnswer: the reason behind the state)
//   SaveCurrentMode       DisplayModeRecord::Answer  (DisplayAnswer: how far the reading got)
//   TestTargetMode        DisplayModeRecord::Answer  (DisplayAnswer: the test's answer, its code)
// The answer records and the facts asked anew are each part's own, in its records/ (os_answers.h,
// display_answers.h), which "platform_answers.h" composes. A display part's own tool-facing headers
// (the X11 display lease: lease_inspect.h) are for the tool's pieces of that part alone. The
// launcher fills the answers and never reads them or calls anything here.
#pragma once

#include "launch/platform.h"
#include "platform_answers.h"

// The guard as a launcher would find it: taken and freed at once. `answer`, where given, gets the
// reason behind the state.
inline GuardState ProbeGuard(const char* name, GuardAnswer* answer = nullptr) {
    InstanceGuard guard;
    GuardState state = CreateInstanceGuard(name, guard);
    if (answer)
        *answer = guard.Answer;
    CloseInstanceGuard(guard);
    return state;
}
