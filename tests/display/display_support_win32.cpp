/*
 * Builds and reads raw display mode records and looks at or changes the mode, both in this process
 * and through a freshly started Look.exe, whose run record carries the mode it saw.
 */
#include "display_support_win32.h"

#include <windows.h>

#include <string.h>

#include "fixture_display.h"
#include "fixture_files.h"
#include "test_process.h"

unsigned ReadLittleEndian(const DisplayModeRecord& record, size_t offset, size_t width) {
    unsigned value = 0;
    // Goes from the highest byte down: bytes 0x94 0x00 with width 2 give 0, then 148.
    for (size_t i = width; i-- > 0;)
        value = value << 8 | record.Bytes[offset + i];
    return value;
}

DisplayModeRecord UnfilledRecord() {
    DisplayModeRecord record;
    memset(record.Bytes, 0, sizeof(record.Bytes));
    record.Bytes[ModeOffset::Size] = 148;
    return record;
}

std::string ModeSeenByAnotherProcess() {
    TestFolder folder;
    folder.AddFixture("Look.exe");
    TestProcess look;
    int status = -1;
    if (!StartProcess(folder.At("Look.exe"), {}, folder.Path, {}, look))
        return "not started";
    if (!WaitProcess(look, 60000, status)) {
        KillProcess(look);
        return "did not end";
    }
    auto runs = folder.Runs("Look.exe");
    // Several records count as a failure too, since the mode would then be ambiguous.
    return runs.size() == 1 ? runs[0].at("mode") : "no record";
}

std::string ModeSeenHere() { return CurrentDisplayMode(); }

bool SwitchDisplay(int width, int height) { return ChangeDisplayMode(width, height); }

void ResetDisplay() { ChangeDisplaySettingsA(nullptr, 0); }
