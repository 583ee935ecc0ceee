// The X11 display's record behind the display operations.
#pragma once

#include <stdint.h>

#include "display_answers.h"

constexpr int MaxModeOutputs = 16;
// A server instance's identity as text: 32 hexadecimal digits and a terminating zero.
constexpr int ServerIdCapacity = 33;

// One output's CRTC and the screen size as RandR sets them: the configuration recorded at the
// start, or 640x480 driving that output alone. ApplyMode hands every field back as it stands.
struct DisplayModeRecord {
    bool Valid;       // false: nothing was recorded (or no display), apply nothing
    bool IsRestore;   // filled by SaveCurrentMode: applying it is the restore
    uint32_t Crtc;    // RandR CRTC of the output
    uint32_t Output;  // the RandR output the record is for
    uint32_t Mode;    // RandR mode id (so the very timing and refresh rate)
    int X, Y;         // CRTC position
    uint16_t Rotation;
    int OutputCount;
    uint32_t Outputs[MaxModeOutputs];   // every output driven by the CRTC
    int ScreenWidth, ScreenHeight;      // pixels
    int ScreenWidthMm, ScreenHeightMm;  // millimetres
    // The server instance it was made on (display_identity.h): it is applied to no other. Empty
    // where that server carries no identity.
    char Server[ServerIdCapacity];
    DisplayAnswer Answer;  // what the operation that filled it met (platform_inspect.h)
};
