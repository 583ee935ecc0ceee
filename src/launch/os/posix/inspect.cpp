// What a tool asks of the POSIX part beyond the launcher's operations: never called by the launcher.
#include "ending_signals.h"
#include "launch/platform_inspect.h"

void PrepareLaunchRun() { HoldEndingSignals(); }
