// The Windows display's record behind the display operations.
#pragma once

#include "display_answers.h"

// The ANSI DEVMODE as the display calls take it: the record up to and including dmReserved2,
// whatever size the headers give the type.
constexpr int ModeRecordSize = 148;

// Room is kept for the whole DEVMODEA of the headers (156 bytes). Storage is kept as bytes so that
// no platform header leaks into the launch sequence; the provider copies it to and from a DEVMODEA.
struct DisplayModeRecord {
    alignas(8) unsigned char Bytes[156];
    DisplayAnswer Answer;  // what the operation that filled it met (platform_inspect.h)
};
