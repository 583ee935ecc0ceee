// vgalaunch-check run for real in a folder with a Settings.ini, fixture programs and, for the guard,
// a real running launcher: its report in words and JSON, and its exit status on each path.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "test_process.h"

namespace {

using nlohmann::json;

const int WaitLimitMs = LauncherEndLimitMs;
// The check takes the guard for a moment to see whether it is free, so tests that run at once use
// project names of their own: one test's check would otherwise find another's guard held.
std::string CheckProject() {
    return std::string("Check ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}
std::string SettingsWithTask() { return SettingsFor(CheckProject()); }

// A string's bytes: the tool writes each byte as the code point of its value, which the parser
// hands back in UTF-8.
std::string Text(const json& value) {
    if (!value.is_string())
        return "<not a string: " + value.dump() + ">";
    std::string utf8 = value.get<std::string>(), bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xC2 && lead <= 0xC3 && i + 1 < utf8.size())
            bytes += static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        else if (lead < 0x80)
            bytes += static_cast<char>(lead);
        else
            return "<a code point above U+00FF in " + value.dump() + ">";
    }
    return bytes;
}

long long Number(const json& value) { return value.is_number_integer() ? value.get<long long>() : -999; }
bool Flag(const json& value) { return value.is_boolean() && value.get<bool>(); }

// What a general parser lets through but the tool promises never to write: bytes outside printable
// ASCII, escapes other than \u00XX with upper-case digits, a field twice in one object, anything
// but one line.
std::string StrictnessProblem(const std::string& text) {
    if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1)
        return "not exactly one line";
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7F)
            return "raw byte " + std::to_string(byte) + " at " + std::to_string(i);
        if (byte != '\\')
            continue;
        bool escape = text.compare(i, 4, "\\u00") == 0 && i + 6 < text.size();
        for (size_t k = i + 4; escape && k < i + 6; ++k)
            escape = std::isdigit(static_cast<unsigned char>(text[k])) || (text[k] >= 'A' && text[k] <= 'F');
        if (!escape)
            return "an escape other than \\u00XX at " + std::to_string(i);
        i += 5;
    }
    std::vector<std::set<std::string>> keys;
    std::string twice;
    json read = json::parse(text, [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            keys.emplace_back();
        else if (event == json::parse_event_t::object_end)
            keys.pop_back();
        else if (event == json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second)
            twice = parsed.get<std::string>();
        return true;
    }, false);
    if (read.is_discarded())
        return "not JSON";
    return twice.empty() ? "" : "the field " + twice + " twice in one object";
}

std::vector<std::string> WarningKinds(json report) {
    std::vector<std::string> kinds;
    for (json& warning : report["warnings"])
        kinds.push_back(Text(warning["kind"]));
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
    json Json(const TestFolder& folder) {
        CheckRun run = Run(folder, {"--json"});
        json report = json::parse(run.Out, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << "not JSON:\n" << run.Out;
        if (report.is_discarded())
            return json{};
        EXPECT_EQ(StrictnessProblem(run.Out), "") << run.Out;
        EXPECT_EQ(Number(report["format_version"]), 2);
        EXPECT_EQ(Number(report["exit_status"]), run.Status);
        EXPECT_EQ(run.Err, "");
        return report;
    }
    json Json() { return Json(Folder); }
};

struct SettingsCase {
    const char* Name;
    std::string Bytes;
    std::string ProjectName;
    std::string TaskProgram;
    std::vector<std::string> Warnings;  // kinds; one that PlatformWarns() names is dropped where it does not
    std::string MessageHas = "";        // words that the last warning's message holds
};

// `text` as UTF-16 little-endian with its byte-order mark, as Notepad saves "Unicode".
std::string Utf16(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text)
        out += std::string(1, c) + '\0';
    return out;
}

