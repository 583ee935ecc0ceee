// vgalaunch-check run for real in a folder with a Settings.ini, fixture programs and, for the guard,
// a real running launcher: its report in words and JSON, and its exit status on each path.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "json_reader.h"
#include "test_process.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;
const std::string SettingsWithTask = SettingsFor("Check Demo");

std::vector<std::string> WarningKinds(const JsonValue& report) {
    std::vector<std::string> kinds;
    for (const JsonValue& warning : report["warnings"].Items)
        kinds.push_back(warning["kind"].Text);
    return kinds;
}

// The line of the text report that starts with `label`.
std::string LineOf(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label, 0) == 0)
            return line;
    }
    return "";
}

class CheckTest : public ::testing::Test {
protected:
    TestFolder Folder;
    std::vector<std::string> Environment = RefusingEnvironment();

    CheckRun Run(const TestFolder& folder, const std::vector<std::string>& arguments = {}) {
        CheckRun run = RunCheck(folder.Path, arguments, Environment);
        EXPECT_TRUE(run.Ended) << "vgalaunch-check did not end";
        return run;
    }

    // The JSON report for `folder`, checked to be well formed and to agree with the exit status.
    JsonValue Json(const TestFolder& folder) {
        CheckRun run = Run(folder, {"--json"});
        JsonValue report;
        std::string problem;
        EXPECT_TRUE(ReadJson(run.Out, report, problem)) << problem << "\n" << run.Out;
        EXPECT_EQ(report["exit_status"].Number, run.Status);
        EXPECT_EQ(run.Err, "");
        return report;
    }
    JsonValue Json() { return Json(Folder); }
};

struct SettingsCase {
    const char* Name;
    std::string Bytes;
    std::string ProjectName;
    std::string TaskProgram;
    std::vector<std::string> Warnings;
};

