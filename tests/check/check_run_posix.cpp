#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "check_run.h"
#include "fixture_display.h"
#include "test_process.h"
#include "x_server_posix.h"

namespace {

const int TimeLimitMs = 60000;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ApplyEnvironment(const std::vector<std::string>& changes) {
    for (const auto& change : changes) {
        size_t equals = change.find('=');
        if (equals == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
}

// In the child after fork: only async-signal-safe calls up to the exec, apart from the
// environment, which this single-threaded test program owns.
[[noreturn]] void BecomeCheck(const std::string& folder, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& environment, const std::string& out,
                              const std::string& err) {
    ApplyEnvironment(environment);
    int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0 || chdir(folder.c_str()) != 0)
        _exit(126);
    std::vector<char*> argv;
    std::string program = VGALAUNCH_CHECK_PATH;
    argv.push_back(program.data());
    std::vector<std::string> words = arguments;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

XServer AcceptingServer;

}  // namespace

CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    CheckRun run;
    std::string capture = MakeTempFolder();
    std::string out = capture + "/out", err = capture + "/err";
    pid_t child = fork();
    if (child == 0)
        BecomeCheck(folder, arguments, environment, out, err);
    int status = 0;
    for (int waited = 0; child > 0 && waited < TimeLimitMs; waited += 5) {
        if (waitpid(child, &status, WNOHANG) == child) {
            run.Ended = true;
            break;
        }
        timespec pause = {0, 5000000};
        nanosleep(&pause, nullptr);
    }
    if (child > 0 && !run.Ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    run.Status = run.Ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    RemoveTree(capture);
    return run;
}

std::vector<std::string> RefusingEnvironment() { return {"DISPLAY"}; }

bool AcceptingDisplay(std::vector<std::string>& environment, std::string& problem) {
    if (AcceptingServer.Display.empty())
        AcceptingServer = StartXServer("8");
    problem = AcceptingServer.Problem;
    environment = {"DISPLAY=" + AcceptingServer.Display};
    return problem.empty();
}

std::string DisplayNow(const std::vector<std::string>& environment) {
    ApplyEnvironment(environment);
    std::string mode = CurrentDisplayMode();
    unsetenv("DISPLAY");
    return mode;
}

void WriteNonProgram(const TestFolder& folder, const std::string& name) {
    folder.Write(name, "this is a text, not a program\n");
    chmod(folder.At(name).c_str(), 0755);
}

// Root reads any file whatever its mode, so the file is a link that loops onto itself.
void MakeSettingsUnreadable(const TestFolder& folder) {
    std::filesystem::create_symlink("Settings.ini", folder.At("Settings.ini"));
}

void ReleaseSettings(const TestFolder& folder) { std::filesystem::remove(folder.At("Settings.ini")); }

bool CheckRunsInCi() { return RunningInCi(); }
