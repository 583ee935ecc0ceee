// The signals that would end the launcher: every catchable one whose default action ends a
// process, but for the faults the code itself raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGABRT, SIGSYS), which stay fatal. From the start until the launcher ends, none of them ends
// it, so the display mode is always put back.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

// Installs the launcher's handlers, before anything else runs, and keeps the signal mask the
// launcher started with. A signal that was ignored when the launcher started (nohup, a background
// job) stays ignored, for the launcher and its program.
void CatchEndingSignals();

// Blocks the ending signals around a start; `previous` receives the mask to go back to.
void BlockEndingSignals(sigset_t& previous);
// Whether an ending signal has arrived, or waits blocked, that the `previous` mask would have let
// through: then no program is started.
bool EndingSignalPending(const sigset_t& previous);
// Whether an ending signal has arrived so far: the work that only leads up to a start is then left
// undone.
bool EndingSignalArrived();
// What a started program gets, as from system(): the caught signals back at their defaults and
// the signal mask the launcher started with.
void SetProgramSignals(posix_spawnattr_t& attributes);
// While `program` runs (0: none), every ending signal but SIGINT and SIGQUIT is passed on to it;
// those two are ignored, as the terminal sends them to the program itself.
void ForwardEndingSignalsTo(pid_t program);
