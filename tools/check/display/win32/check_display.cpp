// The check tool's Windows display pieces: the recorded DEVMODE in words, and why 640x480x8 is
// refused.
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "check_display.h"
#include "display_answer.h"
#include "windows_facts.h"

namespace {

// Every answer of ChangeDisplaySettingsA by its header name, and what it means for the launcher.
struct AnswerName {
    LONG Code;
    const char* Name;
    const char* Meaning;
};

const AnswerName AnswerNames[] = {
    {DISP_CHANGE_SUCCESSFUL, "DISP_CHANGE_SUCCESSFUL", "the mode can be set"},
    {DISP_CHANGE_RESTART, "DISP_CHANGE_RESTART", "the mode needs a restart of Windows, which counts as a refusal"},
    {DISP_CHANGE_FAILED, "DISP_CHANGE_FAILED", "the display driver failed the mode"},
    {DISP_CHANGE_BADMODE, "DISP_CHANGE_BADMODE", "the display offers no such mode"},
    {DISP_CHANGE_NOTUPDATED, "DISP_CHANGE_NOTUPDATED", "the settings could not be written"},
    {DISP_CHANGE_BADFLAGS, "DISP_CHANGE_BADFLAGS", "the flags were refused"},
    {DISP_CHANGE_BADPARAM, "DISP_CHANGE_BADPARAM", "a parameter was refused"},
    {DISP_CHANGE_BADDUALVIEW, "DISP_CHANGE_BADDUALVIEW", "the system is DualView capable"},
};

// The depths below `below` at which the display lists a mode of `width` x `height` (a width of 0:
// of any size), e.g. "16, 32"; empty when it lists none.
std::string ListedDepthsText(int width, int height, int below) {
    int depths[MaxListedDepths];
    int count = ListedDepths(width, height, depths);
    std::string text;
    for (int i = 0; i < count && depths[i] < below; ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(depths[i]);
    return text;
}

// Where the refusal comes from, where the system tells it. Windows 8 and later emulate 8 bits per
// pixel for a program that asks (as this one, whose manifest names no later Windows than 7), so
// there a display that refuses is held at 32 bits by its driver.
std::string RefusalCause() {
    if (InRemoteSession())
        return "; this is a Remote Desktop session, whose display driver offers no mode changes";
    if (IsWindows8OrLater())
        return "; Windows 8 and later emulate 8-bit colour for programs that ask, so this refusal comes from the "
               "display driver (Hyper-V's display, for one, refuses), not from the Windows version";
    return "";
}

}  // namespace

std::string DisplayAnswerText(long answer) {
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == answer)
            return std::string(entry.Name) + " (" + std::to_string(answer) + "): " + entry.Meaning;
    }
    return std::to_string(answer);
}

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    DEVMODEA record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, mode.Bytes, ModeRecordSize);
    if (record.dmFields == 0)
        return {false, 0, 0, 0, 0, "no mode recorded: the current display settings cannot be read"};
    ModeFacts facts = {true,
                       static_cast<int>(record.dmPelsWidth),
                       static_cast<int>(record.dmPelsHeight),
                       static_cast<int>(record.dmBitsPerPel),
                       0,
                       ""};
    facts.Text = std::to_string(record.dmPelsWidth) + "x" + std::to_string(record.dmPelsHeight) + ", " +
                 std::to_string(record.dmBitsPerPel) + " bits per pixel";
    if (record.dmDisplayFrequency > 1) {  // 0 and 1 stand for the hardware's default rate
        facts.RefreshHz = record.dmDisplayFrequency;
        facts.Text += ", " + std::to_string(record.dmDisplayFrequency) + " Hz";
    }
    return facts;
}

std::string ExplainRefusal(const DisplayModeRecord& target) {
    LONG answer = target.Answer.TestCode;
    std::string text = "Windows answers ";
    const AnswerName* known = nullptr;
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == answer)
            known = &entry;
    }
    text += known ? std::string(known->Name) + " (" + std::to_string(answer) + ")" : std::to_string(answer);
    text += " to a test of 640 x 480 at 8 bits per pixel";
    if (known)
        text += std::string(": ") + known->Meaning;
    std::string depths = ListedDepthsText(640, 480, INT_MAX);
    text += depths.empty() ? "; it lists no 640 x 480 mode at all"
                           : "; it lists 640 x 480 at " + depths + " bits per pixel";
    std::string low = ListedDepthsText(0, 0, 32);
    text += low.empty() ? "; it lists no mode below 32 bits per pixel at all"
                        : "; below 32 bits per pixel it lists modes at " + low + " bits per pixel";
    return text + RefusalCause();
}

// DISP_CHANGE_BADMODE as "disp-change-badmode".
std::string ReasonCode(const DisplayModeRecord& record) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    std::memcpy(&mode, record.Bytes, ModeRecordSize);
    if (record.Answer.TestCode == DISP_CHANGE_SUCCESSFUL)
        return mode.dmFields == 0 ? "settings-unreadable" : "";
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == record.Answer.TestCode) {
            std::string code = entry.Name;
            for (char& c : code)
                c = c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            return code;
        }
    }
    return "disp-change-unknown";
}

namespace {

// Wine gives its own ntdll an export of its version, which Windows' lacks.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

std::string TargetModeRemedy(const std::string& refusalCode) {
    if (refusalCode.empty() || refusalCode == "mode-not-recorded" || refusalCode == "settings-unreadable")
        return "";
    if (UnderWine())
        return "run the launcher in a Wine virtual desktop, which grants the mode to the program that asks: "
               "wine explorer /desktop=Game,1024x768 vgalaunch.exe (or \"Emulate a virtual desktop\" in winecfg)";
    return "start the launcher on the computer's own screen, outside Remote Desktop and outside a virtual machine, "
           "with the graphics card's own driver rather than a basic display driver: those refuse 256 colours";
}

// Windows keeps no display lease, and so no lock of one: each launcher records and restores the
// mode by itself.
void WaitBrieflyOnDisplay() {}
LeaseReport LookAtLease(DisplayModeRecord&) { return {"", "{\"state\":\"none\"}", ""}; }
