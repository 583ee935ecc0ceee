/* What both Windows floor programs do last: start .\Morlix.exe with the command line "arg", as the
   launcher's runner does, and wait for it. */
#pragma once

#include <windows.h>

static void StartMorlixAndWait(void) {
    char command[] = "arg";
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    DWORD code;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(".\\Morlix.exe", command, 0, 0, TRUE, 0, 0, 0, &startup, &process))
        return;
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}
