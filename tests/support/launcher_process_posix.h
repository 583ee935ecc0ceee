// Starting the real launcher the way the signal and limit cases need it: in a process group of
// its own, under a stack limit, with signals ignored or blocked, traced up to a chosen moment, or
// in a process namespace of its own that counts every launcher of a chain.
#pragma once

#include <string>
#include <vector>

#include "test_process.h"
#include "x_server_posix.h"

// One X server at depth 8 for the whole test program, started at the first call; DISPLAY names it
// for the program's own look at the display. The script ends it with the program.
XServer& Depth8Server();

struct LaunchOptions {
    std::vector<std::string> Environment;  // changes: "NAME=value" sets, a bare "NAME" removes
    bool OwnProcessGroup = false;          // the launcher leads a new process group, as in a terminal
    long StackLimitBytes = 0;              // 0: the test's own limit
    std::vector<int> IgnoredSignals;       // ignored when the launcher starts (as nohup does)
    std::vector<int> BlockedSignals;       // blocked when the launcher starts
    bool Traced = false;                   // stopped at its start for SignalAtExistenceTest, SignalAt
    // When not empty: the launcher starts with descriptors 0, 1 and 2 open on these three files
    // (0 for reading, 1 and 2 for appending; "" leaves one closed) and no descriptor above them.
    std::vector<std::string> StandardFiles;
    std::string Program;       // empty: the launcher as built
    bool WithoutProc = false;  // /proc hidden from it (an empty file system in its place)
    // Started by fexecve from descriptor 3, closed on exec: the name it is started by, "/dev/fd/3",
    // is by then the name of whatever file the launcher opens on 3.
    bool ThroughDescriptor = false;
};

// Starts the launcher in `folder`. Core dumps are off for it and what it starts.
bool StartLauncher(const std::string& folder, const LaunchOptions& options, TestProcess& launcher);

// For a launcher started with Traced: lets it run up to its existence test of `resolvedName` (the
// runner's test just before the start, so after the display switch), sends it `signal` there,
// and lets it go on untraced. False when it ended or never got there.
bool SignalAtExistenceTest(TestProcess& launcher, const std::string& resolvedName, int signal);

// Moments in a launcher's run that a traced launcher can be signalled at.
enum class LauncherMoment {
    SettingsRead,   // amid the read of Settings.ini (its second read)
    GuardLock,      // at the guard's lock, after the settings and before the display is looked at
    RecordConnect,  // at the connection of the display's record, its first
    TestConnect,    // at the connection of the target mode's test, its second
    SwitchConnect,  // at the connection of the switch, its third
};

// For a launcher started with Traced: lets it run up to `moment`, sends it `signal` there, and lets
// it go on untraced. False when it ended or never got there.
bool SignalAt(TestProcess& launcher, LauncherMoment moment, int signal);

// Runs the launcher in `folder` to its end in a process namespace of its own, and counts the
// processes that ran there: the launcher and every program it started, and theirs. A chain of
// more than `limit` is ended there. False, with `problem`, when no namespace could be had.
bool CountProcessesOfRun(const std::string& folder, const LaunchOptions& options, int limit, int& processes,
                         std::string& problem);
