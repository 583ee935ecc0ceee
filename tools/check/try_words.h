// What a program started here gets, in the platform's own terms: for --try's report. Each
// platform provides them in its own file (<platform>/try_words.cpp).
#pragma once

#include <string>

#include "launch/platform_inspect.h"

// The figures the probe read, as the platform names them, in one sentence.
std::string SeenWords(const ScreenSeen& seen);
// The same figures as JSON fields, each behind a comma.
std::string SeenFields(const ScreenSeen& seen);
// What follows for an old program that only expects 256 colours with a palette.
std::string PaletteWords(const ScreenSeen& seen);
// What to do about it for the task program `taskProgram` (may be empty).
std::string PaletteStep(const ScreenSeen& seen, const std::string& taskProgram);
// Where the display did not come back: what else puts it back, behind "in the display settings".
std::string RestoreAdvice();
