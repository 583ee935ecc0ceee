/*
 * Starts and stops X servers through the xorg-server script: a start parses the script's output
 * into an XServer, and a stop hands the saved state back to the script.
 */
#include "x_server_posix.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

std::string Script() { return std::string(VGALAUNCH_SOURCE_DIR) + "/scripts/xorg-server"; }

}  // namespace

XServer StartXServer(const std::string& arguments) {
    XServer server;
    // Error output joins the pipe so that Problem can show why a start failed.
    std::string command = Script() + " start " + arguments + " --owner " + std::to_string(getpid()) + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            std::string text(line);
            output += text;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (text.rfind("DISPLAY=", 0) == 0)
                server.Display = text.substr(8);
            else if (text.rfind("STATE=", 0) == 0)
                server.State = text.substr(6);
        }
        // A failing script voids any display it printed, but State stays, so StopXServer can still
        // stop what was started.
        if (pclose(pipe) != 0)
            server.Display.clear();
    }
    if (server.Display.empty() || server.State.empty())
        server.Problem = "no X server (" + command + "):\n" + output;
    return server;
}

void StopXServer(XServer& server) {
    if (!server.State.empty()) {
        std::string command = Script() + " stop " + server.State;
        if (system(command.c_str()) != 0)
            fprintf(stderr, "could not stop the X server: %s\n", command.c_str());
    }
    // Clearing State makes a second stop do nothing.
    server = XServer{};
}
