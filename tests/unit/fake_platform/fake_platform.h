// A recording fake of the launch operations and of the settings file, linked in place of a
// platform's providers so that a test can see the exact order of calls.
#pragma once

#include <string>
#include <vector>

#include "launch/platform.h"

struct FakePlatform {
    std::string SettingsBytes;
    bool SettingsMissing = false;
    GuardState Guard = GuardState::Owned;
    bool TargetAccepted = true;
    bool SavedModeMissing = false;  // SaveCurrentMode could not record the mode
    std::vector<std::string> Calls;
};

extern FakePlatform Fake;
