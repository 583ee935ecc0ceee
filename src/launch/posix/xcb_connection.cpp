#include "xcb_connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

const long long NanosecondsPerMs = 1000000;
// After the deadline the set-up's socket is cut again at this interval, in case the library has
// moved on to its next way of reaching the server under the same descriptor number.
const int CutRepeatMs = 20;

long long Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 * NanosecondsPerMs + now.tv_nsec;
}

int RemainingMs(const XConnection& x) {
    long long left = x.Deadline - Now();
    return left <= 0 ? 0 : static_cast<int>((left + NanosecondsPerMs - 1) / NanosecondsPerMs);
}

// --- the set-up -----------------------------------------------------------------------------------
// xcb_connect waits for the server's set-up answer without a limit and offers no way to give one,
// so an interval timer cuts the socket it is waiting on: the library then sees the connection
// end and returns a failed connection. The socket is the lowest free descriptor when xcb_connect
// begins, as socket() always takes the lowest one.

volatile sig_atomic_t SetupDescriptor = -1;

void CutSetup(int) {
    int saved = errno;
    if (SetupDescriptor >= 0)
        shutdown(SetupDescriptor, SHUT_RDWR);
    errno = saved;
}

int LowestFreeDescriptor() {
    int probe = fcntl(2, F_DUPFD_CLOEXEC, 0);
    if (probe >= 0)
        close(probe);
    return probe;
}

struct SetupTimer {
    struct sigaction PreviousAction;
    itimerval PreviousTimer;
    sigset_t PreviousMask;
};

void ArmSetupTimer(SetupTimer& timer, int limitMs) {
    struct sigaction cut {};
    cut.sa_handler = CutSetup;
    sigemptyset(&cut.sa_mask);
    cut.sa_flags = 0;  // no SA_RESTART: a connect() in progress returns too
    SetupDescriptor = LowestFreeDescriptor();
    sigaction(SIGALRM, &cut, &timer.PreviousAction);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, &timer.PreviousMask);
    itimerval due{};
    due.it_value.tv_sec = limitMs / 1000;
    due.it_value.tv_usec = (limitMs % 1000) * 1000 + 1;
    due.it_interval.tv_usec = CutRepeatMs * 1000;
    setitimer(ITIMER_REAL, &due, &timer.PreviousTimer);
}

// Stops the timer while SIGALRM is still caught, so a last expiry is handled here, and only then
// gives back the previous action, timer and mask.
void DisarmSetupTimer(SetupTimer& timer) {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    SetupDescriptor = -1;
    sigaction(SIGALRM, &timer.PreviousAction, nullptr);
    setitimer(ITIMER_REAL, &timer.PreviousTimer, nullptr);
    sigprocmask(SIG_SETMASK, &timer.PreviousMask, nullptr);
}

// A descriptor number above the standard three, so that moving another onto 2 cannot close it.
int AboveStandard(int descriptor) {
    if (descriptor < 0 || descriptor > 2)
        return descriptor;
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    close(descriptor);
    return moved;
}

// XCB writes a refusing server's reason straight to descriptor 2. For the set-up, descriptor 2 is
// a pipe of our own, read afterwards; the caller's standard error is put back after.
struct QuietStandardError {
    int Saved;     // the caller's descriptor 2, or -1 when it was closed
    int Flags;     // its descriptor flags, close-on-exec among them, given back with it
    int Reader;    // our end of the pipe
};

// Descriptor 2 as the caller had it: the same file with the same descriptor flags (dup2 alone
// would drop close-on-exec), or closed.
void PutBackStandardError(QuietStandardError& quiet) {
    if (quiet.Saved < 0) {
        close(2);
        return;
    }
    dup3(quiet.Saved, 2, quiet.Flags >= 0 && (quiet.Flags & FD_CLOEXEC) ? O_CLOEXEC : 0);
    close(quiet.Saved);
}

bool SilenceStandardError(QuietStandardError& quiet) {
    quiet.Flags = fcntl(2, F_GETFD);
    quiet.Saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (quiet.Flags >= 0 && quiet.Saved < 0)
        return false;  // an open descriptor 2 that cannot be kept is left alone
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (quiet.Saved >= 0)
            close(quiet.Saved);
        return false;
    }
    quiet.Reader = AboveStandard(ends[0]);
    int writer = AboveStandard(ends[1]);
    bool moved = quiet.Reader >= 0 && writer >= 0 && dup2(writer, 2) == 2;
    if (writer >= 0)
        close(writer);
    if (!moved) {
        if (quiet.Reader >= 0)
            close(quiet.Reader);
        PutBackStandardError(quiet);
        return false;
    }
    return true;
}

// Gives the caller's descriptor 2 back; true when XCB wrote a refusal meanwhile.
bool RestoreStandardError(QuietStandardError& quiet, char* refusal, int capacity) {
    PutBackStandardError(quiet);
    char scratch[1];
    char* into = refusal && capacity > 1 ? refusal : scratch;
    ssize_t got = read(quiet.Reader, into, into == scratch ? 1 : capacity - 1);
    close(quiet.Reader);
    if (into != scratch)
        refusal[got > 0 ? got : 0] = '\0';
    return got > 0;
}

