/* The second floor under Wine: nothing but starting .\Morlix.exe with the command line "arg" and
   waiting for it, so that the cost of the display calls themselves shows. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    char command[] = "arg";
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessA(".\\Morlix.exe", command, 0, 0, TRUE, 0, 0, 0, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    (void)instance, (void)previous, (void)commandLine, (void)show;
    return 0;
}
