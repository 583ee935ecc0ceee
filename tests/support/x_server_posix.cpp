/*
 * Runs a helper script to start and stop X servers, and builds the authority files and bare
 * listening sockets that display tests need. Starting reads the script's output for two marked
 * lines, and the state text found there is what stopping later hands back to the script. The
 * cookie writers share one entry builder and differ only in the address family and address they
 * pass.
 */
#include "x_server_posix.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>

namespace {

std::string Script() { return std::string(VGALAUNCH_SOURCE_DIR) + "/scripts/xorg-server"; }

}  // namespace

XServer StartXServer(const std::string& arguments) {
    XServer server;
    // Error output is merged in, so the script's complaints end up in Problem.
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
        // A failing exit status voids the display but keeps State, so StopXServer can still pass
        // it to the script.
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

namespace {

// One MIT-MAGIC-COOKIE-1 entry for `family` and `address`, with no display number: it matches every
// display.
void WriteCookieEntry(const std::string& path, const std::string& family, const std::string& address,
                      const std::string& cookie) {
    // Each field is a two-byte length, high byte first, then its bytes: the 18-character protocol
    // name starts with 0x00 0x12.
    auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
    };
    std::string entry = family + field(address) + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
    std::ofstream(path, std::ios::binary) << entry;
}

}  // namespace

void WriteCookieFile(const std::string& path, const std::string& cookie) {
    WriteCookieEntry(path, std::string("\xff\xff", 2), "", cookie);  // family 0xffff: any address
}

void WriteLocalCookieFile(const std::string& path, const std::string& cookie) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    // The explicit length keeps the zero byte, which would otherwise end the string.
    WriteCookieEntry(path, std::string("\x01\x00", 2), host, cookie);  // family 256: local, by host name
}

int ListenAsDisplay(int number) {
    std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // Every counted byte belongs to an abstract name, so the size stops at the path's end: display
    // 3 gives the leading zero plus 17 characters.
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(listener, 4) == 0)
        return listener;
    close(listener);
    return -1;
}