const std::vector<SettingsCase> SettingsCases = {
    {"worked example", SettingsWithTask, "Check Demo", "Demo.exe", {}},
    {"unquoted task value", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: Demo\n", "P", "emo.exe", {"task-value-unquoted"}},
    {"task key right after the project name", "#ProjectName: \"P\"\n#PCTaskName: \"Demo\"\n", "P", "",
     {"key-not-seen", "task-key-missing"}},
    {"second project key right after the first value",
     "#ProjectName: \"A\"\n#ProjectName: \"B\"\n#PCTaskName: \"T\"\n", "A", "T.exe", {"key-not-seen"}},
    {"key in other case", "#projectname: \"P\"\n#PCTaskName: \"T\"\n", "", "T.exe",
     {"key-misspelt", "project-key-missing"}},
    {"value against the colon", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName:\"Demo\"\n", "P", "",
     {"key-misspelt", "task-key-missing"}},
    {"blank before the colon", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName : \"Demo\"\n", "P", "",
     {"key-misspelt", "task-key-missing"}},
    {"task name of 75 bytes fits", "#V: 1\n#PCTaskName: \"" + std::string(75, 't') + "\"\n#ProjectName: \"P\"\n", "P",
     std::string(75, 't') + ".exe", {}},
    {"task name of 76 bytes is refused",
     "#V: 1\n#PCTaskName: \"" + std::string(76, 't') + "\"\n#ProjectName: \"P\"\n", "P", "", {"task-value-too-long"}},
    {"project name cut", "#ProjectName: " + std::string(50, 'a') + " " + std::string(40, 'b') + "\n#V: 1\n",
     std::string(50, 'a') + " " + std::string(28, 'b'), "", {"project-name-cut", "task-key-missing"}},
    {"long project name ended by its quote first",
     "#ProjectName: \"" + std::string(10, 'a') + "\" " + std::string(40, 'b') + " " + std::string(40, 'c') +
         "\n#V: 1\n#PCTaskName: \"T\"\n",
     std::string(10, 'a'), "T.exe", {}},
    {"empty file", "", "", "", {"task-key-missing", "project-key-missing"}},
    {"task key last in the file", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName:", "P", "", {"task-value-missing"}},
    {"project key without a value", "#ProjectName: #V: 1\n#PCTaskName: \"T\"\n", "", "T.exe", {"project-name-empty"}},
};

}  // namespace

TEST_F(CheckTest, ReadsSettingsAsTheLauncherDoesAndWarnsOfWhatGoesWrong) {
    for (const SettingsCase& c : SettingsCases) {
        SCOPED_TRACE(c.Name);
        Folder.Write("Settings.ini", c.Bytes);
        JsonValue report = Json();
        EXPECT_EQ(report["settings_file"].Text, "found");
        EXPECT_EQ(report["project_name"].Text, c.ProjectName);
        EXPECT_EQ(report["task_program"].Text, c.TaskProgram);
        EXPECT_EQ(WarningKinds(report), c.Warnings);
        for (const JsonValue& warning : report["warnings"].Items)
            EXPECT_FALSE(warning["message"].Text.empty());
    }
}

TEST_F(CheckTest, UnquotedTaskWarningNamesTheNameTheLauncherWillUse) {
    Folder.Write("Settings.ini", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: Demo\n");
    JsonValue report = Json();
    ASSERT_EQ(report["warnings"].Items.size(), 1u);
    EXPECT_EQ(report["warnings"].Items[0]["token"].Text, "Demo");
    EXPECT_NE(report["warnings"].Items[0]["message"].Text.find("\"emo.exe\""), std::string::npos);
}

TEST_F(CheckTest, QuotesTextsSoThatATrailingBlankShows) {
    Folder.Write("Settings.ini", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"Demo\"\n");
    std::string text = Run(Folder).Out;
    EXPECT_EQ(LineOf(text, "ProjectName:"), "ProjectName:   \"Demo \"");
    EXPECT_EQ(LineOf(text, "TaskProgram:"), "TaskProgram:   \"Demo.exe\"");
    EXPECT_EQ(Json()["project_name"].Text, "Demo ");
}

TEST_F(CheckTest, EscapesControlAndHighBytesSoTheExactBytesCanBeRecovered) {
    const std::string project = "A\x01\x1F\x7F\x80\xE9\xFF\\z";
    Folder.Write("Settings.ini",
                 "#ProjectName: \"" + project + "\n#PCTaskName:\"x\" #V: 1\n#PCTaskName: \"T\xE9\x01\"\n");
    CheckRun run = Run(Folder, {"--json"});
    EXPECT_NE(run.Out.find("\"project_name\":\"A\\u0001\\u001F\\u007F\\u0080\\u00E9\\u00FF\\u005Cz \""),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\"task_program\":\"T\\u00E9\\u0001.exe\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"token\":\"#PCTaskName:\\u0022x\\u0022\""), std::string::npos) << run.Out;

    JsonValue report = Json();
    EXPECT_EQ(report["project_name"].Text, project + " ");
    EXPECT_EQ(report["task_program"].Text, "T\xE9\x01.exe");

    std::string text = Run(Folder).Out;
    EXPECT_EQ(LineOf(text, "ProjectName:"), "ProjectName:   \"A\\x01\\x1F\\x7F\\x80\\xE9\\xFF\\z \"");
    EXPECT_EQ(LineOf(text, "TaskProgram:"), "TaskProgram:   \"T\\xE9\\x01.exe\"");
}

TEST_F(CheckTest, TellsWhySettingsCannotBeRead) {
    struct Case {
        const char* Name;
        void (*Make)(const TestFolder&);
        const char* State;
        const char* Words;
    };
    const Case cases[] = {
        {"missing", [](const TestFolder&) {}, "missing", "is missing"},
        {"directory", [](const TestFolder& f) { std::filesystem::create_directory(f.At("Settings.ini")); },
         "directory", "is a directory"},
        {"unreadable", MakeSettingsUnreadable, "unreadable", "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        c.Make(folder);
        JsonValue report = Json(folder);
        std::string text = Run(folder).Out;
        ReleaseSettings(folder);
        EXPECT_EQ(report["settings_file"].Text, c.State);
        EXPECT_EQ(report["project_name"].Text, "");
        EXPECT_EQ(report["task_program"].Text, "");
        EXPECT_EQ(report["guard"].Text, "none") << "an empty project name excludes no other launcher";
        EXPECT_NE(LineOf(text, "Settings file:").find(c.Words), std::string::npos) << text;
    }
}

// The display refuses 640x480x8, so the launcher would go for "Morlix.exe": what it finds there
// decides between the fallback and nothing. The check itself starts nothing.
TEST_F(CheckTest, RefusedDisplayGoesForTheFallbackProgram) {
    struct Case {
        const char* Name;
        void (*Make)(const TestFolder&);
        int Status;
        const char* State;
        const char* Outcome;
    };
    const Case cases[] = {
        {"fallback present", [](const TestFolder& f) { f.AddFixture(FallbackFile); }, 3, "startable", "fallback"},
        {"fallback missing", [](const TestFolder&) {}, 4, "missing", "nothing"},
        {"fallback is a directory", [](const TestFolder& f) { std::filesystem::create_directory(f.At(FallbackFile)); }, 4,
         "directory", "nothing"},
        {"fallback is no program", [](const TestFolder& f) { WriteNonProgram(f, FallbackFile); }, 4, "not-startable",
         "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", SettingsWithTask);
        folder.AddFixture(TaskFile);
        c.Make(folder);
        JsonValue report = Json(folder);
        EXPECT_EQ(report["exit_status"].Number, c.Status);
        EXPECT_FALSE(report["display"]["target_accepted"].Flag);
        EXPECT_FALSE(report["display"]["current"].Text.empty());
        EXPECT_EQ(report["guard"].Text, "free");
        EXPECT_EQ(report["program"]["role"].Text, "fallback");
        EXPECT_EQ(report["program"]["name"].Text, FallbackFile);
        EXPECT_EQ(report["program"]["resolved"].Text.substr(2), FallbackFile);
        EXPECT_EQ(report["program"]["state"].Text, c.State);
        EXPECT_EQ(report["outcome"].Text, c.Outcome);
        EXPECT_FALSE(folder.Exists(std::string(FallbackFile) + ".ran"));
        EXPECT_FALSE(folder.Exists(std::string(TaskFile) + ".ran"));
    }
}

// A real launcher waits for its blocking fallback program and so holds the guard named exactly
// "Demo " (an unquoted project name keeps its blank). The check in its folder finds it held; in a
// folder whose project is "Demo" it finds its own guard free; once the launcher has ended, free.
TEST_F(CheckTest, FindsTheGuardHeldByARunningLauncher) {
    Folder.Write("Settings.ini", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"Demo\"\n");
    Folder.AddFixture(FallbackFile, "block\n");
    TestFolder other;
    other.Write("Settings.ini", "#ProjectName: \"Demo\"\n#V: 1\n#PCTaskName: \"Demo\"\n");
    other.AddFixture(FallbackFile);

    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, Folder.Path, Environment, launcher));
    bool started = Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs);
    JsonValue held = started ? Json() : JsonValue{};
    std::string text = started ? Run(Folder).Out : "";
    JsonValue beside = started ? Json(other) : JsonValue{};
    Folder.Release(FallbackFile);
    LauncherResult result = FinishLauncher(launcher);
    ASSERT_TRUE(started) << "the launcher did not start its fallback program";
    ASSERT_TRUE(result.Ended) << "the launcher did not end";

    EXPECT_EQ(held["guard"].Text, "held");
    EXPECT_EQ(held["outcome"].Text, "ends-at-once");
    EXPECT_EQ(held["exit_status"].Number, 5);
    EXPECT_NE(LineOf(text, "Outcome:").find("end at once"), std::string::npos) << text;
    EXPECT_EQ(beside["guard"].Text, "free");
    EXPECT_EQ(beside["exit_status"].Number, 3);

    JsonValue after = Json();
    EXPECT_EQ(after["guard"].Text, "free");
    EXPECT_EQ(after["exit_status"].Number, 3);
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u) << "only the launcher started the fallback program";
}

