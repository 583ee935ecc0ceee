/*
 * Starts, waits for and ends child processes through the Win32 API, and makes the folders they
 * work in. StartProcess turns the words into one command line and the changes into an environment
 * block, and opens output files as inheritable handles. TestProcess then owns the process handle:
 * WaitProcess closes it once the process has ended, KillProcess after forcing the end, and both
 * clear Running so that it is not closed twice. A wait that times out leaves the handle open for
 * another wait or a kill.
 */
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "test_process.h"

namespace {

HANDLE HandleOf(const TestProcess& process) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(process.Handle)); }

// One word of a command line, quoted by the rule that the C runtime splits it by.
std::string Quoted(const std::string& word) {
    // An empty word must be quoted, or it would vanish from the command line. Backslashes alone
    // need no quotes, so a path without spaces stays as it is.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

// Names are compared in capitals because Windows ignores their case. The search for '=' starts at
// 1, since hidden entries such as =C:=C:\work begin with one; the name found there is =C:.
std::string UpperName(const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=', 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

// The test's environment with `changes` applied ("NAME=value" sets, a bare "NAME" removes), as
// the block that CreateProcessA takes.
std::string EnvironmentBlock(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry; entry += strlen(entry) + 1) {
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || UpperName(change) == UpperName(entry);
        if (!replaced)
            entries.push_back(entry);
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos)
            entries.push_back(change);
    }
    // Each entry ends in a null and one more null ends the block: A=1 and B=2 give A=1, null, B=2,
    // null, null.
    std::string block;
    for (const auto& entry : entries)
        block += entry + '\0';
    return block + '\0';
}

// A file the started program inherits as a standard handle; null when none is named.
HANDLE InheritableFile(const std::string& path) {
    if (path.empty())
        return nullptr;
    // TRUE makes the handle inheritable; the child gets it because StartProcess also asks
    // CreateProcessA to inherit handles.
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, TRUE};
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

}  // namespace

// Unix paths from the build are reached through Wine's Z: drive.
std::string BuiltProgramPath(const std::string& configured) {
    std::string path = configured;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string LauncherPath() { return BuiltProgramPath(VGALAUNCH_LAUNCHER_PATH); }
std::string FixturePath() { return BuiltProgramPath(VGALAUNCH_FIXTURE_PATH); }

bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory,
                  const std::vector<std::string>& environment, TestProcess& process, const ProcessOutput& output) {
    std::string commandLine = Quoted(program);
    for (const auto& word : arguments)
        commandLine += " " + Quoted(word);
    std::string block = EnvironmentBlock(environment);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    DWORD flags = 0;
    bool redirected = !output.OutputPath.empty() || !output.ErrorPath.empty();
    if (redirected) {
        // A console program writes to the files and gets no console window of its own.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = InheritableFile(output.OutputPath);
        startup.hStdError = InheritableFile(output.ErrorPath);
        flags = CREATE_NO_WINDOW;
    }
    PROCESS_INFORMATION info = {};
    bool started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, block.data(),
                                  directory.empty() ? nullptr : directory.c_str(), &startup, &info);
    // A started child holds its own copies by now, so the parent's are closed whether or not the
    // start worked.
    for (HANDLE file : {startup.hStdOutput, startup.hStdError}) {
        if (redirected && file)
            CloseHandle(file);
    }
    if (!started)
        return false;
    CloseHandle(info.hThread);
    process.Handle = static_cast<long long>(reinterpret_cast<INT_PTR>(info.hProcess));
    process.Running = true;
    return true;
}

bool WaitProcess(TestProcess& process, int timeoutMs, int& exitStatus) {
    if (!process.Running)
        return false;
    if (WaitForSingleObject(HandleOf(process), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) !=
        WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(HandleOf(process), &code);
    exitStatus = static_cast<int>(code);
    CloseHandle(HandleOf(process));
    process.Running = false;
    return true;
}

void KillProcess(TestProcess& process) {
    if (!process.Running)
        return;
    TerminateProcess(HandleOf(process), 137);
    // TerminateProcess can return before the process is gone; after this wait it no longer holds
    // files open in a folder about to be removed.
    WaitForSingleObject(HandleOf(process), INFINITE);
    CloseHandle(HandleOf(process));
    process.Running = false;
}

std::string CurrentProgramPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::string(path, length);
}

std::string MakeTempFolder() {
    char base[MAX_PATH];
    GetTempPathA(sizeof(base), base);
    for (unsigned attempt = 0;; ++attempt) {
        std::string path = std::string(base) + "vgalaunch-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(GetTickCount()) + "-" + std::to_string(attempt);
        // CreateDirectoryA fails on an existing name, so success means that the folder is new.
        // Only a name already taken leads to another attempt; other errors give an empty path.
        if (CreateDirectoryA(path.c_str(), nullptr))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::string();
    }
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}
