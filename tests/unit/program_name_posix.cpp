#include "program_name_platform.h"

const char BareNamePrefix[] = "./";
const char BackslashResolvesTo = '/';

// Names are bytes: no code page.
std::string CodePageProblem() { return ""; }