TEST_F(CheckTest, UsageErrorsHelpAndVersion) {
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        std::string OutHas;
        std::string ErrHas;
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "", "'--bogus'"},
        {{"--json", "-x"}, 2, "", "'-x'"},
        {{"extra"}, 2, "", "'extra'"},
        {{"--help"}, 0, "Usage: vgalaunch-check", ""},
        {{"--version"}, 0, "vgalaunch-check " VGALAUNCH_VERSION "\n", ""},
    };
    Folder.Write("Settings.ini", SettingsWithTask);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.back());
        CheckRun run = Run(Folder, c.Arguments);
        EXPECT_EQ(run.Status, c.Status);
        EXPECT_NE(run.Out.find(c.OutHas), std::string::npos) << run.Out;
        if (c.Status == 2) {
            EXPECT_EQ(run.Out, "");
            // One line that names the argument and points to --help.
            EXPECT_NE(run.Err.find(c.ErrHas), std::string::npos) << run.Err;
            EXPECT_NE(run.Err.find("--help"), std::string::npos) << run.Err;
            EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
        } else {
            EXPECT_EQ(run.Err, "");
        }
    }
    EXPECT_EQ(Run(Folder, {"--version"}).Out, "vgalaunch-check " VGALAUNCH_VERSION "\n");
}

// On a display that accepts 640x480x8 the launcher would start the task program. The check tests
// the mode and never applies it: the display is the same before and after.
class CheckAcceptedDisplay : public CheckTest {
protected:
    void SetUp() override {
        std::string problem;
        if (!AcceptingDisplay(Environment, problem)) {
            if (RunningInCi())
                FAIL() << problem;
            GTEST_SKIP() << problem;
        }
    }
};

TEST_F(CheckAcceptedDisplay, GoesForTheTaskProgram) {
    struct Case {
        const char* Name;
        std::string Settings;
        bool AddTask;
        int Status;
        const char* Role;
        const char* State;
    };
    const Case cases[] = {
        {"task present", SettingsWithTask, true, 0, "task", "startable"},
        {"task missing", SettingsWithTask, false, 4, "task", "missing"},
        {"no task named", "#ProjectName: \"Check Demo\"\n#PCTaskName: \"Demo\"\n", true, 4, "none", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", c.Settings);
        folder.AddFixture(FallbackFile);
        if (c.AddTask)
            folder.AddFixture(TaskFile);
        std::string before = DisplayNow(Environment);
        JsonValue report = Json(folder);
        EXPECT_EQ(DisplayNow(Environment), before);
        EXPECT_TRUE(report["display"]["target_accepted"].Flag) << report["display"]["current"].Text;
        EXPECT_EQ(report["exit_status"].Number, c.Status);
        EXPECT_EQ(report["program"]["role"].Text, c.Role);
        EXPECT_EQ(report["program"]["state"].Text, c.State);
        EXPECT_FALSE(folder.Exists(std::string(TaskFile) + ".ran"));
        EXPECT_FALSE(folder.Exists(std::string(FallbackFile) + ".ran"));
    }
}
