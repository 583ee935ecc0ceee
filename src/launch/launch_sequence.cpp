#include "launch/launch_sequence.h"

#include "launch/launch_decision.h"
#include "launch/launch_questions.h"
#include "launch/platform.h"
#include "launch/program_name.h"
#include "launch/read_launch_settings.h"

const char FallbackProgram[] = "Morlix.exe";
const char ChildArgument[] = "arg";

namespace {

// The runner gets the name resolved, so that a bare name is found in the current directory only.
// Every name the settings give fits; one that did not would start nothing.
void RunResolvedAndWait(const char* programName) {
    char resolved[ResolvedNameCapacity];
    if (ResolveProgramName(programName, resolved))
        RunProgramAndWait(resolved, ChildArgument);
}

}  // namespace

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
        RunResolvedAndWait(decision.Program == StartedProgram::Task ? settings.TaskProgram : FallbackProgram);
    if (decision.SwitchDisplay)
        ApplyMode(savedMode);
    ReleaseInstanceGuard(guard);
    return 0;
}
