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
#include "named_cases.h"
#include "skip_or_fail.h"
#include "test_process.h"

namespace {

using nlohmann::json;

const int WaitLimitMs = LauncherEndLimitMs;
// The check takes the guard for a moment to see whether it is free, so tests that run at once use
// project names of their own: one test's check would otherwise find another's guard held.
// A project name holds 79 bytes, its closing quote among them: a long test name (a case's, behind
// its test's) gives its end, which tells it from the others.
std::string CheckProject() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return "Check " + (name.size() > 70 ? name.substr(name.size() - 70) : name);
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

// Where the values of the fields named "..._text" stand: the texts, whose escapes may be any
// \uXXXX, beside the byte-exact fields.
std::vector<std::pair<size_t, size_t>> TextFieldValues(const std::string& text) {
    std::vector<std::pair<size_t, size_t>> values;
    for (size_t at = text.find("_text\":\""); at != std::string::npos; at = text.find("_text\":\"", at + 1)) {
        size_t start = at + 8, end = start;
        while (end < text.size() && text[end] != '"')
            end += text[end] == '\\' ? 2 : 1;
        values.push_back({start, end});
    }
    return values;
}

// What a general parser lets through but the tool promises never to write: bytes outside printable
// ASCII, escapes other than \u00XX with upper-case digits (\uXXXX in a "..._text" field), a field
// twice in one object, anything but one line.
std::string StrictnessProblem(const std::string& text) {
    if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1)
        return "not exactly one line";
    std::vector<std::pair<size_t, size_t>> texts = TextFieldValues(text);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7F)
            return "raw byte " + std::to_string(byte) + " at " + std::to_string(i);
        if (byte != '\\')
            continue;
        bool inText = false;
        for (auto [start, end] : texts)
            inText = inText || (i >= start && i < end);
        size_t fixed = inText ? 2 : 4;  // \u and the digits that must be "00"
        bool escape = text.compare(i, fixed, inText ? "\\u" : "\\u00") == 0 && i + 6 < text.size();
        for (size_t k = i + fixed; escape && k < i + 6; ++k)
            escape = std::isdigit(static_cast<unsigned char>(text[k])) || (text[k] >= 'A' && text[k] <= 'F');
        if (!escape)
            return "an escape other than \\u00XX at " + std::to_string(i);
        i += 5;
    }
    std::vector<std::set<std::string>> keys;
    std::string twice;
    json read = json::parse(
        text,
        [&](int, json::parse_event_t event, json& parsed) {
            if (event == json::parse_event_t::object_start)
                keys.emplace_back();
            else if (event == json::parse_event_t::object_end)
                keys.pop_back();
            else if (event == json::parse_event_t::key && !keys.back().insert(parsed.get<std::string>()).second)
                twice = parsed.get<std::string>();
            return true;
        },
        false);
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

// The line of the text report that starts with `label`, with the lines it is wrapped onto joined
// to it again (they are indented by a blank or more).
std::string LineOf(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    std::string line, found;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (inside && line.rfind(" ", 0) == 0 && line.rfind("  - ", 0) != 0) {
            found += " " + line.substr(line.find_first_not_of(' '));
            continue;
        }
        if (inside)
            break;
        inside = line.rfind(label, 0) == 0;
        if (inside)
            found = line;
    }
    return found;
}

// Every item of the text report's warnings, its wrapped lines joined.
std::vector<std::string> WarningItems(const std::string& report) {
    std::istringstream lines(report);
    std::string line;
    std::vector<std::string> items;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("  - ", 0) == 0) {
            items.push_back(line.substr(4));
            inside = true;
        } else if (inside && line.rfind("    ", 0) == 0) {
            items.back() += " " + line.substr(4);
        } else {
            inside = false;
        }
    }
    return items;
}

bool IsEmptyFolder(const std::string& path) { return std::filesystem::is_empty(std::filesystem::path(path)); }

// What --try says the probe got, in the form of the fixture's "screen" record.
std::string SeenInTry(const json& tried) {
    std::string seen = std::to_string(Number(tried["width"])) + "x" + std::to_string(Number(tried["height"])) +
                       " bits_per_pixel=" + std::to_string(Number(tried["bits_per_pixel"])) +
                       " palette=" + (Flag(tried["palette"]) ? "true" : "false");
    for (const std::string& field : ScreenDetailFields())
        seen += " " + field + "=" + (tried[field].is_string() ? Text(tried[field]) : tried[field].dump());
    return seen;
}

// A wrapped text as one line: each line end, with the indentation after it, one blank.
std::string OneLine(const std::string& text) {
    std::string line;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n') {
            line += text[at];
            continue;
        }
        while (at + 1 < text.size() && text[at + 1] == ' ')
            ++at;
        line += ' ';
    }
    return line;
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
        EXPECT_EQ(Number(report["format_version"]), 3);
        EXPECT_EQ(Number(report["exit_status"]), run.Status);
        EXPECT_EQ(run.Err, "");
        return report;
    }
    json Json() { return Json(Folder); }

    // --try's run, with a temporary folder of the test's own, so that what it leaves there shows.
    TestFolder Temporary;

    CheckRun Try(const TestFolder& folder, const std::vector<std::string>& environment, bool json) {
        std::vector<std::string> changes = environment;
        for (const std::string& change : TemporaryFolderIn(Temporary.Path))
            changes.push_back(change);
        std::vector<std::string> arguments = {"--try"};
        if (json)
            arguments.push_back("--json");
        CheckRun run = RunCheck(folder.Path, arguments, changes);
        EXPECT_TRUE(run.Ended) << "vgalaunch-check --try did not end";
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(IsEmptyFolder(Temporary.Path)) << "the probe's folder was left behind";
        return run;
    }

    // The JSON of --try, checked as the report's is; its "try" object.
    json TryJson(const TestFolder& folder, const std::vector<std::string>& environment, int& status) {
        CheckRun run = Try(folder, environment, true);
        status = run.Status;
        json report = json::parse(run.Out, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << "not JSON:\n" << run.Out;
        if (report.is_discarded())
            return json{};
        EXPECT_EQ(StrictnessProblem(run.Out), "") << run.Out;
        EXPECT_EQ(Number(report["format_version"]), 3);
        EXPECT_EQ(Number(report["exit_status"]), run.Status);
        EXPECT_EQ(Text(report["tool"]), "vgalaunch-check");
        return report["try"];
    }
};

using Kinds = std::vector<std::string>;

struct SettingsCase {
    const char* Name;
    std::string Bytes;
    std::string ProjectName;
    std::string TaskProgram;
    std::vector<std::string> Warnings;  // kinds
    std::string MessageHas = "";        // words that the last warning's message holds
};

// `text` as UTF-16 little-endian with its byte-order mark, as Notepad saves "Unicode".
std::string Utf16(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (char c : text)
        out += std::string(1, c) + '\0';
    return out;
}

const std::string BeforeTask = "#ProjectName: \"Advice\"\n#V: 1\n";

