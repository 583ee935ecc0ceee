// The real launcher on real X servers, with the fixture program as task and fallback program: the
// task program runs at 640x480 and the recorded configuration comes back after it, however it
// ends, and with a second monitor lit only the launcher's output changes; a display that refuses
// gets the fallback and is never changed.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display_probe_posix.h"
#include "fixture_files.h"
#include "launcher_on_server_posix.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "test_process.h"
#include "x_server_posix.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;

class LauncherOnDisplay : public ::testing::Test {
protected:
    TestFolder Folder;
    TestProcess Launcher;

    void TearDown() override {
        KillProcess(Launcher);
        Folder.Release(TaskFile);
        Folder.Release(FallbackFile);
    }

    // A project of the case's own, so that cases and test runs side by side do not exclude one
    // another.
    void Prepare(const std::string& taskSteps, const std::string& fallbackSteps = "") {
        std::string project = "Display " + std::to_string(getpid()) + " " +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Folder.Write("Settings.ini", SettingsFor(project));
        Folder.AddFixture(TaskFile, taskSteps);
        Folder.AddFixture(FallbackFile, fallbackSteps);
    }

    TestProcess& Start(const std::vector<std::string>& environment) {
        EXPECT_TRUE(StartProcess(LauncherPath(), {}, Folder.Path, environment, Launcher));
        return Launcher;
    }

    void Finish(TestProcess& launcher) {
        LauncherResult result = FinishLauncher(launcher);
        ASSERT_TRUE(result.Ended) << "the launcher did not end";
        EXPECT_EQ(result.ExitStatus, 0);
    }
};

class ServerLauncherTest : public LauncherOnDisplay {
protected:
    XServer Server;
    std::vector<std::string> Environment;

    void StartServer(const std::string& arguments) {
        Server = StartXServer(arguments);
        REQUIRE_X_SERVER(Server);
        setenv("DISPLAY", Server.Display.c_str(), 1);  // for the probe
        Environment = {"DISPLAY=" + Server.Display};
    }
    void TearDown() override {
        LauncherOnDisplay::TearDown();
        StopXServer(Server);
    }
};

struct EndingCase {
    const char* Name;
    const char* Steps;  // what the task program does (tests/fixtures/README.md)
    bool ChangesMode;
};

class AcceptingDisplay : public ServerLauncherTest, public ::testing::WithParamInterface<EndingCase> {
protected:
    void SetUp() override { StartServer("8"); }
};

TEST_P(AcceptingDisplay, TaskSees640x480AndTheRecordedModeComesBack) {
    DisplayState before = ReadDisplayState();
    ASSERT_EQ(FixtureModeText(before), "1024x768@85.00+0+0") << "the server's start-up mode";
    Prepare(GetParam().Steps);
    Finish(Start(Environment));

    auto runs = Folder.Runs(TaskFile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("mode").rfind("640x480@", 0), 0u) << runs[0].at("mode");
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    if (GetParam().ChangesMode) {
        std::string changed = Folder.Read(std::string(TaskFile) + ".mode");
        EXPECT_EQ(changed.rfind("changed\t800x600@", 0), 0u) << "the task program did not change the mode: " << changed;
    }
    DisplayState after = ReadDisplayState();
    EXPECT_EQ(after, before) << "before: " << Describe(before) << "\nafter:  " << Describe(after);
}

INSTANTIATE_TEST_SUITE_P(Launcher, AcceptingDisplay,
                         ::testing::Values(EndingCase{"TaskEndsNormally", "", false},
                                           EndingCase{"TaskChangesTheModeItself", "mode 800 600\n", true},
                                           EndingCase{"TaskCrashes", "crash\n", false},
                                           EndingCase{"TaskChangesTheModeAndCrashes", "mode 800 600\ncrash\n", true}),
                         ByCaseName());

class AcceptingDisplayFromAnUnusualMode : public ServerLauncherTest {
protected:
    void SetUp() override { StartServer("8"); }
};

// A configuration no default would bring back: not the preferred rate, off the origin, on a larger
// screen with a density of its own.
TEST_F(AcceptingDisplayFromAnUnusualMode, EveryRecordedFieldComesBack) {
    ASSERT_TRUE(ArrangeDisplay({1024, 768, 60.0, 40, 24, 1100, 820, 301, 222}));
    DisplayState before = ReadDisplayState();
    Prepare("");
    Finish(Start(Environment));

    ASSERT_EQ(Folder.Runs(TaskFile).size(), 1u);
    EXPECT_EQ(Folder.Runs(TaskFile)[0].at("mode").rfind("640x480@", 0), 0u);
    DisplayState after = ReadDisplayState();
    EXPECT_EQ(after, before) << "before: " << Describe(before) << "\nafter:  " << Describe(after);
}

