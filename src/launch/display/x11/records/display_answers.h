// The X11 display's answers behind the display operations, for a tool that explains them
// (launch/platform_inspect.h): each operation keeps its answer in the record it fills, at the
// call that produced it. The launcher fills them and never reads them.
#pragma once

#include <stdint.h>

// --- Display.

enum class XOpenResult : uint8_t {
    Open,
    NoDisplayName,  // DISPLAY is not set or empty: the libraries are not even loaded
    NoLibraries,    // libxcb, libxcb-randr or libXau cannot be loaded
    Unreachable,    // no server answered the set-up in time (or the name names none)
    Refused,        // the server answered and refused the connection (authorization, client table full)
    BadName,        // DISPLAY is set but no display name XCB can read
};

enum class ViewResult : uint8_t {
    Ready,
    Broken,  // the connection failed or an answer did not come in time
    NoRandr12,
    NoOutput,  // no connected output driven by a CRTC whose outputs a record can hold
};

enum class TargetResult : uint8_t { Accepted, WrongDepth, NoTargetMode, ScreenLimits };

// Room for the server's own words when it refuses a connection.
constexpr int RefusalCapacity = 512;

// What a display operation (SaveCurrentMode, TestTargetMode) met on its connection, as far as it got.
struct DisplayAnswer {
    XOpenResult Open;
    ViewResult View;             // when Open is Open
    TargetResult Target;         // TestTargetMode, when View is Ready
    int LimitMs;                 // how long the server could stay silent at a time
    int CapMs;                   // how long the whole operation could take
    int OpenMs;                  // how long opening the connection took, whatever its result
    int RandrMajor, RandrMinor;  // 0.0 when RandR did not answer
    int RootDepth;               // bits per pixel of the root window, when Open is Open
    uint32_t Output;             // the output worked on, when View is Ready
    int MinWidth, MinHeight;     // the screen's size limits, when View is Ready
    int MaxWidth, MaxHeight;
    // The recorded mode's own figures (SaveCurrentMode), when the resources list it: ModeWidth 0
    // when they do not.
    int ModeWidth, ModeHeight;
    uint32_t DotClock;  // Hz
    int HTotal, VTotal;
    uint32_t ModeFlags;             // XCB_RANDR_MODE_FLAG_*
    char Refusal[RefusalCapacity];  // the server's words when Open is Refused, terminated
};

// --- Asked anew by a tool (never by the launcher).

constexpr int OutputNameCapacity = 64;

// The name of RandR output `output` ("DVI-0"), asked of the display now on a connection of its
// own, cut to fit; false when the display does not answer.
bool OutputName(uint32_t output, char (&name)[OutputNameCapacity]);

// The figures behind what a program sees of the display (ScreenSeen, platform_inspect.h).
struct ScreenDetail {
    XOpenResult Open;  // how the connection went
    int VisualClass;   // the default visual's class (XCB_VISUAL_CLASS_*), -1 when not found
};