std::vector<std::string> ExpectedHere(const std::vector<std::string>& kinds) {
    std::vector<std::string> here;
    for (const std::string& kind : kinds) {
        bool platformOnly = kind == "task-name-utf8" || kind == "guard-not-taken";
        if (!platformOnly || PlatformWarns(kind))
            here.push_back(kind);
    }
    return here;
}

const std::vector<SettingsCase> SettingsCases = {
    {"worked example", SettingsFor("Check Demo"), "Check Demo", "Demo.exe", {}},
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
    // What people write.
    {"UTF-8 byte-order mark before the first key", "\xEF\xBB\xBF#ProjectName: \"P\"\r\n#V: 1\r\n#PCTaskName: \"T\"\r\n",
     "", "T.exe", {"byte-order-mark"}, "byte-order mark"},
    {"UTF-16 file", Utf16("#ProjectName: \"P\"\r\n#V: 1\r\n#PCTaskName: \"T\"\r\n"), "", "", {"utf16-file"}, "UTF-16"},
    {"task name in UTF-8", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"D\xC3\xA9mo\"\n", "P", "D\xC3\xA9mo.exe",
     {"task-name-utf8"}, "code page"},
    {".exe inside the task value", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"Demo.exe\"\n", "P", "Demo.exe.exe",
     {"task-value-has-exe"}, "\"Demo.exe.exe\""},
    {"blank in the task name", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"My Game\"\n", "P", "My.exe",
     {"task-name-blank"}, "\"My.exe\""},
    {"key on a comment line", "#ProjectName: \"P\"\n#V: 1\n; #PCTaskName: \"T\"\n", "P", "T.exe", {"key-in-comment"},
     "Line 3"},
    {"task key twice", "#PCTaskName: \"A\"\n#PCTaskName: \"B\"\n#ProjectName: \"P\"\n", "P", "B.exe",
     {"key-repeated"}, "the task program is \"B.exe\""},
    {"project key twice", "#ProjectName: \"A\"\n#V: 1\n#ProjectName: \"B\"\n#V: 1\n#PCTaskName: \"T\"\n", "B",
     "T.exe", {"key-repeated"}, "the project name is \"B\""},
    {"unquoted project name keeps its blank", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"T\"\n", "Demo ", "T.exe",
     {"project-name-trailing-blank"}, "\"Demo \" ends in a blank"},
    {"project name with a backslash", "#ProjectName: \"a\\b\"\n#V: 1\n#PCTaskName: \"T\"\n", "a\\b", "T.exe",
     {"guard-not-taken"}, "No guard is taken"},
};

}  // namespace

TEST_F(CheckTest, ReadsSettingsAsTheLauncherDoesAndWarnsOfWhatGoesWrong) {
    for (const SettingsCase& c : SettingsCases) {
        SCOPED_TRACE(c.Name);
        Folder.Write("Settings.ini", c.Bytes);
        json report = Json();
        EXPECT_EQ(Text(report["settings_file"]), "found");
        EXPECT_EQ(Text(report["project_name"]), c.ProjectName);
        EXPECT_EQ(Text(report["task_program"]), c.TaskProgram);
        std::vector<std::string> expected = ExpectedHere(c.Warnings);
        EXPECT_EQ(WarningKinds(report), expected);
        for (json& warning : report["warnings"])
            EXPECT_FALSE(Text(warning["message"]).empty());
        if (!c.MessageHas.empty() && !expected.empty() && !report["warnings"].empty()) {
            std::string message = Text(report["warnings"].back()["message"]);
            EXPECT_NE(message.find(c.MessageHas), std::string::npos) << message;
        }
    }
}

