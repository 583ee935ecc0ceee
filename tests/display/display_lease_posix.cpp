// Several launchers on one display, and launchers killed outright, on a real X server: however the
// runs overlap and end, the display ends in the configuration it had before the first switch, and
// a lease left behind puts it back only while the display still shows what the lease switched it
// to. Each case has a server and a run-time folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "display_probe_posix.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "test_process.h"
#include "x_proxy_posix.h"
#include "x_server_posix.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;

// One launcher of a project of its own, in a folder of its own, with a task program that blocks
// until released.
struct ProjectRun {
    TestFolder Folder;
    TestProcess Launcher;

    explicit ProjectRun(const std::string& project, const std::string& taskSteps = "block\n") {
        Folder.Write("Settings.ini", SettingsFor(project + " " + std::to_string(getpid())));
        Folder.AddFixture(TaskFile, taskSteps);
        Folder.AddFixture(FallbackFile);
    }
    ~ProjectRun() {
        KillProcess(Launcher);
        Folder.Release(TaskFile);
    }
    bool Start(const std::vector<std::string>& environment) {
        return StartProcess(LauncherPath(), {}, Folder.Path, environment, Launcher);
    }
    // Waits until the task program runs, and says what mode it saw.
    std::string TaskMode() {
        if (!Folder.WaitForRuns(TaskFile, 1, WaitLimitMs))
            return "(the task did not run)";
        return Folder.Runs(TaskFile)[0].at("mode");
    }
    // Lets the task end and waits for the launcher.
    void End() {
        Folder.Release(TaskFile);
        LauncherResult result = FinishLauncher(Launcher);
        Launcher = TestProcess{};
        EXPECT_TRUE(result.Ended) << "the launcher did not end";
        EXPECT_EQ(result.ExitStatus, 0);
    }
    // Kills the launcher outright while its task runs, then lets the task end.
    void Kill() {
        KillProcess(Launcher);
        Launcher = TestProcess{};
        Folder.Release(TaskFile);
    }
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The lease's text with field `index` of its "recorded" line (0: the CRTC, 1: the output, 2: the
// mode) set to `value`; empty when there is no such field.
std::string WithRecordedField(const std::string& lease, int index, const std::string& value) {
    size_t at = lease.find("\nrecorded ");
    for (int i = 0; at != std::string::npos && i <= index; ++i)
        at = lease.find(' ', at + 1);
    if (at == std::string::npos)
        return "";
    size_t end = lease.find_first_of(" \n", at + 1);
    return lease.substr(0, at + 1) + value + lease.substr(end);
}

// Field `index` of the lease's "recorded" line; empty when there is no such field.
std::string RecordedField(const std::string& lease, int index) {
    size_t at = lease.find("\nrecorded ");
    for (int i = 0; at != std::string::npos && i <= index; ++i)
        at = lease.find(' ', at + 1);
    return at == std::string::npos ? "" : lease.substr(at + 1, lease.find_first_of(" \n", at + 1) - at - 1);
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0600) {
    unlink(path.c_str());
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

bool AtTarget(const DisplayState& state) { return state.Width == 640 && state.Height == 480; }

// The display as `xrandr --current` shows it, but for which output is primary.
std::string XrandrState() {
    std::string text;
    FILE* pipe = popen("xrandr --current 2>&1", "r");
    if (!pipe)
        return "(xrandr did not run)";
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    for (size_t at; (at = text.find(" primary")) != std::string::npos;)
        text.erase(at, 8);
    return text;
}

// Runs an xrandr command line on the display DISPLAY names; true when it succeeded.
bool Xrandr(const std::string& arguments) { return system(("xrandr " + arguments + " >/dev/null 2>&1").c_str()) == 0; }

// Starts `proxy` in front of `display`, holding back each answer on the launcher's first
// connection for `holdMs` before it passes it on; true once it listens.
bool StartSlowProxy(XProxy& proxy, const std::string& display, int holdMs) {
    if (!proxy.Start(display, LauncherPath()))
        return false;
    ProxyFault slow;
    slow.What = ProxyFault::Kind::Slow;
    slow.Connection = 1;
    slow.Onward = true;
    slow.HoldMs = holdMs;
    proxy.Arm(slow);
    return true;
}

class LeaseCase : public ::testing::Test {
protected:
    XServer Server;
    TestFolder Runtime;  // the launchers' XDG_RUNTIME_DIR
    std::vector<std::string> Environment;
    DisplayState Initial;

    virtual std::string ServerArguments() const { return "8"; }

    void SetUp() override {
        Server = StartXServer(ServerArguments());
        REQUIRE_X_SERVER(Server);
        setenv("DISPLAY", Server.Display.c_str(), 1);  // for the probe
        chmod(Runtime.Path.c_str(), 0700);
        Environment = {"DISPLAY=" + Server.Display, "XDG_RUNTIME_DIR=" + Runtime.Path};
        Initial = ReadDisplayState();
        ASSERT_TRUE(Initial.Reachable);
        ASSERT_FALSE(AtTarget(Initial));
    }
    void TearDown() override { StopXServer(Server); }

    // ".display." and the identity the first launcher put on the server.
    std::string LeaseName() const { return "vgalaunch/.display." + DisplayIdentityLine().substr(0, 32); }
    bool LeaseLeft() const {
        struct stat status;
        return lstat(Runtime.At(LeaseName()).c_str(), &status) == 0;
    }

    // A launcher killed during its task: the display stays switched and its lease stays behind.
    void LeaveKilledLease() {
        ProjectRun killed("Killed");
        ASSERT_TRUE(killed.Start(Environment));
        ASSERT_EQ(killed.TaskMode().rfind("640x480@", 0), 0u);
        killed.Kill();
        ASSERT_TRUE(AtTarget(ReadDisplayState())) << "nothing restores after SIGKILL";
        ASSERT_TRUE(LeaseLeft()) << "the killed launcher's lease is gone";
    }

    // A launcher of another project run to its end, its task at 640x480.
    void RunOtherProject(const std::string& project) {
        ProjectRun run(project, "");
        ASSERT_TRUE(run.Start(Environment));
        EXPECT_EQ(run.TaskMode().rfind("640x480@", 0), 0u);
        run.End();
    }
};

void ExpectState(const DisplayState& expected, const std::string& what) {
    DisplayState now = ReadDisplayState();
    EXPECT_EQ(now, expected) << what << "\nexpected: " << Describe(expected) << "\nnow:      " << Describe(now);
}

// --- launchers side by side -----------------------------------------------------------------------

// How the second launcher names the display and where it keeps its guard: "N" in the name stands
// for the display number, "HOST" for this machine's name.
struct OverlapCase {
    const char* Name;
    bool FirstEndsFirst;
    const char* SecondDisplay;
    const char* SecondRuntime;  // its XDG_RUNTIME_DIR: "" the first's, "-" none, else this path
};

std::string Spelled(std::string pattern, const std::string& number) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    pattern = Replaced(pattern, "HOST", host);
    return Replaced(pattern, "N", number);
}

class TwoProjects : public LeaseCase, public ::testing::WithParamInterface<OverlapCase> {
protected:
    std::string ServerArguments() const override { return "8 xorg --tcp"; }
};

TEST_P(TwoProjects, OverlappingRunsEndInTheModeBeforeTheFirstSwitch) {
    std::string base = XrandrState();
    ProjectRun one("One"), two("Two");
    ASSERT_TRUE(one.Start(Environment));
    ASSERT_EQ(one.TaskMode().rfind("640x480@", 0), 0u);
    std::vector<std::string> secondEnvironment = {
        "DISPLAY=" + Spelled(GetParam().SecondDisplay, Server.Display.substr(1)), Environment[1]};
    std::string runtime = GetParam().SecondRuntime;
    if (runtime == "-")
        secondEnvironment[1] = "XDG_RUNTIME_DIR";
    else if (!runtime.empty())
        secondEnvironment[1] = "XDG_RUNTIME_DIR=" + runtime;
    ASSERT_TRUE(two.Start(secondEnvironment));
    ASSERT_EQ(two.TaskMode().rfind("640x480@", 0), 0u) << secondEnvironment[0];

    ProjectRun& first = GetParam().FirstEndsFirst ? one : two;
    ProjectRun& second = GetParam().FirstEndsFirst ? two : one;
    first.End();
    EXPECT_TRUE(AtTarget(ReadDisplayState()))
        << "the launcher that ended first put a mode back under the other's task: " << Describe(ReadDisplayState());
    EXPECT_TRUE(LeaseLeft()) << "the lease went while a launcher still holds it";
    second.End();
    ExpectState(Initial, "after both");
    EXPECT_EQ(XrandrState(), base);
    EXPECT_FALSE(LeaseLeft()) << "the last launcher leaves its lease behind";
}

INSTANTIATE_TEST_SUITE_P(
    Lease, TwoProjects,
    ::testing::Values(
        OverlapCase{"FirstStartedEndsFirst", true, ":N", ""}, OverlapCase{"FirstStartedEndsLast", false, ":N", ""},
        // Every spelling of one screen, local or over TCP,
        // names one server, and one lease.
        OverlapCase{"TheSameScreenNamedWithItsNumber", true, ":N.0", ""},
        OverlapCase{"ScreenNumberPadded", true, ":N.00", ""}, OverlapCase{"DisplayNumberPadded", true, ":0N", ""},
        OverlapCase{"UnixHost", false, "unix:N", ""}, OverlapCase{"UnixProtocol", true, "unix/:N", ""},
        OverlapCase{"UnixProtocolAndHost", false, "unix/unix:N", ""}, OverlapCase{"Localhost", true, "localhost:N", ""},
        OverlapCase{"Loopback", false, "127.0.0.1:N", ""}, OverlapCase{"TcpProtocol", true, "tcp/localhost:N", ""},
        OverlapCase{"HostName", false, "HOST:N", ""},
        // The lease holds across guard folders.
        OverlapCase{"NoRuntimeFolder", true, ":N", "-"}, OverlapCase{"NoRuntimeFolderEndsLast", false, ":N", "-"},
        OverlapCase{"AMissingRuntimeFolder", true, ":N", "/nonexistent/run"}),
    ByCaseName());

// A launcher that records the display while another's task runs, and switches only once that one
// has ended and put the display back: it still puts back the mode from before both. Its answers
// are each held back 0.3 s, so the first ends between its record and its switch.
TEST_F(LeaseCase, ALauncherThatRecordedDuringAnotherRunAndSwitchedAfterItPutsBackTheModeBeforeBoth) {
    ProjectRun first("First");
    ASSERT_TRUE(first.Start(Environment));
    ASSERT_EQ(first.TaskMode().rfind("640x480@", 0), 0u);
    XProxy proxy;
    ASSERT_TRUE(StartSlowProxy(proxy, Server.Display, 300));
    ProjectRun second("Second", "");
    ASSERT_TRUE(second.Start({"DISPLAY=" + proxy.Display(), Environment[1]}));
    for (int i = 0; i < 3000 && proxy.Exchanges().size() < 2; ++i)
        usleep(10000);
    ASSERT_GE(proxy.Exchanges().size(), 2u) << "the second launcher never got past its record";
    first.End();
    EXPECT_EQ(second.TaskMode().rfind("640x480@", 0), 0u);
    second.End();
    proxy.Stop();
    ExpectState(Initial, "after both");
    EXPECT_FALSE(LeaseLeft());
}

class Crowd : public LeaseCase {};

TEST_F(Crowd, EightProjectsStartedTogetherAndEndedInARandomOrder) {
    const int count = 8;
    std::vector<std::unique_ptr<ProjectRun>> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back(std::make_unique<ProjectRun>("Crowd " + std::to_string(i)));
    for (auto& run : runs)
        ASSERT_TRUE(run->Start(Environment));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(runs[i]->TaskMode().rfind("640x480@", 0), 0u) << "project " << i;

    unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    std::string ended;
    for (int i = 0; i < count; ++i) {
        runs[order[i]]->End();
        ended += " " + std::to_string(order[i]);
        if (i + 1 < count) {
            EXPECT_TRUE(AtTarget(ReadDisplayState())) << "after ending" << ended << " (seed " << seed << ")";
        }
    }
    ExpectState(Initial, "after ending" + ended + " (seed " + std::to_string(seed) + ")");
    EXPECT_FALSE(LeaseLeft());
}

// Launchers whose task ends at once (a switch and straight back) among ones whose task runs: while
// any task still runs the display stays switched, and the last one to end puts the mode back.
TEST_F(Crowd, LaunchersThatSwitchAndStraightBackAmongRunningOnes) {
    const int count = 8;
    std::vector<std::unique_ptr<ProjectRun>> runs;
    for (int i = 0; i < count; ++i)
        runs.push_back(std::make_unique<ProjectRun>("Mixed " + std::to_string(i), i % 2 ? "block\n" : ""));
    for (auto& run : runs)
        ASSERT_TRUE(run->Start(Environment));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i]->TaskMode().rfind("640x480@", 0), 0u) << "project " << i;
        if (i % 2 == 0)
            runs[i]->End();
    }
    EXPECT_TRUE(AtTarget(ReadDisplayState()))
        << "a launcher put a mode back under running tasks: " << Describe(ReadDisplayState());
    for (int i = count - 1; i > 0; i -= 2)
        runs[i]->End();
    ExpectState(Initial, "after every launcher");
    EXPECT_FALSE(LeaseLeft());
}

