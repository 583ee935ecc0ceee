/* The floor for the Windows launcher's refused path: the launcher's Win32 calls and nothing else.
   It reads Settings.ini, takes the mutex, records the mode, tests 640x480x8 with CDS_TEST, and
   starts .\Morlix.exe with the command line "arg" and waits for it. */
#include <windows.h>

#include "start_morlix_win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
    char buffer[4096];
    DWORD got = 0;
    HANDLE file = CreateFileA("Settings.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file != INVALID_HANDLE_VALUE) {
        while (ReadFile(file, buffer, sizeof buffer, &got, 0) && got > 0) {
        }
        CloseHandle(file);
    }
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, 0, FALSE};
    HANDLE mutex = CreateMutexA(&attributes, TRUE, "Bench Project");
    GetLastError();

    DEVMODEA saved, target;
    ZeroMemory(&saved, sizeof saved);
    saved.dmSize = 148;
    EnumDisplaySettingsA(0, ENUM_CURRENT_SETTINGS, &saved);
    ZeroMemory(&target, sizeof target);
    target.dmSize = 148;
    target.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    target.dmBitsPerPel = 8;
    target.dmPelsWidth = 640;
    target.dmPelsHeight = 480;
    ChangeDisplaySettingsA(&target, CDS_TEST);

    if (GetFileAttributesA(".\\Morlix.exe") != INVALID_FILE_ATTRIBUTES)
        StartMorlixAndWait();
    ReleaseMutex(mutex);
    (void)instance, (void)previous, (void)commandLine, (void)show;
    return 0;
}
