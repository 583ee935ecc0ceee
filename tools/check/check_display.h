// What the check tool needs of the display part beyond the launcher's own operations: the recorded
// mode and a refusal in words. Each display part provides it in its own file
// (display/<part>/check_display.cpp).
#pragma once

#include <string>
#include <vector>

#include "launch/platform_inspect.h"

// The recorded mode as facts and in words, from the record and the answer SaveCurrentMode kept.
struct ModeFacts {
    bool Known;         // false: no mode was recorded; Text says why
    int Width, Height;  // pixels
    int BitsPerPixel;
    double RefreshHz;  // 0 when not known
    std::string Text;  // e.g. "1024x768 at 60.00 Hz, 24 bits per pixel", or why there is none
};
ModeFacts DescribeMode(const DisplayModeRecord& mode);

// Why the display refuses 640 x 480 at 8 bits per pixel, in words, from the answer that
// TestTargetMode kept in `target`. It may ask the display for facts the launcher never needs.
std::string ExplainRefusal(const DisplayModeRecord& target);

// How a person gets a display that accepts 640 x 480 at 8 bits per pixel here, as a phrase that
// follows "To run the task program, ", for the refusal's fixed word (ReasonCode); empty where
// there is nothing to say beyond the reason.
std::string TargetModeRemedy(const std::string& refusalCode);

// A fixed word for scripts for the first reason a record holds no mode (SaveCurrentMode's) or its
// test refused (TestTargetMode's), e.g. "wrong-depth"; empty when there is none.
std::string ReasonCode(const DisplayModeRecord& record);

// The compatibility layers that the system keeps for the program at `resolvedName` (Windows: its
// Compatibility tab's settings, for this user and for all), each as written, in UTF-8; none on
// Linux. LayerText gives one with what a person knows it by, e.g. "256COLOR (reduced colour ...)".
std::vector<std::string> CompatibilityLayers(const std::string& resolvedName);
std::string LayerText(const std::string& layer);
// For a task program that runs at 640 x 480 with these layers: where the system gives it fewer
// colours than the mode it asked for (Windows 8 and later, without the 256-colour layer), what
// the program gets and how to give it 256 colours; empty elsewhere.
std::string ColourAdvice(const std::string& resolvedName, const std::vector<std::string>& layers);

// The display lease in the report, where the display part keeps one (X11; Windows keeps none):
// its line for a person, empty where no lease is left, and its JSON object, {"state":"none"} where
// no lease is left.
struct LeaseReport {
    std::string Line;
    std::string Json;
    // Where the lease's switched configuration is in force: the mode the lease records, which a
    // launcher then puts back, in words. Empty otherwise.
    std::string PutsBack;
};
// For a report, which only looks: the display operations then wait for the display's locks about a
// second, rather than as long as a launcher would (X11: the lease's lock, and no identity is put
// on a server that has none; Windows has none).
void WaitBrieflyOnDisplay();

// Looks at the lease left on the display, changing nothing. `inForce` is the record the report
// shows as the mode in force: where a lease's switched configuration is in force, it becomes
// that configuration, the mode the lease set.
LeaseReport LookAtLease(DisplayModeRecord& inForce);

// --restore, the tool's one change: puts the display back now where no launcher will (Linux: a
// display lease left by killed launchers; Windows: the mode that Windows keeps in its display
// settings, which the launcher's switch never writes). The text for a person and the tool's exit
// status (exit_status.h).
std::string RestoreDisplayNow(int& status);