// clang-format off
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
    {"project key on the line after the task value", "#PCTaskName: \"T\"\n#ProjectName:", "", "T.exe",
     {"project-name-empty"}, "Line 2"},
    // A zero byte ends the task name as a double quote does.
    {"zero byte in a single-quoted task value", BeforeTask + "#PCTaskName: 'De" + std::string(1, '\0') + "mo'\n",
     "Advice", "De.exe", {"task-value-single-quoted"}, "starts \"De.exe\""},
    {"zero byte first in the task name", BeforeTask + "#PCTaskName: \"" + std::string(1, '\0') + "Demo\"\n", "Advice",
     ".exe", {"task-name-empty"}, "looks for \".exe\""},
    // What people write.
    {"UTF-8 byte-order mark before the first key", "\xEF\xBB\xBF#ProjectName: \"P\"\r\n#V: 1\r\n#PCTaskName: \"T\"\r\n",
     "", "T.exe", {"byte-order-mark"}, AdviceWords("byte-order-mark")},
    {"UTF-16 file", Utf16("#ProjectName: \"P\"\r\n#V: 1\r\n#PCTaskName: \"T\"\r\n"), "", "", {"utf16-file"},
     AdviceWords("utf16")},
    {"task name in UTF-8", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"D\xC3\xA9mo\"\n", "P", "D\xC3\xA9mo.exe",
     NamesReadInAnsi() ? Kinds{"task-name-utf8"} : Kinds{}, "code page"},
    {"project name in UTF-8", "#ProjectName: \"Caf\xC3\xA9\"\n#V: 1\n#PCTaskName: \"T\"\n", "Caf\xC3\xA9", "T.exe",
     NamesReadInAnsi() ? Kinds{"project-name-utf8"} : Kinds{}, "exclude one another all the same"},
    {".exe inside the task value", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"Demo.exe\"\n", "P", "Demo.exe.exe",
     {"task-value-has-exe"}, "\"Demo.exe.exe\""},
    {"blank in the task name", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"My Game\"\n", "P", "My.exe",
     {"task-name-blank"}, "the launcher starts \"My.exe\" and skips 'Game\"'."},
    {"key on a comment line", "#ProjectName: \"P\"\n#V: 1\n; #PCTaskName: \"T\"\n", "P", "T.exe", {"key-in-comment"},
     "Line 3"},
    {"task key twice", "#PCTaskName: \"A\"\n#PCTaskName: \"B\"\n#ProjectName: \"P\"\n", "P", "B.exe",
     {"key-repeated"}, "the task program is \"B.exe\""},
    {"project key twice", "#ProjectName: \"A\"\n#V: 1\n#ProjectName: \"B\"\n#V: 1\n#PCTaskName: \"T\"\n", "B",
     "T.exe", {"key-repeated"}, "the project name is \"B\""},
    {"unquoted project name keeps its blank", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"T\"\n", "Demo ", "T.exe",
     {"project-name-trailing-blank"}, "\"Demo \" ends in a blank"},
    {"project name in single quotes", "#ProjectName: 'Demo Project'\n#V: 1\n#PCTaskName: \"T\"\n", "'Demo Project' ",
     "T.exe", {"project-name-trailing-blank"}, "Write it in double quotes: #ProjectName: \"Demo Project\"."},
    {"project name in typographic quotes",
     "#ProjectName: \xE2\x80\x9C" "Demo Project\xE2\x80\x9D\n#V: 1\n#PCTaskName: \"T\"\n",
     "\xE2\x80\x9C" "Demo Project\xE2\x80\x9D ", "T.exe",
     NamesReadInAnsi() ? Kinds{"project-name-utf8", "project-name-trailing-blank"} : Kinds{"project-name-trailing-blank"},
     "Write it in double quotes: #ProjectName: \"Demo Project\"."},
    // A name of a mutex or a file cannot hold a zero byte: it ends either name.
    {"zero byte in the project name", std::string("#ProjectName: \"Ab\0cd Ef\"\n#V: 1\n#PCTaskName: \"T\"\n", 48), "Ab",
     "T.exe", {}},
    {"zero byte in the task name", std::string("#ProjectName: \"P\"\n#V: 1\n#PCTaskName: \"De\0mo\"\n", 45), "P",
     "De.exe", {}},
    {"project name with a backslash", "#ProjectName: \"a\\b\"\n#V: 1\n#PCTaskName: \"T\"\n", "a\\b", "T.exe",
     GuardRefusesBackslash() ? Kinds{"guard-not-taken"} : Kinds{}, "No guard is taken"},
};
// clang-format on

// The warning's kind is one of the table's, one that arises here, with a line where it is about a
// place in the file and none where not.
void ExpectKindOf(json& warning) {
    std::string kind = Text(warning["kind"]);
    const WarningKindRow* row = nullptr;
    for (const WarningKindRow& entry : WarningKindRows)
        row = kind == entry.Word ? &entry : row;
    ASSERT_NE(row, nullptr) << kind << " is no kind of the table";
    EXPECT_TRUE(ArisesHere(row->Platforms)) << kind;
    ASSERT_TRUE(warning.contains("line")) << kind;
    if (row->HasLine)
        EXPECT_GE(Number(warning["line"]), 1) << kind;
    else
        EXPECT_TRUE(warning["line"].is_null()) << kind;
}

// A token that misses what its writer meant: the warning quotes it with its line, says how it
// misses, and gives the form that is right.
struct AdviceCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::string> Warnings;  // every kind, in order
    std::string Token;                  // of the first warning
    int Line;                           // likewise
    std::string Says;                   // in its message
    std::string Fix;                    // in its message, and the one thing to do
    std::string NotSays = "";           // advice that would be wrong
};

// clang-format off
const std::vector<AdviceCase> AdviceCases = {
    {"two letters swapped", BeforeTask + "#PCTaskNmae: \"Demo\"\n", {"key-misspelt", "task-key-missing"},
     "#PCTaskNmae:", 3, "it is misspelt", "Write it as #PCTaskName: \"Demo\"."},
    {"letters missing", "#TaskName: \"Demo\"\n#ProjectName: \"Advice\"\n", {"key-misspelt", "task-key-missing"},
     "#TaskName:", 1, "it is misspelt", "#PCTaskName: \"Demo\""},
    {"a blank after the hash", BeforeTask + "# PCTaskName: \"Demo\"\n", {"key-misspelt", "task-key-missing"},
     "PCTaskName:", 3, "a blank after its \"#\"", "#PCTaskName: \"Demo\""},
    {"no hash", "PCTaskName: \"Demo\"\n#ProjectName: \"Advice\"\n", {"key-misspelt", "task-key-missing"}, "PCTaskName:", 1,
     "no \"#\" in front", "#PCTaskName: \"Demo\""},
    {"equals for colon", BeforeTask + "#PCTaskName= \"Demo\"\n", {"key-misspelt", "task-key-missing"}, "#PCTaskName=", 3,
     "\"=\" where the key has \":\"", "#PCTaskName: \"Demo\""},
    {"project key in other case on line 2", "#V: 1\n#projectname: \"My Game\"\n#V: 1\n#PCTaskName: \"T\"\n",
     {"key-misspelt", "project-key-missing"}, "#projectname:", 2, "other case", "#ProjectName: \"My Game\""},
    {"an INI file", "[Settings]\r\nProjectName=Demo Project\r\nPCTaskName = Demo.exe\r\n", {"ini-style-file"},
     "ProjectName=Demo Project", 1, "INI file",
     "line 2 as #ProjectName: \"Demo Project\"; line 3 as #PCTaskName: \"Demo\", with a line such as #Version: 1"},
    // Values whose advice must work as written.
    {"closing quote only", BeforeTask + "#PCTaskName: Demo\"\n", {"task-value-unquoted"}, "Demo\"", 3,
     "no opening double quote", "Write it in double quotes: #PCTaskName: \"Demo\".", "\"Demo\\\"\"."},
    {"single quotes", BeforeTask + "#PCTaskName: 'Demo'\n", {"task-value-single-quoted"}, "'Demo'", 3,
     "\"Demo'.exe\"", "double quotes, not single: #PCTaskName: \"Demo\"."},
    {"typographic quotes in UTF-8", BeforeTask + "#PCTaskName: \xE2\x80\x9C" "Demo\xE2\x80\x9D\n",
     {"task-value-typographic-quotes"}, "\xE2\x80\x9C" "Demo\xE2\x80\x9D", 3, "typographic quotes",
     "#PCTaskName: \"Demo\"."},
    {"typographic quotes in Windows-1252", BeforeTask + "#PCTaskName: \x93" "Demo\x94\n",
     {"task-value-typographic-quotes"}, "\x93" "Demo\x94", 3, "typographic quotes", "#PCTaskName: \"Demo\"."},
    {"no-break space after the colon, UTF-8", BeforeTask + "#PCTaskName:\xC2\xA0\"Demo\"\n",
     {"no-break-space", "task-key-missing"}, "#PCTaskName:\xC2\xA0\"Demo\"", 3, "no-break space (the bytes C2 A0)",
     "Type a plain blank after the colon: #PCTaskName: \"Demo\".", "against the colon"},
    {"no-break space after the colon, ANSI", BeforeTask + "#PCTaskName:\xA0\"Demo\"\n",
     {"no-break-space", "task-key-missing"}, "#PCTaskName:\xA0\"Demo\"", 3, "(the bytes A0)",
     "#PCTaskName: \"Demo\"."},
    {"doubled quotes", BeforeTask + "#PCTaskName: \"\"Demo\"\"\n", {"task-name-empty"}, "\"\"Demo\"\"", 3,
     "looks for \".exe\"", "one pair of double quotes: #PCTaskName: \"Demo\"."},
    {"a blank in the folder", BeforeTask + "#PCTaskName: \"" + FromRoot("Program Files/Demo") + "\"\n",
     {"task-name-blank"}, "\"" + FromRoot("Program") + " Files" + Separator + "Demo\"", 3,
     "The blank is in the folder \"" + FromRoot("Program Files") + "\", not in the program's name",
     "write the name alone: #PCTaskName: \"Demo\".", "without blanks"},
    // A Settings.ini written for Windows, read the same way on Linux.
    {"a blank in a folder with backslashes", BeforeTask + "#PCTaskName: \"C:\\Program Files\\Demo\"\n",
     {"task-name-blank"}, "\"C:\\Program Files\\Demo\"", 3, "The blank is in the folder \"C:\\Program Files\"",
     "write the name alone: #PCTaskName: \"Demo\".", "without blanks"},
};
// clang-format on

