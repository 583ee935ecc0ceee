// vgalaunch-check started as Explorer starts it (a new console of its own, its standard handles
// that console's) keeps the console open until Enter; from cmd, a pipe or with its input
// redirected it ends by itself. Runs in a Wine virtual desktop, where a new console is a window
// that can be read and typed into, and whose display accepts 640x480x8: with Demo.exe present the
// tool's outcome is the task program, status 0.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "fixture_files.h"
#include "launcher_run.h"
#include "test_process.h"

namespace {

const int TimeLimitMs = 60000;

std::string CheckPath() { return BuiltProgramPath(VGALAUNCH_CHECK_PATH); }

struct Started {
    PROCESS_INFORMATION Info = {};
    bool Ok = false;
};

Started Start(std::string commandLine, const std::string& folder, DWORD flags, const STARTUPINFOA& startup,
              BOOL inherit = FALSE) {
    Started started;
    STARTUPINFOA copy = startup;
    started.Ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, inherit, flags, nullptr, folder.c_str(),
                                &copy, &started.Info);
    return started;
}

// Ends it if it still runs; its exit status, or -1 when it had to be ended.
int Finish(Started& started, int waitMs) {
    int status = -1;
    if (WaitForSingleObject(started.Info.hProcess, static_cast<DWORD>(waitMs)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(started.Info.hProcess, &code);
        status = static_cast<int>(code);
    } else {
        TerminateProcess(started.Info.hProcess, 137);
        WaitForSingleObject(started.Info.hProcess, INFINITE);
    }
    CloseHandle(started.Info.hProcess);
    CloseHandle(started.Info.hThread);
    return status;
}

bool Ended(const Started& started) { return WaitForSingleObject(started.Info.hProcess, 0) == WAIT_OBJECT_0; }

// The console window, once the tool has found the console its own and named it.
bool WaitForConsoleWindow(const Started& started) {
    for (int waited = 0; waited < TimeLimitMs && !Ended(started); waited += 50) {
        if (FindWindowA(nullptr, "vgalaunch-check"))
            return true;
        Sleep(50);
    }
    return false;
}

// The console's characters, as UTF-8.
std::string ScreenText() {
    HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    std::wstring wide;
    std::string text;
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
        wide.resize(static_cast<size_t>(info.dwSize.X) * static_cast<size_t>(info.dwSize.Y));
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, wide.data(), static_cast<DWORD>(wide.size()), COORD{0, 0}, &got);
        text.resize(got * 3);
        int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(got), text.data(),
                                         static_cast<int>(text.size()), nullptr, nullptr);
        text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    }
    if (screen != INVALID_HANDLE_VALUE)
        CloseHandle(screen);
    return text;
}

bool PressEnter() {
    HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return false;
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
        keys[i].Event.KeyEvent.uChar.AsciiChar = '\r';
    }
    DWORD written = 0;
    bool pressed = WriteConsoleInputA(input, keys, 2, &written) && written == 2;
    CloseHandle(input);
    return pressed;
}

// Starts the tool in a new console of its own as a child of a process that has ended by the time
// the tool looks: as from a Unix shell under Wine, which gives the tool no Windows parent. The
// stand-in parent is a cmd.exe held suspended, ended once the tool exists, before the tool runs.
Started StartOrphaned(const std::string& folder, const STARTUPINFOA& startup) {
    Started parent = Start("cmd.exe /c exit", folder, CREATE_SUSPENDED | CREATE_NO_WINDOW, startup);
    Started orphan;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string buffer(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer.data());
    if (parent.Ok && InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PARENT_PROCESS, &parent.Info.hProcess,
                                  sizeof(HANDLE), nullptr, nullptr)) {
        STARTUPINFOEXA extended = {};
        extended.StartupInfo = startup;
        extended.StartupInfo.cb = sizeof(extended);
        extended.lpAttributeList = attributes;
        std::string commandLine = "\"" + CheckPath() + "\"";
        orphan.Ok = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                   CREATE_NEW_CONSOLE | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                   folder.c_str(), &extended.StartupInfo, &orphan.Info);
        DeleteProcThreadAttributeList(attributes);
    }
    if (parent.Ok) {
        TerminateProcess(parent.Info.hProcess, 0);
        Finish(parent, TimeLimitMs);
    }
    if (orphan.Ok)
        ResumeThread(orphan.Info.hThread);
    return orphan;
}

