// What the check tool needs of its platform beyond the launcher's own operations; each platform
// provides it in its own file.
#pragma once

#include <string>

#include "launch/launch_operations.h"

// The mode that SaveCurrentMode recorded, in words: size, colour depth, refresh rate; or why
// there is none.
std::string DescribeMode(const DisplayModeRecord& mode);

enum class ProgramState { Startable, Missing, Directory, NotStartable };

struct ProgramProbe {
    ProgramState State;
    std::string Detail;  // what kind of file it is, or why it cannot be started
};

// Looks at the file that the runner would start by this resolved name, without starting it.
ProgramProbe ProbeProgram(const char* resolvedName);

// The current folder, where the launcher looks for Settings.ini and its programs.
std::string CurrentFolder();
