// The answers of ChangeDisplaySettingsA in words, for the Windows pieces of the check tool.
#pragma once

#include <string>

// e.g. "DISP_CHANGE_BADMODE (-2): the display offers no such mode"; the bare number for an answer
// the headers do not name.
std::string DisplayAnswerText(long answer);