const xcb_screen_t* ScreenNumber(const XcbApi& api, xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t screens = api.RootsIterator(api.GetSetup(connection));
    for (int i = 0; i < number && screens.rem > 0; ++i)
        api.NextScreen(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

XOpenResult Connect(XConnection& x, const char* name, int limitMs, char* refusal, int refusalCapacity) {
    QuietStandardError quiet;
    if (!SilenceStandardError(quiet))
        return XOpenResult::Unreachable;
    SetupTimer timer;
    ArmSetupTimer(timer, limitMs);
    int screen = 0;
    xcb_connection_t* connection = x.Api->Connect(name, &screen);
    DisarmSetupTimer(timer);
    bool refused = RestoreStandardError(quiet, refusal, refusalCapacity);
    if (x.Api->HasError(connection)) {
        x.Api->Disconnect(connection);
        return refused ? XOpenResult::Refused : XOpenResult::Unreachable;
    }
    x.Connection = connection;
    x.Screen = ScreenNumber(*x.Api, connection, screen);
    if (!x.Screen)
        return XOpenResult::Unreachable;
    return RemainingMs(x) > 0 ? XOpenResult::Open : XOpenResult::Unreachable;
}

bool IsPending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

}  // namespace

XOpenResult OpenXConnection(XConnection& x, int limitMs, char* refusal, int refusalCapacity) {
    x = XConnection{};
    x.Failed = true;
    if (refusal && refusalCapacity > 0)
        refusal[0] = '\0';
    const char* name = getenv("DISPLAY");
    if (!name || !name[0])
        return XOpenResult::NoDisplayName;
    if (!(x.Api = LoadXcbApi()))
        return XOpenResult::NoLibraries;
    x.Deadline = Now() + limitMs * NanosecondsPerMs;
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &x.PreviousMask);
    x.MaskHeld = true;
    x.PipeSignalWasPending = IsPending(SIGPIPE);
    XOpenResult result = Connect(x, name, limitMs, refusal, refusalCapacity);
    x.Failed = result != XOpenResult::Open;
    return result;
}

void CloseXConnection(XConnection& x) {
    if (x.Connection)
        x.Api->Disconnect(x.Connection);
    x.Connection = nullptr;
    x.Failed = true;
    if (!x.MaskHeld)
        return;
    // A SIGPIPE raised by writing to a vanished server is ours: drop it before unblocking.
    if (!x.PipeSignalWasPending && IsPending(SIGPIPE)) {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        timespec none{};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    sigprocmask(SIG_SETMASK, &x.PreviousMask, nullptr);
    x.MaskHeld = false;
}

bool FlushX(XConnection& x) {
    if (x.Failed)
        return false;
    if (x.Api->Flush(x.Connection) <= 0 || x.Api->HasError(x.Connection))
        x.Failed = true;
    return !x.Failed;
}

void* AwaitReply(XConnection& x, unsigned int sequence) {
    if (!FlushX(x) || sequence == 0)
        return nullptr;
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (x.Api->PollForReply(x.Connection, sequence, &reply, &error)) {
            free(error);
            if (x.Api->HasError(x.Connection))
                x.Failed = true;
            return reply;
        }
        int remaining = RemainingMs(x);
        if (remaining == 0) {
            x.Failed = true;
            return nullptr;
        }
        pollfd ready{x.Api->FileDescriptor(x.Connection), POLLIN, 0};
        if (poll(&ready, 1, remaining) < 0 && errno != EINTR) {
            x.Failed = true;
            return nullptr;
        }
    }
}

bool HasRandr12(XConnection& x, int& major, int& minor) {
    major = minor = 0;
    if (x.Failed)
        return false;
    // XCB looks up RandR's opcode itself before the first RandR request and would wait for that
    // answer without a limit; asked here first, its answer is in before ours is.
    x.Api->PrefetchExtension(x.Connection, x.Api->RandrId);
    const char name[] = "RANDR";
    auto* extension = static_cast<xcb_query_extension_reply_t*>(
        AwaitReply(x, x.Api->QueryExtension(x.Connection, sizeof name - 1, name).sequence));
    bool present = extension && extension->present;
    free(extension);
    if (!present)
        return false;
    auto* version = static_cast<xcb_randr_query_version_reply_t*>(
        AwaitReply(x, x.Api->QueryVersion(x.Connection, 1, 3).sequence));
    if (version) {
        major = static_cast<int>(version->major_version);
        minor = static_cast<int>(version->minor_version);
    }
    free(version);
    return major > 1 || (major == 1 && minor >= 2);
}

void HoldAsynchronousSignals(sigset_t& previous) {
    sigset_t held;
    sigfillset(&held);
    // Faults raised by the code itself stay deliverable: blocking them would hide a crash.
    const int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
    for (int fault : faults)
        sigdelset(&held, fault);
    sigprocmask(SIG_BLOCK, &held, &previous);
}

void ReleaseAsynchronousSignals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }
