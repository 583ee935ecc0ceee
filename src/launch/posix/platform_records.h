// The Linux records behind the platform operations.
#pragma once

constexpr int MaxModeOutputs = 16;

// One output's configuration as RandR sets it: the one recorded at the start, or 640x480 on that
// output alone. ApplyMode hands every field back as it stands.
struct DisplayModeRecord {
    bool Valid;                       // false: nothing was recorded (or no display), apply nothing
    unsigned long Crtc;               // RRCrtc of the output
    unsigned long Output;             // the RROutput the record is for
    unsigned long Mode;               // RRMode id (so the very timing and refresh rate)
    int X, Y;                         // CRTC position
    unsigned short Rotation;
    int OutputCount;
    unsigned long Outputs[MaxModeOutputs];  // every output driven by the CRTC
    int ScreenWidth, ScreenHeight;          // pixels
    int ScreenWidthMm, ScreenHeightMm;      // millimetres
};

struct InstanceGuard {
    int Descriptor;  // the locked guard file, or -1
};

struct SettingsFile {
    int Descriptor;  // the open file, or -1
};
