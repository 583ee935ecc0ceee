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
#define SKIP_OR_FAIL_UNDER_CI(problem) \
    do {                               \
        if (RunningInCi())             \
            FAIL() << (problem);       \
        GTEST_SKIP() << (problem);     \
    } while (0)

// Runs `step`, a call to a helper that may end the test (through SKIP_OR_FAIL_UNDER_CI,
// REQUIRE_X_SERVER or an ASSERT), and returns from the calling function too when it did: a skip
// or a fatal failure inside a helper ends only the helper, and a body that went on after a skip
// would fail. Every call of a helper that may skip goes through this, and so does a SetUp's call
// of its base class's SetUp; a test's own SetUp needs none, since a body never runs after a SetUp
// that ended the test.
#define REQUIRE_STEP(step)                                                      \
    do {                                                                        \
        step;                                                                   \
        if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) \
            return;                                                             \
    } while (0)
