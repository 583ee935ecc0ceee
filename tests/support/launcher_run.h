// What the tests that run the real launcher share: the programs' names, a Settings.ini for a
// project, and a launcher run to its end.
#pragma once

#include <string>
#include <vector>

#include "fixture_files.h"
#include "test_process.h"

// The task program as SettingsFor names it ("Demo"), and the fallback program.
extern const char TaskFile[];      // "Demo.exe"
extern const char FallbackFile[];  // "Morlix.exe"

// A launcher that has not ended by then counts as hung: ample room for a loaded machine or Wine.
constexpr int LauncherEndLimitMs = 60000;

// A Settings.ini naming `project` and `task`, with an entry between them so that the task key is
// seen (a key directly behind a project name's value is dropped).
std::string SettingsFor(const std::string& project, const std::string& task = "Demo");

struct LauncherResult {
    bool Ended;      // false: it was still running after the limit, and has been killed
    int ExitStatus;  // when it ended
};

// Waits for a started launcher to end, at most `limitMs`; one that has not ended is killed.
LauncherResult FinishLauncher(TestProcess& launcher, int limitMs = LauncherEndLimitMs);

// Starts the launcher in `folder` with `environment` changes (see StartProcess) and waits for it.
LauncherResult RunLauncherToEnd(const std::string& folder, const std::vector<std::string>& environment = {},
                                const std::vector<std::string>& arguments = {},
                                const ProcessOutput& output = ProcessOutput());