struct RefusingCase {
    const char* Name;
    const char* ServerArguments;
};

class RefusingDisplay : public ServerLauncherTest, public ::testing::WithParamInterface<RefusingCase> {
protected:
    void SetUp() override { StartServer(GetParam().ServerArguments); }
};

TEST_P(RefusingDisplay, FallbackRunsAndTheModeNeverChanges) {
    DisplayState before = ReadDisplayState();
    Prepare("");
    Finish(Start(Environment));

    auto runs = Folder.Runs(FallbackFile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("mode"), FixtureModeText(before)) << "the mode during the fallback's run";
    EXPECT_TRUE(Folder.Runs(TaskFile).empty()) << "the task program must not run";
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
}

INSTANTIATE_TEST_SUITE_P(Launcher, RefusingDisplay,
                         ::testing::Values(RefusingCase{"DummyXorgAtDepth24", "24"},
                                           RefusingCase{"XvfbAtDepth8WithoutA640x480Mode", "8 xvfb"}),
                         ByCaseName());

struct SecondMonitorCase {
    const char* Name;
    const char* Placement;  // xrandr's words for where the second output goes
};

class SecondCrtcLit : public ServerCase, public ::testing::WithParamInterface<SecondMonitorCase> {};

std::string Command(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, pipe))
            output += line;
        pclose(pipe);
    }
    return output;
}

// Every output's configuration and the screen's, as xrandr shows them.
std::string Configuration() { return Command("xrandr --current 2>&1"); }

// The primary output goes to 640x480 at its own place on a screen that still holds the second
// monitor, which is left as it is; afterwards every CRTC and the screen are exactly as before.
TEST_P(SecondCrtcLit, PrimaryOutputSwitchesAloneAndEverythingComesBack) {
    REQUIRE_STEP(StartServer("8"));
    ASSERT_EQ(system(("xrandr --addmode DUMMY1 800x600 && xrandr --output DUMMY1 --mode 800x600 " +
                      std::string(GetParam().Placement) + " DUMMY0")
                         .c_str()),
              0);
    DisplayState before = ReadDisplayState();
    std::string configuration = Configuration();
    ASSERT_NE(configuration.find(" 800x600+"), std::string::npos) << "the second CRTC is not lit:\n" << configuration;
    LauncherRun run;
    ASSERT_TRUE(run.Start(Server.Display));
    run.ExpectCleanEnd(GetParam().Name);
    ASSERT_EQ(run.Folder.Runs(TaskFile).size(), 1u);
    std::string seen = run.Folder.Runs(TaskFile)[0].at("mode");
    char place[32];
    snprintf(place, sizeof place, "%+d%+d", before.X, before.Y);
    EXPECT_EQ(seen.rfind("640x480@", 0), 0u) << seen;
    EXPECT_NE(seen.find(place), std::string::npos) << seen << ": the output keeps its place";
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
    EXPECT_EQ(Configuration(), configuration);
}

INSTANTIATE_TEST_SUITE_P(Launcher, SecondCrtcLit,
                         ::testing::Values(SecondMonitorCase{"RightOfThePrimary", "--right-of"},
                                           SecondMonitorCase{"LeftOfThePrimary", "--left-of"}),
                         ByCaseName());

