// Real processes for the tests: start a program in a folder, wait for it, stop it. Each platform
// provides these in its own file (test_process_posix.cpp, test_process_win32.cpp).
#pragma once

#include <string>
#include <vector>

struct TestProcess {
    long long Handle = 0;  // pid on Linux, process HANDLE on Windows
    bool Running = false;
};

// Starts `program` with `arguments` (argv[1] onwards) in `directory` (empty: the current one),
// with `environment` entries ("NAME=value") added to the test's own environment.
// On Windows the words are joined into one command line by the usual quoting rule.
bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  const std::vector<std::string>& environment, TestProcess& process);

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
