// vgalaunch-check's Windows words, run for real under Wine. Headless (the display refuses): the
// task program's compatibility layers as the registry holds them, the refusal's cause by the
// Windows version (Wine's version setting for one program), an ARM64 program. In the virtual
// desktop that accepts 640x480x8: what a task program gets in colours, and /restore after a switch
// made for the session only by another program that has ended (its own, or a launcher's that was
// ended from outside during its task).
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "skip_or_fail.h"
#include "test_process.h"

namespace {

using nlohmann::json;

const int WaitLimitMs = LauncherEndLimitMs;

const char LayersKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// A registry value for the length of a case: the Compatibility tab's layers for one program, for
// this user (HKCU) or for all (HKLM, in the 64-bit view as 64-bit Windows' Explorer writes it).
class RegistryValue {
public:
    RegistryValue(HKEY root, const std::string& key, const std::string& name, const std::string& data)
        : Root(root), Key(key), Name(name) {
        HKEY opened;
        EXPECT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &opened,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }
    ~RegistryValue() {
        HKEY opened;
        if (RegOpenKeyExA(Root, Key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &opened) != ERROR_SUCCESS)
            return;
        RegDeleteValueA(opened, Name.c_str());
        RegCloseKey(opened);
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

private:
    HKEY Root;
    std::string Key, Name;
};

// The full name that the Compatibility tab writes a program's layers under.
std::string FullName(const std::string& path) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return std::string(full, length);
}

// A copy of the tool under a name of its own, for which Wine reports `version` ("win7", "win10")
// as the Windows version (HKCU\Software\Wine\AppDefaults\<name>\Version), as long as it lives.
struct ToolAsVersion {
    TestFolder Folder;
    std::string Program;
    RegistryValue Setting;
    explicit ToolAsVersion(const std::string& version)
        : Program(Folder.At("check-" + version + ".exe")),
          Setting(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\check-" + version + ".exe", "Version", version) {
        EXPECT_TRUE(CopyFileA(CheckPath().c_str(), Program.c_str(), FALSE));
    }
};

json JsonOf(const CheckRun& run) {
    json report = json::parse(run.Out, nullptr, false);
    return report.is_discarded() ? json::object() : report;
}

// The line of the text report that starts with `label`, with its wrapped lines joined to it.
std::string LineOf(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    std::string line, found;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (inside && line.rfind(" ", 0) == 0) {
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

std::string ProjectOfThisTest() {
    return std::string("Check ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

}  // namespace

// Both places Windows keeps them, read tolerantly: tokens apart by blanks, leading markers such
// as "~" dropped, each layer once; a value name in other case is the same name.
TEST(CheckWindows, ReadsTheTaskProgramsCompatibilityLayers) {
    struct Case {
        const char* Name;
        const char* ThisUser;  // HKCU's value, null: none
        const char* AllUsers;  // HKLM's value, null: none
        const char* ValueFor;  // the program the values are named by
        std::vector<std::string> Layers;
    };
    const Case cases[] = {
        {"none", nullptr, nullptr, "Demo.exe", {}},
        {"this user's, with a marker", "~ 256COLOR HIGHDPIAWARE", nullptr, "Demo.exe", {"256COLOR", "HIGHDPIAWARE"}},
        {"all users'", nullptr, "640X480 16BITCOLOR", "Demo.exe", {"640X480", "16BITCOLOR"}},
        {"both, each layer once", "  $256COLOR   ~", "256color WIN95", "Demo.exe", {"256COLOR", "WIN95"}},
        {"named in other case", "256COLOR", nullptr, "DEMO.EXE", {"256COLOR"}},
        {"another program's", "256COLOR", "640X480", "Other.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder;
        folder.Write("Settings.ini", SettingsFor(ProjectOfThisTest()));
        folder.AddFixture(TaskFile);
        folder.AddFixture(FallbackFile);
        std::string name = FullName(folder.At(c.ValueFor));
        std::unique_ptr<RegistryValue> thisUser, allUsers;
        if (c.ThisUser)
            thisUser = std::make_unique<RegistryValue>(HKEY_CURRENT_USER, LayersKey, name, c.ThisUser);
        if (c.AllUsers)
            allUsers = std::make_unique<RegistryValue>(HKEY_LOCAL_MACHINE, LayersKey, name, c.AllUsers);
        json report = JsonOf(RunCheck(folder.Path, {"--json"}));
        EXPECT_EQ(report["task"]["compatibility"], json(c.Layers)) << report["task"].dump();
        std::string text = RunCheck(folder.Path, {}).Out;
        std::string line = LineOf(text, "Compatibility:");
        if (c.Layers.empty()) {
            EXPECT_EQ(line, "") << text;
        }
        for (const std::string& layer : c.Layers)
            EXPECT_NE(line.find(layer), std::string::npos) << text;
        if (!c.Layers.empty() && c.Layers[0] == "256COLOR") {
            EXPECT_NE(line.find("256COLOR (reduced colour mode, 8-bit (256) colour)"), std::string::npos) << text;
        }
        EXPECT_EQ(LineOf(text, "Colours:"), "") << "the display refuses: no colours to speak of";
    }
}

// Windows 8 and later emulate 8 bits per pixel for a program that asks: only there is a refusal
// the display driver's alone. The version is Windows' own (RtlGetVersion), which the manifest,
// naming Windows 7 at most, does not change.
TEST(CheckWindows, SaysWhereARefusalComesFromByTheWindowsVersion) {
    const std::string emulation =
        "Windows 8 and later emulate 8-bit colour for programs that ask, so this refusal "
        "comes from the display driver";
    struct Case {
        const char* Version;
        bool Emulates;
    };
    for (const Case& c : {Case{"win7", false}, Case{"win81", true}, Case{"win10", true}}) {
        SCOPED_TRACE(c.Version);
        ToolAsVersion tool(c.Version);
        TestFolder folder;
        folder.Write("Settings.ini", SettingsFor(ProjectOfThisTest()));
        CheckRun run = RunCheckAt(tool.Program, folder.Path, {"--json"});
        json report = JsonOf(run);
        ASSERT_TRUE(report.contains("display")) << run.Out << run.Err;
        std::string refusal = report["display"]["refusal"].get<std::string>();
        EXPECT_NE(refusal.find("DISP_CHANGE_BADMODE (-2)"), std::string::npos) << refusal;
        EXPECT_EQ(refusal.find(emulation) != std::string::npos, c.Emulates) << refusal;
        EXPECT_EQ(refusal.find("Remote Desktop"), std::string::npos) << "not in a remote session: " << refusal;
    }
}

// A PE file's processor, where GetBinaryTypeA would take an ARM64 program for an x64 one.
TEST(CheckWindows, NamesAnArm64ProgramAsSuch) {
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor(ProjectOfThisTest()));
    std::string program(0x80 + 24, '\0');
    program[0] = 'M';
    program[1] = 'Z';
    program[0x3C] = '\x80';
    program.replace(0x80, 6, std::string("PE\0\0\x64\xAA", 6));
    folder.Write(TaskFile, program);
    json report = JsonOf(RunCheck(folder.Path, {"--json"}));
    EXPECT_EQ(report["task"]["detail_code"], "arm64") << report["task"].dump();
    EXPECT_EQ(report["task"]["detail"], "an ARM64 Windows program, which needs Windows on ARM");
}

namespace {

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

TEST(CheckAcceptedDisplayWindows, PutsBackTheModeWindowsKeepsAfterASessionOnlySwitch) {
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

// Where the display accepts, a task program at 640 x 480 on Windows 8 and later gets 32 bits per
// pixel unless it asks for 256 colours itself or has its own 256-colour layer: the report says so,
// and how to set that layer. Earlier Windows give it the mode as set; the check changes nothing.
TEST(CheckAcceptedDisplayWindows, SaysWhatATaskGetsInColoursWithoutItsOwnLayer) {
    std::vector<std::string> environment;
    std::string problem;
    if (!AcceptingDisplay(environment, problem))
        SKIP_OR_FAIL_UNDER_CI(problem);
    struct Case {
        const char* Version;
        const char* Layers;  // null: none
        bool Advised;
    };
    const Case cases[] = {
        {"win10", nullptr, true},
        {"win8", "HIGHDPIAWARE", true},
        {"win10", "~ 256COLOR", false},
        {"win7", nullptr, false},
    };
    const std::string before = DisplayNow(environment);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Version) + (c.Layers ? std::string(", ") + c.Layers : ""));
        ToolAsVersion tool(c.Version);
        TestFolder folder;
        folder.Write("Settings.ini", SettingsFor(ProjectOfThisTest()));
        folder.AddFixture(TaskFile);
        folder.AddFixture(FallbackFile);
        std::unique_ptr<RegistryValue> layers;
        if (c.Layers)
            layers =
                std::make_unique<RegistryValue>(HKEY_CURRENT_USER, LayersKey, FullName(folder.At(TaskFile)), c.Layers);
        CheckRun run = RunCheckAt(tool.Program, folder.Path, {});
        EXPECT_EQ(run.Status, 0) << run.Out;
        std::string line = LineOf(run.Out, "Colours:");
        if (c.Advised) {
            for (const std::string& words :
                 {std::string("On Windows 8 and later the task program gets 640 x 480, but the screen itself stays at "
                              "32 bits per pixel"),
                  "right-click \"" + FullName(folder.At(TaskFile)) + "\" in Explorer",
                  std::string("tick \"Reduced color mode\", choose \"8-bit (256) color\"")})
                EXPECT_NE(line.find(words), std::string::npos) << words << "\nin:\n" << run.Out;
        } else {
            EXPECT_EQ(line, "") << run.Out;
        }
        EXPECT_EQ(DisplayNow(environment), before);
        EXPECT_FALSE(folder.Exists(std::string(TaskFile) + ".ran"));
    }
}
