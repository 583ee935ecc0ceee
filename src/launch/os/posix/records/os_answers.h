// The Linux guard's answers, for a tool that explains them (launch/platform_inspect.h): the guard
// keeps its answer in the record it fills, at the call that produced it. The launcher fills it and
// never reads it.
#pragma once

#include <stdint.h>

constexpr int GuardFolderNameCapacity = 32;  // "vgalaunch-" and a uid

// Why the guard's folder lies where it does: XDG_RUNTIME_DIR's, or the shared one in /tmp.
enum class RuntimeDirUse : uint8_t {
    Used,         // XDG_RUNTIME_DIR names a folder of this user's own with mode 0700
    Unset,        // XDG_RUNTIME_DIR is not set, or empty
    NotAbsolute,  // it is no absolute path, which the XDG base directory rules ignore
    Missing,      // it names nothing that can be reached
    NoFolder,     // it names something that is no folder
    OtherUser,    // it names a folder of another user's
    OpenMode,     // it names a folder of this user's whose mode is not 0700
};

// Why the guard's folder was or was not used, as the guard found it.
enum class GuardFolderVerdict : uint8_t {
    NotLookedAt,  // an empty project name: no folder was looked for
    Usable,       // a directory of this user's own, mode 0700
    CannotOpen,   // it could not be made or opened (Error)
    SymbolicLink,
    NotAFolder,
    OtherOwner,  // Owner
    WrongMode,   // Mode
};

struct GuardAnswer {
    GuardFolderVerdict Folder;
    int Error;                                 // errno of the step that failed: the folder, the lock file or the lock
    unsigned Owner, Mode;                      // the folder's owner and permission bits, when it was opened
    unsigned long long LockDevice, LockInode;  // the lock file's, when another process holds its lock
    const char* FolderParent;  // where the folder is: "$XDG_RUNTIME_DIR" or "/tmp" (null: not looked for)
    RuntimeDirUse Runtime;     // why there, when FolderParent is set
    char FolderName[GuardFolderNameCapacity];  // "vgalaunch" or "vgalaunch-<uid>"
};
