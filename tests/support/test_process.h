// Real processes for the tests: start a program in a folder, wait for it, stop it. Each platform
// provides these in its own file (test_process_posix.cpp, test_process_win32.cpp).
#pragma once

#include <string>
#include <vector>

struct TestProcess {
    long long Handle = 0;  // pid on Linux, process HANDLE on Windows
    bool Running = false;
};

// Files that a started program's standard output and standard error go to; empty: the test's own.
struct ProcessOutput {
    std::string OutputPath;
    std::string ErrorPath;
};

// Starts `program` with `arguments` (argv[1] onwards) in `directory` (empty: the current one),
// with `environment` changes to the test's own environment ("NAME=value" sets, a bare "NAME"
// removes). On Windows the words are joined into one command line by the usual quoting rule.
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  const std::vector<std::string>& environment, TestProcess& process,
                  const ProcessOutput& output = ProcessOutput());

// A program path as the build gives it, as this platform's programs take it (on Windows under
// Wine, a Unix path is reached through the Z: drive).
std::string BuiltProgramPath(const std::string& configured);

// Waits for the process to end, at most `timeoutMs` (negative: no limit). Returns true when it
// ended; `exitStatus` is then its exit status (on Linux, 128 + signal when a signal ended it).
bool WaitProcess(TestProcess& process, int timeoutMs, int& exitStatus);

// Ends the process at once (SIGKILL, TerminateProcess) and reaps it.
void KillProcess(TestProcess& process);

// The full path of the running test program, so that it can start itself in a helper role.
std::string CurrentProgramPath();

// A new empty folder under the system's temporary folder; removed again by RemoveTree.
std::string MakeTempFolder();
void RemoveTree(const std::string& path);
