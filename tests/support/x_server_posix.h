// Throwaway X servers for the display tests, started and stopped through scripts/xorg-server.
#pragma once

#include <string>

#include "skip_or_fail.h"

struct XServer {
    std::string Display;  // e.g. ":3"
    std::string State;    // what the script needs to stop it
    std::string Problem;  // why it could not be started; empty once it runs
};

// Starts a server as `scripts/xorg-server start <arguments>` would ("8", "24", "8 xvfb"). The
// server also ends when this test program ends, however it ends.
XServer StartXServer(const std::string& arguments);
void StopXServer(XServer& server);

// Writes an Xauthority file with one MIT-MAGIC-COOKIE-1 entry that serves every address and
// display: for a server started with "--auth", and for the clients it is to let in.
void WriteCookieFile(const std::string& path, const std::string& cookie);
// The same with one entry that serves only this machine's local connections: the family and host
// name XCB looks up for a local or loopback connection.
void WriteLocalCookieFile(const std::string& path, const std::string& cookie);

// Listens on display `number` as a local server does (its socket in the abstract namespace), and
// answers nothing; -1 when that number is taken.
int ListenAsDisplay(int number);

// Fails the current test when `server` could not be started and CI=true; skips it otherwise.
#define REQUIRE_X_SERVER(server)                     \
    do {                                             \
        if (!(server).Problem.empty())               \
            SKIP_OR_FAIL_UNDER_CI((server).Problem); \
    } while (0)
