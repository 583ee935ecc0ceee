// The Windows records behind the launch operations.
#pragma once

// The ANSI DEVMODE as the display calls take it: the first 148 bytes are the record, whatever
// size the headers give the type. Storage is kept as bytes so that no platform header leaks into
// the launch sequence; the provider views it as a DEVMODEA.
struct DisplayModeRecord {
    alignas(8) unsigned char Bytes[156];
};

struct InstanceGuard {
    void* Handle;  // the named mutex, or null where it could not be created
};
