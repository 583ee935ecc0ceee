// The rule for a test that needs what this machine may lack (Xorg, Wine, root): it is skipped
// here, but fails under CI (CI=true), where scripts/install-deps has installed all of it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool RunningInCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// Ends the current test, or its SetUp, with `problem`: a failure under CI, a skip elsewhere.
#define SKIP_OR_FAIL_UNDER_CI(problem)   \
    do {                                 \
        if (RunningInCi())               \
            FAIL() << (problem);         \
        GTEST_SKIP() << (problem);       \
    } while (0)
