// The guard as a launcher would find it, for tests that link the platform's library: the
// inspection part's probe, for the tests' string names.
#pragma once

#include <string>

#include "launch/platform_inspect.h"

// Takes the guard named `name` and frees it at once: Owned when it was free.
inline GuardState ProbeGuard(const std::string& name) { return ProbeGuard(name.c_str()); }
