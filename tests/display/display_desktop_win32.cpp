// The Windows display provider and the launcher in a Wine virtual desktop of 1024x768 on an X
// server, where 640x480x8 is really set (scripts/wine-desktop runs this program). Wine emulates
// the 8-bit depth per process: the process that applied the mode reads 640x480x8, every other
// one reads 640x480 at the desktop's 32 bits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "display_support_win32.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "launch/platform.h"
#include "named_cases.h"
#include "test_process.h"

namespace {

const char DesktopMode[] = "1024x768x32";

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        const char* desktop = std::getenv("VGALAUNCH_WINE_DESKTOP");
        ASSERT_TRUE(desktop && *desktop) << "run this program through scripts/wine-desktop";
        ResetDisplay();
        ASSERT_EQ(ModeSeenByAnotherProcess(), DesktopMode);
    }
    void TearDown() override { ResetDisplay(); }
};

TEST_F(Desktop, TargetModeIsAcceptedSetAndTheRecordedModeComesBack) {
    DisplayModeRecord saved;
    DisplayModeRecord target;
    SaveCurrentMode(saved);
    ASSERT_TRUE(TestTargetMode(target));
    EXPECT_EQ(ModeSeenByAnotherProcess(), DesktopMode) << "the test changed the display";

    ApplyMode(target);
    EXPECT_EQ(ModeSeenHere(), "640x480x8");
    EXPECT_EQ(ModeSeenByAnotherProcess(), "640x480x32");

    ApplyMode(saved);
    EXPECT_EQ(ModeSeenHere(), DesktopMode);
    EXPECT_EQ(ModeSeenByAnotherProcess(), DesktopMode);
}

TEST_F(Desktop, RestoreOfAnUnfilledRecordLeavesTheSwitchedModeAlone) {
    DisplayModeRecord target;
    ASSERT_TRUE(TestTargetMode(target));
    ApplyMode(target);
    ApplyMode(UnfilledRecord());
    EXPECT_EQ(ModeSeenByAnotherProcess(), "640x480x32");
}

// The real launcher with the fixture as task program; the task may end in several ways or
// change the display itself, and the desktop is back at its recorded mode after the launcher.
struct TaskCase {
    const char* Name;
    const char* Steps;
};

class DesktopLauncher : public Desktop, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(DesktopLauncher, TaskRunsAt640x480AndTheDesktopModeComesBack) {
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor("Desktop Display"));
    folder.AddFixture(TaskFile, GetParam().Steps);
    folder.AddFixture(FallbackFile);

    LauncherResult result = RunLauncherToEnd(folder.Path);
    if (!result.Ended) {
        folder.Release(TaskFile);
        FAIL() << "the launcher did not end";
    }
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(folder.Runs(FallbackFile).empty()) << "the display accepts: no fallback";
    auto runs = folder.Runs(TaskFile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(StartsWith(runs[0].at("mode"), "640x480x")) << runs[0].at("mode");
    if (folder.Exists("Demo.exe.mode")) {
        EXPECT_EQ(folder.Read("Demo.exe.mode"), "changed\t800x600x32\n") << "the task's own switch";
    }
    EXPECT_EQ(ModeSeenByAnotherProcess(), DesktopMode);
}

INSTANTIATE_TEST_SUITE_P(Accepted, DesktopLauncher,
                         ::testing::Values(TaskCase{"TaskEnds", ""}, TaskCase{"TaskExitsNonZero", "exit 7\n"},
                                           TaskCase{"TaskCrashes", "crash\n"},
                                           TaskCase{"TaskSwitchesTheModeItself", "mode 800 600\n"}),
                         ByCaseName());

TEST_F(Desktop, MissingTaskProgramLeavesTheDesktopModeAsItWas) {
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor("Desktop Missing", "Absent"));
    folder.AddFixture(FallbackFile);
    LauncherResult result = RunLauncherToEnd(folder.Path);
    ASSERT_TRUE(result.Ended);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(folder.Runs(FallbackFile).empty());
    EXPECT_EQ(ModeSeenByAnotherProcess(), DesktopMode);
}

}  // namespace
