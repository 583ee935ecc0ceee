// Where the Linux guard's lock files live: the folder's parent and its name, by one rule that the
// guard and the check tool share.
#pragma once

constexpr int GuardFolderNameCapacity = 32;  // "vgalaunch-" and a uid

// Why the guard folder lies where it does.
enum class RuntimeDirUse {
    Used,         // XDG_RUNTIME_DIR names a folder of this user's own with mode 0700
    Unset,        // XDG_RUNTIME_DIR is not set, or empty
    NotAbsolute,  // it is no absolute path, which the XDG base directory rules ignore
    Missing,      // it names nothing that can be reached
    NoFolder,     // it names something that is no folder
    OtherUser,    // it names a folder of another user's
    OpenMode,     // it names a folder of this user's whose mode is not 0700
};

// "$XDG_RUNTIME_DIR" when it names a folder fit for it, else "/tmp"; `name` gets "vgalaunch" or
// "vgalaunch-<uid>" to go with it, and `why` the reason.
const char* GuardFolderParent(char (&name)[GuardFolderNameCapacity], RuntimeDirUse& why);
