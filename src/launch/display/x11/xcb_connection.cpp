#include "xcb_connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "launch/os/posix/monotonic_clock.h"
#include "x_authority.h"

namespace {

// The server has just said something.
void RenewSilence(XConnection& x) { x.Wait.SilentUntil = MonotonicNs() + XSilenceLimitMs * NanosecondsPerMs; }

// XCB writes a refusing server's reason straight to descriptor 2. For the set-up, descriptor 2 is
// a pipe of our own, read afterwards; the caller's standard error is put back after.
struct QuietStandardError {
    int Saved;   // the caller's descriptor 2, or -1 when it was closed
    int Flags;   // its descriptor flags, close-on-exec among them, given back with it
    int Reader;  // our end of the pipe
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

// --- the set-up --------------------------------------------------------------------------------------
// xcb_connect_to_fd waits for the server's set-up answer without a limit and offers no way to give
// one, so a timer of the set-up's own cuts the socket when the wait runs out: XCB then sees the
// connection end and returns a failed connection. The cut goes through a second descriptor of
// ours for the socket, so it never lands on another file, even once XCB has closed its own. The
// timer's signal is a real-time one, not one a user sends (SIGALRM); one that does come from
// outside meanwhile is raised again once the previous handler is back.

volatile sig_atomic_t CutDescriptor = -1;
volatile sig_atomic_t SignalFromOutside = 0;

void OnSetupSignal(int, siginfo_t* info, void*) {
    int saved = errno;
    if (info->si_code == SI_TIMER) {
        if (CutDescriptor >= 0)
            shutdown(CutDescriptor, SHUT_RDWR);
    } else {
        SignalFromOutside = 1;
    }
    errno = saved;
}

struct SetupTimer {
    int Signal;
    timer_t Id;
    int Cut;
    struct sigaction PreviousAction;
    sigset_t PreviousMask;
};

bool ArmSetupTimer(SetupTimer& timer, int descriptor, int limitMs) {
    timer.Signal = SIGRTMAX;
    timer.Cut = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (timer.Cut < 0)
        return false;
    CutDescriptor = timer.Cut;
    SignalFromOutside = 0;
    struct sigaction cut {};
    cut.sa_sigaction = OnSetupSignal;
    cut.sa_flags = SA_SIGINFO;  // no SA_RESTART: a wait in progress returns too
    sigemptyset(&cut.sa_mask);
    sigaction(timer.Signal, &cut, &timer.PreviousAction);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, timer.Signal);
    sigprocmask(SIG_UNBLOCK, &own, &timer.PreviousMask);
    sigevent notify{};
    notify.sigev_notify = SIGEV_SIGNAL;
    notify.sigev_signo = timer.Signal;
    itimerspec due{};
    due.it_value = {limitMs / 1000, (limitMs % 1000) * NanosecondsPerMs + 1};
    if (timer_create(CLOCK_MONOTONIC, &notify, &timer.Id) == 0) {
        if (timer_settime(timer.Id, 0, &due, nullptr) == 0)
            return true;
        timer_delete(timer.Id);
    }
    sigaction(timer.Signal, &timer.PreviousAction, nullptr);
    sigprocmask(SIG_SETMASK, &timer.PreviousMask, nullptr);
    CutDescriptor = -1;
    close(timer.Cut);
    return false;
}

// Deletes the timer while its signal is still caught here, and only then gives back the previous
// action and mask.
void DisarmSetupTimer(SetupTimer& timer) {
    timer_delete(timer.Id);
    CutDescriptor = -1;
    close(timer.Cut);
    sigaction(timer.Signal, &timer.PreviousAction, nullptr);
    sigprocmask(SIG_SETMASK, &timer.PreviousMask, nullptr);
    if (SignalFromOutside)
        raise(timer.Signal);
}

// The X set-up on the connected `descriptor`, which XCB takes over; false when it did not end in
// time or the server refused it, then `refused` tells which.
xcb_connection_t* SetUp(XConnection& x, int descriptor, int display, bool& refused, char* refusal,
                        int refusalCapacity) {
    refused = false;
    Xauth* entry = FindAuthority(*x.Api, descriptor, display);
    xcb_auth_info_t authority{};
    if (entry) {
        authority = {entry->name_length, entry->name, entry->data_length, entry->data};
    }
    xcb_connection_t* connection = nullptr;
    QuietStandardError quiet;
    SetupTimer timer;
    int remaining = RemainingMs(x.Wait);
    if (remaining > 0 && SilenceStandardError(quiet)) {
        if (ArmSetupTimer(timer, descriptor, remaining)) {
            connection = x.Api->ConnectToFd(descriptor, entry ? &authority : nullptr);
            descriptor = -1;  // XCB's now, closed with the connection (at once, when it failed)
            DisarmSetupTimer(timer);
        }
        refused = RestoreStandardError(quiet, refusal, refusalCapacity);
    }
    if (descriptor >= 0)
        close(descriptor);
    if (entry)
        x.Api->DisposeAuthority(entry);
    return connection;
}

XOpenResult Connect(XConnection& x, const char* name, char* refusal, int refusalCapacity) {
    char* host = nullptr;
    int display = 0, screen = 0;
    if (!x.Api->ParseDisplay(name, &host, &display, &screen))
        return XOpenResult::BadName;
    int descriptor = OpenSocket(x.Wait, name, host, display);
    free(host);
    if (descriptor < 0)
        return XOpenResult::Unreachable;
    RenewSilence(x);  // the server took the connection
    bool refused = false;
    xcb_connection_t* connection = SetUp(x, descriptor, display, refused, refusal, refusalCapacity);
    if (!connection)
        return XOpenResult::Unreachable;
    if (x.Api->HasError(connection)) {
        x.Api->Disconnect(connection);
        return refused ? XOpenResult::Refused : XOpenResult::Unreachable;
    }
    RenewSilence(x);
    x.Connection = connection;
    x.Screen = ScreenNumber(*x.Api, connection, screen);
    return x.Screen ? XOpenResult::Open : XOpenResult::Unreachable;
}

bool IsPending(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

}  // namespace

XOpenResult OpenXConnection(XConnection& x, char* refusal, int refusalCapacity) {
    x = XConnection{};
    x.Failed = true;
    if (refusal && refusalCapacity > 0)
        refusal[0] = '\0';
    const char* name = getenv("DISPLAY");
    if (!name || !name[0])
        return XOpenResult::NoDisplayName;
    if (!(x.Api = LoadXcbApi()))
        return XOpenResult::NoLibraries;
    x.Wait.CapUntil = MonotonicNs() + XOperationCapMs * NanosecondsPerMs;
    RenewSilence(x);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &x.PreviousMask);
    x.MaskHeld = true;
    x.PipeSignalWasPending = IsPending(SIGPIPE);
    XOpenResult result = Connect(x, name, refusal, refusalCapacity);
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
    // A SIGPIPE raised by writing to a vanished server is ours (the kernel sends it as from this
    // process): drop it before unblocking. One sent from outside meanwhile is raised again, so that
    // it reaches the handler it was sent to.
    if (!x.PipeSignalWasPending && IsPending(SIGPIPE)) {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        timespec none{};
        siginfo_t info{};
        if (sigtimedwait(&pipeSignal, &info, &none) == SIGPIPE && !(info.si_code == SI_USER && info.si_pid == getpid()))
            raise(SIGPIPE);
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
        if (!ReadyWithin(x.Wait, x.Api->FileDescriptor(x.Connection), POLLIN)) {
            x.Failed = true;
            return nullptr;
        }
        RenewSilence(x);  // the server has said something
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
    auto* version =
        static_cast<xcb_randr_query_version_reply_t*>(AwaitReply(x, x.Api->QueryVersion(x.Connection, 1, 3).sequence));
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
