// The whole launcher as a person ships it: the real program in a folder with a Settings.ini and
// fixture programs, on a display that refuses 640x480x8 and on one that accepts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "skip_or_fail.h"
#include "system_platform.h"
#include "test_process.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;
// Start adds this entry to the environment of the launcher it starts. ExpectRanOnceAsChild looks
// for the text after the "=" in the fixture's record, which shows that the launcher passed its own
// environment on to its program.
const char Mark[] = "VGALAUNCH_TEST_MARK=seen by the child";

// "arg" and nothing else: on Linux the only word, on Windows the whole command line.
void ExpectCommandLineArg(const FixtureRecord& run) {
    EXPECT_EQ(run.at("command"), "arg");
    // A count of "-1" leaves only the text to compare; with a real count the text must also have
    // arrived as a single word.
    if (run.at("words") != "-1") {
        EXPECT_EQ(run.at("words"), "1");
    }
}

// Compares two paths as text, after turning backslashes into slashes, lowering the case and
// dropping trailing slashes: "C:\Games\Demo\" equals "c:/games/demo". The parameters are copies,
// so the callers' strings stay as they are. The file system is not asked, so two different names
// of one folder count as different.
bool SamePath(std::string a, std::string b) {
    for (auto* text : {&a, &b}) {
        // The cast to unsigned char comes first because tolower is undefined for negative values,
        // which a byte above 127 has where char is signed.
        for (char& c : *text)
            c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!text->empty() && text->back() == '/')
            text->pop_back();
    }
    return a == b;
}

// Base of both display situations. A derived class fills Environment in its SetUp, before a test
// calls Start, and TearDown ends whatever the test started in Folder.
class LauncherTest : public ::testing::Test {
protected:
    TestFolder Folder;
    std::vector<std::string> Environment;
    std::deque<TestProcess> Launchers;  // stable references as launchers are added

    // Runs while Folder still exists, as members are destroyed only after TearDown. It also goes
    // over launchers that a test has already waited for or killed.
    void TearDown() override {
        for (auto& launcher : Launchers)
            KillProcess(launcher);
        // A case that failed half-way leaves no blocked fixture behind.
        Folder.Release(TaskFile);
        Folder.Release(FallbackFile);
    }

    // Starts a launcher with `folder` as its current folder and returns without waiting.
    // Environment is copied first, so Mark is added once per launcher and does not pile up. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value;
    // after a failed start the caller still gets the new entry.
    TestProcess& Start(const TestFolder& folder, const std::vector<std::string>& arguments = {},
                       const std::string& launcher = LauncherPath()) {
        std::vector<std::string> environment = Environment;
        environment.push_back(Mark);
        Launchers.emplace_back();
        EXPECT_TRUE(StartProcess(launcher, arguments, folder.Path, environment, Launchers.back()));
        return Launchers.back();
    }

    // Runs a launcher in `folder` to its end; its exit status.
    int Run(const TestFolder& folder, const std::vector<std::string>& arguments = {}) {
        LauncherResult result = FinishLauncher(Start(folder, arguments));
        EXPECT_TRUE(result.Ended) << "the launcher did not end";
        return result.ExitStatus;
    }

    // The program must have left exactly one record in `folder`. The ASSERT protects runs[0] but
    // returns from this helper only, so a test that goes on to index the records itself must check
    // the count again.
    void ExpectRanOnceAsChild(const TestFolder& folder, const std::string& program) {
        auto runs = folder.Runs(program);
        ASSERT_EQ(runs.size(), 1u) << program;
        ExpectCommandLineArg(runs[0]);
        EXPECT_TRUE(SamePath(runs[0].at("cwd"), folder.Path)) << runs[0].at("cwd");
        EXPECT_EQ(runs[0].at("mark"), "seen by the child");
    }
};

class RefusedPath : public LauncherTest {
protected:
    void SetUp() override { Environment = RefusingDisplayEnvironment(); }
};

// Both programs are present, so the choice between them can come only from the refused display.
TEST_F(RefusedPath, FallbackRunsWithArgInTheLaunchersFolderAndEnvironment) {
    Folder.Write("Settings.ini", SettingsFor("Refused", "Demo"));
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    EXPECT_EQ(Run(Folder), 0);
    ExpectRanOnceAsChild(Folder, FallbackFile);
    EXPECT_TRUE(Folder.Runs(TaskFile).empty()) << "the task program must not run";
}

