// The answers the platform operations keep, and the facts a tool asks anew
// (launch/platform_inspect.h): the OS part's and the display part's, each from its part's
// records/ folder.
#pragma once

#include "display_answers.h"
#include "os_answers.h"
