// The check tool's console, help words, guard refusal and name code page on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "check_system.h"
#include "text_form.h"

namespace {

bool OwnConsole = false;

const char ConsoleTitle[] = "vgalaunch-check";

std::string ErrorName(DWORD error) {
    switch (error) {
    case ERROR_PATH_NOT_FOUND: return "ERROR_PATH_NOT_FOUND";
    case ERROR_INVALID_HANDLE: return "ERROR_INVALID_HANDLE";
    case ERROR_INVALID_NAME: return "ERROR_INVALID_NAME";
    case ERROR_ACCESS_DENIED: return "ERROR_ACCESS_DENIED";
    case ERROR_FILENAME_EXCED_RANGE: return "ERROR_FILENAME_EXCED_RANGE";
    }
    return "error";
}

}  // namespace

// Explorer gives a console program a new console of its own; cmd, a script or a pipe share theirs
// with the tool. Only a console that a person can answer counts: a program started with its input
// redirected (a pipe, a file, none) is never kept waiting.
void NoteConsole() {
    DWORD processes[2];
    DWORD mode = 0;
    OwnConsole = GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
    // The window then says what it is instead of the program's path.
    if (OwnConsole)
        SetConsoleTitleA(ConsoleTitle);
}

void EndOfRun() {
    if (!OwnConsole)
        return;
    std::fputs("\nPress Enter to close\n", stderr);
    std::fflush(stderr);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
}

const char PlatformHelpLine[] = "  /?, -?      the same as --help\n  /json       the same as --json\n";

bool IsPlatformJsonWord(const char* argument) { return std::string(argument) == "/json"; }

bool IsPlatformHelpWord(const char* argument) {
    return std::string(argument) == "/?" || std::string(argument) == "-?";
}

// The last-error code of the launcher's own CreateMutexA.
std::string GuardRefusal(const char* name, const GuardAnswer& answer) {
    DWORD error = answer.Error;
    std::string code = ErrorName(error) + " (" + std::to_string(error) + ")";
    if (std::string(name).find('\\') != std::string::npos)
        return "Windows refuses it as a mutex name with " + code +
               ": a backslash is allowed only after \"Global\" or \"Local\"";
    return "Windows refuses it as a mutex name with " + code;
}

std::string Utf8NameProblem() {
    UINT codePage = GetACP();
    if (codePage == CP_UTF8)
        return "";
    return "Windows reads a program name in the ANSI code page, here " + std::to_string(codePage) +
           ", where these bytes are other characters";
}

const char PathSeparators[] = "\\/:";
const char LauncherFileName[] = "vgalaunch.exe";
const bool NamesDifferInCase = false;

std::string StartInAdvice(const std::string& folder) {
    return "set the shortcut's \"Start in\" to " + Quoted(folder) + " (right-click the shortcut, Properties)";
}

// The console window's width; else COLUMNS where it is set; else 80.
int ConsoleWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    const char* columns = std::getenv("COLUMNS");
    int width = columns ? std::atoi(columns) : 0;
    return width > 0 ? width : 80;
}
