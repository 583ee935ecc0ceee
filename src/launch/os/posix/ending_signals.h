// The signals that would end the launcher: every catchable one whose default action ends a
// process, but for the faults the code itself raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGABRT, SIGSYS), which stay fatal. From the start until the launcher ends they stay blocked, so
// none of them ends it and the display mode is always put back; the launcher looks for them where
// it decides what to do next, and hands them to its program while that runs. No handler is
// installed for any of them.
#pragma once

#include <signal.h>

// Blocks the ending signals, before anything else runs, and keeps the signal mask the launcher
// started with, for its program.
void HoldEndingSignals();
// The signal mask the launcher was started with.
const sigset_t& StartingSignalMask();
// Whether an ending signal has arrived so far: then no program is started, and the work that only
// leads up to a start is left undone. A signal that was blocked or ignored when the launcher
// started (nohup, a background job) counts for nothing, and stays ignored for its program.
bool EndingSignalArrived();
// A descriptor that becomes readable when an ending signal arrives (close-on-exec, non-blocking),
// or -1; TakeEndingSignal reads it.
int OpenEndingSignalDescriptor();
// The next ending signal from `descriptor` that counts, taken off; 0 when none waits.
int TakeEndingSignal(int descriptor);
// Whether an ending signal that arrives while the program runs is handed to it: all but SIGINT and
// SIGQUIT, which the terminal sends to the program itself.
bool PassedToProgram(int signal);
