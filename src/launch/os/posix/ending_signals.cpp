// Ending signals while the launcher runs. They are held blocked from the start, so the kernel keeps
// each one pending until the launcher looks: before a start, one pending means that nothing is
// started; during a run, all but SIGINT and SIGQUIT are handed to the program and the launcher goes
// on waiting. Either way the sequence goes on to put the display back.
#include "ending_signals.h"

#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace {

// Every catchable signal whose default action ends the process, the real-time ones added below;
// the faults are left out, as are SIGKILL and SIGSTOP, which cannot be blocked. The display
// set-up's timer raises again any of its signal that comes from outside, so that one counts too.
const int EndingSignals[] = {SIGINT,    SIGQUIT, SIGTERM, SIGHUP,  SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM,
                             SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR,  SIGSTKFLT};

bool Held = false;
sigset_t StartingMask;  // the mask the launcher was started with
sigset_t Counted;       // the ending signals that count: those not blocked at the start

// A blocked signal is kept pending even where its action is to ignore it; one the launcher was
// started with ignored then counts for nothing, and is dropped here.
bool Ignored(int signal) {
    struct sigaction current;
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void DropPending(int signal) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    timespec none{};
    while (sigtimedwait(&one, nullptr, &none) == signal) {
    }
}

}  // namespace

void HoldEndingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : EndingSignals)
        sigaddset(&ending, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        sigaddset(&ending, signal);
    if (sigprocmask(SIG_BLOCK, &ending, &StartingMask) != 0)
        return;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&ending, signal) == 1 && sigismember(&StartingMask, signal) != 1)
            sigaddset(&Counted, signal);
    }
    Held = true;
}

const sigset_t& StartingSignalMask() { return StartingMask; }

bool EndingSignalArrived() {
    sigset_t pending;
    if (!Held || sigpending(&pending) != 0)
        return false;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&pending, signal) != 1 || sigismember(&Counted, signal) != 1)
            continue;
        if (!Ignored(signal))
            return true;
        DropPending(signal);
    }
    return false;
}

int OpenEndingSignalDescriptor() { return Held ? signalfd(-1, &Counted, SFD_CLOEXEC | SFD_NONBLOCK) : -1; }

int TakeEndingSignal(int descriptor) {
    signalfd_siginfo arrived;
    while (read(descriptor, &arrived, sizeof arrived) == sizeof arrived) {
        int signal = static_cast<int>(arrived.ssi_signo);
        if (!Ignored(signal))
            return signal;
    }
    return 0;
}

bool PassedToProgram(int signal) { return signal != SIGINT && signal != SIGQUIT; }
