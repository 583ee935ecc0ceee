#include "launch/launch_sequence.h"

#include "launch/platform.h"

const char FallbackProgram[] = "Morlix.exe";
const char ChildArgument[] = "arg";

int LaunchSequence() {
    LaunchSettings settings = ReadLaunchSettings();

    InstanceGuard guard;
    if (CreateInstanceGuard(settings.ProjectName, guard) != GuardState::Taken) {
        DisplayModeRecord savedMode;
        DisplayModeRecord targetMode;
        SaveCurrentMode(savedMode);
        // A mode that was not recorded could not be put back: the display is left alone.
        if (TestTargetMode(targetMode) && NamesMode(savedMode)) {
            // No task program named: switching the display for nothing would only flash the screen.
            if (settings.TaskProgram[0] != '\0') {
                ApplyMode(targetMode);
                RunProgramAndWait(settings.TaskProgram, ChildArgument);
                ApplyMode(savedMode);
            }
        } else {
            RunProgramAndWait(FallbackProgram, ChildArgument);
        }
    }
    ReleaseInstanceGuard(guard);
    return 0;
}