class ConsoleWait : public ::testing::Test {
protected:
    TestFolder Folder;
    void SetUp() override {
        Folder.Write("Settings.ini", SettingsFor("Console"));
        Folder.AddFixture(TaskFile);
    }
};

}  // namespace

// A project name with an "é" in the ANSI code page, which the console shows in its own code page.
TEST_F(ConsoleWait, ItsOwnConsoleStaysOpenUntilEnter) {
    Folder.Write("Settings.ini", SettingsFor("Console Caf\xE9"));
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    Started check = Start("\"" + CheckPath() + "\"", Folder.Path, CREATE_NEW_CONSOLE, startup);
    ASSERT_TRUE(check.Ok) << GetLastError();
    bool named = WaitForConsoleWindow(check);
    // Only now that the tool has looked at its console does this test join it.
    std::string screen;
    bool attached = false;
    if (named) {
        FreeConsole();
        attached = AttachConsole(check.Info.dwProcessId);
    }
    for (int waited = 0; attached && waited < TimeLimitMs; waited += 50) {
        screen = ScreenText();
        if (screen.find("Press Enter to close") != std::string::npos || Ended(check))
            break;
        Sleep(50);
    }
    bool waiting = !Ended(check);
    bool pressed = attached && PressEnter();
    if (attached)
        FreeConsole();
    int status = Finish(check, TimeLimitMs);
    ASSERT_TRUE(named) << "no console window named vgalaunch-check";
    ASSERT_TRUE(attached) << GetLastError();
    EXPECT_NE(screen.find("Outcome:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\"Console Caf\xC3\xA9\""), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press Enter to close"), std::string::npos) << screen;
    EXPECT_TRUE(waiting) << "it ended without waiting for Enter";
    EXPECT_TRUE(pressed);
    EXPECT_EQ(status, 0) << "it did not end with its outcome's status after Enter";
}

// Started from cmd, the console is cmd's too; with its input redirected, nobody could answer;
// started from a Unix shell under Wine, the terminal stays open without it. Each way it ends by
// itself and prints no prompt.
TEST_F(ConsoleWait, FromCmdOrWithRedirectedInputItEndsByItself) {
    TestFolder capture;
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    HANDLE nul =
        CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE out =
        CreateFileA(capture.At("out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    HANDLE err =
        CreateFileA(capture.At("err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA console = {};
    console.cb = sizeof(console);
    STARTUPINFOA redirected = console;
    redirected.dwFlags = STARTF_USESTDHANDLES;
    redirected.hStdInput = nul;
    redirected.hStdOutput = out;
    redirected.hStdError = err;

    Started fromCmd = Start("cmd.exe /c \"" + CheckPath() + "\"", Folder.Path, CREATE_NEW_CONSOLE, console);
    int cmdStatus = fromCmd.Ok ? Finish(fromCmd, TimeLimitMs) : -2;
    Started fromUnixShell = StartOrphaned(Folder.Path, console);
    int shellStatus = fromUnixShell.Ok ? Finish(fromUnixShell, TimeLimitMs) : -2;
    Started noInput = Start("\"" + CheckPath() + "\"", Folder.Path, CREATE_NEW_CONSOLE, redirected, TRUE);
    int inputStatus = noInput.Ok ? Finish(noInput, TimeLimitMs) : -2;
    for (HANDLE handle : {nul, out, err})
        CloseHandle(handle);

    EXPECT_EQ(cmdStatus, 0) << "from cmd it should end by itself with its outcome's status";
    EXPECT_EQ(shellStatus, 0) << "with no Windows parent (a Unix shell under Wine) it should end by itself";
    EXPECT_EQ(inputStatus, 0) << "with its input redirected it should end by itself";
    EXPECT_NE(capture.Read("out").find("Outcome:"), std::string::npos) << capture.Read("out");
    EXPECT_EQ(capture.Read("err"), "");
}