TEST_F(CheckTest, UnquotedTaskWarningNamesTheNameTheLauncherWillUse) {
    Folder.Write("Settings.ini", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: Demo\n");
    json report = Json();
    ASSERT_EQ(report["warnings"].size(), 1u);
    EXPECT_EQ(Text(report["warnings"][0]["token"]), "Demo");
    EXPECT_NE(Text(report["warnings"][0]["message"]).find("\"emo.exe\""), std::string::npos);
}

TEST_F(CheckTest, QuotesTextsSoThatATrailingBlankShows) {
    Folder.Write("Settings.ini", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"Demo\"\n");
    std::string text = Run(Folder).Out;
    EXPECT_EQ(LineOf(text, "ProjectName:"), "ProjectName:   \"Demo \"");
    EXPECT_EQ(LineOf(text, "TaskProgram:"), "TaskProgram:   \"Demo.exe\"");
    EXPECT_EQ(Text(Json()["project_name"]), "Demo ");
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

    json report = Json();
    EXPECT_EQ(Text(report["project_name"]), project + " ");
    EXPECT_EQ(Text(report["task_program"]), "T\xE9\x01.exe");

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
        json report = Json(folder);
        std::string text = Run(folder).Out;
        ReleaseSettings(folder);
        EXPECT_EQ(Text(report["settings_file"]), c.State);
        EXPECT_EQ(Text(report["project_name"]), "");
        EXPECT_EQ(Text(report["task_program"]), "");
        EXPECT_EQ(Text(report["guard"]), "none") << "an empty project name excludes no other launcher";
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
        {"fallback is a directory",
         [](const TestFolder& f) { std::filesystem::create_directory(f.At(FallbackFile)); }, 4,
         "directory", "nothing"},
        {"fallback is no program", [](const TestFolder& f) { WriteNonProgram(f, FallbackFile); }, 4, "not-startable",
         "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", SettingsWithTask());
        folder.AddFixture(TaskFile);
        c.Make(folder);
        json report = Json(folder);
        EXPECT_EQ(Number(report["exit_status"]), c.Status);
        EXPECT_FALSE(Flag(report["display"]["target_accepted"]));
        EXPECT_FALSE(Text(report["display"]["current"]).empty());
        EXPECT_EQ(Text(report["guard"]), "free");
        EXPECT_EQ(Text(report["program"]["role"]), "fallback");
        EXPECT_EQ(Text(report["program"]["name"]), FallbackFile);
        EXPECT_EQ(Text(report["program"]["resolved"]).substr(2), FallbackFile);
        EXPECT_EQ(Text(report["program"]["state"]), c.State);
        EXPECT_EQ(Text(report["outcome"]), c.Outcome);
        EXPECT_FALSE(folder.Exists(std::string(FallbackFile) + ".ran"));
        EXPECT_FALSE(folder.Exists(std::string(TaskFile) + ".ran"));
    }
}

// Whatever the display, the task program named in the settings is looked at too, so that a wrong
// name shows before the display that would start it is at hand.
TEST_F(CheckTest, LooksAtTheTaskProgramOnARefusingDisplay) {
    struct Case {
        const char* Name;
        std::string Settings;
        void (*Make)(const TestFolder&);
        const char* State;
        const char* Words;  // in the text report's "Task program:" line
    };
    const Case cases[] = {
        {"startable", SettingsWithTask(), [](const TestFolder& f) { f.AddFixture(TaskFile); }, "startable", ": found"},
        {"missing", SettingsWithTask(), [](const TestFolder&) {}, "missing", ": missing"},
        {"a directory", SettingsWithTask(),
         [](const TestFolder& f) { std::filesystem::create_directory(f.At(TaskFile)); },
         "directory", "a directory"},
        {"no program", SettingsWithTask(), [](const TestFolder& f) { WriteNonProgram(f, TaskFile); }, "not-startable",
         "cannot be started"},
        {".exe twice", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"Demo.exe\"\n",
         [](const TestFolder& f) { f.AddFixture(TaskFile); }, "missing", "\"Demo.exe.exe\""},
        {"none named", "#ProjectName: \"P\"\n", [](const TestFolder& f) { f.AddFixture(TaskFile); }, "none",
         "none named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", c.Settings);
        folder.AddFixture(FallbackFile);
        c.Make(folder);
        json report = Json(folder);
        EXPECT_EQ(Text(report["task"]["state"]), c.State);
        EXPECT_EQ(Text(report["task"]["name"]), Text(report["task_program"]));
        EXPECT_EQ(Text(report["program"]["role"]), "fallback");
        EXPECT_EQ(Number(report["exit_status"]), 3);
        EXPECT_NE(LineOf(Run(folder).Out, "Task program:").find(c.Words), std::string::npos) << Run(folder).Out;
    }
}

