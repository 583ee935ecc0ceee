// vgalaunch-check on Linux where the launcher's guard folder is not the user's own: it says which
// rule the folder breaks, as the launcher then runs unguarded.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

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
    {"open to others", [](const std::string& f) {
         mkdir(f.c_str(), 0755);
         chmod(f.c_str(), 0755);
     }, "has mode 755", "folder-wrong-mode"},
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

}  // namespace