// --- a launcher killed outright ---------------------------------------------------------------------

class KilledLauncher : public LeaseCase {};

TEST_F(KilledLauncher, TheNextLauncherOfAnyProjectPutsTheModeBack) {
    LeaveKilledLease();
    RunOtherProject("Next");
    ExpectState(Initial, "after the next launcher");
    EXPECT_FALSE(LeaseLeft());
}

// A launcher killed between writing its lease and renaming it into place leaves the temporary
// file, named with its process id; the next launcher that writes a lease removes it.
TEST_F(KilledLauncher, TheTemporaryFileOfAKilledWriterGoes) {
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    RunOtherProject("First");  // makes the folder
    std::string temporary = LeaseName() + "+" + std::to_string(gone);
    WriteFile(Runtime.At(temporary), "");
    RunOtherProject("Next");
    ExpectState(Initial, "after the next launcher");
    EXPECT_FALSE(Runtime.Exists(temporary)) << "the killed writer's file is still there";
}

// A larger screen around the same mode: the lease's switched configuration is no longer what the
// display shows, so the user's configuration is what comes back.
TEST_F(KilledLauncher, AChangeByTheUserAfterTheKillIsWhatComesBack) {
    LeaveKilledLease();
    ASSERT_TRUE(ArrangeDisplay({640, 480, 0, 0, 0, 800, 600, 0, 0}));
    DisplayState changed = ReadDisplayState();
    ASSERT_NE(changed.ScreenWidth, 640);
    RunOtherProject("Next");
    ExpectState(changed, "after the next launcher");
    EXPECT_FALSE(LeaseLeft());
}

