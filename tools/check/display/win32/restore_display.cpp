// --restore on Windows: the mode that Windows keeps in its display settings, back now.
#include <windows.h>

#include <cstring>
#include <string>

#include "check_display.h"
#include "display_answer.h"
#include "exit_status.h"

namespace {

// The mode `which` (ENUM_CURRENT_SETTINGS, ENUM_REGISTRY_SETTINGS) as a record; one naming no field
// where it cannot be read.
DisplayModeRecord ReadMode(DWORD which) {
    DisplayModeRecord record;
    std::memset(&record, 0, sizeof record);
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = ModeRecordSize;
    if (!EnumDisplaySettingsA(nullptr, which, &mode))
        mode.dmFields = 0;
    std::memcpy(record.Bytes, &mode, ModeRecordSize);
    return record;
}

}  // namespace

// The launcher's switch is made for the session only (flags 0): Windows' stored settings still
// hold the mode from before, and ChangeDisplaySettingsA(NULL, 0) puts them back in force.
std::string RestoreDisplayNow(int& status) {
    DisplayModeRecord stored = ReadMode(ENUM_REGISTRY_SETTINGS);
    DisplayModeRecord current = ReadMode(ENUM_CURRENT_SETTINGS);
    ModeFacts kept = DescribeMode(stored);
    std::string what = "the mode Windows keeps in its display settings" + (kept.Known ? ", " + kept.Text : "");
    status = 0;
    if (kept.Known && NamesMode(current) && SameMode(stored, current))
        return "Nothing to put back: the display shows " + what + ".\n";
    LONG answer = ChangeDisplaySettingsA(nullptr, 0);
    if (answer == DISP_CHANGE_SUCCESSFUL)
        return "Put back: " + what + ".\n";
    status = ExitRestoreFailed;
    return "Not put back: " + what + ". Windows answers " + DisplayAnswerText(answer) +
           ". Set the screen's usual resolution in Display settings (right-click the desktop).\n";
}
