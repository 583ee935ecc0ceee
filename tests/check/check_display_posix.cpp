// vgalaunch-check's Linux display pieces against real X servers: the recorded mode as facts, and
// the first reason a display refuses 640x480 at 8 bits per pixel, for each kind of display.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include <string>

#include "check_display.h"
#include "display_numbers.h"
#include "fixture_files.h"
#include "named_cases.h"
#include "x_server_posix.h"

namespace {

struct DisplayCase {
    const char* Name;
    const char* ServerArguments;  // for scripts/xorg-server start; null: no server
    const char* Display;          // with no server: DISPLAY's value, null for unset
    const char* Arrange;          // a shell command run against the server first, or null
    bool Known;                   // whether the launcher records a mode there
    const char* ModeText;         // in DescribeMode's text
    const char* Reason;           // in ExplainRefusal's text
    const char* Code;             // ReasonCode of the test's record; of the recorded one too where none was
};

class CheckDisplay : public ::testing::TestWithParam<DisplayCase> {
protected:
    XServer Server;
    TestFolder Folder;

    void TearDown() override {
        StopXServer(Server);
        unsetenv("XAUTHORITY");
    }
};

TEST_P(CheckDisplay, DescribesTheModeAndNamesTheFirstReasonForARefusal) {
    const DisplayCase& c = GetParam();
    if (c.ServerArguments) {
        std::string arguments = c.ServerArguments;
        if (arguments.find("--auth") != std::string::npos) {
            WriteCookieFile(Folder.At("cookies"), "0123456789abcdef");
            arguments += " " + Folder.At("cookies");
            setenv("XAUTHORITY", Folder.At("none").c_str(), 1);  // this process has no cookie
        }
        Server = StartXServer(arguments);
        REQUIRE_X_SERVER(Server);
        setenv("DISPLAY", Server.Display.c_str(), 1);
    } else if (c.Display) {
        setenv("DISPLAY", c.Display, 1);
    } else {
        unsetenv("DISPLAY");
    }
    if (c.Arrange) {
        ASSERT_EQ(system(c.Arrange), 0) << c.Arrange;
    }

    DisplayModeRecord saved;
    SaveCurrentMode(saved);
    ModeFacts facts = DescribeMode(saved);
    EXPECT_EQ(facts.Known, c.Known) << facts.Text;
    EXPECT_NE(facts.Text.find(c.ModeText), std::string::npos) << facts.Text;
    DisplayModeRecord target;
    TestTargetMode(target);
    std::string reason = ExplainRefusal(target);
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
    EXPECT_EQ(ReasonCode(target), c.Code);
    EXPECT_EQ(ReasonCode(saved), c.Known ? "" : c.Code);
}

INSTANTIATE_TEST_SUITE_P(
    Display, CheckDisplay,
    ::testing::Values(
        DisplayCase{"DisplayUnset", nullptr, nullptr, nullptr, false, "DISPLAY is not set", "DISPLAY is not set",
                    "no-display-name"},
        DisplayCase{"DisplayNotAName", nullptr, "garbage", nullptr, false, "DISPLAY=garbage is not a display name",
                    "DISPLAY=garbage is not a display name", "bad-display-name"},
        DisplayCase{"NoServerAtTheDisplay", nullptr, ":4242", nullptr, false, "no X server answers at DISPLAY=:4242",
                    "no X server answers at DISPLAY=:4242 (nothing took the connection there: it failed at once",
                    "unreachable"},
        DisplayCase{"AuthorizationRefused", "8 xvfb --auth", nullptr, nullptr, false, "refused the connection",
                    "Authorization required", "connection-refused"},
        DisplayCase{"XvfbWithoutRandr", "8 xvfb --no-randr", nullptr, nullptr, false, "has no RandR 1.2",
                    "has no RandR 1.2", "no-randr-1.2"},
        DisplayCase{"NoOutputLit", "8", nullptr, "xrandr --output DUMMY0 --off", false,
                    "no connected output is driven by a CRTC", "no connected output is driven by a CRTC", "no-output"},
        DisplayCase{"DummyXorgAtDepth24", "24", nullptr, nullptr, true, "1024x768 at 85.00 Hz, 24 bits per pixel",
                    "the root window's depth is 24, not 8", "wrong-depth"},
        DisplayCase{"XvfbAtDepth8WithoutA640x480Mode", "8 xvfb", nullptr, nullptr, true, "1024x768",
                    "offers no 640x480 mode", "no-640x480-mode"},
        DisplayCase{"AcceptingDisplay", "8", nullptr, nullptr, true, "1024x768 at 85.00 Hz, 8 bits per pixel",
                    "accepts 640x480 at 8 bits per pixel now", ""}),
    ByCaseName());

// A socket that takes the connection and never answers the set-up: the reason says that the
// launcher waited the whole silence bound, not that nothing was there.
TEST(CheckDisplaySilent, SaysThatTheServerStayedSilentForTheWholeWait) {
    // A display number no other run holds: tests of other builds run at the same time.
    DisplayRange numbers = SilentDisplays();
    int number = numbers.First;
    int listener = ListenAsDisplay(number);
    while (listener < 0 && ++number < numbers.End)
        listener = ListenAsDisplay(number);
    ASSERT_GE(listener, 0) << "no display number from " << numbers.First << " to " << numbers.End - 1 << " is free";
    std::string display = ":" + std::to_string(number);
    setenv("DISPLAY", display.c_str(), 1);
    DisplayModeRecord target;
    TestTargetMode(target);
    close(listener);
    std::string reason = ExplainRefusal(target);
    unsetenv("DISPLAY");
    // The time it really waited, which is the launcher's limit.
    EXPECT_NE(reason.find("no X server answers at DISPLAY=" + display + " (it gave no answer: waited 5."),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find(", the launcher's limit of 5 s)"), std::string::npos) << reason;
    EXPECT_EQ(ReasonCode(target), "unreachable");
}

}  // namespace
