#include "windows_facts.h"

#include <windows.h>

namespace {

// RtlGetVersion is ntdll's own, so it answers the true version: GetVersionEx answers as the
// manifest's newest supportedOS entry lets it (Windows 7 here), whatever the system.
typedef LONG(WINAPI* RtlGetVersionCall)(OSVERSIONINFOW*);

bool TrueVersion(OSVERSIONINFOW& version) {
    version = {};
    version.dwOSVersionInfoSize = sizeof version;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    FARPROC call = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (!call)
        return false;
    RtlGetVersionCall rtlGetVersion;
    static_assert(sizeof rtlGetVersion == sizeof call, "a function pointer");
    CopyMemory(&rtlGetVersion, &call, sizeof call);
    return rtlGetVersion(&version) == 0;
}

}  // namespace

bool IsWindows8OrLater() {
    OSVERSIONINFOW version;
    if (!TrueVersion(version))
        return false;
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

bool InRemoteSession() { return GetSystemMetrics(SM_REMOTESESSION) != 0; }
