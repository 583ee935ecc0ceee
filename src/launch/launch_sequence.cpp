#include "launch/launch_sequence.h"

#include "launch/launch_decision.h"
#include "launch/platform.h"
#include "launch/read_launch_settings.h"

const char FallbackProgram[] = "Morlix.exe";
const char ChildArgument[] = "arg";

int LaunchSequence() {
    LaunchSettings settings = ReadLaunchSettings();

    LaunchAnswers answers = {};
    answers.TaskNamed = settings.TaskProgram[0] != '\0';
    InstanceGuard guard;
    answers.Guard = CreateInstanceGuard(settings.ProjectName, guard);
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    if (!EndsAtOnce(answers.Guard)) {
        SaveCurrentMode(savedMode);
        answers.TargetAccepted = TestTargetMode(targetMode);
        answers.ModeRecorded = answers.TargetAccepted && NamesMode(savedMode);
    }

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
