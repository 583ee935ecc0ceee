// Placeholder until the runner lands: nothing is started.
#include "launch/launch_operations.h"

int RunProgramAndWait(const char*, const char*) { return -1; }
