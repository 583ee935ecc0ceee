// The guard as a launcher would find it, for tests that link the platform's providers.
#pragma once

#include <string>

#include "launch/platform.h"

// Takes the guard named `name` and frees it at once: Owned when it was free.
inline GuardState ProbeGuard(const std::string& name) {
    InstanceGuard guard;
    GuardState state = CreateInstanceGuard(name.c_str(), guard);
    CloseInstanceGuard(guard);
    return state;
}
