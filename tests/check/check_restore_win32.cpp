// vgalaunch-check /restore in the Wine virtual desktop that accepts 640x480x8: after a switch
// made for the session only by another program that has ended (its own, or a launcher's that was
// ended from outside during its task), the tool puts back the mode Windows keeps in its settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_run.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "skip_or_fail.h"
#include "test_process.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;

// Leaves the display switched by a program of its own: the fixture switches it and ends.
void SwitchByAProgram(const TestFolder& folder) {
    folder.AddFixture("Switch.exe", "mode 800 600\n");
    TestProcess process;
    int status = -1;
    ASSERT_TRUE(StartProcess(folder.At("Switch.exe"), {}, folder.Path, {}, process));
    ASSERT_TRUE(WaitProcess(process, WaitLimitMs, status));
    ASSERT_EQ(folder.Read("Switch.exe.mode").substr(0, 8), "changed\t");
}

// Leaves it at 640 x 480: the launcher is ended (TerminateProcess, as Task Manager does) while its
// task runs, then the task ends.
void SwitchByAKilledLauncher(const TestFolder& folder) {
    folder.Write("Settings.ini", SettingsFor("Check Restore Killed"));
    folder.AddFixture(TaskFile, "block\n");
    folder.AddFixture(FallbackFile);
    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, folder.Path, {}, launcher));
    bool started = folder.WaitForRuns(TaskFile, 1, WaitLimitMs);
    KillProcess(launcher);
    folder.Release(TaskFile);
    ASSERT_TRUE(started) << "the launcher did not start its task";
    ASSERT_EQ(folder.Runs(FallbackFile).size(), 0u) << "the desktop refused the mode";
}

struct SwitchCase {
    const char* Name;
    void (*Switch)(const TestFolder&);
    const char* Switched;  // the mode another program sees afterwards
};

}  // namespace

TEST(CheckAcceptedDisplayRestore, PutsBackTheModeWindowsKeepsAfterASessionOnlySwitch) {
    std::vector<std::string> environment;
    std::string problem;
    if (!AcceptingDisplay(environment, problem))
        SKIP_OR_FAIL_UNDER_CI(problem);
    const SwitchCase cases[] = {
        {"a program's own switch", SwitchByAProgram, "800x600x32"},
        {"a launcher ended during its task", SwitchByAKilledLauncher, "640x480x32"},
    };
    const std::string kept = DisplayNow(environment);
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        c.Switch(folder);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(DisplayNow(environment), c.Switched);

        for (const char* word : {"/restore", "--restore"}) {
            SCOPED_TRACE(word);
            CheckRun run = RunCheck(folder.Path, {word});
            ASSERT_TRUE(run.Ended);
            EXPECT_EQ(run.Status, 0) << run.Out;
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(DisplayNow(environment), kept);
            // The first puts the mode back; the second finds it back already.
            std::string said = std::string(word) == "/restore" ? "Put back: " : "Nothing to put back: ";
            EXPECT_EQ(run.Out.rfind(said, 0), 0u) << run.Out;
            EXPECT_NE(run.Out.find("the mode Windows keeps in its display settings, 1024x768, 32 bits per pixel"),
                      std::string::npos)
                << run.Out;
            EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << "one line: " << run.Out;
        }
    }
}
