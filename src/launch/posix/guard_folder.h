// Where the Linux guard's lock files live: the folder's parent and its name, by one rule.
#pragma once

#include "platform_records.h"  // GuardFolderNameCapacity

// "$XDG_RUNTIME_DIR" when it is set to an absolute path, as the XDG base directory rules have it,
// else "/tmp"; `name` gets "vgalaunch" or "vgalaunch-<uid>" to go with it.
const char* GuardFolderParent(char (&name)[GuardFolderNameCapacity]);
