// The display operations on the Win32 display settings, with the ANSI DEVMODE record.
#include <windows.h>

#include <stddef.h>
#include <string.h>

#include "launch/platform.h"

namespace {

const DWORD TargetFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;

static_assert(sizeof(DisplayModeRecord) >= sizeof(DEVMODEA), "the record must hold a whole DEVMODEA");
static_assert(offsetof(DEVMODEA, dmPanningWidth) == ModeRecordSize, "DEVMODEA layout");

// The whole record zero, then its size; dmDriverExtra stays 0, so no driver bytes follow.
void PrepareModeRecord(DEVMODEA& mode) {
    memset(&mode, 0, ModeRecordSize);
    mode.dmSize = ModeRecordSize;
}

// The record's bytes are copied in and out rather than viewed in place, so the storage stays
// plain bytes and no platform header reaches the launch sequence.
void StoreModeRecord(const DEVMODEA& mode, DisplayModeRecord& record) { memcpy(record.Bytes, &mode, ModeRecordSize); }

void LoadModeRecord(const DisplayModeRecord& record, DEVMODEA& mode) {
    memset(&mode, 0, sizeof(mode));
    memcpy(&mode, record.Bytes, ModeRecordSize);
}

}  // namespace

void SaveCurrentMode(DisplayModeRecord& savedMode) {
    DEVMODEA mode;
    PrepareModeRecord(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    StoreModeRecord(mode, savedMode);
    savedMode.Answer.TestCode = DISP_CHANGE_SUCCESSFUL;
}

bool TestTargetMode(DisplayModeRecord& targetMode) {
    DEVMODEA mode;
    PrepareModeRecord(mode);
    mode.dmFields = TargetFields;
    mode.dmBitsPerPel = 8;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    StoreModeRecord(mode, targetMode);
    targetMode.Answer.TestCode = ChangeDisplaySettingsA(&mode, CDS_TEST);
    // DISP_CHANGE_RESTART is a refusal as much as any failure: the mode cannot be had now.
    return targetMode.Answer.TestCode == DISP_CHANGE_SUCCESSFUL;
}

// A record that the current mode could not be read into names no field; handed over, it would
// make the platform fall back to its stored default mode.
bool NamesMode(const DisplayModeRecord& mode) {
    DEVMODEA record;
    LoadModeRecord(mode, record);
    return record.dmFields != 0;
}

void ApplyMode(const DisplayModeRecord& mode) {
    if (!NamesMode(mode))
        return;
    DEVMODEA record;
    LoadModeRecord(mode, record);
    ChangeDisplaySettingsA(&record, 0);
}