TEST_F(RefusedPath, ArgumentsGivenToTheLauncherChangeNothing) {
    Folder.Write("Settings.ini", SettingsFor("Arguments", "Demo"));
    Folder.AddFixture(FallbackFile);
    // "--help" is among the words but not alone, so it is not answered on either platform.
    EXPECT_EQ(Run(Folder, {"--help", "Other.exe", "two words"}), 0);
    ExpectRanOnceAsChild(Folder, FallbackFile);
}

// Exactly "--help" or "--version" is answered on standard output where the launcher is a command
// in a terminal, and starts nothing; every other command line, these words among others
// included, is ignored and the run is as usual.
TEST_F(RefusedPath, AnswersExactlyHelpOrVersionAndIgnoresEveryOtherCommandLine) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Answered;       // where the platform answers the two words
        std::string Output;  // what the answer starts with
    };
    const Case cases[] = {
        {{"--help"}, true, "Usage: vgalaunch\n"},
        {{"--version"}, true, "vgalaunch " VGALAUNCH_VERSION "\n"},
        {{"--help", "--version"}, false, ""},
        {{"--version", "x"}, false, ""},
        {{"-h"}, false, ""},
        {{"--HELP"}, false, ""},
        {{"--help "}, false, ""},
        {{""}, false, ""},
    };
    // This test uses RunLauncherToEnd to catch the output and so bypasses Start; Mark has to be
    // added here for ExpectRanOnceAsChild to find it.
    std::vector<std::string> environment = Environment;
    environment.push_back(Mark);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments[0] + (c.Arguments.size() > 1 ? " " + c.Arguments[1] : ""));
        // A new folder for each case keeps the records and output files of one case from being
        // counted in the next.
        TestFolder folder;
        folder.Write("Settings.ini", SettingsFor("Help words", "Demo"));
        folder.AddFixture(FallbackFile);
        ProcessOutput output{folder.At("out.txt"), folder.At("err.txt")};
        LauncherResult result = RunLauncherToEnd(folder.Path, environment, c.Arguments, output);
        ASSERT_TRUE(result.Ended);
        EXPECT_EQ(result.ExitStatus, 0);
        std::string out = folder.Read("out.txt");
        EXPECT_EQ(folder.Read("err.txt"), "");
        // Where AnswersHelpWords is false, "--help" and "--version" take the other branch as well:
        // no output, and the fallback runs once.
        if (c.Answered && AnswersHelpWords) {
            // rfind with position 0 can match only at the very start, so this is a prefix test;
            // further text may follow.
            EXPECT_EQ(out.rfind(c.Output, 0), 0u) << out;
            EXPECT_TRUE(folder.Runs(FallbackFile).empty()) << "an answered command line starts nothing";
        } else {
            EXPECT_EQ(out, "");
            ExpectRanOnceAsChild(folder, FallbackFile);
        }
    }
    // The help text is checked in a folder without settings or programs, since answering needs
    // neither. Where the words are ignored, the launcher must still end there.
    TestFolder folder;
    ProcessOutput output{folder.At("out.txt"), folder.At("err.txt")};
    ASSERT_TRUE(RunLauncherToEnd(folder.Path, Environment, {"--help"}, output).Ended);
    if (AnswersHelpWords) {
        std::string help = folder.Read("out.txt");
        for (const char* words : {"Settings.ini", "Morlix.exe", "vgalaunch-check", "vgalaunch(1)", "  --version"})
            EXPECT_NE(help.find(words), std::string::npos) << words << " in\n" << help;
    }
}

TEST_F(RefusedPath, FallbackStillRunsWithoutASettingsFile) {
    Folder.AddFixture(FallbackFile);
    EXPECT_EQ(Run(Folder), 0);
    ExpectRanOnceAsChild(Folder, FallbackFile);
}