// The libraries mapped into a running process.
std::string MappedFiles(long long pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

// The file names of the shared objects in such a map, the loader left out.
std::set<std::string> SharedObjects(const std::string& mapped) {
    std::set<std::string> names;
    std::istringstream lines(mapped);
    for (std::string line; std::getline(lines, line);) {
        size_t slash = line.rfind('/');
        bool loader = line.compare(slash + 1, 3, "ld-") == 0;
        if (slash != std::string::npos && !loader && line.find(".so", slash) != std::string::npos)
            names.insert(line.substr(slash + 1));
    }
    return names;
}

// --- the forms of DISPLAY -------------------------------------------------------------------------

struct DisplayNameCase {
    const char* Name;
    const char* Form;  // DISPLAY, "%d" standing for the server's number
    bool Reaches;      // XCB reaches the server under this name (it listens on its local sockets only)
};

const DisplayNameCase DisplayNames[] = {
    {"Plain", ":%d", true},
    {"WithScreen", ":%d.0", true},
    {"UnixHost", "unix:%d", true},
    {"UnixHostWithScreen", "unix:%d.0", true},
    {"UnixTransport", "unix/:%d", true},
    {"UnixTransportIgnoresTheHost", "unix/localhost:%d", true},
    {"ScreenThatDoesNotExist", ":%d.1", false},
    {"TcpTransportWithoutHost", "tcp/:%d", false},
    {"TcpTransportToUnixHost", "tcp/unix:%d", false},
    {"OtherTransportToUnixHost", "host/unix:%d", false},
    {"LocalhostOverTcp", "localhost:%d", false},
};

class DisplayNameForms : public ServerCase {
protected:
    // Runs the launcher under each name of `cases` for the server running, and checks that it
    // reaches the server exactly where XCB does; `more` is the launcher's further environment.
    void RunForms(const std::vector<DisplayNameCase>& cases, const std::vector<std::string>& more = {}) {
        DisplayState before = ReadDisplayState();
        ASSERT_TRUE(before.Reachable);
        int number = atoi(Server.Display.c_str() + 1);
        for (const DisplayNameCase& c : cases) {
            char name[64];
            snprintf(name, sizeof name, c.Form, number);
            int screen = 0;
            xcb_connection_t* client = xcb_connect(name, &screen);
            EXPECT_EQ(xcb_connection_has_error(client) == 0, c.Reaches) << c.Name << " (" << name << "): XCB itself";
            xcb_disconnect(client);
            LauncherRun run;
            run.UseQuiet(TaskFile);  // the fixture would open the display itself
            run.UseQuietFallback();
            ASSERT_TRUE(run.Start(name, more)) << c.Name;
            run.ExpectCleanEnd(c.Name);
            EXPECT_EQ(run.Folder.Runs(c.Reaches ? TaskFile : FallbackFile).size(), 1u) << c.Name << " (" << name << ")";
            EXPECT_EQ(ReadDisplayState(), before) << c.Name << ": " << Describe(ReadDisplayState());
            PutBack(before);
        }
    }
};

// The launcher switches exactly the displays that the task, an X client like any other, reaches
// under the same name: where XCB reaches none, the fallback runs and the display is untouched.
TEST_F(DisplayNameForms, TheLauncherReachesTheServerExactlyWhereXcbDoes) {
    REQUIRE_STEP(StartServer("8"));
    RunForms(std::vector<DisplayNameCase>(std::begin(DisplayNames), std::end(DisplayNames)));
}

// Over TCP, to a server that admits only the cookie kept for this machine's local connections: a
// loopback address, IPv4 or IPv6, and every transport that means TCP, reach it with that cookie.
TEST_F(DisplayNameForms, OverTcpOnLoopbackWithTheLocalCookie) {
    TestFolder cookies;
    WriteLocalCookieFile(cookies.At("cookie"), "0123456789abcdef");
    setenv("XAUTHORITY", cookies.At("cookie").c_str(), 1);  // for the probe and XCB here
    REQUIRE_STEP(StartServer("8 --tcp --auth " + cookies.At("cookie")));
    RunForms({{"Localhost", "localhost:%d", true},
              {"Ipv4Loopback", "127.0.0.1:%d", true},
              {"Ipv6Loopback", "[::1]:%d", true},
              {"Ipv6LoopbackWithoutBrackets", "::1:%d", true},
              {"TcpTransport", "tcp/localhost:%d", true},
              {"InetTransport", "inet/127.0.0.1:%d", true},
              {"Inet6Transport", "inet6/[::1]:%d", true},
              {"UnknownTransport", "decnet/localhost:%d", false}},
             {"XAUTHORITY=" + cookies.At("cookie")});
    unsetenv("XAUTHORITY");
}

class NoDisplay : public LauncherOnDisplay {};

// Without a display the launcher never loads the X libraries, and it never needs the C++ runtime:
// the refused path maps nothing but the C library.
TEST_F(NoDisplay, FallbackRunsWithoutTheXLibrariesLoaded) {
    Prepare("", "block\n");
    TestProcess& launcher = Start({"DISPLAY"});
    ASSERT_TRUE(Folder.WaitForRuns(FallbackFile, 1, WaitLimitMs));
    std::string mapped = MappedFiles(launcher.Handle);
    Folder.Release(FallbackFile);
    Finish(launcher);

    ASSERT_NE(mapped.find("libc.so"), std::string::npos) << "the launcher's map could not be read";
    for (const char* library : {"libX11", "libXrandr", "libxcb"})
        EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is loaded";
    // A sanitizer's run-time library brings the C++ one along; the launcher itself maps only the
    // C library and the loader.
    if (mapped.find("libasan") == std::string::npos && mapped.find("libubsan") == std::string::npos) {
        std::set<std::string> expected = {"libc.so.6"};
        EXPECT_EQ(SharedObjects(mapped), expected) << mapped;
    }
    EXPECT_EQ(Folder.Runs(FallbackFile)[0].at("mode"), "none");
    EXPECT_TRUE(Folder.Runs(TaskFile).empty());
}

}  // namespace
