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

const char PlatformHelpLine[] = "  /?, -?      the same as --help\n  /json       the same as --json\n"
                                "  /try        the same as --try\n  /restore    the same as --restore\n";

bool IsPlatformJsonWord(const char* argument) { return std::string(argument) == "/json"; }
bool IsPlatformRestoreWord(const char* argument) { return std::string(argument) == "/restore"; }

bool IsPlatformTryWord(const char* argument) { return std::string(argument) == "/try"; }

bool IsPlatformHelpWord(const char* argument) {
    return std::string(argument) == "/?" || std::string(argument) == "-?";
}

// A mutex: no folder.
std::string GuardFolder(const GuardAnswer&, std::string& reason) {
    reason.clear();
    return "";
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

std::string GuardRefusalCode(const char* name, const GuardAnswer&) {
    return std::string(name).find('\\') != std::string::npos ? "mutex-name-backslash" : "mutex-name-refused";
}

// Windows does not tell which process holds a mutex: the person looks for it by name.
std::string FindGuardHolder(const GuardAnswer&, const std::string& taskProgram, long& pid) {
    pid = 0;
    std::string task = taskProgram.empty() ? "" : " and for the task program, " + Quoted(taskProgram);
    return "To find it, open Task Manager (Ctrl+Shift+Esc) and look for \"vgalaunch.exe\"" + task + ".";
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

namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// A character of the ANSI code page that a person sees as what it is: kept as it is, for
// WriteToConsole to hand over as UTF-16.
size_t ShowInConsole(const std::string& bytes, size_t at, std::string& out) {
    size_t length = IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
    wchar_t wide[2];
    int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data() + at, static_cast<int>(length), wide, 2);
    if (units != 1 || !IsVisibleCharacter(wide[0]))
        return 0;
    out.append(bytes, at, length);
    return length;
}

std::wstring Wide(const std::string& bytes, UINT codePage) {
    int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], units);
    return wide;
}

}  // namespace

// Whatever the console's code page, the characters reach it as UTF-16.
CharacterShow ConsoleCharacters() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ? ShowInConsole : nullptr; }

int WriteToConsole(const std::string& text) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsConsole(output))
        return -1;
    std::wstring wide = Wide(text, CP_ACP);
    for (size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(wide.size() - at < 4096 ? wide.size() - at : 4096);
        if (!WriteConsoleW(output, wide.data() + at, chunk, &written, nullptr) || written == 0)
            return 0;
        at += written;
    }
    return 1;
}

std::string NativeTextAsUtf8(const std::string& bytes) {
    std::wstring wide = Wide(bytes, CP_ACP);
    int units = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], length, nullptr, nullptr);
    return utf8;
}
