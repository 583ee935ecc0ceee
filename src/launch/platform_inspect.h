// What a tool may ask of the platform beyond the launcher's operations: why each operation
// answered as it did, and a few facts that only a tool needs. Each operation keeps its answer in
// the record it fills, at the call that produced it, so asking repeats no platform call:
//   CreateInstanceGuard   InstanceGuard::Answer      (GuardAnswer: the reason behind the state)
//   SaveCurrentMode       DisplayModeRecord::Answer  (DisplayAnswer: how far the reading got)
//   TestTargetMode        DisplayModeRecord::Answer  (DisplayAnswer: the test's answer, its code)
// The answer records and the facts asked anew are each platform's own, in its
// "platform_answers.h". The launcher fills the answers and never reads them or calls anything here.
#pragma once

#include "launch/lease_inspect.h"  // the display lease, for a tool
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
