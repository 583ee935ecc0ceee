// What a tool may ask of the platform beyond the launcher's operations: why each operation
// answered as it did, and a few facts that only a tool needs. Each operation keeps its answer in
// the record it fills, at the call that produced it, so asking repeats no platform call:
//   CreateInstanceGuard   InstanceGuard::Answer      (GuardAnswer: the reason behind the state)
//   SaveCurrentMode       DisplayModeRecord::Answer  (DisplayAnswer: how far the reading got)
//   TestTargetMode        DisplayModeRecord::Answer  (DisplayAnswer: the test's answer, its code)
// The answer records and the facts asked anew are each part's own, in its records/ (os_answers.h,
// display_answers.h), which "platform_answers.h" composes. A display part's own tool-facing headers
// (the X11 display lease: lease_inspect.h) are for the tool's pieces of that part alone. The
// launcher fills the answers and never reads them or calls anything here.
#pragma once

#include "launch/platform.h"
#include "platform_answers.h"

// The guard as a launcher would find it: taken and freed at once. `answer`, where given, gets the
// reason behind the state.
inline GuardState ProbeGuard(const char* name, GuardAnswer* answer = nullptr) {
    InstanceGuard guard;
    GuardState state = CreateInstanceGuard(name, guard);
    if (answer)
        *answer = guard.Answer;
    CloseInstanceGuard(guard);
    return state;
}

// What a program started now sees of the display, asked as such a program asks it: for a
// program that a tool starts in place of the task program.
struct ScreenSeen {
    bool Known;           // false: there is no display to ask
    int Width, Height;    // the screen, in pixels
    int BitsPerPixel;     // Windows: BITSPIXEL x PLANES; Linux: the root window's depth
    bool Palette;         // its colours are a palette the program sets (RC_PALETTE; a PseudoColor or
                          // GrayScale default visual)
    ScreenDetail Detail;  // the platform's own figures (platform_answers.h)
};
void SeeScreen(ScreenSeen& seen);

// Whether the display shows the configuration `recorded` names, as `current`, recorded after it,
// tells: field for field what a restore puts back.
bool SameMode(const DisplayModeRecord& recorded, const DisplayModeRecord& current);

// For a tool that carries out the launcher's sequence for real: what the launcher's own start does
// so that the display is always put back (Linux: the signals that would end it are held back as
// the launcher holds them, for the rest of the run); nothing on Windows.
void PrepareLaunchRun();
