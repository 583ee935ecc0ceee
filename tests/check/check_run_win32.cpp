#include <windows.h>

#include <cstdlib>

#include "check_run.h"
#include "fixture_display.h"
#include "test_process.h"

namespace {

HANDLE HeldSettings = INVALID_HANDLE_VALUE;

}  // namespace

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

// Wine reaches the host's /dev/full through its Z: drive.
std::string FullDevice() { return "Z:\\dev\\full"; }

std::vector<std::string> PlatformHelpWords() { return {"/?", "-?"}; }

bool ArisesHere(WarningPlatforms) { return true; }
bool NamesReadInAnsi() { return GetACP() != CP_UTF8; }
bool GuardRefusesBackslash() { return true; }

bool NamesDifferByCase() { return false; }

const char Separator[] = "\\";
const char LauncherFile[] = "vgalaunch.exe";

std::string FromRoot(const std::string& parts) {
    std::string path = "C:\\" + parts;
    for (char& c : path)
        c = c == '/' ? '\\' : c;
    return path;
}

std::vector<std::string> PlatformTryWords() { return {"/try"}; }

std::vector<std::string> PlatformJsonWords() { return {"/json"}; }
std::vector<std::string> PlatformRestoreWords() { return {"/restore"}; }

// Headless Wine answers the test with DISP_CHANGE_BADMODE.
std::string RefusalWords() { return "DISP_CHANGE_BADMODE (-2)"; }

std::string RefusalCodeHere() { return "disp-change-badmode"; }

std::string HolderWords(const TestProcess&, const TestFolder&) {
    return "open Task Manager (Ctrl+Shift+Esc) and look for \"vgalaunch.exe\" and for the program it runs, "
           "\"Demo.exe\" or \"Morlix.exe\"";
}

long long HolderPid(const TestProcess&) { return 0; }

std::string OldProgramCode(const std::string& kind) { return kind; }
std::string OldProgramWords() { return "64-bit Windows runs no MS-DOS or 16-bit program at all"; }
std::vector<std::string> OldProgramStepWords() { return {}; }

std::string AdviceWords(const std::string& what) {
    if (what == "utf16")
        return "Save it as ANSI";
    if (what == "byte-order-mark")
        return "\"UTF-8\" rather than \"UTF-8 with BOM\"";
    return "Windows hides known extensions";
}

// The tests run under Wine, whose ntdll has an export of its own version.
std::string RemedyWords() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    return wine ? "Wine virtual desktop" : "outside Remote Desktop";
}

void MakeStartable(const TestFolder&, const std::string&) {}

bool ShowsCharacters(std::vector<std::string>&) { return false; }

std::vector<RefusingCase> RefusingDisplays(std::string& problem) {
    problem.clear();
    return {{"headless", RefusingEnvironment()}};
}

std::vector<std::string> TemporaryFolderIn(const std::string& folder) { return {"TMP=" + folder, "TEMP=" + folder}; }

std::vector<std::string> ScreenDetailFields() { return {"bitspixel", "planes", "sizepalette"}; }

// Wine, like Windows 8 and later, runs the desktop at 32 bits whatever the launcher set.
std::string ScreenOnAcceptingDisplay() { return ""; }

std::string PaletteStepWords() {
    return "give it its own: right-click \"Demo.exe\" in Explorer, Properties, the Compatibility tab, tick \"Reduced "
           "color mode\" and choose \"8-bit (256) color\"";
}
