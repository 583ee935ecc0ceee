#include <stdlib.h>

#include <string>
#include <vector>

#include "fixture_display.h"
#include "system_platform.h"
#include "x_server_posix.h"

const char PathListSeparator = ':';
const bool AnswersHelpWords = true;

namespace {
XServer AcceptingServer;
}  // namespace

std::vector<std::string> RefusingDisplayEnvironment() { return {"DISPLAY"}; }

// A throwaway Xorg with the dummy driver at depth 8, which offers 640x480.
bool StartAcceptingDisplay(std::vector<std::string>& environment, std::string& reason) {
    AcceptingServer = StartXServer("8");
    reason = AcceptingServer.Problem;
    if (!reason.empty())
        return false;
    setenv("DISPLAY", AcceptingServer.Display.c_str(), 1);
    environment = {"DISPLAY=" + AcceptingServer.Display};
    return true;
}

void StopAcceptingDisplay() {
    StopXServer(AcceptingServer);
    unsetenv("DISPLAY");
}

std::string DisplaySize() {
    std::string mode = CurrentDisplayMode();
    return mode.substr(0, mode.find_first_of("@+x", mode.find('x') + 1));
}

std::vector<TaskNameCase> TaskNameCases(const std::string& folder) {
    return {
        {"sub/Task", "sub/Task.exe", "Task.exe"},
        {folder + "/abs/Task", "abs/Task.exe", "Task.exe"},
        // A backslash separates folders as in a name written for Windows, one level deep or more.
        {"back\\Task", "back/Task.exe", "Task.exe"},
        {"win\\sub\\Task", "win/sub/Task.exe", "Task.exe"},
        // A colon counts as a directory part and stands as it is: on Linux a file of that very
        // name in the current folder.
        {"c:Task", "c:Task.exe", "c:Task.exe"},
    };
}
