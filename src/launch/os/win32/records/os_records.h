// The Windows records behind the guard and the settings file.
#pragma once

#include "os_answers.h"

struct InstanceGuard {
    void* Handle;        // the named mutex, or null where it could not be created
    GuardAnswer Answer;  // why the state is what it is (platform_inspect.h)
};

struct SettingsFile {
    void* Handle;  // the file's handle, or INVALID_HANDLE_VALUE
};
