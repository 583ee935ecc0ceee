// --restore on Linux: the display lease's recorded configuration, back now.
#include "check_display.h"
#include "lease_report.h"

std::string RestoreDisplayNow(int& status) { return RestoreLeaseNow(status); }
