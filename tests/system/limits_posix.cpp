// The launcher within its limits: a Settings.ini that is no regular file, the launcher as its own
// task or fallback program, and a stack of 64 KiB.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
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
    UseDisplay();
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

INSTANTIATE_TEST_SUITE_P(
    Limits, SettingsThatAreNoFile,
    ::testing::Values(SpecialSettings{"SymlinkToDevZero",
                                      [](const TestFolder& folder, FifoWriter&, int&) {
                                          return symlink("/dev/zero", folder.At("Settings.ini").c_str()) == 0;
                                      }},
                      SpecialSettings{"FifoWithAWriter",
                                      [](const TestFolder& folder, FifoWriter& writer, int&) {
                                          return writer.Start(folder.At("Settings.ini"));
                                      }},
                      SpecialSettings{"Socket",
                                      [](const TestFolder& folder, FifoWriter&, int& socket) {
                                          return BindSocket(folder.At("Settings.ini"), socket);
                                      }}), ByCaseName());

struct OwnProgram {
    const char* Name;
    bool Accepting;    // the launcher meets itself as the task program, else as the fallback
    bool Copy;         // a copy of the launcher (a program of its own), else a link to it
    bool RunTheCopy;   // the launcher run is the copy itself, under the program's name
    int Processes;     // launchers that run: the first, and a copy once at most
};

class LauncherAsItsOwnProgram : public LimitTest, public ::testing::WithParamInterface<OwnProgram> {};

TEST_P(LauncherAsItsOwnProgram, RunsAtMostOneLevelDeep) {
    const OwnProgram& c = GetParam();
    if (c.Accepting)
        UseDisplay();
    if (HasFatalFailure() || IsSkipped())
        return;
    Folder.Write("Settings.ini", UnguardedSettings);
    std::string program = Folder.At(c.Accepting ? TaskFile : FallbackFile);
    if (c.Copy)
        fs::copy_file(LauncherPath(), program);
    else
        fs::create_symlink(LauncherPath(), program);
    LaunchOptions options;
    options.Environment = c.Accepting ? Display : std::vector<std::string>{"DISPLAY"};
    // Leak checks start a thread, which the count would take for a process.
    options.Environment.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    if (c.RunTheCopy)
        options.Program = program;
    int processes = -1;
    std::string problem;
    if (!CountProcessesOfRun(Folder.Path, options, 16, processes, problem)) {
        if (geteuid() == 0)
            FAIL() << problem;
        SKIP_OR_FAIL_UNDER_CI(problem);
    }
    EXPECT_EQ(processes, c.Processes);
    if (c.Accepting) {
        EXPECT_EQ(CurrentDisplayMode(), ModeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, LauncherAsItsOwnProgram,
                         ::testing::Values(OwnProgram{"FallbackIsALinkToTheLauncher", false, false, false, 1},
                                           OwnProgram{"FallbackIsACopyOfTheLauncher", false, true, false, 2},
                                           OwnProgram{"CopyRunAsItsOwnFallback", false, true, true, 1},
                                           OwnProgram{"TaskIsALinkToTheLauncher", true, false, false, 1},
                                           OwnProgram{"TaskIsACopyOfTheLauncher", true, true, false, 2}), ByCaseName());

class SmallStack : public LimitTest, public ::testing::WithParamInterface<bool> {};

// A settings file long enough for many reads, and a stack limit of 64 KiB.
TEST_P(SmallStack, LauncherRunsItsProgramOnA64KiBStack) {
    bool accepting = GetParam();
    if (accepting)
        UseDisplay();
    if (HasFatalFailure() || IsSkipped())
        return;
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

}  // namespace
