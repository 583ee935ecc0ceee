#include <windows.h>

#include "program_name_platform.h"

const char BareNamePrefix[] = ".\\";
const char BackslashResolvesTo = '\\';

// The test runs under an English locale (tests/unit/CMakeLists.txt), whose ANSI code page is 1252.
std::string CodePageProblem() { return GetACP() == 1252u ? "" : "these cases need a single-byte ANSI code page"; }
