// The RandR provider's SaveCurrentMode, TestTargetMode and ApplyMode against real X servers: a
// dummy Xorg at depth 8 that accepts 640x480, servers that refuse it, and no display at all.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "display_probe_posix.h"
#include "fixture_files.h"
#include "launch/platform.h"
#include "named_cases.h"
#include "x_server_posix.h"

namespace {

// Open descriptors of this process: a connection left open shows here.
int OpenDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder))
            ++count;
        closedir(folder);
    }
    return count;
}

// Open descriptors of this process on a display lease file.
int LeaseDescriptors() {
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(folder)) {
            char target[4096];
            std::string link = std::string("/proc/self/fd/") + entry->d_name;
            ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            if (length > 0 && std::string(target, length).find("/.display.") != std::string::npos)
                ++count;
        }
        closedir(folder);
    }
    return count;
}

void ExpectTargetInForce() {
    DisplayState now = ReadDisplayState();
    EXPECT_EQ(now.Width, 640) << Describe(now);
    EXPECT_EQ(now.Height, 480) << Describe(now);
    EXPECT_EQ(now.X, 0) << Describe(now);
    EXPECT_EQ(now.Y, 0) << Describe(now);
    EXPECT_EQ(now.ScreenWidth, 640) << Describe(now);
    EXPECT_EQ(now.ScreenHeight, 480) << Describe(now);
    EXPECT_EQ(now.Depth, 8);
}

// Each case has a server of its own, as it started: what one case arranges never reaches another.
class ServerTest : public ::testing::Test {
protected:
    XServer Server;

    virtual std::string ServerArguments() const = 0;
    void SetUp() override {
        Server = StartXServer(ServerArguments());
        REQUIRE_X_SERVER(Server);
        setenv("DISPLAY", Server.Display.c_str(), 1);
    }
    void TearDown() override { StopXServer(Server); }
};

class AcceptingDisplay : public ServerTest {
protected:
    std::string ServerArguments() const override { return "8"; }
};

struct StartCase {
    const char* Name;
    bool Arrange;  // false: as the server started, 1024x768 at its preferred rate
    DisplayArrangement Start;
    bool NoPrimary = false;  // then the first connected output with a CRTC is the one
};

class RoundTrip : public AcceptingDisplay, public ::testing::WithParamInterface<StartCase> {};

TEST_P(RoundTrip, TargetIsSetAndTheRecordedConfigurationComesBackExactly) {
    if (GetParam().Arrange) {
        ASSERT_TRUE(ArrangeDisplay(GetParam().Start)) << GetParam().Name;
    }
    if (GetParam().NoPrimary) {
        ASSERT_TRUE(ClearPrimaryOutput());
    }
    DisplayState before = ReadDisplayState();
    ASSERT_TRUE(before.Reachable);
    if (!GetParam().Arrange) {
        EXPECT_EQ(before.Width, 1024);
        EXPECT_EQ(before.Height, 768);
    }

    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    EXPECT_TRUE(saved.Valid);
    ASSERT_TRUE(TestTargetMode(target));
    EXPECT_EQ(ReadDisplayState(), before) << "the test changed the display: " << Describe(ReadDisplayState());

    ApplyMode(target);
    ExpectTargetInForce();

    ApplyMode(saved);
    DisplayState after = ReadDisplayState();
    EXPECT_EQ(after, before) << "before: " << Describe(before) << "\nafter:  " << Describe(after);
}

INSTANTIATE_TEST_SUITE_P(
    AcceptingDisplay, RoundTrip,
    ::testing::Values(
        StartCase{"AsTheServerStarted", false, {}},
        // Not the preferred 1024x768 mode: a restore by size alone would come back at 85 Hz.
        StartCase{"SameSizeAtALowerRefreshRate", true, {1024, 768, 60.0, 0, 0, 0, 0, 0, 0}},
        StartCase{"OffsetOnALargerScreenWithItsOwnDensity", true, {800, 600, 72.0, 64, 32, 1100, 900, 311, 254}},
        // Already 640x480, but at the rate the target does not pick.
        StartCase{"AlreadyAtTheTargetSize", true, {640, 480, 59.94, 0, 0, 0, 0, 0, 0}},
        StartCase{"NoOutputIsPrimary", true, {800, 600, 60.32, 0, 0, 0, 0, 0, 0}, true}),
    ByCaseName());

TEST_F(AcceptingDisplay, ModeChangedByAnotherClientMeanwhileIsUndone) {
    DisplayState before = ReadDisplayState();
    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    ASSERT_TRUE(TestTargetMode(target));
    ApplyMode(target);
    ASSERT_TRUE(ArrangeDisplay({800, 600, 0, 100, 50, 1000, 700, 0, 0}));

    ApplyMode(saved);
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
}

TEST_F(AcceptingDisplay, RecordsThatNameNoModeChangeNothing) {
    DisplayState before = ReadDisplayState();
    DisplayModeRecord unsaved, untested;
    unsetenv("DISPLAY");
    SaveCurrentMode(unsaved);
    EXPECT_FALSE(TestTargetMode(untested));
    setenv("DISPLAY", Server.Display.c_str(), 1);
    EXPECT_FALSE(unsaved.Valid);
    EXPECT_FALSE(untested.Valid);

    for (const DisplayModeRecord& record : {unsaved, untested, DisplayModeRecord{}}) {
        ApplyMode(record);
        EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
    }
}