// A refused display: the mode in force as facts and in words, why the test refuses, and that the
// launcher leaves the display alone.
TEST_F(CheckTest, SaysWhatTheRefusingDisplayIsAndWhy) {
    Folder.Write("Settings.ini", SettingsWithTask());
    json report = Json();
    json& display = report["display"];
    EXPECT_FALSE(Flag(display["target_accepted"]));
    EXPECT_EQ(Text(display["action"]), "untouched");
    EXPECT_NE(Text(display["refusal"]).find(RefusalWords()), std::string::npos) << Text(display["refusal"]);
    if (Flag(display["known"])) {
        std::string size = std::to_string(Number(display["width"])) + "x" + std::to_string(Number(display["height"]));
        EXPECT_NE(Text(display["current"]).find(size), std::string::npos) << Text(display["current"]);
        EXPECT_GT(Number(display["bits_per_pixel"]), 0);
        EXPECT_TRUE(display["refresh_hz"].is_null() || display["refresh_hz"].get<double>() > 0) << display.dump();
    } else {
        for (const char* field : {"width", "height", "bits_per_pixel", "refresh_hz"})
            EXPECT_TRUE(display[field].is_null()) << field;
    }
    std::string text = Run(Folder).Out;
    EXPECT_NE(LineOf(text, "Target mode:").find(": refused"), std::string::npos) << text;
    EXPECT_NE(LineOf(text, "Switch:").find("leaves the display alone"), std::string::npos) << text;
}

