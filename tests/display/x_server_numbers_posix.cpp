// The display numbers of the throwaway servers (scripts/xorg-server): exactly the one asked for
// with --display, and with VGALAUNCH_DISPLAY_BASE the free ones from there up, past a number that
// another listener holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "display_numbers.h"
#include "x_server_posix.h"

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A display number that nothing holds now: from the servers' range under VGALAUNCH_DISPLAY_BASE,
// else from a range that depends on this process, away from the numbers servers usually take.
int FreeNumber() {
    int first = DisplayBase() >= 0 ? DisplayBase() + 100 : 3000 + getpid() % 1000 * 20;
    for (int number = first; number < first + 100; ++number) {
        if (Exists("/tmp/.X" + std::to_string(number) + "-lock") || Exists("/tmp/.X11-unix/X" + std::to_string(number)))
            continue;
        int held = ListenAsDisplay(number);
        if (held >= 0) {
            close(held);
            return number;
        }
    }
    return -1;
}

int NumberOf(const XServer& server) { return atoi(server.Display.c_str() + 1); }

// Each case first starts a server with no number asked for: where that cannot start, the case is
// skipped (or fails under CI); past it, a server that does not start is a fault of the numbers.
class XServerNumbers : public ::testing::Test {
protected:
    XServer Plain;
    std::vector<XServer> Servers = std::vector<XServer>(2);
    int Held = -1;

    void SetUp() override {
        Plain = StartXServer("24 xvfb");
        REQUIRE_X_SERVER(Plain);
    }
    void TearDown() override {
        StopXServer(Plain);
        for (XServer& server : Servers)
            StopXServer(server);
        if (Held >= 0)
            close(Held);
        unsetenv("VGALAUNCH_DISPLAY_BASE");
    }
};

TEST_F(XServerNumbers, DisplayOptionTakesExactlyThatNumberOrNone) {
    int number = FreeNumber();
    ASSERT_GE(number, 0) << "no free display number";
    Servers[0] = StartXServer("24 xvfb --display " + std::to_string(number));
    ASSERT_EQ(Servers[0].Problem, "");
    EXPECT_EQ(Servers[0].Display, ":" + std::to_string(number));
    // Taken now: the second server does not start, on that number or any other.
    Servers[1] = StartXServer("24 xvfb --display " + std::to_string(number));
    EXPECT_NE(Servers[1].Problem, "") << Servers[1].Display;
}

TEST_F(XServerNumbers, WithABaseTheServersTakeTheFreeNumbersFromItUp) {
    int base = FreeNumber();
    ASSERT_GE(base, 0) << "no free display number";
    Held = ListenAsDisplay(base);
    ASSERT_GE(Held, 0);
    setenv("VGALAUNCH_DISPLAY_BASE", std::to_string(base).c_str(), 1);
    for (XServer& server : Servers) {
        server = StartXServer("24 xvfb");
        ASSERT_EQ(server.Problem, "");
        EXPECT_GT(NumberOf(server), base) << server.Display << ": the base is held by another listener";
        EXPECT_LT(NumberOf(server), base + 300) << server.Display;
    }
    EXPECT_NE(Servers[0].Display, Servers[1].Display);
}

}  // namespace