// Another server on the display number, in just the configuration the lease switched to: the
// lease belongs to the server before it and is never applied.
TEST_F(KilledLauncher, AnotherServerOnTheSameNumberNeverGetsTheLease) {
    LeaveKilledLease();
    std::string lease = Runtime.Read(LeaseName());
    DisplayState switched = ReadDisplayState();
    StopXServer(Server);
    Server = StartXServer("8");
    REQUIRE_X_SERVER(Server);
    setenv("DISPLAY", Server.Display.c_str(), 1);
    Environment[0] = "DISPLAY=" + Server.Display;
    ASSERT_TRUE(ArrangeDisplay({640, 480, 0, 0, 0, 0, 0, 0, 0}));
    DisplayState before = ReadDisplayState();
    ASSERT_EQ(before, switched) << Describe(before) << "\n" << Describe(switched);
    WriteFile(Runtime.At(LeaseName()), lease);  // as the killed launcher left it, under this number
    RunOtherProject("Next");
    ExpectState(before, "after the next launcher");
}

// A stop that comes after a launcher took a killed launcher's lease over, and before its switch:
// the switch is withheld, and the lease is left as it was found, for the next launcher. Every
// answer of the server is held back 0.7 s, so the signal, sent as soon as the lease is rewritten,
// comes several answers before the switch.
TEST_F(KilledLauncher, AStopDuringTheTakeOverLeavesTheLeaseAsItWas) {
    LeaveKilledLease();
    DisplayState switched = ReadDisplayState();
    struct stat left;
    ASSERT_EQ(stat(Runtime.At(LeaseName()).c_str(), &left), 0);
    std::string text = Runtime.Read(LeaseName());
    XProxy proxy;
    ASSERT_TRUE(StartSlowProxy(proxy, Server.Display, 700));
    ProjectRun stopped("Stopped");
    ASSERT_TRUE(stopped.Start({"DISPLAY=" + proxy.Display(), Environment[1]}));
    struct stat now = left;
    for (int i = 0; i < 3000 && stat(Runtime.At(LeaseName()).c_str(), &now) == 0 && now.st_ino == left.st_ino; ++i)
        usleep(10000);
    ASSERT_NE(now.st_ino, left.st_ino) << "the launcher never took the lease over";
    kill(static_cast<pid_t>(stopped.Launcher.Handle), SIGTERM);
    int status = -1;
    EXPECT_TRUE(WaitProcess(stopped.Launcher, WaitLimitMs, status));
    stopped.Launcher = TestProcess{};
    EXPECT_TRUE(stopped.Folder.Runs(TaskFile).empty()) << "the task ran after the stop";
    ExpectState(switched, "after the stopped launcher");
    EXPECT_EQ(Runtime.Read(LeaseName()), text) << "the lease is not as the killed launcher left it";
    proxy.Stop();
    RunOtherProject("Next");
    ExpectState(Initial, "after the next launcher");
    EXPECT_FALSE(LeaseLeft());
}

