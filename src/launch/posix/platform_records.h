// The Linux records behind the launch operations.
#pragma once

constexpr int MaxModeOutputs = 16;

// What RandR needs to put one output's configuration back exactly.
struct DisplayModeRecord {
    bool Valid;                       // false: nothing was recorded (or no display), apply nothing
    unsigned long Crtc;               // RRCrtc of the output
    unsigned long Output;             // RROutput chosen at the save
    unsigned long Mode;               // RRMode in force (carries its refresh rate)
    int X, Y;                         // CRTC position
    unsigned short Rotation;
    int OutputCount;
    unsigned long Outputs[MaxModeOutputs];  // every output driven by the CRTC
    int ScreenWidth, ScreenHeight;          // pixels
    int ScreenWidthMm, ScreenHeightMm;      // millimetres
};

struct InstanceGuard {
    int Descriptor;  // the bound abstract socket, or -1
};