TEST_F(RefusedPath, FallbackOnlyBesideTheLauncherOrOnPathIsNotStarted) {
    // A copy of the launcher in its own folder, with a fallback beside it and on PATH; the
    // current folder holds none.
    TestFolder elsewhere;
    // Keeps what follows the last separator: "/opt/bin/vgalaunch" gives "vgalaunch". Without a
    // separator npos + 1 wraps to 0 and the whole name is kept.
    std::string launcherName = LauncherPath().substr(LauncherPath().find_last_of("/\\") + 1);
    elsewhere.Write(launcherName, "");
    // The line above has already made an empty file of this name, and without overwrite_existing
    // copy_file throws when its target exists.
    std::filesystem::copy_file(LauncherPath(), elsewhere.At(launcherName),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(elsewhere.At(launcherName), std::filesystem::perms::owner_all);
    elsewhere.AddFixture(FallbackFile);
    Folder.Write("Settings.ini", SettingsFor("Nowhere", "Demo"));
    const char* path = std::getenv("PATH");
    // The folder goes in front of the inherited PATH. Without an inherited PATH no separator is
    // added, because an empty entry at the end would mean the current folder on Linux.
    Environment.push_back("PATH=" + elsewhere.Path + (path ? std::string(1, PathListSeparator) + path : ""));

    TestProcess& launcher = Start(Folder, {}, elsewhere.At(launcherName));
    // A starting value other than 0, so that a status that was not filled in cannot pass as
    // success.
    int status = -99;
    ASSERT_TRUE(WaitProcess(launcher, WaitLimitMs, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    EXPECT_TRUE(elsewhere.Runs(FallbackFile).empty());
}

// The first project name is the beginning of the second, so a guard that compared only the common
// front would wrongly exclude the other project.
TEST_F(RefusedPath, SecondLauncherForTheSameProjectEndsAtOnceAndAnotherProjectRunsBeside) {
    Folder.Write("Settings.ini", SettingsFor("Shared Project", "Demo"));
    Folder.AddFixture(FallbackFile, "block\n");
    TestProcess& first = Start(Folder);
    // Once the fallback has left its record, the first launcher is known to hold the guard.
    // Without this wait the second launcher could come first and take it.
    ASSERT_TRUE(Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs));

    EXPECT_EQ(Run(Folder), 0) << "the second launcher ends at once";
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u) << "and starts nothing";

    TestFolder other;
    other.Write("Settings.ini", SettingsFor("Shared Project 2", "Demo"));
    other.AddFixture(FallbackFile);
    EXPECT_EQ(Run(other), 0);
    EXPECT_EQ(other.Runs(FallbackFile).size(), 1u) << "another project is not excluded";

    int status = -99;
    // A limit of 0 only asks whether the process has ended. It has to be asked before Release,
    // which lets the blocked fallback and then its launcher finish.
    EXPECT_FALSE(WaitProcess(first, 0, status)) << "the first launcher still waits for its program";
    Folder.Release(FallbackFile);
    ASSERT_TRUE(WaitProcess(first, WaitLimitMs, status));
    EXPECT_EQ(status, 0);
}

TEST_F(RefusedPath, KilledLauncherLeavesTheGuardFreeWhileItsProgramStillRuns) {
    Folder.Write("Settings.ini", SettingsFor("Killed Launcher", "Demo"));
    Folder.AddFixture(FallbackFile, "block\n");
    TestProcess& first = Start(Folder);
    ASSERT_TRUE(Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs));
    KillProcess(first);

    // The old fallback still runs, blocked; a new launcher takes the guard and starts another.
    TestProcess& second = Start(Folder);
    // The count includes the record of the first fallback, so 2 means that one more was started.
    EXPECT_TRUE(Folder.WaitForRuns(FallbackFile, 2, WaitLimitMs)) << "the guard was not free";
    Folder.Release(FallbackFile);
    int status = -99;
    EXPECT_TRUE(WaitProcess(second, WaitLimitMs, status));
    EXPECT_EQ(status, 0);
}

// The display is started once per suite and its outcome kept in static members, which each test
// reads in SetUp. TaskEnding inherits these functions but is a suite of its own, so the display is
// started and stopped again for it.
class AcceptedPath : public LauncherTest {
protected:
    static std::vector<std::string> DisplayEnvironment;
    static std::string Unavailable;
    std::string SizeBefore;

    static void SetUpTestSuite() {
        // SetUp recognises a missing display by a text in Unavailable. A failure that gave no
        // reason therefore gets one here, or the tests would run without a display.
        if (!StartAcceptingDisplay(DisplayEnvironment, Unavailable) && Unavailable.empty())
            Unavailable = "no display that accepts 640x480x8";
    }
    static void TearDownTestSuite() { StopAcceptingDisplay(); }

    void SetUp() override {
        if (!Unavailable.empty())
            SKIP_OR_FAIL_UNDER_CI(Unavailable);
        // Both values are taken before the test starts a launcher, so SizeBefore is the size that
        // must be back at the end.
        Environment = DisplayEnvironment;
        SizeBefore = DisplaySize();
    }

    // Compares width and height only, which is what DisplaySize keeps of the mode. It must be
    // called after the launcher has ended.
    void ExpectDisplayRestored() { EXPECT_EQ(DisplaySize(), SizeBefore) << "the recorded mode is back"; }
};

