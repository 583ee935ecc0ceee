// An independent look at the X display the tests run on, straight through Xlib and RandR: what
// the primary output shows, and a way to arrange it as a case needs. The fixture program's view
// of the display is built on it too.
#pragma once

#include <string>
#include <vector>

struct DisplayState {
    bool Reachable = false;  // the display named by DISPLAY answered and has an output in use
    int Depth = 0;           // of the root window
    std::string Output;      // the primary output, or the first connected one with a CRTC
    unsigned long Mode = 0;  // RandR mode id in force on it
    int Width = 0, Height = 0;
    double Refresh = 0;  // Hz
    int X = 0, Y = 0;
    int Rotation = 0;
    std::vector<unsigned long> Outputs;  // driven by its CRTC
    int ScreenWidth = 0, ScreenHeight = 0, ScreenWidthMm = 0, ScreenHeightMm = 0;

    bool operator==(const DisplayState& other) const;
    bool operator!=(const DisplayState& other) const { return !(*this == other); }
};

// The mode as the fixture program records it, e.g. "1024x768@85.00+0+0".
std::string FixtureModeText(const DisplayState& state);

// The state of the display named by DISPLAY now.
DisplayState ReadDisplayState();
// The server time at which a client last set a CRTC or the screen size (RandR's time stamp of the
// screen resources); 0 without a display. It moves with every switch, even one put back at once.
unsigned long LastConfigurationSet();
// E.g. "DUMMY0 1024x768@85.00 (mode 0x67) +0+0 rot 1 outputs 1, screen 1024x768 px 270x203 mm".
std::string Describe(const DisplayState& state);

// How a case wants the output set up: a mode of `Width` x `Height` (the one whose refresh rate is
// nearest `Refresh`, or the first when `Refresh` is 0), at `X`,`Y`, on a screen of the given size
// (0: just big enough, millimetres at 96 dots per inch).
struct DisplayArrangement {
    int Width = 0, Height = 0;
    double Refresh = 0;
    int X = 0, Y = 0;
    int ScreenWidth = 0, ScreenHeight = 0, ScreenWidthMm = 0, ScreenHeightMm = 0;
};

// Sets the output as arranged; false when the display or such a mode is missing or RandR refused.
bool ArrangeDisplay(const DisplayArrangement& arrangement);
// Leaves the screen without a primary output; false when the display is missing.
bool ClearPrimaryOutput();

// The first line of the server identity the launchers put on the root window of the display named
// by DISPLAY ("<32 hexadecimal digits> <lease folder>"); empty where there is none.
std::string DisplayIdentityLine();
// Sets that property's whole text, as another client could.
bool SetDisplayIdentityText(const std::string& text);
