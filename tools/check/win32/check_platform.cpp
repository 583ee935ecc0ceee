// The check tool's Windows pieces: the recorded DEVMODE in words, why 640x480x8 is refused, and a
// look at a program file.
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>

#include "check_platform.h"
#include "display_answer.h"

namespace {

// Every answer of ChangeDisplaySettingsA by its header name, and what it means for the launcher.
struct AnswerName {
    LONG Code;
    const char* Name;
    const char* Meaning;
};

// Searched from the top by DisplayAnswerText, ExplainRefusal and ReasonCode. ReasonCode builds its
// result from Name, so changing the spelling of a name here changes that code as well as the
// sentences.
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
    // ListedDepths fills this array and returns how many entries it used; the entries past that
    // count are never read.
    int depths[MaxListedDepths];
    int count = ListedDepths(width, height, depths);
    std::string text;
    // The loop ends at the first depth that is not under the limit, so it counts on ascending
    // order: 8, 16, 32 with a limit of 32 gives "8, 16".
    for (int i = 0; i < count && depths[i] < below; ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(depths[i]);
    return text;
}

}  // namespace

std::string DisplayAnswerText(long answer) {
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == answer)
            return std::string(entry.Name) + " (" + std::to_string(answer) + "): " + entry.Meaning;
    }
    // An answer that the table lacks is still reported, as its bare number.
    return std::to_string(answer);
}

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    // The recorded bytes are copied into a real DEVMODEA before any member is read. Clearing it
    // first leaves zeros in whatever part ModeRecordSize does not cover.
    DEVMODEA record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, mode.Bytes, ModeRecordSize);
    // dmFields is the mask of members that hold a value, so zero means that nothing was recorded,
    // and the sizes below would be meaningless.
    if (record.dmFields == 0)
        return {false, 0, 0, 0, 0, "no mode recorded: the current display settings cannot be read"};
    // The refresh rate starts at 0 and stays so unless the record names a real one: 1024x768 at 32
    // bits and 60 Hz reads "1024x768, 32 bits per pixel, 60 Hz", while a rate of 1 drops the last
    // part.
    ModeFacts facts = {true, static_cast<int>(record.dmPelsWidth), static_cast<int>(record.dmPelsHeight),
                       static_cast<int>(record.dmBitsPerPel), 0, ""};
    facts.Text = std::to_string(record.dmPelsWidth) + "x" + std::to_string(record.dmPelsHeight) + ", " +
                 std::to_string(record.dmBitsPerPel) + " bits per pixel";
    if (record.dmDisplayFrequency > 1) {  // 0 and 1 stand for the hardware's default rate
        facts.RefreshHz = record.dmDisplayFrequency;
        facts.Text += ", " + std::to_string(record.dmDisplayFrequency) + " Hz";
    }
    return facts;
}

// Builds one sentence out of clauses joined by semicolons: the answer, its meaning, the depths
// listed at 640 x 480, the depths below 32 at any size, and a closing remark.
std::string ExplainRefusal(const DisplayModeRecord& target) {
    LONG answer = target.Answer.TestCode;
    std::string text = "Windows answers ";
    // Stays null for an answer outside the table; the sentence then gives the number alone and
    // leaves out the meaning.
    const AnswerName* known = nullptr;
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == answer)
            known = &entry;
    }
    text += known ? std::string(known->Name) + " (" + std::to_string(answer) + ")" : std::to_string(answer);
    text += " to a test of 640 x 480 at 8 bits per pixel";
    if (known)
        text += std::string(": ") + known->Meaning;
    // INT_MAX as the limit lets every listed depth through.
    std::string depths = ListedDepthsText(640, 480, INT_MAX);
    text += depths.empty() ? "; it lists no 640 x 480 mode at all" : "; it lists 640 x 480 at " + depths + " bits per pixel";
    // Whether the display offers fewer colours at all: Windows 8 and later emulate 8 bits per pixel
    // for a program that asks (as this one, whose manifest names no later Windows than 7), so a
    // display that lists nothing below 32 is held there by something else.
    std::string low = ListedDepthsText(0, 0, 32);
    text += low.empty() ? "; it lists no mode below 32 bits per pixel at all"
                        : "; below 32 bits per pixel it lists modes at " + low + " bits per pixel";
    text += "; Windows 8 and later emulate 8-bit colour for programs that ask, so there a refusal comes from the "
            "display driver, a Remote Desktop session or a virtual machine's display, not from the Windows version";
    return text;
}

