// The signals that would end the launcher (SIGINT, SIGQUIT, SIGTERM, SIGHUP): from the start until
// the launcher ends, none of them ends it, so the display mode is always put back.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>

// Installs the launcher's handlers, before anything else runs. A signal that was ignored when the
// launcher started (nohup, a background job) stays ignored, for the launcher and its program.
void CatchStopSignals();

// Blocks the stop signals around a start; `previous` receives the mask to go back to.
void BlockStopSignals(sigset_t& previous);
// Whether a stop signal has arrived, or waits blocked, that the `previous` mask would have let
// through: then no program is started.
bool StopRequested(const sigset_t& previous);
// What a started program gets: the caught signals back at their defaults and nothing blocked.
void SetProgramSignals(posix_spawnattr_t& attributes);
// While `program` runs (0: none), SIGTERM and SIGHUP are passed on to it; SIGINT and SIGQUIT are
// ignored, as the terminal sends those to the program itself.
void ForwardStopsTo(pid_t program);
