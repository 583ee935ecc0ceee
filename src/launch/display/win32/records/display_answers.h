// The Windows display's answers behind the display operations, for a tool that explains them
// (launch/platform_inspect.h): each operation keeps its answer in the record it fills, at the
// call that produced it. The launcher fills them and never reads them.
#pragma once

// What ChangeDisplaySettingsA answered to TestTargetMode's CDS_TEST (a DISP_CHANGE_* code); 0
// (DISP_CHANGE_SUCCESSFUL) in a record that was not tested.
struct DisplayAnswer {
    long TestCode;
};

// --- Asked anew by a tool (never by the launcher).

constexpr int MaxListedDepths = 16;

// The depths, ascending and each once, at which the display lists a mode of `width` x `height`
// (a width of 0: of any size); their count (at most MaxListedDepths).
int ListedDepths(int width, int height, int (&depths)[MaxListedDepths]);

// The figures behind what a program sees of the display (ScreenSeen, platform_inspect.h): the
// screen's device capabilities, as GetDeviceCaps gives them.
struct ScreenDetail {
    int BitsPixel;    // BITSPIXEL
    int Planes;       // PLANES
    int PaletteSize;  // SIZEPALETTE: entries of the system palette, 0 without one
    bool Unaware;     // asked as a program that knows nothing of DPI scaling (Windows 10 1607 and later)
};