// The server answers such records with BadRRMode, BadRRCrtc or BadMatch; the default Xlib handler
// would end the process there, before any restore.
TEST_F(AcceptingDisplay, XErrorsFromStaleRecordsAreSurvivedAndTheRestoreStillWorks) {
    DisplayState before = ReadDisplayState();
    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    ASSERT_TRUE(TestTargetMode(target));

    DisplayModeRecord noSuchMode = target;
    noSuchMode.Mode = 0x7ffffff;
    DisplayModeRecord noSuchCrtc = saved;
    noSuchCrtc.Crtc = 0x7ffffff;
    DisplayModeRecord tooBigForTheScreen = saved;  // a CRTC that does not fit the screen: BadMatch
    tooBigForTheScreen.ScreenWidth = 320;
    tooBigForTheScreen.ScreenHeight = 200;
    for (const DisplayModeRecord& stale : {noSuchMode, noSuchCrtc, tooBigForTheScreen})
        ApplyMode(stale);

    ApplyMode(saved);
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
}

// Each operation opens its own connection and closes it before it returns, whatever came before.
// While the display is switched, the one descriptor more is the display lease, held for the run.
TEST_F(AcceptingDisplay, EveryOperationClosesItsOwnConnectionInAnyOrder) {
    DisplayState initial = ReadDisplayState();
    int before = OpenDescriptors();
    DisplayModeRecord saved, target;
    ASSERT_TRUE(TestTargetMode(target)) << "a test with no save before it";
    EXPECT_EQ(OpenDescriptors(), before);
    SaveCurrentMode(saved);
    EXPECT_EQ(OpenDescriptors(), before);
    ApplyMode(target);  // no test between
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(LeaseDescriptors(), 1) << "the display lease is held while the display is switched";
    EXPECT_NE(ReadDisplayState().Mode, initial.Mode) << "the switch happened";
    SaveCurrentMode(target);
    SaveCurrentMode(target);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    ApplyMode(saved);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(LeaseDescriptors(), 0);
    EXPECT_EQ(ReadDisplayState(), initial) << Describe(ReadDisplayState());
}

struct RefusingCase {
    const char* Name;
    const char* ServerArguments;
};

class RefusingDisplay : public ServerTest, public ::testing::WithParamInterface<RefusingCase> {
protected:
    std::string ServerArguments() const override { return GetParam().ServerArguments; }
};

TEST_P(RefusingDisplay, TestIsRefusedAndNothingChanges) {
    DisplayState before = ReadDisplayState();
    ASSERT_TRUE(before.Reachable);
    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    EXPECT_TRUE(saved.Valid) << "the mode in force is still recorded";
    EXPECT_FALSE(TestTargetMode(target));
    EXPECT_FALSE(target.Valid);
    ApplyMode(target);
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
}

INSTANTIATE_TEST_SUITE_P(RefusingDisplay, RefusingDisplay,
                         ::testing::Values(
                             // Offers 640x480, but the root window is 24 bits deep.
                             RefusingCase{"DummyXorgAtDepth24", "24"},
                             // 8 bits deep, but 1024x768 is its only mode.
                             RefusingCase{"XvfbAtDepth8WithoutA640x480Mode", "8 xvfb"}),
                         ByCaseName());

// A server that refuses the connection has its reason written to descriptor 2 by XCB; the
// provider takes it aside for the set-up and gives the caller its own descriptor 2 back after.
class RefusingConnection : public ServerTest {
protected:
    TestFolder Cookies;
    std::string ServerArguments() const override { return "8 xvfb --auth " + Cookies.At("server"); }
    void SetUp() override {
        WriteCookieFile(Cookies.At("server"), "0123456789abcdef");
        REQUIRE_STEP(ServerTest::SetUp());
    }
};

TEST_F(RefusingConnection, NothingIsRecordedAndStandardErrorIsTheCallersAgain) {
    setenv("XAUTHORITY", Cookies.At("none").c_str(), 1);
    struct stat before, after;
    ASSERT_EQ(fstat(2, &before), 0);
    int descriptors = OpenDescriptors();
    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    EXPECT_FALSE(TestTargetMode(target));
    ApplyMode(saved);
    unsetenv("XAUTHORITY");
    EXPECT_FALSE(saved.Valid);
    ASSERT_EQ(fstat(2, &after), 0);
    EXPECT_EQ(after.st_dev, before.st_dev);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

struct UnreachableCase {
    const char* Name;
    const char* Display;  // null: DISPLAY unset
};

class UnreachableDisplay : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(UnreachableDisplay, NothingIsRecordedAndTheTestIsRefused) {
    if (GetParam().Display)
        setenv("DISPLAY", GetParam().Display, 1);
    else
        unsetenv("DISPLAY");
    DisplayModeRecord saved, target;
    SaveCurrentMode(saved);
    EXPECT_FALSE(saved.Valid);
    EXPECT_FALSE(TestTargetMode(target));
    ApplyMode(saved);  // returns, changing nothing anywhere
}

INSTANTIATE_TEST_SUITE_P(UnreachableDisplay, UnreachableDisplay,
                         ::testing::Values(UnreachableCase{"Unset", nullptr}, UnreachableCase{"Empty", ""},
                                           UnreachableCase{"NoServerAtThatNumber", ":4242"},
                                           UnreachableCase{"NotADisplayName", "no display here"}),
                         ByCaseName());

}  // namespace
