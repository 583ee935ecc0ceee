// The Linux records behind the guard and the settings file.
#pragma once

#include "os_answers.h"

struct InstanceGuard {
    int Descriptor;      // the locked guard file, or -1
    GuardAnswer Answer;  // why the state is what it is (platform_inspect.h)
};

struct SettingsFile {
    int Descriptor;  // the open file, or -1
};
