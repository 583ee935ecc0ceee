/*
 * Reduces the platform's answers to one plan, judging the guard first, then the display mode, then
 * the task.
 */
#include "launch/launch_decision.h"

bool EndsAtOnce(GuardState guard) { return guard == GuardState::Taken; }

LaunchDecision DecideLaunch(const LaunchAnswers& answers) {
    LaunchDecision decision = {};
    decision.EndsAtOnce = EndsAtOnce(answers.Guard);
    // The other fields keep their zero values here, so Program is None and the display stays
    // unswitched.
    if (decision.EndsAtOnce)
        return decision;
    decision.TargetAccepted = answers.TargetAccepted && answers.ModeRecorded;
    decision.SwitchDisplay = decision.TargetAccepted && answers.TaskNamed;
    if (!decision.TargetAccepted)
        decision.Program = StartedProgram::Fallback;
    else
        decision.Program = answers.TaskNamed ? StartedProgram::Task : StartedProgram::None;
    return decision;
}
