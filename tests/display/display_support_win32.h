// What the Windows display tests share: the record layouts, a look at the display from another
// process, and putting the display back between cases.
#pragma once

#include <string>

#include "launch/platform.h"

// Byte offsets of the ANSI DEVMODE fields the checks look at, as the platform reads them.
namespace ModeOffset {
const size_t Size = 36;         // dmSize, 16 bits
const size_t DriverExtra = 38;  // dmDriverExtra, 16 bits
const size_t Fields = 40;       // dmFields, 32 bits
const size_t BitsPerPel = 104;  // dmBitsPerPel
const size_t PelsWidth = 108;   // dmPelsWidth
const size_t PelsHeight = 112;  // dmPelsHeight
const size_t RecordEnd = 148;   // the record the launcher hands over ends here
}  // namespace ModeOffset

unsigned ReadLittleEndian(const DisplayModeRecord& record, size_t offset, size_t width);

// What SaveCurrentMode leaves when the platform cannot report the mode: zeros and dmSize 148.
DisplayModeRecord UnfilledRecord();

// The mode in force as a freshly started fixture program reports it, e.g. "1024x768x32".
std::string ModeSeenByAnotherProcess();

// The mode as this process sees it, e.g. "1024x768x32".
std::string ModeSeenHere();

// Switches the display to width x height directly, without the launcher's code; true on success.
bool SwitchDisplay(int width, int height);

// Back to the mode stored in the platform's settings (the prefix's default).
void ResetDisplay();
