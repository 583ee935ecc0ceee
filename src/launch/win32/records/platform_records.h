// The Windows records behind the platform operations.
#pragma once

#include "platform_answers.h"

// The ANSI DEVMODE as the display calls take it: the record up to and including dmReserved2,
// whatever size the headers give the type.
constexpr int ModeRecordSize = 148;

// Room is kept for the whole DEVMODEA of the headers (156 bytes). Storage is kept as bytes so that
// no platform header leaks into the launch sequence; the provider copies it to and from a DEVMODEA.
struct DisplayModeRecord {
    alignas(8) unsigned char Bytes[156];
    DisplayAnswer Answer;  // what the operation that filled it met (platform_inspect.h)
};

struct InstanceGuard {
    void* Handle;        // the named mutex, or null where it could not be created
    GuardAnswer Answer;  // why the state is what it is (platform_inspect.h)
};

struct SettingsFile {
    void* Handle;  // the file's handle, or INVALID_HANDLE_VALUE
};
