// The display lease in the check tool's report, and its one action: putting a lease's recorded
// configuration back now (--restore).
#pragma once

#include <string>

#include "check_display.h"

// The lease left on the display, in words; empty where there is none.
std::string LeaseLine(const LeaseLook& lease);
// The lease as a JSON object ({"state":"none"} where there is none).
std::string JsonLease(const LeaseLook& lease);

// Puts the lease's recorded configuration back where a launcher taking it over would; the text
// for a person and the tool's exit status (exit_status.h).
std::string RestoreLeaseNow(int& status);