// --- the server replaced under the display's name --------------------------------------------------

// Launchers reach the display through a proxy, which is then pointed at a new server: a record,
// in a launcher or in a lease, is applied only to the server it was made on.
class ReplacedServer : public LeaseCase {
protected:
    XProxy Proxy;
    XServer Second;
    DisplayState SecondBefore;

    void SetUp() override {
        REQUIRE_STEP(LeaseCase::SetUp());
        ASSERT_TRUE(Proxy.Start(Server.Display, LauncherPath()));
        Environment[0] = "DISPLAY=" + Proxy.Display();
    }
    void TearDown() override {
        Proxy.Stop();
        StopXServer(Second);
        LeaseCase::TearDown();
    }
    // A new server, at 800x600, takes the display's name.
    void Replace() {
        Second = StartXServer("8");
        REQUIRE_X_SERVER(Second);
        setenv("DISPLAY", Second.Display.c_str(), 1);
        ASSERT_TRUE(ArrangeDisplay({800, 600, 0, 0, 0, 0, 0, 0, 0}));
        SecondBefore = ReadDisplayState();
        Proxy.Retarget(Second.Display);
    }
};

TEST_F(ReplacedServer, TheRestoreLeavesTheNewServerAlone) {
    ProjectRun run("Replaced");
    ASSERT_TRUE(run.Start(Environment));
    ASSERT_EQ(run.TaskMode().rfind("640x480@", 0), 0u);
    REQUIRE_STEP(Replace());
    run.End();
    ExpectState(SecondBefore, "on the new server after the launcher");
}

