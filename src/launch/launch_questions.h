// The questions the launcher asks the platform before it decides, asked in one place: the launch
// sequence and vgalaunch-check both ask them here, so the tool cannot drift from the launcher.
#pragma once

#include "launch/launch_decision.h"
#include "launch/platform.h"
#include "settings/settings_reader.h"

// What becomes of the guard once it has answered.
enum class GuardUse {
    Held,    // kept until ReleaseInstanceGuard, and nothing more asked past a Taken guard: a launch
    Probed,  // closed at once (CloseInstanceGuard) and the display asked whatever the guard answered:
             // a tool's look at what a launcher would find here once the guard is free
};

// Asks the launcher's questions in its order and returns the answers DecideLaunch takes: whether
// the settings name a task program; the guard (CreateInstanceGuard into `guard`); then, past a
// guard that another launcher holds only where `use` is Probed, the mode in force (SaveCurrentMode
// into `savedMode`), the target mode (TestTargetMode into `targetMode`) and, only where that is
// accepted, whether the mode in force was recorded (NamesMode). The records keep the operations'
// answers for a tool (launch/platform_inspect.h).
LaunchAnswers AskLaunchQuestions(const LaunchSettings& settings, GuardUse use, InstanceGuard& guard,
                                 DisplayModeRecord& savedMode, DisplayModeRecord& targetMode);