// A missing Settings.ini beside a file that was plainly meant as it: the check names that file.
TEST_F(CheckTest, NamesAFileMeantAsSettings) {
    struct Case {
        const char* Name;
        bool Opened;  // opened as Settings.ini itself
        bool Near;    // named as a near name
    };
    const Case cases[] = {
        {"settings.ini", !NamesDifferByCase(), NamesDifferByCase()},
        {"SETTINGS.INI", !NamesDifferByCase(), NamesDifferByCase()},
        {"Settings.ini.txt", false, true},
        {"Settings.txt", false, true},
        {"Settings.bak", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write(c.Name, SettingsWithTask());
        json report = Json(folder);
        EXPECT_EQ(Text(report["settings_file"]), c.Opened ? "found" : "missing");
        if (c.Opened)
            continue;
        std::vector<std::string> near;
        for (json& warning : report["warnings"]) {
            if (Text(warning["kind"]) == "settings-near-name")
                near.push_back(Text(warning["token"]));
        }
        EXPECT_EQ(near, c.Near ? std::vector<std::string>{c.Name} : std::vector<std::string>{});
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
    json held = started ? Json() : json{};
    std::string text = started ? Run(Folder).Out : "";
    json beside = started ? Json(other) : json{};
    Folder.Release(FallbackFile);
    LauncherResult result = FinishLauncher(launcher);
    ASSERT_TRUE(started) << "the launcher did not start its fallback program";
    ASSERT_TRUE(result.Ended) << "the launcher did not end";

    EXPECT_EQ(Text(held["guard"]), "held");
    EXPECT_EQ(Text(held["outcome"]), "ends-at-once");
    EXPECT_EQ(Number(held["exit_status"]), 5);
    EXPECT_NE(LineOf(text, "Outcome:").find("end at once"), std::string::npos) << text;
    EXPECT_EQ(Text(beside["guard"]), "free");
    EXPECT_EQ(Number(beside["exit_status"]), 3);

    json after = Json();
    EXPECT_EQ(Text(after["guard"]), "free");
    EXPECT_EQ(Number(after["exit_status"]), 3);
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u) << "only the launcher started the fallback program";
}

TEST_F(CheckTest, UsageErrorsHelpAndVersion) {
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        std::string OutHas;
        std::string ErrHas;
    };
    std::vector<Case> cases = {
        {{"--bogus"}, 2, "", "'--bogus'"},
        {{"--json", "-x"}, 2, "", "'-x'"},
        {{"extra"}, 2, "", "'extra'"},
        {{"--", "--json"}, 2, "", "unexpected argument '--json'"},
        {{"--json", "--", "-h"}, 2, "", "unexpected argument '-h'"},
        {{"--json", "--"}, 4, "\"outcome\":\"nothing\"", ""},
        {{"--help"}, 0, "Usage: vgalaunch-check", ""},
        {{"-h"}, 0, "  -h, --help", ""},
        {{"--version"}, 0, "vgalaunch-check " VGALAUNCH_VERSION "\n", ""},
    };
    for (const std::string& word : PlatformHelpWords())
        cases.push_back({{word}, 0, "  /?, -?      the same as --help", ""});
    Folder.Write("Settings.ini", SettingsWithTask());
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

// Output that cannot be written is an error of its own, said on standard error, whatever was to
// be written.
TEST_F(CheckTest, AFailedWriteIsAnError) {
    Folder.Write("Settings.ini", SettingsWithTask());
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--json"}, {"--help"}, {"--version"}}) {
        SCOPED_TRACE(arguments.empty() ? "report" : arguments[0]);
        CheckRun run = RunCheckInto(Folder.Path, arguments, FullDevice());
        EXPECT_TRUE(run.Ended);
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find("vgalaunch-check: cannot write the report"), std::string::npos) << run.Err;
    }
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
        const char* Action;
        const char* SwitchWords;  // in the text report's "Switch:" line
    };
    const Case cases[] = {
        {"task present", SettingsWithTask(), true, 0, "task", "startable", "switch-for-run",
         "for the task program's run"},
        {"task missing", SettingsWithTask(), false, 4, "task", "missing", "switch-and-back", "straight back"},
        {"no task named", "#ProjectName: \"" + CheckProject() + "\"\n#PCTaskName: \"Demo\"\n", true, 4, "none", "none",
         "no-switch", "switches nothing and starts nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", c.Settings);
        folder.AddFixture(FallbackFile);
        if (c.AddTask)
            folder.AddFixture(TaskFile);
        std::string before = DisplayNow(Environment);
        json report = Json(folder);
        EXPECT_EQ(DisplayNow(Environment), before);
        EXPECT_TRUE(Flag(report["display"]["target_accepted"])) << Text(report["display"]["current"]);
        EXPECT_EQ(Number(report["exit_status"]), c.Status);
        EXPECT_EQ(Text(report["program"]["role"]), c.Role);
        EXPECT_EQ(Text(report["program"]["state"]), c.State);
        EXPECT_EQ(Text(report["display"]["action"]), c.Action);
        EXPECT_EQ(Text(report["display"]["refusal"]), "");
        EXPECT_TRUE(Flag(report["display"]["known"]));
        EXPECT_NE(Text(report["display"]["current"]).find(std::to_string(Number(report["display"]["width"])) + "x" +
                                                        std::to_string(Number(report["display"]["height"]))),
                  std::string::npos)
            << report["display"].dump();
        std::string text = Run(folder).Out;
        EXPECT_NE(LineOf(text, "Switch:").find(c.SwitchWords), std::string::npos) << text;
        EXPECT_FALSE(folder.Exists(std::string(TaskFile) + ".ran"));
        EXPECT_FALSE(folder.Exists(std::string(FallbackFile) + ".ran"));
    }
}
