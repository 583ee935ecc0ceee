// What the check tool needs of its platform beyond the launcher's own operations; each platform
// provides it in its own file.
#pragma once

#include <string>

#include "launch/platform_inspect.h"

// The recorded mode as facts and in words, from the record and the answer SaveCurrentMode kept.
struct ModeFacts {
    bool Known;            // false: no mode was recorded; Text says why
    int Width, Height;     // pixels
    int BitsPerPixel;
    double RefreshHz;      // 0 when not known
    std::string Text;      // e.g. "1024x768 at 60.00 Hz, 24 bits per pixel", or why there is none
};
ModeFacts DescribeMode(const DisplayModeRecord& mode);

// Why the display refuses 640 x 480 at 8 bits per pixel, in words, from the answer that
// TestTargetMode kept in `target`. It may ask the display for facts the launcher never needs.
std::string ExplainRefusal(const DisplayModeRecord& target);

// A fixed word for scripts for the first reason a record holds no mode (SaveCurrentMode's) or its
// test refused (TestTargetMode's), e.g. "wrong-depth"; empty when there is none.
std::string ReasonCode(const DisplayModeRecord& record);

enum class ProgramState { Startable, Missing, Directory, NotStartable, Launcher };

struct ProgramProbe {
    ProgramState State;
    std::string Detail;  // what kind of file it is, or why it cannot be started
    std::string Code;    // the same as a fixed word for scripts, e.g. "elf"; empty with no detail
};

// Looks at the file that the runner would start by this resolved name, without starting it.
ProgramProbe ProbeProgram(const char* resolvedName);

// The current folder, where the launcher looks for Settings.ini and its programs.
std::string CurrentFolder();
// The folder that holds the tool's own program file; empty when it cannot be told.
std::string OwnFolder();

// --restore, the tool's one change: puts the display back now where no launcher will (Linux: a
// display lease left by killed launchers; Windows: the mode that Windows keeps in its display
// settings, which the launcher's switch never writes). The text for a person and the tool's exit
// status (exit_status.h).
std::string RestoreDisplayNow(int& status);