// The case's bytes with the project name "Advice" as one of the test's own: the cases run at once,
// and each check takes its project's guard for a moment.
std::string WithOwnProject(const std::string& bytes, const std::string& project) {
    const std::string shared = "#ProjectName: \"Advice\"";
    size_t at = bytes.find(shared);
    return at == std::string::npos
               ? bytes
               : bytes.substr(0, at) + "#ProjectName: \"" + project + "\"" + bytes.substr(at + shared.size());
}

class CheckAdvice : public CheckTest, public ::testing::WithParamInterface<AdviceCase> {};

}  // namespace

TEST_P(CheckAdvice, QuotesTheTokenThatMissesWithItsLineAndTheRightForm) {
    const AdviceCase& c = GetParam();
    Folder.AddFixture(FallbackFile);
    Folder.Write("Settings.ini", WithOwnProject(c.Bytes, CheckProject()));
    json report = Json();
    EXPECT_EQ(WarningKinds(report), c.Warnings);
    if (!report["warnings"].empty()) {
        json& first = report["warnings"][0];
        std::string message = Text(first["message"]);
        EXPECT_EQ(Text(first["token"]), c.Token);
        EXPECT_EQ(Number(first["line"]), c.Line);
        EXPECT_EQ(message.rfind("Line " + std::to_string(c.Line) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        EXPECT_NE(message.find(c.Fix), std::string::npos) << message;
        EXPECT_NE(Text(report["next_step"]).find(c.Fix), std::string::npos) << Text(report["next_step"]);
        if (!c.NotSays.empty()) {
            EXPECT_EQ(message.find(c.NotSays), std::string::npos) << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckAdvice, ::testing::ValuesIn(AdviceCases), ByCaseWords());

namespace {
class CheckSettings : public CheckTest, public ::testing::WithParamInterface<SettingsCase> {};
}  // namespace

// The folder holds the fallback program, so that the display's refusal leaves nothing to warn of.
TEST_P(CheckSettings, ReadsSettingsAsTheLauncherDoesAndWarnsOfWhatGoesWrong) {
    const SettingsCase& c = GetParam();
    Folder.AddFixture(FallbackFile);
    Folder.Write("Settings.ini", c.Bytes);
    json report = Json();
    EXPECT_EQ(Text(report["settings_file"]), "found");
    EXPECT_EQ(Text(report["project_name"]), c.ProjectName);
    EXPECT_EQ(Text(report["task_program"]), c.TaskProgram);
    EXPECT_EQ(WarningKinds(report), c.Warnings);
    for (json& warning : report["warnings"]) {
        EXPECT_FALSE(Text(warning["message"]).empty());
        ExpectKindOf(warning);
    }
    if (!c.MessageHas.empty() && !c.Warnings.empty() && !report["warnings"].empty()) {
        std::string message = Text(report["warnings"].back()["message"]);
        EXPECT_NE(message.find(c.MessageHas), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Check, CheckSettings, ::testing::ValuesIn(SettingsCases), ByCaseWords());

TEST_F(CheckTest, UnquotedTaskWarningNamesTheNameTheLauncherWillUse) {
    Folder.Write("Settings.ini", "#ProjectName: \"P\"\n#V: 1\n#PCTaskName: Demo\n");
    Folder.AddFixture(FallbackFile);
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

namespace {

struct UnreadCase {
    const char* Name;
    void (*Make)(const TestFolder&);
    const char* State;
    const char* Words;
    const char* Step;  // the one thing to do
};

const UnreadCase UnreadCases[] = {
    {"missing", [](const TestFolder&) {}, "missing", "is missing", "Put a Settings.ini in "},
    {"directory", [](const TestFolder& f) { std::filesystem::create_directory(f.At("Settings.ini")); }, "directory",
     "is a directory", "Replace the folder named Settings.ini in "},
    {"unreadable", MakeSettingsUnreadable, "unreadable", "cannot be read", "Make Settings.ini readable"},
};

class CheckUnread : public CheckTest, public ::testing::WithParamInterface<UnreadCase> {};

}  // namespace

TEST_P(CheckUnread, TellsWhySettingsCannotBeRead) {
    const UnreadCase& c = GetParam();
    c.Make(Folder);
    json report = Json();
    std::string text = Run(Folder).Out;
    ReleaseSettings(Folder);
    EXPECT_EQ(Text(report["settings_file"]), c.State);
    EXPECT_EQ(Text(report["project_name"]), "");
    EXPECT_EQ(Text(report["task_program"]), "");
    EXPECT_EQ(Text(report["guard"]), "none") << "an empty project name excludes no other launcher";
    EXPECT_EQ(Text(report["guard_reason_code"]), "no-project-name");
    EXPECT_NE(LineOf(text, "Settings file:").find(c.Words), std::string::npos) << text;
    EXPECT_EQ(Text(report["next_step"]).rfind(c.Step, 0), 0u) << Text(report["next_step"]);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckUnread, ::testing::ValuesIn(UnreadCases), ByCaseWords());

// The display refuses 640x480x8, so the launcher would go for "Morlix.exe": what it finds there
// decides between the fallback and nothing. The check itself starts nothing.
namespace {

struct FallbackCase {
    const char* Name;
    void (*Make)(const TestFolder&);
    int Status;
    const char* State;
    const char* Outcome;
};

const FallbackCase FallbackCases[] = {
    {"fallback present", [](const TestFolder& f) { f.AddFixture(FallbackFile); }, 3, "startable", "fallback"},
    {"fallback missing", [](const TestFolder&) {}, 4, "missing", "nothing"},
    {"fallback is a directory", [](const TestFolder& f) { std::filesystem::create_directory(f.At(FallbackFile)); }, 4,
     "directory", "nothing"},
    {"fallback is no program", [](const TestFolder& f) { WriteNonProgram(f, FallbackFile); }, 4, "not-startable",
     "nothing"},
};

class CheckFallback : public CheckTest, public ::testing::WithParamInterface<FallbackCase> {};

}  // namespace

TEST_P(CheckFallback, RefusedDisplayGoesForTheFallbackProgram) {
    const FallbackCase& c = GetParam();
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    c.Make(Folder);
    json report = Json();
    EXPECT_EQ(Number(report["exit_status"]), c.Status);
    EXPECT_FALSE(Flag(report["display"]["target_accepted"]));
    EXPECT_FALSE(Text(report["display"]["current"]).empty());
    EXPECT_EQ(Text(report["guard"]), "free");
    EXPECT_EQ(Text(report["program"]["role"]), "fallback");
    EXPECT_EQ(Text(report["program"]["name"]), FallbackFile);
    EXPECT_EQ(Text(report["program"]["resolved"]).substr(2), FallbackFile);
    EXPECT_EQ(Text(report["program"]["state"]), c.State);
    EXPECT_EQ(Text(report["outcome"]), c.Outcome);
    EXPECT_FALSE(Folder.Exists(std::string(FallbackFile) + ".ran"));
    EXPECT_FALSE(Folder.Exists(std::string(TaskFile) + ".ran"));
}

INSTANTIATE_TEST_SUITE_P(Check, CheckFallback, ::testing::ValuesIn(FallbackCases), ByCaseWords());

// Whatever the display, the task program named in the settings is looked at too, so that a wrong
// name shows before the display that would start it is at hand.
namespace {

struct TaskLookCase {
    const char* Name;
    std::string Settings;  // empty: the test's own project, with the task program
    void (*Make)(const TestFolder&);
    const char* State;
    const char* Words;  // in the text report's "Task program:" line
};

const TaskLookCase TaskLookCases[] = {
    {"startable", "", [](const TestFolder& f) { f.AddFixture(TaskFile); }, "startable", ": found"},
    {"missing", "", [](const TestFolder&) {}, "missing", ": missing"},
    {"a directory", "", [](const TestFolder& f) { std::filesystem::create_directory(f.At(TaskFile)); }, "directory",
     "a directory"},
    {"no program", "", [](const TestFolder& f) { WriteNonProgram(f, TaskFile); }, "not-startable", "cannot be started"},
    {".exe twice", "#ProjectName: \"Advice\"\n#V: 1\n#PCTaskName: \"Demo.exe\"\n",
     [](const TestFolder& f) { f.AddFixture(TaskFile); }, "missing", "\"Demo.exe.exe\""},
    {"none named", "#ProjectName: \"Advice\"\n", [](const TestFolder& f) { f.AddFixture(TaskFile); }, "none",
     "none named"},
};

class CheckTaskLook : public CheckTest, public ::testing::WithParamInterface<TaskLookCase> {};

}  // namespace

TEST_P(CheckTaskLook, LooksAtTheTaskProgramOnARefusingDisplay) {
    const TaskLookCase& c = GetParam();
    // The cases run at once: each has a project of its own, whose guard its check takes.
    Folder.Write("Settings.ini", c.Settings.empty() ? SettingsWithTask() : WithOwnProject(c.Settings, CheckProject()));
    Folder.AddFixture(FallbackFile);
    c.Make(Folder);
    json report = Json();
    EXPECT_EQ(Text(report["task"]["state"]), c.State);
    // Each detail in words has its fixed word beside it.
    EXPECT_EQ(Text(report["task"]["detail"]).empty(), Text(report["task"]["detail_code"]).empty())
        << report["task"].dump();
    EXPECT_EQ(Text(report["task"]["name"]), Text(report["task_program"]));
    EXPECT_EQ(Text(report["program"]["role"]), "fallback");
    EXPECT_EQ(Number(report["exit_status"]), 3);
    // Where the task program would not start on a display that takes the mode and no warning
    // comes first, that is what to do.
    bool taskWell = std::string(c.State) == "startable" || std::string(c.State) == "none";
    if (report["warnings"].empty()) {
        EXPECT_EQ(Text(report["next_step"]).rfind("Put the task program ", 0) == 0, !taskWell)
            << Text(report["next_step"]);
    }
    EXPECT_NE(LineOf(Run(Folder).Out, "Task program:").find(c.Words), std::string::npos) << Run(Folder).Out;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckTaskLook, ::testing::ValuesIn(TaskLookCases), ByCaseWords());

// A refused display: the mode in force as facts and in words, why the test refuses, and that the
// launcher leaves the display alone.
TEST_F(CheckTest, SaysWhatTheRefusingDisplayIsAndWhy) {
    Folder.Write("Settings.ini", SettingsWithTask());
    json report = Json();
    json& display = report["display"];
    EXPECT_FALSE(Flag(display["target_accepted"]));
    EXPECT_EQ(Text(display["action"]), "untouched");
    EXPECT_NE(Text(display["refusal"]).find(RefusalWords()), std::string::npos) << Text(display["refusal"]);
    EXPECT_EQ(Text(display["refusal_code"]), RefusalCodeHere());
    EXPECT_EQ(Text(display["current_code"]).empty(), Flag(display["known"])) << display.dump();
    if (Flag(display["known"])) {
        std::string size = std::to_string(Number(display["width"])) + "x" + std::to_string(Number(display["height"]));
        EXPECT_NE(Text(display["current"]).find(size), std::string::npos) << Text(display["current"]);
        EXPECT_GT(Number(display["bits_per_pixel"]), 0);
        EXPECT_TRUE(display["refresh_hz"].is_null() || display["refresh_hz"].get<double>() > 0) << display.dump();
    } else {
        for (const char* field : {"width", "height", "bits_per_pixel", "refresh_hz"})
            EXPECT_TRUE(display[field].is_null()) << field;
    }
    EXPECT_NE(Text(display["remedy"]).find(RemedyWords()), std::string::npos) << display.dump();
    std::string text = Run(Folder).Out;
    EXPECT_NE(LineOf(text, "Target mode:").find(": refused"), std::string::npos) << text;
    EXPECT_NE(LineOf(text, "Switch:").find("leaves the display alone"), std::string::npos) << text;
}

// A missing Settings.ini beside a file that was plainly meant as it: the check names that file.
namespace {

struct SettingsNameCase {
    const char* Name;
    bool Opened;  // opened as Settings.ini itself
    bool Near;    // named as a near name
};

std::vector<SettingsNameCase> SettingsNameCases() {
    return {
        {"settings.ini", !NamesDifferByCase(), NamesDifferByCase()},
        {"SETTINGS.INI", !NamesDifferByCase(), NamesDifferByCase()},
        {"Settings.ini.txt", false, true},
        {"Settings.txt", false, true},
        {"Settings.ini.ini", false, true},
        {"Settings.bak", false, false},
    };
}

// The file's name with its dots as words: a test name of its own also for the two that differ in
// case alone.
struct ByFileName {
    template <class Info>
    std::string operator()(const Info& info) const {
        std::string name;
        for (char c : std::string(info.param.Name))
            name += c == '.' ? std::string("Dot") : std::string(1, c);
        return name;
    }
};

class CheckSettingsName : public CheckTest, public ::testing::WithParamInterface<SettingsNameCase> {};

}  // namespace

TEST_P(CheckSettingsName, NamesAFileMeantAsSettings) {
    const SettingsNameCase& c = GetParam();
    Folder.Write(c.Name, SettingsWithTask());
    json report = Json();
    EXPECT_EQ(Text(report["settings_file"]), c.Opened ? "found" : "missing");
    if (c.Opened)
        return;
    std::vector<std::string> near;
    for (json& warning : report["warnings"]) {
        if (Text(warning["kind"]) != "settings-near-name")
            continue;
        near.push_back(Text(warning["token"]));
        std::string message = Text(warning["message"]);
        EXPECT_NE(message.find("Rename \"" + std::string(c.Name) + "\" to \"Settings.ini\"."), std::string::npos)
            << message;
        if (std::string(c.Name).size() > std::string("Settings.ini").size()) {
            EXPECT_NE(message.find(AdviceWords("extra-ending")), std::string::npos) << message;
        }
    }
    EXPECT_EQ(near, c.Near ? std::vector<std::string>{c.Name} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Check, CheckSettingsName, ::testing::ValuesIn(SettingsNameCases()), ByFileName());

// A program missing where a file near it was plainly meant as it: the check names that file and
// what to do with it.
namespace {

struct NearCase {
    const char* Name;
    void (*Make)(const TestFolder&);
    bool Task;                 // the task program is missing; else the fallback program
    std::string Near;          // the file named
    std::string Says, Fix;     // in the warning's message
    std::string NotSays = "";  // advice that would do nothing
};

std::vector<NearCase> NearCases() {
    std::string sep = Separator;
    std::vector<NearCase> cases = {
        {"task in a folder below", [](const TestFolder& f) { f.AddFixture("bin/Demo.exe"); }, true,
         "bin" + sep + "Demo.exe", "in the folder it starts in only", "Write #PCTaskName: \"bin" + sep + "Demo\""},
        {"a batch file", [](const TestFolder& f) { f.Write("Demo.bat", "@echo off\r\n"); }, true, "Demo.bat",
         "a batch file, which the launcher does not start", "Name the program itself"},
        {"a shortcut", [](const TestFolder& f) { f.Write("Demo.exe.lnk", "L"); }, true, "Demo.exe.lnk", "a shortcut",
         "Name the program itself"},
        {"an MS-DOS program", [](const TestFolder& f) { f.Write("Demo.com", "\xB4\x4C\xCD\x21"); }, true, "Demo.com",
         "an MS-DOS program", "Name the program itself"},
        {"fallback in a folder below", [](const TestFolder& f) { f.AddFixture("bin/Morlix.exe"); }, false,
         "bin" + sep + "Morlix.exe", "fallback program in the folder it starts in only",
         "Move \"bin" + sep + "Morlix.exe\" here."},
        // The endings a person does not see or does not expect.
        {"task with a second .exe", [](const TestFolder& f) { f.AddFixture("Demo.exe.exe"); }, true, "Demo.exe.exe",
         "ends in \".exe\" twice", "Rename \"Demo.exe.exe\" to \"Demo.exe\".", "#PCTaskName:"},
        {"task without an ending", [](const TestFolder& f) { f.AddFixture("Demo"); }, true, "Demo",
         "no \".exe\" ending", "Rename \"Demo\" to \"Demo.exe\".", "#PCTaskName:"},
        {"fallback with a second .exe", [](const TestFolder& f) { f.AddFixture("Morlix.exe.exe"); }, false,
         "Morlix.exe.exe", "ends in \".exe\" twice", "Rename \"Morlix.exe.exe\" to \"Morlix.exe\"."},
        {"fallback without an ending", [](const TestFolder& f) { f.AddFixture("Morlix"); }, false, "Morlix",
         "no \".exe\" ending", "Rename \"Morlix\" to \"Morlix.exe\"."},
    };
    if (NamesDifferByCase()) {
        cases.push_back({"task in other case", [](const TestFolder& f) { f.AddFixture("demo.exe"); }, true, "demo.exe",
                         "names that differ in case are different files here",
                         "Rename \"demo.exe\" to \"Demo.exe\", or write the name as it is: #PCTaskName: \"demo\"."});
        // The launcher appends ".exe" in lower case: the name cannot be written so as to find it.
        cases.push_back({"task whose ending is in capitals", [](const TestFolder& f) { f.AddFixture("Demo.EXE"); },
                         true, "Demo.EXE", "names that differ in case are different files here",
                         "Rename \"Demo.EXE\" to \"Demo.exe\".", "#PCTaskName:"});
    }
    return cases;
}

class CheckNearProgram : public CheckTest, public ::testing::WithParamInterface<NearCase> {};

}  // namespace

TEST_P(CheckNearProgram, NamesAFileNearAMissingProgram) {
    const NearCase& c = GetParam();
    Folder.Write("Settings.ini", SettingsWithTask());
    if (c.Task)
        Folder.AddFixture(FallbackFile);
    c.Make(Folder);
    json report = Json();
    EXPECT_EQ(Text((c.Task ? report["task"] : report["program"])["state"]), "missing");
    std::vector<std::string> near;
    for (json& warning : report["warnings"]) {
        ExpectKindOf(warning);
        if (Text(warning["kind"]) != "program-near-name")
            continue;
        near.push_back(Text(warning["token"]));
        std::string message = Text(warning["message"]);
        EXPECT_NE(message.find(c.Says), std::string::npos) << message;
        EXPECT_NE(message.find(c.Fix), std::string::npos) << message;
        if (!c.NotSays.empty()) {
            EXPECT_EQ(message.find(c.NotSays), std::string::npos) << message;
        }
    }
    EXPECT_EQ(near, std::vector<std::string>{c.Near});
}

INSTANTIATE_TEST_SUITE_P(Check, CheckNearProgram, ::testing::ValuesIn(NearCases()), ByCaseWords());

// A task program or "Morlix.exe" that is a copy of the launcher (of the one in the folder, or of
// the one beside the tool) would start nothing; so would one that is the launcher's very file
// under another name (a hard link), which the check tells by the file's id.
namespace {

struct LauncherCopyCase {
    const char* Name;
    bool LauncherHere;  // else only beside the tool
    const char* Copy;   // the program that is a copy of the launcher
    bool Linked;        // a hard link to the launcher rather than a copy
};

const LauncherCopyCase LauncherCopyCases[] = {
    {"fallback program, launcher here", true, FallbackFile, false},
    {"task program, launcher here", true, TaskFile, false},
    {"fallback program, launcher beside the tool", false, FallbackFile, false},
    {"task program linked to the launcher here", true, TaskFile, true},
    {"fallback program linked to the launcher beside the tool", false, FallbackFile, true},
};

class CheckLauncherCopy : public CheckTest, public ::testing::WithParamInterface<LauncherCopyCase> {};

}  // namespace

TEST_P(CheckLauncherCopy, AProgramThatIsTheLauncherItselfStartsNothing) {
    const LauncherCopyCase& c = GetParam();
    TestFolder tool;
    std::string check = tool.At(std::filesystem::path(CheckPath()).filename().string());
    std::filesystem::copy_file(CheckPath(), check);
    std::string launcher = (c.LauncherHere ? Folder : tool).At(LauncherFile);
    std::filesystem::copy_file(LauncherPath(), launcher);
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(c.Copy == std::string(TaskFile) ? FallbackFile : TaskFile);
    if (c.Linked)
        std::filesystem::create_hard_link(launcher, Folder.At(c.Copy));
    else
        std::filesystem::copy_file(LauncherPath(), Folder.At(c.Copy));
    CheckRun run = RunCheckAt(check, Folder.Path, {"--json"}, Environment);
    json report = json::parse(run.Out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.Out;
    json& look = c.Copy == std::string(TaskFile) ? report["task"] : report["program"];
    EXPECT_EQ(Text(look["state"]), "launcher");
    EXPECT_EQ(Text(look["detail_code"]), c.Linked ? "launcher-itself" : "launcher-copy");
    EXPECT_EQ(Number(report["exit_status"]), c.Copy == std::string(TaskFile) ? 3 : 4);
    std::string text = RunCheckAt(check, Folder.Path, {}, Environment).Out;
    std::string label = c.Copy == std::string(TaskFile) ? "Task program:" : "Program:";
    EXPECT_NE(LineOf(text, label).find("would start nothing: it is the launcher itself"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckLauncherCopy, ::testing::ValuesIn(LauncherCopyCases), ByCaseWords());

namespace {

struct SeparatorCase {
    const char* Name;
    const char* Separator;  // between the folder and the program in the task name
};

const SeparatorCase SeparatorCases[] = {
    {"backslash", "\\"},
    {"slash", "/"},
};

class CheckTaskFolder : public CheckTest, public ::testing::WithParamInterface<SeparatorCase> {};

}  // namespace

// A task program named with a folder runs in the launcher's folder, not in its own. A backslash
// and a slash both separate folders, on Linux too, as in a Settings.ini written for Windows.
TEST_P(CheckTaskFolder, ATaskInAFolderBelowRunsInTheLaunchersFolder) {
    std::string separator = GetParam().Separator;
    Folder.Write("Settings.ini", SettingsFor(CheckProject(), "game" + separator + "Demo"));
    Folder.AddFixture("game/Demo.exe");
    Folder.AddFixture(FallbackFile);
    json report = Json();
    EXPECT_EQ(WarningKinds(report), std::vector<std::string>{});
    EXPECT_EQ(Text(report["task_program"]), "game" + separator + "Demo.exe");
    EXPECT_EQ(Text(report["task"]["state"]), "startable");
    EXPECT_EQ(Text(report["task"]["resolved"]), "game" + (separator == "/" ? separator : Separator) + "Demo.exe");
    EXPECT_EQ(Text(report["task"]["runs_in"]), Text(report["folder"]));
    std::string text = Run(Folder).Out;
    EXPECT_NE(
        LineOf(text, "Task program:")
            .find("it runs with the launcher's folder, \"" + Text(report["folder"]) + "\", as its current folder"),
        std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckTaskFolder, ::testing::ValuesIn(SeparatorCases), ByCaseWords());

// Settings.ini missing in the folder the tool runs in but beside the tool's own file, as where a
// shortcut's "Start in" names another folder: the check says where it is and how to start there.
// Where all is well, the outcome holds for this folder.
TEST_F(CheckTest, SaysWhereSettingsIsWhenTheLauncherStartsElsewhere) {
    TestFolder game, elsewhere;
    std::string check = game.At(std::filesystem::path(CheckPath()).filename().string());
    std::filesystem::copy_file(CheckPath(), check);
    game.Write("Settings.ini", SettingsWithTask());
    game.AddFixture(FallbackFile);
    game.AddFixture(TaskFile);

    json report = json::parse(RunCheckAt(check, elsewhere.Path, {"--json"}, Environment).Out, nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(Text(report["settings_file"]), "missing");
    ASSERT_FALSE(report["warnings"].empty());
    json& first = report["warnings"][0];
    std::string gameFolder = Text(first["token"]);
    std::string message = Text(first["message"]);
    EXPECT_EQ(Text(first["kind"]), "settings-elsewhere");
    EXPECT_TRUE(std::filesystem::equivalent(gameFolder, game.Path)) << gameFolder;
    EXPECT_NE(message.find("the launcher reads it from the folder it starts in, \"" + Text(report["folder"]) + "\""),
              std::string::npos)
        << message;
    EXPECT_NE(Text(report["next_step"]).find(gameFolder), std::string::npos) << Text(report["next_step"]);

    std::string here = RunCheckAt(check, game.Path, {}, Environment).Out;
    EXPECT_EQ(LineOf(here, "Outcome:"),
              "Outcome:       the launcher would start the fallback program \"Morlix.exe\" "
              "(exit status 3), when the launcher starts in this folder");
    EXPECT_EQ(LineOf(here, "Warnings:"), "Warnings:      none");
}

// The same where the folder holds a link to the launcher in the game's folder.
TEST_F(CheckTest, SaysWhereSettingsIsBesideTheLauncherALinkLeadsTo) {
    TestFolder game;
    game.Write("Settings.ini", SettingsWithTask());
    std::filesystem::copy_file(LauncherPath(), game.At(LauncherFile));
    std::error_code error;
    std::filesystem::create_symlink(game.At(LauncherFile), Folder.At(LauncherFile), error);
    if (error)
        GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    json report = Json();
    ASSERT_FALSE(report["warnings"].empty());
    EXPECT_EQ(Text(report["warnings"][0]["kind"]), "settings-elsewhere");
    EXPECT_TRUE(std::filesystem::equivalent(Text(report["warnings"][0]["token"]), game.Path))
        << Text(report["warnings"][0]["token"]);
}

// The usual case on a desktop without 256 colours and without "Morlix.exe": said in plain words.
TEST_F(CheckTest, ARefusingDisplayWithoutTheFallbackSaysSoPlainly) {
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    json report = Json();
    EXPECT_EQ(WarningKinds(report), std::vector<std::string>{"display-refused-no-fallback"});
    EXPECT_NE(Text(report["warnings"][0]["message"]).find(Text(report["display"]["refusal"])), std::string::npos);
    EXPECT_NE(Text(report["next_step"]).find("\"Morlix.exe\""), std::string::npos);
    EXPECT_EQ(LineOf(Run(Folder).Out, "Outcome:"),
              "Outcome:       Nothing would start: this screen cannot be set to 640 x 480 in 256 colours, and there is "
              "no Morlix.exe here to run instead (exit status 4)");
}

// Where only the fallback program would start and all is as it should be, the one thing to do
// says that nothing needs fixing, why "Morlix.exe" runs, and how to get a display that runs the
// task program; the refusal says the same how. A refusal without "Morlix.exe" gives that how in
// its fix.
TEST_F(CheckTest, ARefusalSaysHowToGetTheModeAndThatNothingNeedsFixing) {
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    json report = Json();
    EXPECT_EQ(WarningKinds(report), std::vector<std::string>{});
    EXPECT_EQ(Number(report["exit_status"]), 3);
    std::string step = Text(report["next_step"]);
    EXPECT_EQ(step.rfind("Nothing needs fixing in \"" + Text(report["folder"]) + "\"", 0), 0u) << step;
    EXPECT_NE(step.find("so the launcher starts \"Morlix.exe\", as it should"), std::string::npos) << step;
    EXPECT_NE(step.find("To run the task program, "), std::string::npos) << step;
    EXPECT_EQ(step.find("all is well"), std::string::npos) << step;
    std::string remedy = Text(report["display"]["remedy"]);
    EXPECT_NE(remedy.find(RemedyWords()), std::string::npos) << remedy;
    EXPECT_NE(step.find(remedy), std::string::npos) << step;
    std::string text = Run(Folder).Out;
    EXPECT_NE(LineOf(text, "Target mode:").find(RemedyWords()), std::string::npos) << text;

    TestFolder bare;
    bare.Write("Settings.ini", SettingsWithTask());
    bare.AddFixture(TaskFile);
    json refused = Json(bare);
    ASSERT_EQ(WarningKinds(refused), std::vector<std::string>{"display-refused-no-fallback"});
    EXPECT_NE(Text(refused["warnings"][0]["message"]).find(RemedyWords()), std::string::npos)
        << Text(refused["warnings"][0]["message"]);
}

// The launcher started in the parent of many game folders, each with its own Morlix.exe: where
// Settings.ini is found elsewhere, that is all there is to say, and nothing here is to be moved;
// where it is not, at most two near files are named.
TEST_F(CheckTest, NamesFewNearFilesAndNoneInAFolderThatIsNotTheGame) {
    const int games = 5;
    std::string check = Folder.At("game0/" + std::filesystem::path(CheckPath()).filename().string());
    for (int i = 0; i < games; ++i) {
        std::string game = "game" + std::to_string(i) + "/";
        Folder.AddFixture(game + TaskFile);
        Folder.AddFixture(game + FallbackFile);
    }
    std::filesystem::copy_file(CheckPath(), check);
    Folder.Write("game0/Settings.ini", SettingsWithTask());
    json report = json::parse(RunCheckAt(check, Folder.Path, {"--json"}, Environment).Out, nullptr, false);
    ASSERT_FALSE(report.is_discarded());
    EXPECT_EQ(WarningKinds(report), std::vector<std::string>{"settings-elsewhere"});
    EXPECT_NE(Text(report["next_step"]).find("game0"), std::string::npos) << Text(report["next_step"]);

    Folder.Write("Settings.ini", SettingsWithTask());
    json here = Json();
    int near = 0;
    for (json& warning : here["warnings"])
        near += Text(warning["kind"]) == "program-near-name";
    EXPECT_EQ(near, 2) << here["warnings"].dump();
}

// The text fits the console: lines broken at blanks (80 columns where the width is not known),
// nothing lost on the way, and the one thing to do last.
namespace {

struct WidthCase {
    const char* Name;
    const char* Columns;  // the environment's change
    size_t Width;
};

const WidthCase WidthCases[] = {
    {"width not known", "COLUMNS", 80},
    {"fifty columns", "COLUMNS=50", 50},
};

class CheckWidth : public CheckTest, public ::testing::WithParamInterface<WidthCase> {};

}  // namespace

TEST_P(CheckWidth, WrapsTheTextToTheConsoleAndEndsWithTheThingToDo) {
    const WidthCase& c = GetParam();
    Folder.Write("Settings.ini",
                 "#ProjectName: Demo of a Long Project Name\n#V: 1\n#PCTaskNmae: \"Demo\"\n"
                 "#PCTaskName: \"Old Game\"\n#PCTaskName: 'Demo'\n; #ProjectName: \"Other\"\n");
    json report = Json();
    std::vector<std::string> environment = Environment;
    environment.push_back(c.Columns);
    std::string text = RunCheck(Folder.Path, {}, environment).Out;
    std::istringstream lines(text);
    std::string line, last;
    while (std::getline(lines, line)) {
        bool oneWord = line.find(' ', line.find_first_not_of(' ', line.find(':') + 1)) == std::string::npos;
        EXPECT_TRUE(line.size() < c.Width || oneWord || line.find(Text(report["folder"])) != std::string::npos) << line;
        last = line.rfind(" ", 0) == 0 ? last : line;
    }
    EXPECT_EQ(last.rfind("To do:", 0), 0u) << text;
    EXPECT_EQ(LineOf(text, "To do:"), "To do:         " + Text(report["next_step"]));
    std::vector<std::string> messages;
    for (json& warning : report["warnings"])
        messages.push_back(Text(warning["message"]));
    EXPECT_EQ(WarningItems(text), messages);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckWidth, ::testing::ValuesIn(WidthCases), ByCaseWords());

// Text beyond ASCII: shown as characters where the console can show them, escaped where not and
// wherever the bytes are not text; the JSON keeps the bytes and gives the text beside them.
TEST_F(CheckTest, ShowsCharactersWhereTheConsoleCanAndGivesTheTextBesideTheBytes) {
    Folder.Write("Settings.ini", "#ProjectName: \"Caf\xC3\xA9 \xC2\xA0 \xFF\"\n#V: 1\n#PCTaskName: \"D\xE9mo\"\n");
    json report = Json();
    EXPECT_EQ(Text(report["project_name"]), "Caf\xC3\xA9 \xC2\xA0 \xFF");
    EXPECT_EQ(report["project_name_text"], nlohmann::json("Caf\xC3\x83\xC2\xA9 \xC3\x82\xC2\xA0 \xC3\xBF"))
        << "bytes that are not UTF-8 throughout are read in the 8-bit encoding";
    EXPECT_EQ(report["task_program_text"], nlohmann::json("D\xC3\xA9mo.exe"));
    EXPECT_EQ(report["task"]["name_text"], nlohmann::json("D\xC3\xA9mo.exe"));
    EXPECT_FALSE(report.contains("folder_text")) << "an ASCII text needs no text beside it";

    Folder.Write("Settings.ini", "#ProjectName: \"Caf\xC3\xA9\"\n#V: 1\n#PCTaskName: \"T\"\n");
    EXPECT_EQ(Json()["project_name_text"], nlohmann::json("Caf\xC3\xA9"));

    Folder.Write("Settings.ini",
                 "#ProjectName: \"Caf\xC3\xA9 \xC2\xA0\x01\"\n#V: 1\n#PCTaskName: \"D\xC3\xA9mo \xE9\"\n");
    std::vector<std::string> environment = Environment;
    bool shows = ShowsCharacters(environment);
    std::string text = RunCheck(Folder.Path, {}, environment).Out;
    EXPECT_EQ(LineOf(text, "ProjectName:"), shows ? "ProjectName:   \"Caf\xC3\xA9 \\xC2\\xA0\\x01\""
                                                  : "ProjectName:   \"Caf\\xC3\\xA9 \\xC2\\xA0\\x01\"");
    EXPECT_EQ(LineOf(text, "TaskProgram:"),
              shows ? "TaskProgram:   \"D\xC3\xA9mo.exe\"" : "TaskProgram:   \"D\\xC3\\xA9mo.exe\"");
}

// A program of the MS-DOS or 16-bit Windows kind: what could run it.
namespace {

struct OldProgramCase {
    const char* Name;  // as OldProgramCode takes it
    std::string Bytes;
};

// An MS-DOS header alone, and one that points to a 16-bit Windows ("NE") header.
std::vector<OldProgramCase> OldProgramCases() {
    std::string dos = "MZ" + std::string(62, '\0') + std::string(64, '\x90');
    std::string win16 = dos;
    win16[0x3C] = 0x40;
    win16.replace(0x40, 2, "NE");
    win16[0x40 + 0x36] = 2;  // the target system: Windows
    return {{"ms-dos", dos}, {"win16", win16}};
}

class CheckOldProgram : public CheckTest, public ::testing::WithParamInterface<OldProgramCase> {};

}  // namespace

TEST_P(CheckOldProgram, SaysWhatCouldRunAnOldProgram) {
    const OldProgramCase& c = GetParam();
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.Write(TaskFile, c.Bytes);
    Folder.AddFixture(FallbackFile);
    MakeStartable(Folder, TaskFile);
    json report = Json();
    EXPECT_EQ(Text(report["task"]["state"]), "not-startable");
    EXPECT_EQ(Text(report["task"]["detail_code"]), OldProgramCode(c.Name));
    EXPECT_NE(Text(report["task"]["detail"]).find(OldProgramWords()), std::string::npos) << report["task"].dump();
    // The one thing to do says how, as the detail does.
    for (const std::string& words : OldProgramStepWords())
        EXPECT_NE(Text(report["next_step"]).find(words), std::string::npos) << Text(report["next_step"]);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckOldProgram, ::testing::ValuesIn(OldProgramCases()), ByCaseWords());

// The project name's guard refused by the platform: a fixed word for why.
TEST_F(CheckTest, GivesTheGuardsReasonAsAWord) {
    if (!GuardRefusesBackslash())
        GTEST_SKIP() << "every name gets a guard here (CheckGuardFolder has this platform's reasons)";
    Folder.Write("Settings.ini", "#ProjectName: \"a\\b\"\n#V: 1\n#PCTaskName: \"T\"\n");
    json report = Json();
    EXPECT_EQ(Text(report["guard"]), "none");
    EXPECT_EQ(Text(report["guard_reason_code"]), "mutex-name-backslash");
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
    // The same project in a folder without a fallback program: it too ends at once.
    TestFolder bare;
    bare.Write("Settings.ini", "#ProjectName: Demo\n#V: 1\n#PCTaskName: \"Demo\"\n");

    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, Folder.Path, Environment, launcher));
    bool started = Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs);
    json held = started ? Json() : json{};
    std::string text = started ? Run(Folder).Out : "";
    json beside = started ? Json(other) : json{};
    std::string bareText = started ? Run(bare).Out : "";
    Folder.Release(FallbackFile);
    LauncherResult result = FinishLauncher(launcher);
    ASSERT_TRUE(started) << "the launcher did not start its fallback program";
    ASSERT_TRUE(result.Ended) << "the launcher did not end";

    EXPECT_EQ(Text(held["guard"]), "held");
    EXPECT_NE(LineOf(bareText, "Outcome:").find("end at once"), std::string::npos) << bareText;
    std::string holder = Text(held["guard_holder"]);
    EXPECT_NE(holder.find(HolderWords(launcher, Folder)), std::string::npos) << holder;
    EXPECT_NE(holder.find("A launcher started in another folder counts too"), std::string::npos) << holder;
    if (HolderPid(launcher)) {
        EXPECT_EQ(Number(held["guard_holder_pid"]), HolderPid(launcher));
    } else {
        EXPECT_TRUE(held["guard_holder_pid"].is_null());
    }
    EXPECT_NE(LineOf(text, "Guard:").find(holder), std::string::npos) << text;
    EXPECT_NE(Text(held["next_step"]).find(holder), std::string::npos) << Text(held["next_step"]);
    EXPECT_EQ(Text(held["outcome"]), "ends-at-once");
    EXPECT_EQ(Number(held["exit_status"]), 5);
    EXPECT_NE(LineOf(text, "Outcome:").find("end at once"), std::string::npos) << text;
    EXPECT_EQ(Text(beside["guard"]), "free");
    EXPECT_EQ(Text(beside["guard_holder"]), "");
    EXPECT_TRUE(beside["guard_holder_pid"].is_null());
    EXPECT_EQ(Number(beside["exit_status"]), 3);

    json after = Json();
    EXPECT_EQ(Text(after["guard"]), "free");
    EXPECT_EQ(Number(after["exit_status"]), 3);
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u) << "only the launcher started the fallback program";
}

namespace {

struct UsageCase {
    std::string Name;
    std::vector<std::string> Arguments;
    int Status;
    std::string OutHas;
    std::string ErrHas;
};

// clang-format off
std::vector<UsageCase> UsageCases() {
    std::vector<UsageCase> cases = {
        {"unknown option", {"--bogus"}, 2, "", "'--bogus'"},
        {"unknown option after json", {"--json", "-x"}, 2, "", "'-x'"},
        {"argument", {"extra"}, 2, "", "'extra'"},
        {"json after the end of the options", {"--", "--json"}, 2, "", "unexpected argument '--json'"},
        {"h after the end of the options", {"--json", "--", "-h"}, 2, "", "unexpected argument '-h'"},
        {"end of the options last", {"--json", "--"}, 4, "\"outcome\":\"nothing\"", ""},
        {"help", {"--help"}, 0, "Usage: vgalaunch-check", ""},
        {"h", {"-h"}, 0, "  -h, --help", ""},
        {"version", {"--version"}, 0, "vgalaunch-check " VGALAUNCH_VERSION "\n", ""},
        {"restore with json", {"--restore", "--json"}, 2, "", "--json does not go with"},
        {"try with restore", {"--try", "--restore"}, 2, "", "--try does not go with '--restore'"},
        {"help names try", {"--help"}, 0, "  --try       what a program started here really gets", ""},
    };
    int number = 0;
    for (const std::string& word : PlatformHelpWords())
        cases.push_back({"platform help word " + std::to_string(++number), {word}, 0,
                         "  /?, -?      the same as --help", ""});
    number = 0;
    for (const std::string& word : PlatformJsonWords()) {
        cases.push_back({"platform json word " + std::to_string(++number), {word}, 4, "\"outcome\":\"nothing\"", ""});
        cases.push_back({"help names platform json word " + std::to_string(number), {"--help"}, 0,
                         "  " + word + "       the same as --json", ""});
    }
    number = 0;
    for (const std::string& word : PlatformTryWords()) {
        cases.push_back({"platform try word " + std::to_string(++number), {word, "--restore"}, 2, "",
                         "--try does not go with '--restore'"});
        cases.push_back({"help names platform try word " + std::to_string(number), {"--help"}, 0,
                         "  " + word + "        the same as --try", ""});
    }
    // Only as a usage error: the restore itself would change the display that other tests share.
    number = 0;
    for (const std::string& word : PlatformRestoreWords()) {
        cases.push_back({"platform restore word with json " + std::to_string(++number), {"--json", word}, 2, "",
                         "--json does not go with"});
        cases.push_back({"help names platform restore word " + std::to_string(number), {"--help"}, 0,
                         "  " + word + "    the same as --restore", ""});
    }
    return cases;
}
// clang-format on

class CheckUsage : public CheckTest, public ::testing::WithParamInterface<UsageCase> {};

}  // namespace

TEST_P(CheckUsage, UsageErrorsHelpAndVersion) {
    const UsageCase& c = GetParam();
    Folder.Write("Settings.ini", SettingsWithTask());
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

INSTANTIATE_TEST_SUITE_P(Check, CheckUsage, ::testing::ValuesIn(UsageCases()), ByCaseWords());

TEST_F(CheckTest, PrintsItsVersionAlone) {
    Folder.Write("Settings.ini", SettingsWithTask());
    EXPECT_EQ(Run(Folder, {"--version"}).Out, "vgalaunch-check " VGALAUNCH_VERSION "\n");
}

// Output that cannot be written is an error of its own, said on standard error, whatever was to
// be written.
namespace {

struct WriteCase {
    const char* Name;
    std::vector<std::string> Arguments;
};

const WriteCase WriteCases[] = {
    {"report", {}},
    {"json", {"--json"}},
    {"help", {"--help"}},
    {"version", {"--version"}},
};

class CheckFailedWrite : public CheckTest, public ::testing::WithParamInterface<WriteCase> {};

}  // namespace

TEST_P(CheckFailedWrite, AFailedWriteIsAnError) {
    Folder.Write("Settings.ini", SettingsWithTask());
    CheckRun run = RunCheckInto(Folder.Path, GetParam().Arguments, FullDevice());
    EXPECT_TRUE(run.Ended);
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("vgalaunch-check: cannot write the report"), std::string::npos) << run.Err;
}

INSTANTIATE_TEST_SUITE_P(Check, CheckFailedWrite, ::testing::ValuesIn(WriteCases), ByCaseWords());

// On a display that accepts 640x480x8 the launcher would start the task program. The check tests
// the mode and never applies it: the display is the same before and after.
namespace {

struct AcceptedCase {
    const char* Name;
    bool TaskNamed;  // else the task key stands right after the project name, where it is not seen
    bool AddTask;
    int Status;
    const char* Role;
    const char* State;
    const char* Action;
    const char* SwitchWords;  // in the text report's "Switch:" line
};

const AcceptedCase AcceptedCases[] = {
    {"task present", true, true, 0, "task", "startable", "switch-for-run", "for the task program's run"},
    {"task missing", true, false, 4, "task", "missing", "switch-and-back", "straight back"},
    {"no task named", false, true, 4, "none", "none", "no-switch", "switches nothing and starts nothing"},
};

}  // namespace

class CheckAcceptedDisplay : public CheckTest, public ::testing::WithParamInterface<AcceptedCase> {
protected:
    void SetUp() override {
        std::string problem;
        if (!AcceptingDisplay(Environment, problem))
            SKIP_OR_FAIL_UNDER_CI(problem);
    }
};

TEST_P(CheckAcceptedDisplay, GoesForTheTaskProgram) {
    const AcceptedCase& c = GetParam();
    Folder.Write("Settings.ini", c.TaskNamed ? SettingsWithTask()
                                             : "#ProjectName: \"" + CheckProject() + "\"\n#PCTaskName: \"Demo\"\n");
    Folder.AddFixture(FallbackFile);
    if (c.AddTask)
        Folder.AddFixture(TaskFile);
    std::string before = DisplayNow(Environment);
    json report = Json();
    EXPECT_EQ(DisplayNow(Environment), before);
    EXPECT_TRUE(Flag(report["display"]["target_accepted"])) << Text(report["display"]["current"]);
    EXPECT_EQ(Number(report["exit_status"]), c.Status);
    EXPECT_EQ(Text(report["program"]["role"]), c.Role);
    EXPECT_EQ(Text(report["program"]["state"]), c.State);
    EXPECT_EQ(Text(report["display"]["action"]), c.Action);
    EXPECT_EQ(Text(report["display"]["refusal"]), "");
    EXPECT_TRUE(Flag(report["display"]["known"]));
    EXPECT_NE(Text(report["display"]["current"])
                  .find(std::to_string(Number(report["display"]["width"])) + "x" +
                        std::to_string(Number(report["display"]["height"]))),
              std::string::npos)
        << report["display"].dump();
    std::string text = Run(Folder).Out;
    EXPECT_NE(LineOf(text, "Switch:").find(c.SwitchWords), std::string::npos) << text;
    EXPECT_FALSE(Folder.Exists(std::string(TaskFile) + ".ran"));
    EXPECT_FALSE(Folder.Exists(std::string(FallbackFile) + ".ran"));
}

INSTANTIATE_TEST_SUITE_P(Check, CheckAcceptedDisplay, ::testing::ValuesIn(AcceptedCases), ByCaseWords());

// --try: the launcher's sequence for real, with a probe of the tool's own in place of the task
// program.
TEST_F(CheckTest, TryOnARefusingDisplayChangesNothingAndSaysTheFallbackWouldRun) {
    std::string problem;
    std::vector<RefusingCase> displays = RefusingDisplays(problem);
    if (!problem.empty())
        SKIP_OR_FAIL_UNDER_CI(problem);
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    for (const RefusingCase& display : displays) {
        SCOPED_TRACE(display.Name);
        Environment = display.Environment;
        std::string before = DisplayNow(Environment);
        std::string refusalCode = Text(Json()["display"]["refusal_code"]);
        int status = -1;
        json tried = TryJson(Folder, Environment, status);
        EXPECT_EQ(status, 3);
        EXPECT_EQ(Text(tried["state"]), "refused");
        EXPECT_FALSE(Flag(tried["switched"]));
        EXPECT_TRUE(Flag(tried["restored"]));
        EXPECT_TRUE(tried["width"].is_null() && tried["bits_per_pixel"].is_null()) << tried.dump();
        EXPECT_EQ(Text(tried["refusal_code"]), refusalCode);
        std::string text = Try(Folder, Environment, false).Out;
        EXPECT_EQ(OneLine(text).rfind("Nothing changed: this display refuses 640 x 480 at 8 bits per pixel", 0), 0u)
            << text;
        EXPECT_NE(OneLine(text).find("the fallback program \"Morlix.exe\""), std::string::npos) << text;
        EXPECT_EQ(DisplayNow(Environment), before);
        EXPECT_TRUE(Folder.Runs(TaskFile).empty());
        EXPECT_TRUE(Folder.Runs(FallbackFile).empty()) << "the fallback program is named, not started";
    }
}

TEST_F(CheckTest, TryWhileALauncherHoldsTheGuardDoesNothing) {
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile, "block\n");
    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, Folder.Path, Environment, launcher));
    bool started = Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs);
    int status = -1;
    json tried = started ? TryJson(Folder, Environment, status) : json{};
    std::string text = started ? Try(Folder, Environment, false).Out : "";
    Folder.Release(FallbackFile);
    LauncherResult result = FinishLauncher(launcher);
    ASSERT_TRUE(started) << "the launcher did not start its fallback program";
    ASSERT_TRUE(result.Ended) << "the launcher did not end";

    EXPECT_EQ(status, 5);
    EXPECT_EQ(Text(tried["state"]), "held");
    EXPECT_FALSE(Flag(tried["switched"]));
    EXPECT_NE(Text(tried["guard_holder"]).find(HolderWords(launcher, Folder)), std::string::npos) << tried.dump();
    EXPECT_EQ(OneLine(text).rfind("Nothing done: another launcher for this project holds the guard", 0), 0u) << text;
    EXPECT_TRUE(Folder.Runs(TaskFile).empty());
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u) << "only the launcher started a program";
}

class CheckAcceptedDisplayTry : public CheckTest {
protected:
    void SetUp() override {
        std::string problem;
        if (!AcceptingDisplay(Environment, problem))
            SKIP_OR_FAIL_UNDER_CI(problem);
    }
};

// What the probe reports is what the fixture sees when the real launcher starts it as its task,
// and the display is as before afterwards.
TEST_F(CheckAcceptedDisplayTry, TellsWhatATaskStartedByTheLauncherGets) {
    Folder.Write("Settings.ini", SettingsWithTask());
    Folder.AddFixture(TaskFile);
    std::string before = DisplayNow(Environment);
    LauncherResult launched = RunLauncherToEnd(Folder.Path, Environment);
    ASSERT_TRUE(launched.Ended);
    auto runs = Folder.Runs(TaskFile);
    ASSERT_EQ(runs.size(), 1u);
    std::string taskGot = runs[0].at("screen");
    ASSERT_EQ(DisplayNow(Environment), before);
    ASSERT_EQ(taskGot.rfind("640x480 ", 0), 0u) << taskGot;
    if (!ScreenOnAcceptingDisplay().empty()) {
        EXPECT_EQ(taskGot, ScreenOnAcceptingDisplay());
    }

    int status = -1;
    json tried = TryJson(Folder, Environment, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Text(tried["state"]), "ran");
    EXPECT_EQ(SeenInTry(tried), taskGot);
    EXPECT_TRUE(Flag(tried["switched"]));
    EXPECT_TRUE(Flag(tried["restored"]));
    EXPECT_EQ(Text(tried["after"]), Text(tried["before"]));
    EXPECT_EQ(DisplayNow(Environment), before);

    std::string text = Try(Folder, Environment, false).Out;
    std::string gets = "A program started here gets 640 x 480 at " + std::to_string(Number(tried["bits_per_pixel"])) +
                       " bits per pixel, " + (Flag(tried["palette"]) ? "with a palette." : "without a palette.");
    EXPECT_EQ(OneLine(text).rfind(gets + " ", 0), 0u) << text;
    EXPECT_NE(LineOf(text, "Display:").find("(restored)"), std::string::npos) << text;
    // Without a palette, the way to give the task program its colours; with one, nothing to do.
    std::string step = LineOf(text, "To do:");
    if (Flag(tried["palette"])) {
        EXPECT_NE(step.find("Nothing"), std::string::npos) << text;
    } else {
        EXPECT_NE(step.find(PaletteStepWords()), std::string::npos) << text;
    }
    EXPECT_EQ(DisplayNow(Environment), before);
    EXPECT_EQ(Folder.Runs(TaskFile).size(), 1u) << "the probe stands in for the task program";
}

TEST_F(CheckAcceptedDisplayTry, WithNoTaskProgramNamedChangesNothing) {
    Folder.Write("Settings.ini", "#ProjectName: \"" + CheckProject() + "\"\n#PCTaskName: \"Demo\"\n");
    Folder.AddFixture(TaskFile);
    std::string before = DisplayNow(Environment);
    int status = -1;
    json tried = TryJson(Folder, Environment, status);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(Text(tried["state"]), "nothing");
    EXPECT_FALSE(Flag(tried["switched"]));
    EXPECT_EQ(DisplayNow(Environment), before);
    EXPECT_TRUE(Folder.Runs(TaskFile).empty());
}
