// The check tool's Windows pieces: the recorded DEVMODE in words, and a look at a program file.
#include <windows.h>

#include <cstring>
#include <string>

#include "check_platform.h"

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    DEVMODEA record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, mode.Bytes, ModeRecordSize);
    if (record.dmFields == 0)
        return {false, 0, 0, 0, 0, "no mode recorded: the current display settings cannot be read"};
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

std::string ExplainRefusal() { return ""; }

ProgramProbe ProbeProgram(const char* resolvedName) {
    DWORD attributes = GetFileAttributesA(resolvedName);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {ProgramState::Missing, ""};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {ProgramState::Directory, ""};
    DWORD type = 0;
    if (!GetBinaryTypeA(resolvedName, &type))
        return {ProgramState::NotStartable, "not a Windows program"};
    if (type == SCS_32BIT_BINARY)
        return {ProgramState::Startable, "a 32-bit Windows program"};
    if (type == SCS_64BIT_BINARY)
        return {ProgramState::Startable, "a 64-bit Windows program, which needs 64-bit Windows"};
    return {ProgramState::NotStartable, "an MS-DOS or 16-bit program"};
}

std::string CurrentFolder() {
    char folder[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}
