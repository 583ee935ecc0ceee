// Where the Linux guard's lock files live: the folder's parent and its name, by one rule.
#pragma once

#include "platform_records.h"  // GuardFolderNameCapacity, RuntimeDirUse

// "$XDG_RUNTIME_DIR" when it names a folder fit for it, else "/tmp"; `name` gets "vgalaunch" or
// "vgalaunch-<uid>" to go with it, and `why` the reason.
const char* GuardFolderParent(char (&name)[GuardFolderNameCapacity], RuntimeDirUse& why);
