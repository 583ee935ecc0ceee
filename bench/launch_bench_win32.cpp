/*
 * Times one child process from its creation until its handle is signalled; reading the exit code
 * and closing handles fall outside the measure.
 */
#include <windows.h>

#include <chrono>

#include "launch_bench.h"

// The words joined as they stand: the benchmark's programs and arguments hold no blanks.
double RunOnce(const std::vector<std::string>& words) {
    std::string commandLine;
    for (const std::string& word : words)
        commandLine += (commandLine.empty() ? "" : " ") + word;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    auto start = std::chrono::steady_clock::now();
    // The program is named by the first word, which also opens the command line so that the child
    // sees it as its first argument.
    if (!CreateProcessA(words[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    // Starts as a failure, so an exit code that cannot be read yields -1.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0 ? took.count() : -1;
}

bool ChangeFolder(const char* folder) { return SetCurrentDirectoryA(folder) != 0; }
