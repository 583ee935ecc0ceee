// What a tool asks of the Windows part beyond the launcher's operations: never called by the
// launcher. The launcher's start on Windows prepares nothing.
#include "launch/platform_inspect.h"

void PrepareLaunchRun() {}
