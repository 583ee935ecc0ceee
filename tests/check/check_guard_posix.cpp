// vgalaunch-check on Linux where the launcher's guard folder is not the user's own: it says which
// rule the folder breaks, as the launcher then runs unguarded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "check_run.h"
#include "fixture_files.h"
#include "launcher_run.h"

namespace {

struct FolderCase {
    const char* Name;
    void (*Make)(const std::string& guardFolder);
    const char* MessageHas;
    const char* Code;  // guard_reason_code
};

const FolderCase FolderCases[] = {
    {"open to others",
     [](const std::string& f) {
         mkdir(f.c_str(), 0755);
         chmod(f.c_str(), 0755);
     },
     "has mode 755", "folder-wrong-mode"},
    {"a symbolic link", [](const std::string& f) { ASSERT_EQ(symlink("/tmp", f.c_str()), 0); }, "is a symbolic link",
     "folder-symbolic-link"},
    {"a file", [](const std::string& f) { std::ofstream{f}; }, "is no folder", "folder-not-a-folder"},
};

TEST(CheckGuardFolder, NamesWhatKeepsTheGuardFromBeingTaken) {
    for (const FolderCase& c : FolderCases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder, runtime;
        folder.Write("Settings.ini", SettingsFor("Guarded"));
        c.Make(runtime.At("vgalaunch"));
        CheckRun run = RunCheck(folder.Path, {"--json"}, {"DISPLAY", "XDG_RUNTIME_DIR=" + runtime.Path});
        ASSERT_TRUE(run.Ended);
        nlohmann::json report = nlohmann::json::parse(run.Out);
        EXPECT_EQ(report["guard"], "none");
        EXPECT_EQ(report["guard_reason_code"], c.Code);
        std::string messages;
        for (const auto& warning : report["warnings"]) {
            if (warning["kind"] == "guard-not-taken")
                messages += warning["message"].get<std::string>();
        }
        EXPECT_NE(messages.find(c.MessageHas), std::string::npos) << messages;
    }
}

// The text with every run of white space as one blank: a report line as it reads, however it wraps.
std::string Blanked(const std::string& text) {
    std::string blanked;
    for (char c : text) {
        bool blank = c == ' ' || c == '\n';
        if (!blank || (!blanked.empty() && blanked.back() != ' '))
            blanked += blank ? ' ' : c;
    }
    return blanked;
}

struct RuntimeCase {
    const char* Name;
    void (*Make)(const std::string& runtime);  // null: XDG_RUNTIME_DIR is not set
    bool Used;                                 // the guard folder lies in it
    const char* ReasonHas;
};

const RuntimeCase RuntimeCases[] = {
    {"a private folder", [](const std::string&) {}, true, "is a folder of this user's own with mode 700"},
    {"not set", nullptr, false, "XDG_RUNTIME_DIR is not set"},
    {"missing", [](const std::string& r) { rmdir(r.c_str()); }, false, "does not exist"},
    {"a file",
     [](const std::string& r) {
         rmdir(r.c_str());
         std::ofstream{r};
     },
     false, "is no folder"},
    {"open to others", [](const std::string& r) { chmod(r.c_str(), 0755); }, false, "has mode 755, not 700"},
};

// The check names the folder the guard's lock files go in, and why that one: XDG_RUNTIME_DIR's, or
// the shared one in /tmp when XDG_RUNTIME_DIR is not set or unfit.
TEST(CheckGuardFolder, NamesTheFolderUsedAndWhy) {
    for (const RuntimeCase& c : RuntimeCases) {
        SCOPED_TRACE(c.Name);
        TestFolder folder, scratch;
        folder.Write("Settings.ini", SettingsFor("Guarded " + std::to_string(getpid())));
        std::string runtime = scratch.At("runtime");
        mkdir(runtime.c_str(), 0700);
        std::vector<std::string> environment = {"DISPLAY", "XDG_RUNTIME_DIR"};
        if (c.Make) {
            c.Make(runtime);
            environment.back() = "XDG_RUNTIME_DIR=" + runtime;
        }
        CheckRun run = RunCheck(folder.Path, {"--json"}, environment);
        ASSERT_TRUE(run.Ended);
        nlohmann::json report = nlohmann::json::parse(run.Out);
        EXPECT_EQ(report["guard"], "free");
        std::string expected = c.Used ? runtime + "/vgalaunch" : "/tmp/vgalaunch-" + std::to_string(geteuid());
        EXPECT_EQ(report["guard_folder"], expected);
        std::string reason = report["guard_folder_reason"].get<std::string>();
        EXPECT_NE(reason.find(c.ReasonHas), std::string::npos) << reason;
        EXPECT_EQ(reason.find("so the launcher's folder in /tmp is used") != std::string::npos, !c.Used) << reason;
        CheckRun text = RunCheck(folder.Path, {}, environment);
        EXPECT_NE(Blanked(text.Out).find(Blanked("Guard folder: \"" + expected + "\": " + reason)), std::string::npos)
            << text.Out;
    }
}

}  // namespace
