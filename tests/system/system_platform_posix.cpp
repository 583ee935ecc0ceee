#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture_display.h"
#include "system_platform.h"

const char PathListSeparator = ':';

namespace {
std::string ServerState;  // what scripts/xorg-server needs to stop the server it started
}  // namespace

std::vector<std::string> RefusingDisplayEnvironment() { return {"DISPLAY"}; }

// A throwaway Xorg with the dummy driver at depth 8, which offers 640x480.
bool StartAcceptingDisplay(std::vector<std::string>& environment, std::string& reason) {
    // --owner: the server ends with this test program, even when the program dies.
    std::string command = std::string(VGALAUNCH_SOURCE_DIR) + "/scripts/xorg-server start 8 xorg --owner " +
                          std::to_string(getpid());
    FILE* output = popen(command.c_str(), "r");
    if (!output) {
        reason = "cannot run " + command;
        return false;
    }
    std::string display;
    char line[512];
    while (fgets(line, sizeof(line), output)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        if (text.rfind("DISPLAY=", 0) == 0)
            display = text.substr(8);
        else if (text.rfind("STATE=", 0) == 0)
            ServerState = text.substr(6);
    }
    int status = pclose(output);
    if (status != 0 || display.empty()) {
        reason = "no depth-8 Xorg could be started (" + command + ")";
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    environment = {"DISPLAY=" + display};
    return true;
}

void StopAcceptingDisplay() {
    if (ServerState.empty())
        return;
    std::string command = std::string(VGALAUNCH_SOURCE_DIR) + "/scripts/xorg-server stop " + ServerState;
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not stop the X server: %s\n", command.c_str());
    ServerState.clear();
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
        // A backslash or a colon also counts as a directory part: the name is taken as it stands,
        // which on Linux is a file of that very name in the current folder.
        {"back\\Task", "back\\Task.exe", "back\\Task.exe"},
        {"c:Task", "c:Task.exe", "c:Task.exe"},
    };
}
