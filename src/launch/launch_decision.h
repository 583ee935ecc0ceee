// What the launcher does with what the platform answered: one pure function, which the launch
// sequence carries out and vgalaunch-check reports.
#pragma once

#include "launch/platform.h"

// The platform's answers, in the order the sequence asks them. An answer the decision does not
// need is never asked: nothing after a Taken guard, and whether the mode in force was recorded
// only when the target mode is accepted.
struct LaunchAnswers {
    GuardState Guard;     // CreateInstanceGuard
    bool TargetAccepted;  // TestTargetMode
    bool ModeRecorded;    // NamesMode of the mode SaveCurrentMode recorded
    bool TaskNamed;       // the settings name a task program
};

enum class StartedProgram { None, Task, Fallback };

struct LaunchDecision {
    bool EndsAtOnce;      // another launcher holds the guard: nothing more is asked or done
    bool TargetAccepted;  // the target mode can be set and the mode in force put back afterwards
    bool SwitchDisplay;   // the target mode for the program's run, then the recorded mode again
    StartedProgram Program;
};

// Whether the run ends right after the guard: another launcher holds it.
bool EndsAtOnce(GuardState guard);

// The run goes on past the guard unless another launcher holds it. A mode that was not recorded
// could not be put back, so the display is then left alone as on a refusal. With no task program
// named the display is not switched (it would only flash the screen) and nothing is started; on a
// refusal the fallback program runs all the same.
LaunchDecision DecideLaunch(const LaunchAnswers& answers);
