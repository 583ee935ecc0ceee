// Signals to a launcher whose display is switched, on a real X server at depth 8: Ctrl-C and quit
// from the terminal, hang-up, termination and every other signal that ends a process by default
// to the launcher alone or to its process group, and a signal before the switch, between the
// switch and the start, or amid the settings read. The mode always comes back once the task has
// ended, the launcher ends with 0, and a second launcher started meanwhile starts nothing. Faults
// stay fatal. A SIGTSTP at any moment of the display work never stops the launcher while it holds
// the server grab, and a launcher killed outright never leaves the output dark.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <string>
#include <tuple>
#include <vector>

#include "display_probe_posix.h"
#include "fixture_display.h"
#include "fixture_files.h"
#include "launcher_on_server_posix.h"
#include "launcher_process_posix.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "test_process.h"
#include "x_server_posix.h"

namespace {

struct Delivery {
    const char* Name;
    int Signal;
    bool ToGroup;           // to the launcher's process group, as a terminal sends it; else to it alone
    const char* TaskNotes;  // what a task that catches stop signals notes: "" for nothing
};

// The lines of a task's signal notes, a repeated one once: a hang-up to the group reaches the
// task from the terminal and again from the launcher, or only once where the two met.
std::string DistinctNotes(const std::string& notes) {
    std::string distinct, last;
    for (size_t at = 0; at < notes.size();) {
        size_t end = notes.find('\n', at);
        if (end == std::string::npos)
            break;
        std::string line = notes.substr(at, end + 1 - at);
        if (line != last)
            distinct += line;
        last = line;
        at = end + 1;
    }
    return distinct;
}

const Delivery Deliveries[] = {
    {"CtrlCToTheGroup", SIGINT, true, "INT\n"},      {"QuitToTheGroup", SIGQUIT, true, "QUIT\n"},
    {"HangUpToTheGroup", SIGHUP, true, "HUP\n"},     {"TerminateToTheLauncher", SIGTERM, false, "TERM\n"},
    {"HangUpToTheLauncher", SIGHUP, false, "HUP\n"}, {"CtrlCToTheLauncher", SIGINT, false, ""},
};

// Every other signal that ends a process by default and can be caught (but for the faults), to the
// launcher alone: each is passed on to the task, as a termination is.
const Delivery PassedOn[] = {
    {"User1", SIGUSR1, false, "USR1\n"},
    {"User2", SIGUSR2, false, "USR2\n"},
    {"BrokenPipe", SIGPIPE, false, "PIPE\n"},
    {"Alarm", SIGALRM, false, "ALRM\n"},
    {"VirtualTimer", SIGVTALRM, false, "VTALRM\n"},
    {"ProfilingTimer", SIGPROF, false, "PROF\n"},
    {"CpuLimit", SIGXCPU, false, "XCPU\n"},
    {"FileSizeLimit", SIGXFSZ, false, "XFSZ\n"},
    {"Poll", SIGPOLL, false, "POLL\n"},
    {"PowerFailure", SIGPWR, false, "PWR\n"},
    {"StackFault", SIGSTKFLT, false, "STKFLT\n"},
    {"FirstRealTime", SIGRTMIN, false, "RTMIN\n"},
    {"LastRealTime", SIGRTMAX, false, "RTMAX\n"},
};

class SignalTest : public ::testing::Test {
protected:
    TestFolder Folder;
    TestProcess Launcher;
    std::string ModeBefore;
    std::vector<std::string> Display;