std::vector<std::string> AcceptedPath::DisplayEnvironment;
std::string AcceptedPath::Unavailable;

TEST_F(AcceptedPath, TaskRunsWithArgInTheSwitchedModeAndTheModeComesBack) {
    Folder.Write("Settings.ini", SettingsFor("Accepted", "Demo"));
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    EXPECT_EQ(Run(Folder), 0);
    ExpectRanOnceAsChild(Folder, TaskFile);
    auto runs = Folder.Runs(TaskFile);
    // Needed although ExpectRanOnceAsChild has checked the count: its ASSERT does not end this
    // test, and runs[0] on an empty list is undefined.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("mode").rfind("640x480", 0), 0u) << runs[0].at("mode");
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    ExpectDisplayRestored();
}

// Steps is the script handed to the task fixture and decides how that program ends.
struct EndingCase {
    const char* Name;
    const char* Steps;
};

class TaskEnding : public AcceptedPath, public ::testing::WithParamInterface<EndingCase> {};

// The launcher's status is 0 however the task ended: 7, -1 and a crash must not show through, nor
// keep the mode from being restored.
TEST_P(TaskEnding, LauncherEndsWithZeroAndRestoresTheMode) {
    Folder.Write("Settings.ini", SettingsFor("Ending", "Demo"));
    Folder.AddFixture(TaskFile, GetParam().Steps);
    EXPECT_EQ(Run(Folder), 0);
    EXPECT_EQ(Folder.Runs(TaskFile).size(), 1u);
    ExpectDisplayRestored();
}

INSTANTIATE_TEST_SUITE_P(AcceptedPath, TaskEnding,
                         ::testing::Values(EndingCase{"ExitsNonZero", "exit 7\n"}, EndingCase{"Crashes", "crash\n"},
                                           EndingCase{"ExitsMinusOne", "exit -1\n"}),
                         ByCaseName());

// The settings name "Absent", for which no program is placed; the fallback is there to show that
// it is not used in its stead.
TEST_F(AcceptedPath, MissingTaskProgramStartsNothingAndLeavesTheModeAsItWas) {
    Folder.Write("Settings.ini", SettingsFor("Missing Task", "Absent"));
    Folder.AddFixture(FallbackFile);
    EXPECT_EQ(Run(Folder), 0);
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty()) << "the fallback is for a refused display only";
    ExpectDisplayRestored();
}

TEST_F(AcceptedPath, TaskNamesWithADirectoryPartAreFoundInTheirFolder) {
    // The cases depend on the folder's path, so they are built anew for each folder and the loop
    // can tell its end only after making one. With five cases, the sixth folder is made and left
    // unused.
    for (size_t i = 0;; ++i) {
        TestFolder folder;
        std::vector<TaskNameCase> cases = TaskNameCases(folder.Path);
        if (i == cases.size())
            break;
        const TaskNameCase& c = cases[i];
        // The index gives each case a project name of its own, "Names 0", "Names 1" and so on, so
        // the cases do not share a guard.
        folder.Write("Settings.ini", SettingsFor("Names " + std::to_string(i), c.SettingsValue));
        folder.AddFixture(c.Location);
        EXPECT_EQ(Run(folder), 0);
        EXPECT_EQ(folder.Runs(c.RecordName).size(), 1u) << c.SettingsValue;
        ExpectDisplayRestored();
    }
}

TEST_F(AcceptedPath, SecondLauncherLeavesTheRunningTaskAndTheDisplayAlone) {
    Folder.Write("Settings.ini", SettingsFor("Accepted Guard", "Demo"));
    Folder.AddFixture(TaskFile, "block\n");
    Folder.AddFixture(FallbackFile);
    TestProcess& first = Start(Folder);
    ASSERT_TRUE(Folder.WaitForRuns(TaskFile, 1, WaitLimitMs));
    // Read while the blocked task is running, so this is the size in force under the first
    // launcher. The second launcher must neither change it nor put the earlier one back.
    std::string during = DisplaySize();

    EXPECT_EQ(Run(Folder), 0);
    EXPECT_EQ(Folder.Runs(TaskFile).size(), 1u);
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    EXPECT_EQ(DisplaySize(), during) << "the second launcher touched the display";

    Folder.Release(TaskFile);
    int status = -99;
    ASSERT_TRUE(WaitProcess(first, WaitLimitMs, status));
    ExpectDisplayRestored();
}

}  // namespace