TEST_F(ReplacedServer, ALauncherOnTheNewServerKeepsALeaseOfItsOwn) {
    ProjectRun first("Before");
    ASSERT_TRUE(first.Start(Environment));
    ASSERT_EQ(first.TaskMode().rfind("640x480@", 0), 0u);
    REQUIRE_STEP(Replace());
    ProjectRun second("After");
    ASSERT_TRUE(second.Start(Environment));
    ASSERT_EQ(second.TaskMode().rfind("640x480@", 0), 0u);
    first.End();
    EXPECT_TRUE(AtTarget(ReadDisplayState())) << "the first launcher changed the new server under the second's task";
    second.End();
    ExpectState(SecondBefore, "on the new server after both");
}

// --- the primary output moved ----------------------------------------------------------------------

// Two lit outputs, DUMMY1 primary, as the dummy driver sets them up when asked (it reports the
// second connected once a client has asked for the full resources).
class TwoOutputs : public LeaseCase {
protected:
    std::string Base;

    void SetUp() override {
        REQUIRE_STEP(LeaseCase::SetUp());
        ASSERT_TRUE(Xrandr("") && Xrandr("--addmode DUMMY1 800x600") &&
                    Xrandr("--output DUMMY1 --mode 800x600 --right-of DUMMY0 --primary") && Xrandr(""));
        Initial = ReadDisplayState();
        ASSERT_EQ(Initial.Width, 800) << Describe(Initial);
        Base = XrandrState();
    }
    void MovePrimary() { ASSERT_TRUE(Xrandr("--output DUMMY0 --primary")); }
    void ExpectBase(const std::string& what) { EXPECT_EQ(XrandrState(), Base) << what; }
};

TEST_F(TwoOutputs, APrimaryMovedDuringARunLeavesTheOtherOutputAlone) {
    ProjectRun one("One"), two("Two");
    ASSERT_TRUE(one.Start(Environment));
    ASSERT_EQ(one.TaskMode().rfind("640x480@", 0), 0u);
    std::string switched = XrandrState();
    MovePrimary();
    ASSERT_TRUE(two.Start(Environment));
    two.TaskMode();
    EXPECT_EQ(XrandrState(), switched) << "the second launcher switched another output";
    one.End();
    EXPECT_EQ(XrandrState(), switched) << "the first launcher put its output back under the second's task";
    two.End();
    ExpectBase("after both");
    EXPECT_FALSE(LeaseLeft());
}

TEST_F(TwoOutputs, APrimaryMovedAfterAKillStillGetsTheKilledLaunchersOutputBack) {
    LeaveKilledLease();
    MovePrimary();
    // It leaves its own output, the new primary, alone while the killed launcher's lease is in
    // force, and puts that lease's output back.
    ProjectRun next("Next", "");
    ASSERT_TRUE(next.Start(Environment));
    next.TaskMode();
    next.End();
    ExpectBase("after the next launcher");
    EXPECT_FALSE(LeaseLeft());
}

// A process stopped with SIGSTOP while it holds the display's lock, as a launcher stopped in a
// section would: a launcher gives up on the lease rather than wait for it, and records and puts
// back the mode by itself.
TEST_F(LeaseCase, AStoppedHolderOfTheLockKeepsNoLauncherFromItsRun) {
    RunOtherProject("First");  // puts the server's identity on it
    std::string lock = Runtime.At("vgalaunch/.lock." + DisplayIdentityLine().substr(0, 32));
    pid_t holder = fork();
    if (holder == 0) {
        int file = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0 || flock(file, LOCK_EX) != 0)
            _exit(1);
        raise(SIGSTOP);
        _exit(0);
    }
    ASSERT_GT(holder, 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the holder did not take the lock";
    RunOtherProject("Next");
    kill(holder, SIGKILL);
    waitpid(holder, &status, 0);
    ExpectState(Initial, "after the launcher");
    EXPECT_FALSE(LeaseLeft());
}

