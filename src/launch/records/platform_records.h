// The records behind the platform operations (launch/platform.h): the OS part's (InstanceGuard,
// SettingsFile) and the display part's (DisplayModeRecord), each from its part's records/ folder,
// which the build puts on the include path for the parts it picks.
#pragma once

#include "display_records.h"
#include "os_records.h"
