// The launcher within its limits: a Settings.ini that is no regular file or very large, the
// launcher as its own task or fallback program (with /proc and without), a stack of 64 KiB, and
// standard descriptors closed when it starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "fixture_display.h"
#include "fixture_files.h"
#include "launcher_process_posix.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "skip_or_fail.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

const std::string SettingsText = SettingsFor("Limits");
// No project name, so no guard: only the launcher's own rule stops a chain of itself.
const char UnguardedSettings[] = "#ProjectName: #Version: 1\n#PCTaskName: \"Demo\"\n";

class LimitTest : public ::testing::Test {
protected:
    TestFolder Folder;
    TestProcess Launcher;
    std::string ModeBefore;
    std::vector<std::string> Display;

    void UseDisplay() {
        XServer& server = Depth8Server();
        REQUIRE_X_SERVER(server);
        Display = {"DISPLAY=" + server.Display};
        ModeBefore = CurrentDisplayMode();
    }
    void TearDown() override {
        KillProcess(Launcher);
        Folder.Release(TaskFile);
        Folder.Release(FallbackFile);
    }
    int Finish() {
        LauncherResult result = FinishLauncher(Launcher);
        EXPECT_TRUE(result.Ended) << "the launcher did not end";
        return result.ExitStatus;
    }
};

