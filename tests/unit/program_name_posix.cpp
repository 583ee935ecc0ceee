#include "program_name_platform.h"

const char BareNamePrefix[] = "./";

// Names are bytes: no code page.
std::string CodePageProblem() { return ""; }
