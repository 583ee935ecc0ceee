// Many launchers at once, and launchers killed while their program runs: the real launcher, the
// fixture program, and this test program as a starting gate that lets a crowd of launchers go at
// the same moment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "launcher_run.h"
#include "test_process.h"

namespace {

const int WaitLimitMs = LauncherEndLimitMs;
const int CrowdSize = 32;
// No display reachable: every launcher takes the refused path and starts the fallback program.
const std::vector<std::string> NoDisplay = {"DISPLAY"};

// The gate role: forks one launcher per folder, each held until all are forked, then lets them
// all exec at once. Appends each launcher's exit status to `report` as it ends; exits 0 when all
// ended with 0.
int RunGate(const std::string& launcher, const std::string& report, const std::vector<std::string>& folders) {
    int gate[2];
    if (pipe(gate) != 0)
        return 2;
    for (const std::string& folder : folders) {
        pid_t child = fork();
        if (child < 0)
            return 2;
        if (child == 0) {
            close(gate[1]);
            char byte;
            while (read(gate[0], &byte, 1) > 0) {
            }
            close(gate[0]);
            if (chdir(folder.c_str()) == 0)
                execl(launcher.c_str(), launcher.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    close(gate[0]);
    close(gate[1]);  // every launcher's read returns now
    int failures = 0;
    for (size_t ended = 0; ended < folders.size(); ++ended) {
        int status = 0;
        if (wait(&status) < 0)
            return 2;
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        failures += code != 0;
        std::string line = std::to_string(code) + "\n";
        int out = open(report.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            ssize_t written = write(out, line.data(), line.size());
            (void)written;
            close(out);
        }
    }
    return failures == 0 ? 0 : 1;
}

// The exit statuses the gate has reported so far.
std::vector<std::string> Reported(const TestFolder& folder) {
    std::istringstream lines(folder.Read("gate.report"));
    std::vector<std::string> statuses;
    for (std::string line; std::getline(lines, line);)
        statuses.push_back(line);
    return statuses;
}

bool WaitForReports(const TestFolder& folder, size_t count) {
    for (int waited = 0; waited < WaitLimitMs; waited += 10) {
        if (Reported(folder).size() >= count)
            return true;
        usleep(10000);
    }
    return false;
}

// Whether the process is gone or only waits to be reaped.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

// Waits until every program recorded in `folder` has ended. A program whose launcher was killed
// belongs to no one the test waits for, and must not outlive its folder: once the folder is
// removed it could no longer see its release.
bool WaitForProgramsToEnd(const TestFolder& folder) {
    for (const FixtureRecord& run : folder.Runs(FallbackFile)) {
        pid_t pid = static_cast<pid_t>(std::stol(run.at("pid")));
        for (int waited = 0; !Ended(pid); waited += 10) {
            if (waited >= WaitLimitMs)
                return false;
            usleep(10000);
        }
    }
    return true;
}

// On a failed case, ends the fixture programs still blocked in `folders` (by the pids they
// recorded), so that none outlives the test; their launchers then end as well.
struct StopBlockedPrograms {
    std::vector<const TestFolder*> Folders;
    ~StopBlockedPrograms() {
        if (!::testing::Test::HasFailure())
            return;
        for (const TestFolder* folder : Folders) {
            for (const FixtureRecord& run : folder->Runs(FallbackFile))
                kill(static_cast<pid_t>(std::stol(run.at("pid"))), SIGKILL);
        }
    }
};

struct Gate {
    TestFolder Control;
    TestProcess Process;

    bool Open(const std::vector<std::string>& folders) {
        std::vector<std::string> arguments = {"--gate", LauncherPath(), Control.At("gate.report")};
        arguments.insert(arguments.end(), folders.begin(), folders.end());
        return StartProcess(CurrentProgramPath(), arguments, "", NoDisplay, Process);
    }
    // Waits for the gate, and so for every launcher, to end; its exit status.
    int Finish() {
        int status = -99;
        EXPECT_TRUE(WaitProcess(Process, WaitLimitMs, status)) << "launchers still running";
        return status;
    }
    ~Gate() { KillProcess(Process); }
};

TEST(Crowd, LaunchersForOneProjectStartedAtOnceRunExactlyOneProgram) {
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor("Crowded Project"));
    folder.AddFixture(FallbackFile, "block\n");
    Gate gate;
    StopBlockedPrograms stop{{&folder}};
    ASSERT_TRUE(gate.Open(std::vector<std::string>(CrowdSize, folder.Path)));

    ASSERT_TRUE(folder.WaitForRuns(FallbackFile, 1, WaitLimitMs));
    // All but the one that holds the guard end at once, having started nothing.
    ASSERT_TRUE(WaitForReports(gate.Control, CrowdSize - 1));
    EXPECT_EQ(folder.Runs(FallbackFile).size(), 1u);
    for (const std::string& status : Reported(gate.Control))
        EXPECT_EQ(status, "0");

    folder.Release(FallbackFile);
    EXPECT_EQ(gate.Finish(), 0);
    EXPECT_EQ(Reported(gate.Control).size(), static_cast<size_t>(CrowdSize));
    EXPECT_EQ(folder.Runs(FallbackFile).size(), 1u);
}

TEST(Crowd, LaunchersForDifferentProjectsStartedAtOnceAllRunSideBySide) {
    std::vector<std::unique_ptr<TestFolder>> folders;
    std::vector<std::string> paths;
    for (int i = 0; i < CrowdSize; ++i) {
        folders.push_back(std::make_unique<TestFolder>());
        folders.back()->Write("Settings.ini", SettingsFor("Project " + std::to_string(i)));
        folders.back()->AddFixture(FallbackFile, "block\n");
        paths.push_back(folders.back()->Path);
    }
    Gate gate;
    StopBlockedPrograms stop;
    for (auto& folder : folders)
        stop.Folders.push_back(folder.get());
    ASSERT_TRUE(gate.Open(paths));

    // Every program blocks until released, so all of them run at the same time.
    for (int i = 0; i < CrowdSize; ++i)
        EXPECT_TRUE(folders[i]->WaitForRuns(FallbackFile, 1, WaitLimitMs)) << "project " << i << " did not run";
    EXPECT_TRUE(Reported(gate.Control).empty()) << "a launcher ended before its program";
    for (auto& folder : folders)
        folder->Release(FallbackFile);
    EXPECT_EQ(gate.Finish(), 0);
    for (int i = 0; i < CrowdSize; ++i)
        EXPECT_EQ(folders[i]->Runs(FallbackFile).size(), 1u) << "project " << i;
}

TEST(Killed, LauncherKilledWhileItsProgramRunsLeavesTheGuardFreeEveryTime) {
    const size_t rounds = 12;
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor("Killed Again"));
    folder.AddFixture(FallbackFile, "block\n");
    StopBlockedPrograms stop{{&folder}};
    for (size_t round = 0; round < rounds; ++round) {
        TestProcess launcher;
        ASSERT_TRUE(StartProcess(LauncherPath(), {}, folder.Path, NoDisplay, launcher));
        // Earlier programs still run, blocked; a new one starts only if the guard is free.
        bool ran = folder.WaitForRuns(FallbackFile, round + 1, WaitLimitMs);
        KillProcess(launcher);
        ASSERT_TRUE(ran) << "the guard was held after " << round << " kills";
    }

    // Released, the blocked programs end; a launcher that runs to its end still gets the guard.
    folder.Release(FallbackFile);
    TestProcess last;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, folder.Path, NoDisplay, last));
    int status = -99;
    ASSERT_TRUE(WaitProcess(last, WaitLimitMs, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(folder.Runs(FallbackFile).size(), rounds + 1);
    EXPECT_TRUE(WaitForProgramsToEnd(folder)) << "a released program still runs";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--gate") == 0)
        return RunGate(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