// A FIFO where the lease's lock file goes (put there by a process of the user's own) neither holds
// the launcher up for good, waiting for a writer that never comes, nor keeps it from its switch.
TEST_F(LeaseCase, AFifoInPlaceOfTheLockFileHoldsNoLauncherUp) {
    RunOtherProject("First");  // puts the server's identity on it
    std::string lock = Runtime.At("vgalaunch/.lock." + DisplayIdentityLine().substr(0, 32));
    ASSERT_EQ(unlink(lock.c_str()), 0);
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    RunOtherProject("Fifo");
    ExpectState(Initial, "after the launcher");
}

// --- bad lease files ----------------------------------------------------------------------------------

// Each row turns a real lease, left by a killed launcher while the display still shows what it
// switched to, into a file the launcher must not trust. Trusted, it would put the mode from
// before the kill back; ignored, the next launcher puts back the mode in force at its start.
struct BadLeaseCase {
    const char* Name;
    // Makes the bad file at `path` out of the good lease text; `spare` is a folder for the case.
    void (*Make)(const std::string& path, const std::string& lease, const std::string& spare);
};

const BadLeaseCase BadLeases[] = {
    {"Empty", [](const std::string& path, const std::string&, const std::string&) { WriteFile(path, ""); }},
    {"CutShort", [](const std::string& path, const std::string& lease,
                    const std::string&) { WriteFile(path, lease.substr(0, lease.size() - 5)); }},
    {"Garbage",
     [](const std::string& path, const std::string&, const std::string&) {
         const char garbage[] =
             "\x7f"
             "ELF\x01\x02\x03 not a lease\n\xff\xfe";
         WriteFile(path, std::string(garbage, sizeof garbage - 1));
     }},
    {"AnotherVersion", [](const std::string& path, const std::string& lease,
                          const std::string&) { WriteFile(path, Replaced(lease, "lease 2\n", "lease 3\n")); }},
    {"ASymlinkToAGoodLease",
     [](const std::string& path, const std::string& lease, const std::string& spare) {
         std::string target = spare + "/lease";
         WriteFile(target, lease);
         unlink(path.c_str());
         symlink(target.c_str(), path.c_str());
     }},
    {"AnotherOwner",
     [](const std::string& path, const std::string& lease, const std::string&) {
         WriteFile(path, lease);
         chown(path.c_str(), 65534, 65534);
     }},
    {"ReadableByOthers",
     [](const std::string& path, const std::string& lease, const std::string&) { WriteFile(path, lease, 0644); }},
    {"ADirectory",
     [](const std::string& path, const std::string&, const std::string&) {
         unlink(path.c_str());
         mkdir(path.c_str(), 0700);
     }},
    {"OneHundredMiB",
     [](const std::string& path, const std::string& lease, const std::string&) {
         WriteFile(path, lease);
         truncate(path.c_str(), 100L << 20);
     }},
    {"RecordedModeTheServerDoesNotList",
     [](const std::string& path, const std::string& lease, const std::string&) {
         WriteFile(path, WithRecordedField(lease, 2, "4000000"));
     }},
    {"RecordedOutputTheServerDoesNotHave",
     [](const std::string& path, const std::string& lease, const std::string&) {
         WriteFile(path, WithRecordedField(lease, 1, "4000001"));
     }},
    {"AnOutputNamedTwice",
     [](const std::string& path, const std::string& lease, const std::string&) {
         std::string output = RecordedField(lease, 11);
         WriteFile(path, WithRecordedField(WithRecordedField(lease, 10, "2"), 11, output + " " + output));
     }},
    {"AScreenOfEightByOneMillimetres",
     [](const std::string& path, const std::string& lease, const std::string&) {
         WriteFile(path, WithRecordedField(WithRecordedField(lease, 8, "8"), 9, "1"));
     }},
    {"WrittenForAnotherServer",
     [](const std::string& path, const std::string& lease, const std::string&) {
         size_t at = lease.find("\nserver ") + 8;
         WriteFile(path, lease.substr(0, at) + std::string(32, 'f') + lease.substr(at + 32));
     }},
};

class BadLease : public LeaseCase, public ::testing::WithParamInterface<BadLeaseCase> {};