// Keeps a FIFO open for writing, with a settings text in it that names the task program.
struct FifoWriter {
    pid_t Pid = -1;
    bool Start(const std::string& path) {
        if (mkfifo(path.c_str(), 0644) != 0)
            return false;
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        Pid = fork();
        if (Pid == 0) {
            int fifo = open(path.c_str(), O_RDWR);
            bool written = fifo >= 0 && write(fifo, SettingsText.data(), SettingsText.size()) > 0;
            char byte = written ? 'w' : 'f';
            if (write(ready[1], &byte, 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char byte = 0;
        bool got = read(ready[0], &byte, 1) == 1 && byte == 'w';
        close(ready[0]);
        return got;
    }
    ~FifoWriter() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
};

struct SpecialSettings {
    const char* Name;
    std::function<bool(const TestFolder& folder, FifoWriter& writer, int& socket)> Make;
};

bool BindSocket(const std::string& path, int& descriptor) {
    descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    path.copy(address.sun_path, path.size());
    return bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(descriptor, 4) == 0;
}

class SettingsThatAreNoFile : public LimitTest, public ::testing::WithParamInterface<SpecialSettings> {};

// On a display that accepts, empty settings mean no task program: the launcher ends at once,
// starts nothing and leaves the display alone. A device that never ends kept it reading forever;
// a FIFO handed it what its writer put in.
TEST_P(SettingsThatAreNoFile, LauncherEndsAtOnceWithEmptySettings) {
    REQUIRE_STEP(UseDisplay());
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    FifoWriter writer;
    int socket = -1;
    ASSERT_TRUE(GetParam().Make(Folder, writer, socket));
    LaunchOptions options;
    options.Environment = Display;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    EXPECT_EQ(Finish(), 0);
    EXPECT_TRUE(Folder.Runs(TaskFile).empty()) << "settings were read from it";
    EXPECT_TRUE(Folder.Runs(FallbackFile).empty());
    EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
    if (socket >= 0)
        close(socket);
}

INSTANTIATE_TEST_SUITE_P(Limits, SettingsThatAreNoFile,
                         ::testing::Values(SpecialSettings{"SymlinkToDevZero",
                                                           [](const TestFolder& folder, FifoWriter&, int&) {
                                                               return symlink("/dev/zero",
                                                                              folder.At("Settings.ini").c_str()) == 0;
                                                           }},
                                           SpecialSettings{"FifoWithAWriter",
                                                           [](const TestFolder& folder, FifoWriter& writer, int&) {
                                                               return writer.Start(folder.At("Settings.ini"));
                                                           }},
                                           SpecialSettings{"Socket",
                                                           [](const TestFolder& folder, FifoWriter&, int& socket) {
                                                               return BindSocket(folder.At("Settings.ini"), socket);
                                                           }}),
                         ByCaseName());

enum class Kind { Symlink, HardLink, Copy };

struct OwnProgram {
    const char* Name;
    bool Accepting;    // the launcher meets itself as the task program, else as the fallback
    Kind Program;      // a link to the launcher, or a copy (a program of its own)
    bool RunTheCopy;   // the launcher run is the copy itself, under the program's name
    int Processes;     // launchers that run: the first, and a copy once at most
    bool WithoutProc;  // /proc not mounted for the launchers
};

// The processes each launcher of a run counts for. Under the sanitizer without /proc, its leak
// check cannot be turned off (it reads its options from /proc) and starts one task of its own
// at the launcher's end.
int ProcessesPerLauncher(bool withoutProc) {
#if defined(__SANITIZE_ADDRESS__)
    return withoutProc ? 2 : 1;
#else
    (void)withoutProc;
    return 1;
#endif
}

class LauncherAsItsOwnProgram : public LimitTest, public ::testing::WithParamInterface<OwnProgram> {};

TEST_P(LauncherAsItsOwnProgram, RunsAtMostOneLevelDeep) {
    const OwnProgram& c = GetParam();
    if (c.Accepting)
        REQUIRE_STEP(UseDisplay());
    Folder.Write("Settings.ini", UnguardedSettings);
    std::string program = Folder.At(c.Accepting ? TaskFile : FallbackFile);
    if (c.Program == Kind::Copy)
        fs::copy_file(LauncherPath(), program);
    else if (c.Program == Kind::HardLink)
        fs::create_hard_link(LauncherPath(), program);
    else
        fs::create_symlink(LauncherPath(), program);
    LaunchOptions options;
    options.Environment = c.Accepting ? Display : std::vector<std::string>{"DISPLAY"};
    // Leak checks start a thread, which the count would take for a process.
    options.Environment.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    if (c.RunTheCopy)
        options.Program = program;
    options.WithoutProc = c.WithoutProc;
    int processes = -1;
    std::string problem;
    if (!CountProcessesOfRun(Folder.Path, options, 16, processes, problem)) {
        if (geteuid() == 0)
            FAIL() << problem;
        SKIP_OR_FAIL_UNDER_CI(problem);
    }
    EXPECT_EQ(processes, c.Processes * ProcessesPerLauncher(c.WithoutProc));
    if (c.Accepting) {
        EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LauncherAsItsOwnProgram,
    ::testing::Values(OwnProgram{"FallbackIsALinkToTheLauncher", false, Kind::Symlink, false, 1, false},
                      OwnProgram{"FallbackIsAHardLinkToTheLauncher", false, Kind::HardLink, false, 1, false},
                      OwnProgram{"FallbackIsACopyOfTheLauncher", false, Kind::Copy, false, 2, false},
                      OwnProgram{"CopyRunAsItsOwnFallback", false, Kind::Copy, true, 1, false},
                      OwnProgram{"TaskIsALinkToTheLauncher", true, Kind::Symlink, false, 1, false},
                      OwnProgram{"TaskIsACopyOfTheLauncher", true, Kind::Copy, false, 2, false},
                      OwnProgram{"FallbackIsAHardLinkWithoutProc", false, Kind::HardLink, false, 1, true},
                      OwnProgram{"FallbackIsALinkWithoutProc", false, Kind::Symlink, false, 1, true},
                      OwnProgram{"FallbackIsACopyWithoutProc", false, Kind::Copy, false, 2, true},
                      OwnProgram{"CopyRunAsItsOwnFallbackWithoutProc", false, Kind::Copy, true, 1, true},
                      OwnProgram{"TaskIsAHardLinkWithoutProc", true, Kind::HardLink, false, 1, true}),
    ByCaseName());

// Started by fexecve, the launcher's start-up name is "/dev/fd/3", which by the time it tests its
// program names its own guard's lock file: it still knows its own file and starts no second
// launcher, which would only find the guard taken.
TEST_F(LimitTest, LauncherStartedThroughADescriptorStillKnowsItsOwnFile) {
    Folder.Write("Settings.ini", SettingsFor("Limits through a descriptor " + std::to_string(getpid())));
    fs::create_hard_link(LauncherPath(), Folder.At(FallbackFile));
    LaunchOptions options;
    options.Environment = {"DISPLAY", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
    options.ThroughDescriptor = true;
    int processes = -1;
    std::string problem;
    if (!CountProcessesOfRun(Folder.Path, options, 16, processes, problem)) {
        if (geteuid() == 0)
            FAIL() << problem;
        SKIP_OR_FAIL_UNDER_CI(problem);
    }
    EXPECT_EQ(processes, ProcessesPerLauncher(false)) << "the launcher started its own file";
}

class SmallStack : public LimitTest, public ::testing::WithParamInterface<bool> {};

// A settings file long enough for many reads, and a stack limit of 64 KiB.
TEST_P(SmallStack, LauncherRunsItsProgramOnA64KiBStack) {
    bool accepting = GetParam();
    if (accepting)
        REQUIRE_STEP(UseDisplay());
    std::string filler;
    for (int i = 0; i < 4000; ++i)
        filler += "#Other: \"some value " + std::to_string(i) + "\"\n";
    Folder.Write("Settings.ini", filler + SettingsText);
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    LaunchOptions options;
    options.Environment = accepting ? Display : std::vector<std::string>{"DISPLAY"};
    options.StackLimitBytes = 64 * 1024;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    EXPECT_EQ(Finish(), 0);
    const char* program = accepting ? TaskFile : FallbackFile;
    auto runs = Folder.Runs(program);
    ASSERT_EQ(runs.size(), 1u) << program;
    if (accepting) {
        EXPECT_EQ(runs[0].at("mode").rfind("640x480@", 0), 0u) << runs[0].at("mode");
        EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, SmallStack, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "AcceptedPath" : "RefusedPath"); });

// A settings file of 128 MiB, a hole of zero bytes with the settings behind it, is read to its end
// as any other: the task program it names runs.
TEST_F(LimitTest, LargeSettingsFileIsReadToItsEnd) {
    REQUIRE_STEP(UseDisplay());
    std::string settings = Folder.At("Settings.ini");
    Folder.Write("Settings.ini", "");
    ASSERT_EQ(truncate(settings.c_str(), 128LL << 20), 0);
    {
        std::ofstream tail(settings, std::ios::binary | std::ios::app);
        tail << "\n" << SettingsText;
    }
    Folder.AddFixture(TaskFile);
    Folder.AddFixture(FallbackFile);
    LaunchOptions options;
    options.Environment = Display;
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Folder.Runs(TaskFile).size(), 1u);
    EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
}

// --- standard descriptors closed at the start -----------------------------------------------------

// One X server at depth 24 for the program: a display that refuses 640x480 at 8 bits per pixel.
XServer& Depth24Server() {
    static XServer server = StartXServer("24");
    return server;
}

struct ClosedAtStart {
    const char* Name;
    std::vector<int> Closed;  // of descriptors 0, 1 and 2
};

const ClosedAtStart ClosedRows[] = {
    {"NoneClosed", {}}, {"InputClosed", {0}}, {"OutputClosed", {1}}, {"ErrorClosed", {2}}, {"AllClosed", {0, 1, 2}},
};

using ClosedOnPath = std::tuple<ClosedAtStart, bool>;

class StandardDescriptorsClosed : public LimitTest, public ::testing::WithParamInterface<ClosedOnPath> {};

// Whatever the launcher opens (its settings, its guard's folder and lock file, X connections and
// the pipe that quiets the X library) never takes the place of a closed standard descriptor, so
// the program finds 0-2 as the launcher got them and nothing of the launcher's: its writes to
// them go nowhere near the lock file, and a process it leaves behind holds no guard.
TEST_P(StandardDescriptorsClosed, ProgramGetsThemAsTheLauncherDidAndNothingElse) {
    const ClosedAtStart& c = std::get<0>(GetParam());
    bool accepting = std::get<1>(GetParam());
    XServer& server = accepting ? Depth8Server() : Depth24Server();
    REQUIRE_X_SERVER(server);
    if (accepting)
        REQUIRE_STEP(UseDisplay());
    TestFolder runtime;
    std::string project = "Closed " + std::to_string(getpid()) + " " + c.Name + (accepting ? " task" : " fallback");
    Folder.Write("Settings.ini", SettingsFor(project));
    const char* program = accepting ? TaskFile : FallbackFile;
    Folder.AddFixture(program, "write 1 to output\nwrite 2 to error\nleave\n");
    LaunchOptions options;
    options.Environment = {"DISPLAY=" + server.Display, "XDG_RUNTIME_DIR=" + runtime.Path};
    options.StandardFiles = {"/dev/null", Folder.At("out"), Folder.At("err")};
    std::string expected;
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        bool closed = std::find(c.Closed.begin(), c.Closed.end(), descriptor) != c.Closed.end();
        if (closed)
            options.StandardFiles[static_cast<size_t>(descriptor)].clear();
        else
            expected += (expected.empty() ? "" : ",") + std::to_string(descriptor) + ":" +
                        options.StandardFiles[static_cast<size_t>(descriptor)];
    }
    ASSERT_TRUE(StartLauncher(Folder.Path, options, Launcher));
    EXPECT_EQ(Finish(), 0);
    auto runs = Folder.Runs(program);
    ASSERT_EQ(runs.size(), 1u) << program;
    EXPECT_EQ(runs[0].at("descriptors"), expected.empty() ? "-" : expected);
    bool outputOpen = !options.StandardFiles[1].empty(), errorOpen = !options.StandardFiles[2].empty();
    EXPECT_EQ(Folder.Read("out"), outputOpen ? "to output\n" : "");
    EXPECT_EQ(Folder.Read("err"), errorOpen ? "to error\n" : "");
    std::string lockFile = runtime.At("vgalaunch/Closed%20" + std::to_string(getpid()) + "%20" + c.Name +
                                      (accepting ? "%20task" : "%20fallback"));
    struct stat lock;
    ASSERT_EQ(stat(lockFile.c_str(), &lock), 0) << lockFile;
    EXPECT_EQ(lock.st_size, 0) << "the program wrote into the lock file";

    // The process left behind still runs: the next launcher takes the guard and starts its program.
    LauncherResult next = RunLauncherToEnd(Folder.Path, options.Environment);
    ASSERT_TRUE(next.Ended);
    EXPECT_EQ(Folder.Runs(program).size(), 2u) << "a process left behind blocks the next launcher";
    if (accepting) {
        EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, StandardDescriptorsClosed,
                         ::testing::Combine(::testing::ValuesIn(ClosedRows), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "AcceptedPath" : "RefusedPath");
                         });

}  // namespace
