// The Linux answers behind the platform operations, for a tool that explains them
// (launch/platform_inspect.h): each operation keeps its answer in the record it fills, at the
// call that produced it. The launcher fills them and never reads them.
#pragma once

#include <stdint.h>

// --- Display.

enum class XOpenResult : uint8_t {
    Open,
    NoDisplayName,  // DISPLAY is not set or empty: the libraries are not even loaded
    NoLibraries,    // libxcb, libxcb-randr or libXau cannot be loaded
    Unreachable,    // no server answered the set-up in time (or the name names none)
    Refused,        // the server answered and refused the connection (authorization, client table full)
    BadName,        // DISPLAY is set but no display name XCB can read
};

enum class ViewResult : uint8_t {
    Ready,
    Broken,    // the connection failed or an answer did not come in time
    NoRandr12,
    NoOutput,  // no connected output driven by a CRTC whose outputs a record can hold
};

enum class TargetResult : uint8_t { Accepted, WrongDepth, NoTargetMode, ScreenLimits };

// Room for the server's own words when it refuses a connection.
constexpr int RefusalCapacity = 512;

// What a display operation (SaveCurrentMode, TestTargetMode) met on its connection, as far as it got.
struct DisplayAnswer {
    XOpenResult Open;
    ViewResult View;               // when Open is Open
    TargetResult Target;           // TestTargetMode, when View is Ready
    int LimitMs;                   // how long the server could stay silent at a time
    int CapMs;                     // how long the whole operation could take
    int OpenMs;                    // how long opening the connection took, whatever its result
    int RandrMajor, RandrMinor;    // 0.0 when RandR did not answer
    int RootDepth;                 // bits per pixel of the root window, when Open is Open
    uint32_t Output;               // the output worked on, when View is Ready
    int MinWidth, MinHeight;       // the screen's size limits, when View is Ready
    int MaxWidth, MaxHeight;
    // The recorded mode's own figures (SaveCurrentMode), when the resources list it: ModeWidth 0
    // when they do not.
    int ModeWidth, ModeHeight;
    uint32_t DotClock;             // Hz
    int HTotal, VTotal;
    uint32_t ModeFlags;            // XCB_RANDR_MODE_FLAG_*
    char Refusal[RefusalCapacity]; // the server's words when Open is Refused, terminated
};

// --- Guard.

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
    NotLookedAt,   // an empty project name: no folder was looked for
    Usable,        // a directory of this user's own, mode 0700
    CannotOpen,    // it could not be made or opened (Error)
    SymbolicLink,
    NotAFolder,
    OtherOwner,    // Owner
    WrongMode,     // Mode
};

struct GuardAnswer {
    GuardFolderVerdict Folder;
    int Error;                  // errno of the step that failed: the folder, the lock file or the lock
    unsigned Owner, Mode;       // the folder's owner and permission bits, when it was opened
    unsigned long long LockDevice, LockInode;  // the lock file's, when another process holds its lock
    const char* FolderParent;   // where the folder is: "$XDG_RUNTIME_DIR" or "/tmp" (null: not looked for)
    RuntimeDirUse Runtime;      // why there, when FolderParent is set
    char FolderName[GuardFolderNameCapacity];  // "vgalaunch" or "vgalaunch-<uid>"
};

// --- Asked anew by a tool (never by the launcher).

constexpr int OutputNameCapacity = 64;

// The name of RandR output `output` ("DVI-0"), asked of the display now on a connection of its
// own, cut to fit; false when the display does not answer.
bool OutputName(uint32_t output, char (&name)[OutputNameCapacity]);

// The figures behind what a program sees of the display (ScreenSeen, platform_inspect.h).
struct ScreenDetail {
    XOpenResult Open;  // how the connection went
    int VisualClass;   // the default visual's class (XCB_VISUAL_CLASS_*), -1 when not found
};
