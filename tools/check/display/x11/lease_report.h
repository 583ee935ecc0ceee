// The X11 display lease in the check tool's report (LookAtLease, check_display.h), and its one
// action: putting a lease's recorded configuration back now (--restore).
#pragma once

#include <string>

// Puts the lease's recorded configuration back where a launcher taking it over would; the text
// for a person and the tool's exit status (exit_status.h).
std::string RestoreLeaseNow(int& status);
