// The tool's exit statuses with their meanings: the one list that the help prints and that the
// README and the man page quote (a test holds them to it).
#pragma once

constexpr int ExitTask = 0;
constexpr int ExitWriteError = 1;
constexpr int ExitUsageError = 2;
constexpr int ExitFallback = 3;
constexpr int ExitNothing = 4;
constexpr int ExitEndsAtOnce = 5;
// --restore's own, besides 0 and the write and usage errors.
constexpr int ExitRestoreStillHeld = 6;  // nothing done: running launchers hold the lease
constexpr int ExitRestoreFailed = 7;     // the display did not take the mode back
constexpr int ExitRestoreLockHeld = 8;   // nothing looked at: another process holds the display's lock
// --try's own, besides 0, 3, 4, 5 and 7 in the same senses.
constexpr int ExitTryNoProbe = 9;  // the probe told nothing, and the display is as before

struct ExitStatusMeaning {
    int Status;
    const char* Meaning;
};

inline constexpr ExitStatusMeaning ExitStatusMeanings[] = {
    {ExitTask, "the launcher would start the task program"},
    {ExitWriteError, "the report could not be written"},
    {ExitUsageError, "usage error"},
    {ExitFallback, "the launcher would start the fallback program \"Morlix.exe\""},
    {ExitNothing, "the launcher would start nothing"},
    {ExitEndsAtOnce, "the launcher would end at once: another launcher for this project holds the guard"},
    {ExitRestoreStillHeld, "--restore did nothing: running launchers hold the display lease"},
    {ExitRestoreFailed, "--restore or --try failed: the display did not take the mode back"},
    {ExitRestoreLockHeld, "--restore did not look: another process held the display's lock"},
    {ExitTryNoProbe, "--try: the probe told nothing, and the display is as before"},
};
