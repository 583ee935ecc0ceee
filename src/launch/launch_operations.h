// The operations the launch sequence calls. Each platform provides them in its own files; the
// records they work on are the platform's own, declared in the platform's "platform_records.h",
// which the build puts on the include path.
#pragma once

#include "platform_records.h"  // DisplayModeRecord, InstanceGuard
#include "settings/launch_settings.h"

enum class GuardState {
    Owned,       // the name was free and is now held by this process
    Taken,       // the name was held already, as a rule by another launcher for the project
    NotCreated,  // no guard could be made; the run goes on and excludes no other launcher
};

// Takes the guard named exactly `name`, owned from its creation and never inherited by a started
// program. The name stays taken until the process ends.
GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard);
// Gives up ownership where this process owns the guard; the name stays taken until the process ends.
void ReleaseInstanceGuard(InstanceGuard& guard);
// Frees the name at once: for a tool that only probes the guard. The launcher never calls it.
void CloseInstanceGuard(InstanceGuard& guard);

// Records the mode in force, in a form that ApplyMode can put back exactly.
void SaveCurrentMode(DisplayModeRecord& savedMode);
// Fills `targetMode` with 640 x 480 at 8 bits per pixel and asks whether it can be set, changing
// nothing. True only when the platform accepts it.
bool TestTargetMode(DisplayModeRecord& targetMode);
// Puts the display into `mode`, where the platform allows it. A record that SaveCurrentMode could
// not fill names no mode, and applying it changes nothing.
void ApplyMode(const DisplayModeRecord& mode);

constexpr int ResolvedNameCapacity = 260;

// The name a program is looked for and started by: `programName` unchanged when it holds a
// backslash, a slash or a colon, otherwise the current directory's prefix in front, so that a bare
// name is found in the current directory only. False when the result does not fit.
bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]);

// Starts `programName`, found in the current directory unless it has a directory part, with
// `commandText` as its whole command line, and waits for it to end. Returns its exit status, or
// -1 when nothing was started.
int RunProgramAndWait(const char* programName, const char* commandText);