    void SetUp() override {
        XServer& server = Depth8Server();
        REQUIRE_X_SERVER(server);
        Display = {"DISPLAY=" + server.Display};
        ModeBefore = CurrentDisplayMode();
        Folder.Write("Settings.ini", SettingsFor("Signals " + std::to_string(getpid()) + " " +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override {
        KillProcess(Launcher);
        Folder.Release(TaskFile);
        Folder.Release(FallbackFile);
    }

    void Send(const Delivery& d) {
        pid_t pid = static_cast<pid_t>(Launcher.Handle);
        ASSERT_EQ(kill(d.ToGroup ? -pid : pid, d.Signal), 0);
    }
    bool StillRunning() {
        int status;
        return !WaitProcess(Launcher, 0, status);
    }
    void ExpectEndsWithZeroAndTheModeBack() {
        LauncherResult result = FinishLauncher(Launcher);
        ASSERT_TRUE(result.Ended) << "the launcher did not end";
        EXPECT_EQ(result.ExitStatus, 0);
        EXPECT_EQ(CurrentDisplayMode(), ModeBefore) << "the recorded mode is back";
    }
};

// A delivery on the accepted path (the task program, with the display switched) or on the refused
// path (the fallback program, with the display untouched).
using DeliveryOnPath = std::tuple<Delivery, bool>;

std::string CaseName(const ::testing::TestParamInfo<DeliveryOnPath>& info) {
    return std::string(std::get<0>(info.param).Name) + (std::get<1>(info.param) ? "" : "DuringTheFallback");
}

class SignalOnAPath : public SignalTest, public ::testing::WithParamInterface<DeliveryOnPath> {
protected:
    const char* Program() const { return std::get<1>(GetParam()) ? TaskFile : FallbackFile; }
    const char* Other() const { return std::get<1>(GetParam()) ? FallbackFile : TaskFile; }
    std::vector<std::string> Environment() const {
        return std::get<1>(GetParam()) ? Display : std::vector<std::string>{"DISPLAY"};
    }
};

class SignalToACatchingTask : public SignalOnAPath {};

// The program notes the signals that reach it and runs on: the launcher must still be there,
// waiting, holding its guard and the mode it switched to.
TEST_P(SignalToACatchingTask, LauncherWaitsForTheProgramThenRestoresAndEndsWithZero) {
    const Delivery& d = std::get<0>(GetParam());
    Folder.AddFixture(Program(), "catch\nblock\n");
    Folder.AddFixture(Other());
    LaunchOptions options;
    options.Environment = Environment();
    options.OwnProcessGroup = true;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(Folder.WaitForRuns(Program(), 1, LauncherEndLimitMs));
    std::string during = CurrentDisplayMode();
    if (std::get<1>(GetParam())) {
        ASSERT_EQ(during.rfind("640x480@", 0), 0u) << during;
    }

    Send(d);
    // A termination sent to the launcher alone afterwards marks the end of what the signal
    // brought: the launcher passes it on, behind anything it passed on before.
    std::string expected = d.TaskNotes;
    if (expected.empty() || d.ToGroup) {
        ASSERT_EQ(kill(static_cast<pid_t>(Launcher.Handle), SIGTERM), 0);
        expected += "TERM\n";
    }
    std::string notes;
    for (int waited = 0; waited < LauncherEndLimitMs; waited += 10) {
        notes = DistinctNotes(Folder.Read(std::string(Program()) + ".signals"));
        if (notes.size() >= expected.size())
            break;
        usleep(10000);
    }
    EXPECT_EQ(notes, expected) << "the signals that reached the program";
    EXPECT_TRUE(StillRunning()) << "the launcher ended before its program";
    EXPECT_EQ(CurrentDisplayMode(), during) << "the mode changed while the program runs";

    LauncherResult second = RunLauncherToEnd(Folder.Path, Environment());
    ASSERT_TRUE(second.Ended);
    EXPECT_EQ(second.ExitStatus, 0);
    EXPECT_EQ(Folder.Runs(Program()).size(), 1u) << "a second launcher started a second program";
    EXPECT_TRUE(Folder.Runs(Other()).empty());

    Folder.Release(Program());
    ExpectEndsWithZeroAndTheModeBack();
    EXPECT_EQ(Folder.Runs(Program()).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalToACatchingTask,
                         ::testing::Combine(::testing::ValuesIn(Deliveries), ::testing::Bool()), CaseName);
INSTANTIATE_TEST_SUITE_P(EverySignal, SignalToACatchingTask,
                         ::testing::Combine(::testing::ValuesIn(PassedOn), ::testing::Bool()), CaseName);

class SignalThatEndsTheTask : public SignalOnAPath {};

// A program with the default dispositions ends by the signal, from the terminal or passed on by
// the launcher; the launcher then restores the mode and ends with 0.
TEST_P(SignalThatEndsTheTask, LauncherRestoresTheModeAndEndsWithZero) {
    Folder.AddFixture(Program(), "block\n");
    LaunchOptions options;
    options.Environment = Environment();
    options.OwnProcessGroup = true;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(Folder.WaitForRuns(Program(), 1, LauncherEndLimitMs));
    Send(std::get<0>(GetParam()));
    ExpectEndsWithZeroAndTheModeBack();
    EXPECT_EQ(Folder.Runs(Program()).size(), 1u);
    EXPECT_FALSE(Folder.Exists(std::string(Program()) + ".release")) << "it ended by the signal, not by a release";
}

// Every delivery but Ctrl-C to the launcher alone, which reaches no program.
INSTANTIATE_TEST_SUITE_P(Signals, SignalThatEndsTheTask,
                         ::testing::Combine(::testing::ValuesIn(Deliveries, Deliveries + 5), ::testing::Bool()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(EverySignal, SignalThatEndsTheTask,
                         ::testing::Combine(::testing::ValuesIn(PassedOn), ::testing::Bool()), CaseName);

struct EarlySignal {
    const char* Name;
    int Signal;
    bool Accepting;  // the accepted path: the display is switched when the signal comes
};

class SignalBeforeTheStart : public SignalTest, public ::testing::WithParamInterface<EarlySignal> {};

// The signal comes at the runner's existence test, after the switch and before the start: nothing
// is started, the mode comes back, and the launcher ends with 0.
TEST_P(SignalBeforeTheStart, NothingStartsAndTheModeComesBack) {
    const EarlySignal& e = GetParam();
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    LaunchOptions options;
    options.Environment = e.Accepting ? Display : std::vector<std::string>{"DISPLAY"};
    options.Traced = true;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(SignalAtExistenceTest(Launcher, std::string("./") + (e.Accepting ? TaskFile : FallbackFile), e.Signal))
        << "the launcher never tested its program";
    ExpectEndsWithZeroAndTheModeBack();
    EXPECT_TRUE(Folder.Runs(TaskFile).empty());
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBeforeTheStart,
                         ::testing::Values(EarlySignal{"TerminateAfterTheSwitch", SIGTERM, true},
                                           EarlySignal{"HangUpAfterTheSwitch", SIGHUP, true},
                                           EarlySignal{"CtrlCAfterTheSwitch", SIGINT, true},
                                           EarlySignal{"QuitAfterTheSwitch", SIGQUIT, true},
                                           EarlySignal{"User1AfterTheSwitch", SIGUSR1, true},
                                           EarlySignal{"RealTimeAfterTheSwitch", SIGRTMIN + 1, true},
                                           EarlySignal{"PowerFailureAfterTheSwitch", SIGPWR, true},
                                           EarlySignal{"TerminateBeforeTheFallback", SIGTERM, false},
                                           EarlySignal{"CtrlCBeforeTheFallback", SIGINT, false},
                                           EarlySignal{"User2BeforeTheFallback", SIGUSR2, false},
                                           EarlySignal{"LastRealTimeBeforeTheFallback", SIGRTMAX, false}),
                         ByCaseName());

struct SignalSetAside {
    const char* Name;
    int Signal;
    bool Ignored;  // the launcher was started with it ignored; else with it blocked
};

class SignalTheLauncherStartedWithout : public SignalTest, public ::testing::WithParamInterface<SignalSetAside> {};

// A signal that the launcher was started with ignored (nohup) or blocked is no stop: one that comes
// at the existence test leaves the start alone, and an ignored one that comes during the run is not
// passed on to the program, which catches it.
TEST_P(SignalTheLauncherStartedWithout, NeitherStopsTheStartNorReachesTheProgram) {
    const SignalSetAside& s = GetParam();
    Folder.AddFixture(FallbackFile, "catch\nblock\n");
    Folder.AddFixture(TaskFile);
    LaunchOptions options;
    options.Environment = {"DISPLAY"};
    options.Traced = true;
    (s.Ignored ? options.IgnoredSignals : options.BlockedSignals) = {s.Signal};
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(SignalAtExistenceTest(Launcher, std::string("./") + FallbackFile, s.Signal))
        << "the launcher never tested its program";
    ASSERT_TRUE(Folder.WaitForRuns(FallbackFile, 1, LauncherEndLimitMs)) << "the signal stopped the start";

    pid_t pid = static_cast<pid_t>(Launcher.Handle);
    if (s.Ignored) {
        ASSERT_EQ(kill(pid, s.Signal), 0);
    }
    // Passed on behind anything passed on before: the end of what the signal brought.
    ASSERT_EQ(kill(pid, SIGUSR2), 0);
    std::string notes;
    for (int waited = 0; waited < LauncherEndLimitMs && notes.empty(); waited += 10) {
        notes = Folder.Read(std::string(FallbackFile) + ".signals");
        if (notes.empty())
            usleep(10000);
    }
    EXPECT_EQ(notes, "USR2\n") << "the signals that reached the program";
    Folder.Release(FallbackFile);
    ExpectEndsWithZeroAndTheModeBack();
    EXPECT_EQ(Folder.Runs(FallbackFile).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTheLauncherStartedWithout,
                         ::testing::Values(SignalSetAside{"HangUpUnderNohup", SIGHUP, true},
                                           SignalSetAside{"IgnoredTermination", SIGTERM, true},
                                           SignalSetAside{"IgnoredRealTime", SIGRTMIN + 2, true},
                                           SignalSetAside{"BlockedTermination", SIGTERM, false},
                                           SignalSetAside{"BlockedUser1", SIGUSR1, false}),
                         ByCaseName());

struct Inheritance {
    const char* Name;
    std::vector<int> Ignored;
    std::vector<int> Blocked;
    const char* TaskIgnores;
    const char* TaskBlocks = "-";
};

class SignalsTheTaskStartsWith : public SignalTest, public ::testing::WithParamInterface<Inheritance> {};

// The task starts with the signal mask the launcher was started with, as from system(), and with
// the stop signals at their defaults unless the launcher itself was started with them ignored
// (nohup, a background job).
TEST_P(SignalsTheTaskStartsWith, TheLaunchersMaskAndOnlyInheritedIgnoresKept) {
    Folder.AddFixture(TaskFile);
    LaunchOptions options;
    options.Environment = Display;
    options.IgnoredSignals = GetParam().Ignored;
    options.BlockedSignals = GetParam().Blocked;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ExpectEndsWithZeroAndTheModeBack();
    auto runs = Folder.Runs(TaskFile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("blocked"), GetParam().TaskBlocks);
    EXPECT_EQ(runs[0].at("ignored"), GetParam().TaskIgnores);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalsTheTaskStartsWith,
    ::testing::Values(
        Inheritance{"Defaults", {}, {}, "-"}, Inheritance{"LauncherUnderNohup", {SIGHUP}, {}, "HUP"},
        Inheritance{"LauncherAsBackgroundJob", {SIGINT, SIGQUIT}, {}, "INT,QUIT"},
        Inheritance{"LauncherWithStopSignalsBlocked", {}, {SIGINT, SIGQUIT, SIGTERM, SIGHUP}, "-", "HUP,INT,QUIT,TERM"},
        Inheritance{"LauncherWithOtherSignalsBlocked",
                    {},
                    {SIGUSR2, SIGCHLD, SIGWINCH, SIGRTMAX},
                    "-",
                    "USR2,CHLD,WINCH,RTMAX"},
        Inheritance{"LauncherWithOtherSignalsIgnored", {SIGUSR1, SIGPIPE, SIGRTMIN}, {}, "USR1,PIPE,RTMIN"}),
    ByCaseName());

// SIGTSTP and SIGKILL at every moment of the display work, each case on a server of its own.

// Whether the server answers a round trip on `connection` within `limitMs`: a server grabbed by a
// stopped client answers no one else.
bool ServerAnswers(xcb_connection_t* connection, int limitMs) {
    xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    for (int waited = 0; waited < limitMs; waited += 10) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error)) {
            free(reply);
            free(error);
            return true;
        }
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&ready, 1, 10);
    }
    return false;
}

class SignalDuringTheSwitch : public ServerCase {
protected:
    void SetUp() override { StartServer("8"); }

    // Starts a launcher for each of a sweep of moments across its display work, and hands it to
    // `atMoment` that long after its start, with the pause and the row's name.
    template <typename AtMoment>
    void AtEveryMoment(const std::string& signal, AtMoment atMoment, const std::vector<std::string>& environment = {}) {
        for (int delayUs = 0; delayUs <= 15000 && !HasFailure(); delayUs += 125) {
            std::string row = signal + " after " + std::to_string(delayUs) + " us";
            LauncherRun run;
            ASSERT_TRUE(run.Start(Server.Display, environment)) << row;
            timespec pause{0, delayUs * 1000L};
            nanosleep(&pause, nullptr);
            atMoment(run, pause, row);
        }
    }
};

// In the sanitizer build, LeakSanitizer's check at the launcher's exit stops it under ptrace; a
// SIGTSTP landing in that check leaves the process spinning in the sanitizer, not in the launcher.
// The SIGTSTP rows are about the launcher's own work, so that check is left out of them; other
// builds ignore the variable.
const std::vector<std::string> NoExitTimeLeakCheck = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};

// A launcher stopped while it held the server grab would leave every X client frozen.
TEST_F(SignalDuringTheSwitch, SigtstpNeverStopsTheLauncherWhileTheServerIsGrabbed) {
    DisplayState before = ReadDisplayState();
    xcb_connection_t* watcher = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(watcher));
    AtEveryMoment(
        "SIGTSTP",
        [&](LauncherRun& run, const timespec& pause, const std::string& row) {
            kill(static_cast<pid_t>(run.Launcher.Handle), SIGTSTP);
            nanosleep(&pause, nullptr);
            EXPECT_TRUE(ServerAnswers(watcher, 3000)) << row << ": the server is held by a stopped launcher";
            kill(static_cast<pid_t>(run.Launcher.Handle), SIGCONT);
            run.ExpectCleanEnd(row);
            EXPECT_EQ(ReadDisplayState(), before) << row;
        },
        NoExitTimeLeakCheck);
    xcb_disconnect(watcher);
}

// A launcher killed outright cannot put the mode back, but the output it was changing is never
// left switched off.
TEST_F(SignalDuringTheSwitch, LauncherKilledAtAnyMomentLeavesTheOutputLit) {
    DisplayState before = ReadDisplayState();
    AtEveryMoment("SIGKILL", [&](LauncherRun& run, const timespec&, const std::string& row) {
        KillProcess(run.Launcher);
        DisplayState after = ReadDisplayState();
        EXPECT_TRUE(after.Reachable && after.Mode != 0) << row << ": the output was left dark";
        PutBack(before);
    });
}

// --- a signal before the switch ----------------------------------------------------------------

// A Settings.ini that takes minutes to read through.
enum class LongSettings { None, SparseFile, Pagemap };

struct SignalBeforeSwitch {
    const char* Name;
    int Signal;
    LauncherMoment Moment;
    LongSettings Settings = LongSettings::None;
};

class SignalBeforeTheSwitch : public SignalTest, public ::testing::WithParamInterface<SignalBeforeSwitch> {};

// A stop that comes before the switch means no switch at all: the screen is not switched and
// switched back for a program that is never started. One amid the settings read ends the read at
// once, however long the rest would take: a sparse file of 64 GiB, or /proc/self/pagemap.
TEST_P(SignalBeforeTheSwitch, NothingStartsAndTheDisplayIsNeverSet) {
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    std::string settings = Folder.At("Settings.ini");
    if (GetParam().Settings == LongSettings::Pagemap) {
        std::remove(settings.c_str());
        ASSERT_EQ(symlink("/proc/self/pagemap", settings.c_str()), 0);
    } else if (GetParam().Settings == LongSettings::SparseFile) {
        ASSERT_EQ(truncate(settings.c_str(), 64LL << 30), 0);
    }
    unsigned long setBefore = LastConfigurationSet();
    LaunchOptions options;
    options.Environment = Display;
    options.Traced = true;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(SignalAt(Launcher, GetParam().Moment, GetParam().Signal)) << "the launcher never got there";
    ExpectEndsWithZeroAndTheModeBack();
    EXPECT_TRUE(Folder.Runs(TaskFile).empty());
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    EXPECT_EQ(LastConfigurationSet(), setBefore) << "the display was set";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalBeforeTheSwitch,
    ::testing::Values(
        SignalBeforeSwitch{"TerminateInASparseFile", SIGTERM, LauncherMoment::SettingsRead, LongSettings::SparseFile},
        SignalBeforeSwitch{"CtrlCInASparseFile", SIGINT, LauncherMoment::SettingsRead, LongSettings::SparseFile},
        SignalBeforeSwitch{"User1InASparseFile", SIGUSR1, LauncherMoment::SettingsRead, LongSettings::SparseFile},
        SignalBeforeSwitch{"TerminateInPagemap", SIGTERM, LauncherMoment::SettingsRead, LongSettings::Pagemap},
        SignalBeforeSwitch{"CtrlCInPagemap", SIGINT, LauncherMoment::SettingsRead, LongSettings::Pagemap},
        SignalBeforeSwitch{"TerminateAtTheGuard", SIGTERM, LauncherMoment::GuardLock},
        SignalBeforeSwitch{"HangUpAtTheGuard", SIGHUP, LauncherMoment::GuardLock},
        SignalBeforeSwitch{"CtrlCAtTheGuard", SIGINT, LauncherMoment::GuardLock},
        SignalBeforeSwitch{"RealTimeAtTheGuard", SIGRTMIN, LauncherMoment::GuardLock},
        SignalBeforeSwitch{"TerminateAtTheRecord", SIGTERM, LauncherMoment::RecordConnect},
        SignalBeforeSwitch{"User1AtTheRecord", SIGUSR1, LauncherMoment::RecordConnect},
        SignalBeforeSwitch{"AlarmAtTheRecord", SIGALRM, LauncherMoment::RecordConnect},
        SignalBeforeSwitch{"BrokenPipeAtTheRecord", SIGPIPE, LauncherMoment::RecordConnect},
        SignalBeforeSwitch{"BrokenPipeAtTheTest", SIGPIPE, LauncherMoment::TestConnect},
        SignalBeforeSwitch{"LastRealTimeAtTheTest", SIGRTMAX, LauncherMoment::TestConnect},
        SignalBeforeSwitch{"TerminateAtTheTest", SIGTERM, LauncherMoment::TestConnect},
        SignalBeforeSwitch{"QuitAtTheTest", SIGQUIT, LauncherMoment::TestConnect},
        SignalBeforeSwitch{"TerminateAtTheSwitch", SIGTERM, LauncherMoment::SwitchConnect},
        SignalBeforeSwitch{"BrokenPipeAtTheSwitch", SIGPIPE, LauncherMoment::SwitchConnect}),
    ByCaseName());

// --- faults stay fatal ----------------------------------------------------------------------------

class FaultSignal : public SignalTest, public ::testing::WithParamInterface<int> {};

// A fault is the launcher's own, raised by its code: it ends the launcher as it would any program,
// and is not passed on. The fallback path, so that no switched display is left behind.
TEST_P(FaultSignal, EndsTheLauncherByThatSignal) {
    Folder.AddFixture(FallbackFile, "catch\nblock\n");
    LaunchOptions options;
    // The sanitizer's own handlers would turn some faults into its report and exit status.
    options.Environment = {"DISPLAY",
                           "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                           "handle_abort=0:handle_sigtrap=0"};
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    ASSERT_TRUE(Folder.WaitForRuns(FallbackFile, 1, LauncherEndLimitMs));
    ASSERT_EQ(kill(static_cast<pid_t>(Launcher.Handle), GetParam()), 0);
    LauncherResult result = FinishLauncher(Launcher);
    ASSERT_TRUE(result.Ended) << "the launcher went on";
    EXPECT_EQ(result.ExitStatus, 128 + GetParam());
    EXPECT_EQ(Folder.Read(std::string(FallbackFile) + ".signals"), "") << "a fault was passed on";
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignal,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