TEST_P(BadLease, IsRemovedAndNeverApplied) {
    LeaveKilledLease();
    std::string good = Runtime.Read(LeaseName());
    ASSERT_NE(WithRecordedField(good, 2, "1"), "") << good;
    TestFolder spare;
    GetParam().Make(Runtime.At(LeaseName()), good, spare.Path);
    DisplayState before = ReadDisplayState();
    RunOtherProject("Next");
    ExpectState(before, "after the next launcher");
    EXPECT_FALSE(LeaseLeft()) << "the bad lease is still there";
    if (spare.Exists("lease")) {
        EXPECT_EQ(spare.Read("lease"), good) << "the file a link pointed at was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Lease, BadLease, ::testing::ValuesIn(BadLeases), ByCaseName());

// --- vgalaunch-check ----------------------------------------------------------------------------

struct CheckResult {
    bool Ended = false;
    int Status = -1;
    std::string Out;
};

class CheckTool : public LeaseCase {
protected:
    TestFolder Folder;

    CheckResult Check(const std::vector<std::string>& arguments) {
        Folder.Write("Settings.ini", SettingsFor("Checked " + std::to_string(getpid())));
        CheckResult result;
        TestProcess tool;
        if (!StartProcess(VGALAUNCH_CHECK_PATH, arguments, Folder.Path, Environment, tool,
                          {Folder.At("check.out"), Folder.At("check.err")}))
            return result;
        result.Ended = WaitProcess(tool, WaitLimitMs, result.Status);
        if (!result.Ended)
            KillProcess(tool);
        result.Out = Folder.Read("check.out");
        EXPECT_EQ(Folder.Read("check.err"), "");
        return result;
    }
};

TEST_F(CheckTool, ReportsALeaseLeftByAKilledLauncherAndChangesNothing) {
    LeaveKilledLease();
    DisplayState switched = ReadDisplayState();
    CheckResult run = Check({"--json"});
    ASSERT_TRUE(run.Ended);
    nlohmann::json report = nlohmann::json::parse(run.Out);
    EXPECT_EQ(report["lease"]["state"], "left") << run.Out;
    EXPECT_EQ(report["lease"]["display"], Server.Display);
    EXPECT_EQ(report["lease"]["server"], DisplayIdentityLine().substr(0, 32));
    EXPECT_EQ(report["lease"]["file"], Runtime.At(LeaseName()));
    EXPECT_EQ(report["lease"]["puts_back"].get<std::string>().rfind("1024x768 at 85.00 Hz", 0), 0u) << run.Out;
    EXPECT_EQ(report["display"]["width"], 640) << "the mode in force";
    CheckResult text = Check({});
    EXPECT_NE(text.Out.find("Display lease: "), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("--restore"), std::string::npos) << text.Out;
    // The switch goes back to what the lease puts back, not to the 640x480 in force now.
    size_t switchLine = text.Out.find("Switch: ");
    ASSERT_NE(switchLine, std::string::npos) << text.Out;
    std::string switchText;
    for (char c : text.Out.substr(switchLine, text.Out.find("\nTask program:", switchLine) - switchLine)) {
        bool blank = c == ' ' || c == '\n';
        if (!blank || (!switchText.empty() && switchText.back() != ' '))
            switchText += blank ? ' ' : c;
    }
    EXPECT_NE(switchText.find("back to 1024x768 at 85.00 Hz"), std::string::npos) << switchText;
    ExpectState(switched, "after the check");
    EXPECT_TRUE(LeaseLeft());
}

TEST_F(CheckTool, RestorePutsBackTheModeFromBeforeAKill) {
    LeaveKilledLease();
    CheckResult run = Check({"--restore"});
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out.rfind("Put back: 1024x768", 0), 0u) << run.Out;
    ExpectState(Initial, "after --restore");
    EXPECT_FALSE(LeaseLeft());

    CheckResult again = Check({"--restore"});
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_NE(again.Out.find("nothing to put back"), std::string::npos) << again.Out;
    ExpectState(Initial, "after a second --restore");
}

TEST_F(CheckTool, RestoreLeavesTheDisplayToRunningLaunchers) {
    ProjectRun running("Running");
    ASSERT_TRUE(running.Start(Environment));
    ASSERT_EQ(running.TaskMode().rfind("640x480@", 0), 0u);
    DisplayState switched = ReadDisplayState();
    nlohmann::json report = nlohmann::json::parse(Check({"--json"}).Out);
    EXPECT_EQ(report["lease"]["state"], "held");
    EXPECT_EQ(report["lease"]["puts_back"].get<std::string>().rfind("1024x768 at 85.00 Hz", 0), 0u) << report;
    EXPECT_EQ(report["display"]["width"], 640) << "the mode in force";
    CheckResult run = Check({"--restore"});
    EXPECT_EQ(run.Status, 6) << run.Out;
    ExpectState(switched, "after --restore under a running launcher");
    EXPECT_TRUE(LeaseLeft());
    running.End();
    ExpectState(Initial, "after the launcher");
}

TEST_F(CheckTool, RestoreNeverAppliesALeaseTheDisplayNoLongerShows) {
    LeaveKilledLease();
    ASSERT_TRUE(ArrangeDisplay({800, 600, 0, 0, 0, 0, 0, 0, 0}));
    DisplayState changed = ReadDisplayState();
    CheckResult run = Check({"--restore"});
    EXPECT_EQ(run.Status, 0) << run.Out;
    EXPECT_EQ(run.Out.rfind("Removed the lease, and put nothing back", 0), 0u) << run.Out;
    ExpectState(changed, "after --restore");
    EXPECT_FALSE(LeaseLeft());
}

// A folder of the user's under the lease's name is set aside, with what it holds, and the lease
// goes on working.
TEST_F(KilledLauncher, AFolderUnderTheLeasesNameIsSetAsideNotLost) {
    LeaveKilledLease();
    DisplayState switched = ReadDisplayState();
    std::string path = Runtime.At(LeaseName());
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    WriteFile(path + "/keep", "the user's");
    RunOtherProject("Next");
    ExpectState(switched, "after the next launcher");
    EXPECT_FALSE(LeaseLeft());
    bool kept = false;
    for (const char* pattern : {"~"}) {
        std::string listing;
        FILE* pipe = popen(("ls -a " + Runtime.At("vgalaunch")).c_str(), "r");
        char line[512];
        while (pipe && fgets(line, sizeof line, pipe)) {
            std::string name(line, strcspn(line, "\n"));
            if (name.find(pattern) != std::string::npos && name.rfind(".display.", 0) == 0)
                kept = kept || Runtime.Read("vgalaunch/" + name + "/keep") == "the user's";
        }
        if (pipe)
            pclose(pipe);
    }
    EXPECT_TRUE(kept) << "the folder's file is gone";
    RunOtherProject("After");
    ExpectState(switched, "after a launcher with the lease back");
}

// The display's lock held by another process for good (as by a launcher stopped with SIGSTOP): a
// look waits a bounded time, says the lease's state is unknown and who holds the lock, and
// --restore does nothing with a status of its own.
TEST_F(CheckTool, BehindAHeldLockNothingIsLookedAtAndTheHolderIsNamed) {
    LeaveKilledLease();
    DisplayState switched = ReadDisplayState();
    int lock = open(Runtime.At("vgalaunch/.lock." + DisplayIdentityLine().substr(0, 32)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    std::string pid = std::to_string(getpid());
    CheckResult restore = Check({"--restore"});
    ASSERT_TRUE(restore.Ended);
    EXPECT_EQ(restore.Status, 8) << restore.Out;
    EXPECT_EQ(restore.Out.rfind("Could not look", 0), 0u) << restore.Out;
    EXPECT_NE(restore.Out.find("process " + pid), std::string::npos) << restore.Out;
    CheckResult json = Check({"--json"});
    ASSERT_TRUE(json.Ended);
    nlohmann::json report = nlohmann::json::parse(json.Out);
    EXPECT_EQ(report["lease"]["state"], "unknown") << json.Out;
    EXPECT_EQ(report["lease"]["lock_holder"], getpid()) << json.Out;
    CheckResult text = Check({});
    EXPECT_NE(text.Out.find("process " + pid), std::string::npos) << text.Out;
    EXPECT_EQ(text.Out.find("could not be recorded"), std::string::npos) << text.Out;
    close(lock);
    ExpectState(switched, "after the looks");
    EXPECT_TRUE(LeaseLeft());
    CheckResult after = Check({"--restore"});
    EXPECT_EQ(after.Status, 0) << after.Out;
    ExpectState(Initial, "after --restore with the lock free");
}

// A lease whose recorded configuration the display refuses for good (a CRTC placed outside any
// screen it allows): --restore says it is removed, and removes it.
TEST_F(CheckTool, RestoreOfAModeTheDisplayRefusesSaysTheLeaseIsRemoved) {
    LeaveKilledLease();
    WriteFile(Runtime.At(LeaseName()), WithRecordedField(Runtime.Read(LeaseName()), 3, "30000"));
    CheckResult run = Check({"--restore"});
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Status, 7) << run.Out;
    EXPECT_NE(run.Out.find("the lease is removed"), std::string::npos) << run.Out;
    EXPECT_FALSE(LeaseLeft()) << run.Out;
    EXPECT_TRUE(AtTarget(ReadDisplayState())) << "the output changed: " << Describe(ReadDisplayState());
}

}  // namespace
