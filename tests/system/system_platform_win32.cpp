#include <cstdlib>
#include <string>
#include <vector>

#include "fixture_display.h"
#include "system_platform.h"

const char PathListSeparator = ';';
const bool AnswersHelpWords = false;

// Without an X server Wine has no display that could take 640x480x8.
std::vector<std::string> RefusingDisplayEnvironment() { return {}; }

// The accepted path needs the whole Wine prefix in a virtual desktop on an X server; the test
// program is then started inside it, with VGALAUNCH_WINE_DESKTOP set.
bool StartAcceptingDisplay(std::vector<std::string>&, std::string& reason) {
    const char* desktop = std::getenv("VGALAUNCH_WINE_DESKTOP");
    if (desktop && *desktop)
        return true;
    reason = "not running in a Wine virtual desktop (VGALAUNCH_WINE_DESKTOP unset)";
    return false;
}

void StopAcceptingDisplay() {}

// The fixture's "WxHxD" less its depth, which Wine reports per process.
std::string DisplaySize() {
    std::string mode = CurrentDisplayMode();
    return mode.substr(0, mode.rfind('x'));
}

std::vector<TaskNameCase> TaskNameCases(const std::string& folder) {
    std::string drive = folder.substr(0, 2);  // "C:": its current folder is the launcher's
    return {
        {"sub\\Task", "sub/Task.exe", "Task.exe"},
        {"sub/Task", "sub/Task.exe", "Task.exe"},
        {folder + "\\abs\\Task", "abs/Task.exe", "Task.exe"},
        {drive + "Task", "Task.exe", "Task.exe"},
    };
}
