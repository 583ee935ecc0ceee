/*
 * Starts, waits for and kills child processes with plain POSIX calls, and makes the temporary
 * folders they work in. StartProcess forks a child that sets up its output and folder and then
 * execs; a pipe brings back a failed exec. The pid and the Running flag in TestProcess carry the
 * child on to WaitProcess or KillProcess. Whichever reaps it clears Running, and both do nothing
 * without that flag, so a pid that the system may have reused is left alone.
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "test_process.h"

extern char** environ;

namespace {

// The test's environment with `changes` applied: "NAME=value" sets, a bare "NAME" removes.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> merged;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        bool replaced = false;
        // A bare name has no '=', so nameOf gives all of it: both "DISPLAY" and "DISPLAY=:5" drop
        // an inherited DISPLAY, and the second is added back below.
        for (const auto& change : changes)
            replaced = replaced || nameOf(change) == nameOf(text);
        if (!replaced)
            merged.push_back(text);
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos)
            merged.push_back(change);
    }
    return merged;
}

}  // namespace

std::string BuiltProgramPath(const std::string& configured) { return configured; }
std::string LauncherPath() { return VGALAUNCH_LAUNCHER_PATH; }
std::string FixturePath() { return VGALAUNCH_FIXTURE_PATH; }

namespace {

// In the child after fork: points descriptor `target` at the file `path`, if one is named.
bool RedirectTo(const std::string& path, int target) {
    if (path.empty())
        return true;
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return file >= 0 && dup2(file, target) >= 0 && close(file) == 0;
}

}  // namespace

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  const std::vector<std::string>& environment, TestProcess& process, const ProcessOutput& output) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<std::string> entries = MergedEnvironment(environment);
    // Both lists point into words and entries, which must not change from here on. They are built
    // before the fork because allocating memory in the child of a threaded program can deadlock.
    std::vector<char*> argv, envp;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // A pipe that closes on exec tells the parent whether the exec succeeded.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(report[0]);
        // The files are opened before chdir, so their relative paths start at the test's own
        // folder, while a relative program path starts at `directory`.
        if (!RedirectTo(output.OutputPath, 1) || !RedirectTo(output.ErrorPath, 2) ||
            (!directory.empty() && chdir(directory.c_str()) != 0))
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        int error = errno;
        ssize_t written = write(report[1], &error, sizeof(error));
        (void)written;
        _exit(127);
    }
    // The parent's copy of the write end must go first, or the read would never see the end of the
    // pipe. A successful exec yields 0 bytes, a failed one the child's errno.
    close(report[1]);
    int error = 0;
    ssize_t got = read(report[0], &error, sizeof(error));
    close(report[0]);
    process.Handle = child;
    process.Running = true;
    if (got > 0) {
        int status;
        waitpid(child, &status, 0);
        process.Running = false;
        return false;
    }
    return true;
}

bool WaitProcess(TestProcess& process, int timeoutMs, int& exitStatus) {
    if (!process.Running)
        return false;
    pid_t pid = static_cast<pid_t>(process.Handle);
    // This counts the 5 ms pauses, not the clock: with a limit of 12 the checks come at 0, 5, 10
    // and 15, and then it gives up with Running still set.
    for (int waited = 0;; waited += 5) {
        int status;
        pid_t result = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (result == pid) {
            process.Running = false;
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (result < 0 && errno != EINTR)
            return false;
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return false;
        timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

void KillProcess(TestProcess& process) {
    if (!process.Running)
        return;
    kill(static_cast<pid_t>(process.Handle), SIGKILL);
    int status;
    waitpid(static_cast<pid_t>(process.Handle), &status, 0);
    process.Running = false;
}

std::string CurrentProgramPath() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string MakeTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vgalaunch-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in pattern itself.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}
