// Ending signals while the launcher runs. The launcher only notes them: before a start, a noted
// signal means that nothing is started; during a run, all but SIGINT and SIGQUIT are handed to the
// program and the launcher goes on waiting. Either way the sequence goes on to put the display back.
#include "ending_signals.h"

#include <errno.h>

namespace {

// Every catchable signal whose default action ends the process, the real-time ones added below;
// the faults are left out, as are SIGKILL and SIGSTOP, which cannot be caught. The display
// set-up's timer raises again any of its signal that comes from outside, so that one is noted too.
const int EndingSignals[] = {SIGINT,  SIGQUIT,   SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT};

volatile sig_atomic_t Noted = 0;
volatile sig_atomic_t RunningProgram = 0;  // a pid_t; 0 while no program runs
sigset_t Caught;                           // the ending signals with the handler installed
sigset_t StartingMask;                     // the mask the launcher was started with

// errno is kept, so that the code the signal interrupted reads its own.
void OnEndingSignal(int signal) {
    int error = errno;
    Noted = 1;
    pid_t program = static_cast<pid_t>(RunningProgram);
    if (program > 0 && signal != SIGINT && signal != SIGQUIT)
        kill(program, signal);
    errno = error;
}

void FillEndingSet(sigset_t& set) {
    sigemptyset(&set);
    for (int signal : EndingSignals)
        sigaddset(&set, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&set, signal);
}

}  // namespace

void CatchEndingSignals() {
    sigprocmask(SIG_BLOCK, nullptr, &StartingMask);
    sigemptyset(&Caught);
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    action.sa_flags = SA_RESTART;
    FillEndingSet(action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current;
        if (sigismember(&action.sa_mask, signal) != 1 || sigaction(signal, nullptr, &current) != 0 ||
            current.sa_handler == SIG_IGN)
            continue;
        if (sigaction(signal, &action, nullptr) == 0)
            sigaddset(&Caught, signal);
    }
}

void BlockEndingSignals(sigset_t& previous) {
    sigset_t ending;
    FillEndingSet(ending);
    sigprocmask(SIG_BLOCK, &ending, &previous);
}

bool EndingSignalPending(const sigset_t& previous) {
    if (Noted)
        return true;
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&Caught, signal) == 1 && sigismember(&pending, signal) == 1 &&
            sigismember(&previous, signal) == 0)
            return true;
    }
    return false;
}

bool EndingSignalArrived() { return Noted != 0; }

void SetProgramSignals(posix_spawnattr_t& attributes) {
    posix_spawnattr_setsigmask(&attributes, &StartingMask);
    posix_spawnattr_setsigdefault(&attributes, &Caught);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

void ForwardEndingSignalsTo(pid_t program) { RunningProgram = program; }
