#include "launch/launch_sequence.h"

#include "launch/launch_decision.h"
#include "launch/launch_questions.h"
#include "launch/platform.h"
#include "launch/read_launch_settings.h"

const char FallbackProgram[] = "Morlix.exe";
const char ChildArgument[] = "arg";

int LaunchSequence() {
    LaunchSettings settings = ReadLaunchSettings();

    InstanceGuard guard;
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    LaunchAnswers answers = AskLaunchQuestions(settings, GuardUse::Held, guard, savedMode, targetMode);

    LaunchDecision decision = DecideLaunch(answers);
    if (decision.SwitchDisplay)
        ApplyMode(targetMode);
    if (decision.Program != StartedProgram::None)
        RunProgramAndWait(decision.Program == StartedProgram::Task ? settings.TaskProgram : FallbackProgram,
                          ChildArgument);
    if (decision.SwitchDisplay)
        ApplyMode(savedMode);
    ReleaseInstanceGuard(guard);
    return 0;
}