// The program kinds that GetBinaryTypeA tells apart and no 64-bit Windows starts.
struct OldProgram {
    DWORD Type;
    const char* Kind;
    const char* Code;
};

// The first row doubles as ProbeProgram's answer for a type found in no row, so the order matters
// there.
const OldProgram OldPrograms[] = {
    {SCS_DOS_BINARY, "an MS-DOS program", "ms-dos"},
    {SCS_WOW_BINARY, "a 16-bit Windows program", "win16"},
    {SCS_PIF_BINARY, "an MS-DOS program's settings file (PIF)", "pif"},
    {SCS_OS216_BINARY, "a 16-bit OS/2 program", "os2"},
    {SCS_POSIX_BINARY, "a POSIX program of the old POSIX subsystem", "posix"},
};

// DISP_CHANGE_BADMODE as "disp-change-badmode".
std::string ReasonCode(const DisplayModeRecord& record) {
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    std::memcpy(&mode, record.Bytes, ModeRecordSize);
    // The recorded mode is looked at only after a successful test; with any other answer, the
    // answer itself decides the code. An empty code means there is nothing to report.
    if (record.Answer.TestCode == DISP_CHANGE_SUCCESSFUL)
        return mode.dmFields == 0 ? "settings-unreadable" : "";
    for (const AnswerName& entry : AnswerNames) {
        if (entry.Code == record.Answer.TestCode) {
            std::string code = entry.Name;
            // Plain ASCII arithmetic, independent of the locale: 'D' becomes 'd' and '_' becomes
            // '-'.
            for (char& c : code)
                c = c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            return code;
        }
    }
    return "disp-change-unknown";
}

// Goes from the general to the particular: whether the name exists, whether it is a folder,
// whether Windows knows it as a program, and then which kind. GetBinaryTypeA alone would fail
// alike for a missing file and for a text file.
ProgramProbe ProbeProgram(const char* resolvedName) {
    DWORD attributes = GetFileAttributesA(resolvedName);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {ProgramState::Missing, "", ""};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {ProgramState::Directory, "", ""};
    DWORD type = 0;
    // GetBinaryTypeA fails for a file that is not an executable, and `type` is then not used.
    if (!GetBinaryTypeA(resolvedName, &type))
        return {ProgramState::NotStartable, "not a Windows program", "not-a-windows-program"};
    if (type == SCS_32BIT_BINARY)
        return {ProgramState::Startable, "a 32-bit Windows program", "win32"};
    if (type == SCS_64BIT_BINARY)
        return {ProgramState::Startable, "a 64-bit Windows program, which needs 64-bit Windows", "win64"};
    const OldProgram* old = &OldPrograms[0];
    for (const OldProgram& entry : OldPrograms) {
        if (entry.Type == type)
            old = &entry;
    }
    return {ProgramState::NotStartable,
            std::string(old->Kind) + ": 64-bit Windows runs no MS-DOS or 16-bit program at all; a 32-bit Windows "
            "(with its MS-DOS support) or an emulator (of MS-DOS, or of an older PC with its Windows) can run it",
            old->Code};
}

std::string CurrentFolder() {
    char folder[MAX_PATH + 1];
    // On success the length leaves out the closing null; with too small a buffer it is the size
    // needed, null included. Only a length below the buffer's size therefore means that the folder
    // is whole, and anything else gives an empty string.
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string OwnFolder() {
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit is cut and the buffer's full size returned, so a length equal to it
    // counts as failure.
    if (length == 0 || length >= sizeof path)
        return "";
    std::string file(path, length);
    size_t backslash = file.find_last_of('\\');
    // A backslash at index 2 is the one after a drive's colon and is kept: "C:\a.exe" gives "C:\",
    // since "C:" alone means the current folder on that drive. "C:\Tools\a.exe" has its last one
    // at 8 and gives "C:\Tools".
    return backslash == std::string::npos ? "" : file.substr(0, backslash == 2 ? 3 : backslash);
}
