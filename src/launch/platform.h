// Everything a platform provides to the launcher's portable core. Each platform implements this
// list in two parts chosen apart, an OS part (src/launch/os/<part>: settings file, guard, runner)
// and a display part (src/launch/display/<part>: the display mode); the records come from
// "platform_records.h", which composes the two parts' records and which the build puts on the
// include path.
#pragma once

#include "platform_records.h"  // DisplayModeRecord, InstanceGuard, SettingsFile

// --- Settings file: read-only access to Settings.ini in the current directory.

extern const char SettingsFileName[];  // "Settings.ini"

enum class SettingsFileState { Opened, Missing, IsDirectory, Unreadable };

// Opens SettingsFileName for reading only, only if it exists, sharing it with other readers and
// writers. Anything but Opened leaves nothing open.
SettingsFileState OpenSettingsFile(SettingsFile& file);
// The settings reader's ReadBytesFunction over an opened SettingsFile: the next bytes, 0 at the
// end or on an error.
int ReadSettingsFile(void* file, unsigned char* buffer, int capacity);
void CloseSettingsFile(SettingsFile& file);

// --- Instance guard.

enum class GuardState {
    Owned,       // the name was free and is now held by this process
    Taken,       // the name was held already, as a rule by another launcher for the project
    NotCreated,  // no guard: the run goes on and excludes no other launcher
};

// Takes the guard named exactly `name`, owned from its creation and never inherited by a started
// program; the name stays taken until the process ends. An empty name takes no guard and gives
// NotCreated on every platform.
GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard);
// Gives up ownership where this process owns the guard; the name stays taken until the process ends.
void ReleaseInstanceGuard(InstanceGuard& guard);
// Frees the name at once: for a tool that only probes the guard. The launcher never calls it.
void CloseInstanceGuard(InstanceGuard& guard);

// --- Display mode.

// Records the mode in force, in a form that ApplyMode can put back exactly.
void SaveCurrentMode(DisplayModeRecord& savedMode);
// Whether `mode` names a mode that ApplyMode can put back: false for a record that SaveCurrentMode
// could not fill.
bool NamesMode(const DisplayModeRecord& mode);
// Fills `targetMode` with 640 x 480 at 8 bits per pixel and asks whether it can be set, changing
// nothing. True only when the platform accepts it.
bool TestTargetMode(DisplayModeRecord& targetMode);
// Puts the display into `mode`, where the platform allows it. A record that names no mode changes
// nothing. Applying the record that SaveCurrentMode filled is the restore: a platform whose display
// can be out of reach for a moment tries it again for a bounded while (Linux: IsRestore, for 10 s
// from the first attempt). Any other record, the switch, gets one attempt: a program waits on it.
void ApplyMode(const DisplayModeRecord& mode);

// --- Programs.

// Starts the program by `resolvedName`, the name as the core resolved it (ResolveProgramName: a
// bare name has CurrentDirectoryPrefix in front), with `commandText` as its whole command line,
// and waits for it to end. Returns its exit status, or -1 when nothing was started.
int RunProgramAndWait(const char* resolvedName, const char* commandText);

// The platform's rule for a directory part: true when `name` holds a backslash, a slash or a colon.
bool HasDirectoryPart(const char* name);
// What a bare name gets in front so that it is found in the current directory only.
extern const char CurrentDirectoryPrefix[];
// The folder separator of names written for another platform that this one's file names do not
// take (Linux: the backslash of a name written for Windows, "game\Demo"); the resolved name has a
// slash in its place. Zero where every separator stands as it is (Windows).
extern const char ForeignFolderSeparator;

// --- What a provider may use.
//
// A provider implements the list above in its part's own files and includes, besides its
// platform's headers:
//   - this header, and its part's records (records/) and own headers;
//   - launch/bounded_copy.h, the bounded copies into fixed buffers, which depend on nothing else;
//   - nothing else of the core or of the settings reader: the core calls the providers, never
//     the other way round;
//   - a display part may build on the OS part of its platform (the X11 display on the POSIX guard
//     folder, clock and ending signals), through that part's headers, named with their folder.
// The OS part's entry (main, WinMain) is the program's top: it calls LaunchSequence
// (launch/launch_sequence.h). Tools that explain the answers include launch/platform_inspect.h,
// which no provider needs.
