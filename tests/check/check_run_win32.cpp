#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "check_run.h"
#include "fixture_display.h"
#include "test_process.h"

namespace {

const DWORD TimeLimitMs = 60000;

std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string Quoted(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string NameOf(const std::string& entry) {
    std::string name = entry.substr(0, entry.find('=', 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name;
}

std::string EnvironmentBlock(const std::vector<std::string>& changes) {
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; *entry; entry += std::strlen(entry) + 1) {
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || NameOf(change) == NameOf(entry);
        if (!replaced)
            block += std::string(entry) + '\0';
    }
    FreeEnvironmentStringsA(strings);
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos)
            block += change + '\0';
    }
    return block + '\0';
}

HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE HeldSettings = INVALID_HANDLE_VALUE;

}  // namespace

CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
    CheckRun run;
    std::string capture = MakeTempFolder();
    std::string out = capture + "\\out", err = capture + "\\err";
    std::string program = WindowsPath(VGALAUNCH_CHECK_PATH);
    std::string commandLine = Quoted(program);
    for (const auto& word : arguments)
        commandLine += " " + Quoted(word);
    std::string block = EnvironmentBlock(environment);

    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = InheritableFile(out);
    startup.hStdError = InheritableFile(err);
    PROCESS_INFORMATION process = {};
    if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, block.data(),
                       folder.c_str(), &startup, &process)) {
        if (WaitForSingleObject(process.hProcess, TimeLimitMs) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process.hProcess, &code);
            run.Ended = true;
            run.Status = static_cast<int>(code);
        } else {
            TerminateProcess(process.hProcess, 137);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    run.Out = ReadFile(out);
    run.Err = ReadFile(err);
    RemoveTree(capture);
    return run;
}

// Without an X server Wine has no display that could take 640x480x8.
std::vector<std::string> RefusingEnvironment() { return {}; }

// The Wine virtual desktop that scripts/wine-desktop sets up around the whole test program.
bool AcceptingDisplay(std::vector<std::string>& environment, std::string& problem) {
    environment.clear();
    const char* desktop = std::getenv("VGALAUNCH_WINE_DESKTOP");
    if (desktop && *desktop)
        return true;
    problem = "not running in a Wine virtual desktop (scripts/wine-desktop sets VGALAUNCH_WINE_DESKTOP)";
    return false;
}

std::string DisplayNow(const std::vector<std::string>&) { return CurrentDisplayMode(); }

void WriteNonProgram(const TestFolder& folder, const std::string& name) {
    folder.Write(name, "this is a text, not a program\r\n");
}

// Opened with no sharing at all, so that no other open succeeds while it is held.
void MakeSettingsUnreadable(const TestFolder& folder) {
    folder.Write("Settings.ini", "#ProjectName: \"Held\"\r\n");
    HeldSettings = CreateFileA(folder.At("Settings.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
}

void ReleaseSettings(const TestFolder&) {
    if (HeldSettings != INVALID_HANDLE_VALUE)
        CloseHandle(HeldSettings);
    HeldSettings = INVALID_HANDLE_VALUE;
}

bool CheckRunsInCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}
