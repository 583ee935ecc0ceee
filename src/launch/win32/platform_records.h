// The Windows records behind the launch operations.
#pragma once

// The ANSI DEVMODE as the display calls take it: the first 148 bytes are the record, whatever
// size the headers give the type; room is kept for the whole DEVMODEA of the headers (156 bytes).
// Storage is kept as bytes so that no platform header leaks into the launch sequence; the
// provider copies it to and from a DEVMODEA.
struct DisplayModeRecord {
    alignas(8) unsigned char Bytes[156];
};

struct InstanceGuard {
    void* Handle;  // the named mutex, or null where it could not be created
};
