#include "xcb_connection.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "launch/os/posix/monotonic_clock.h"

namespace {

// A local server whose queue of waiting connections is full is asked again after this pause.
const int FullQueuePauseMs = 10;

// What is left of the wait in progress: until the server has been silent too long, or the
// operation's cap, whichever comes first.
int RemainingMs(const XConnection& x) {
    long long until = x.SilentUntil < x.CapUntil ? x.SilentUntil : x.CapUntil;
    long long left = until - MonotonicNs();
    return left <= 0 ? 0 : static_cast<int>((left + NanosecondsPerMs - 1) / NanosecondsPerMs);
}

// The server has just said something.
void RenewSilence(XConnection& x) { x.SilentUntil = MonotonicNs() + XSilenceLimitMs * NanosecondsPerMs; }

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

// --- the socket -----------------------------------------------------------------------------------
// The launcher opens the socket to the server itself, for the same names and in the same order as
// XCB would, so that every step has a bound: the name lookup, the connect, and the set-up.

// Waits for `descriptor` to become ready for `events`, within what is left of the wait.
bool ReadyWithin(const XConnection& x, int descriptor, short events) {
    for (;;) {
        int remaining = RemainingMs(x);
        if (remaining == 0)
            return false;
        pollfd ready{descriptor, events, 0};
        int got = poll(&ready, 1, remaining);
        if (got > 0)
            return true;
        if (got < 0 && errno != EINTR)
            return false;
    }
}

// Connects without blocking: true once connected; false, with connect's errno, when refused or
// out of time.
bool ConnectWithin(const XConnection& x, int descriptor, const sockaddr* address, socklen_t length) {
    for (;;) {
        if (connect(descriptor, address, length) == 0)
            return true;
        if (errno == EAGAIN && RemainingMs(x) > 0) {  // a local server's queue is full for now
            PauseMs(FullQueuePauseMs);
            continue;
        }
        if (errno != EINPROGRESS && errno != EINTR)
            return false;
        if (!ReadyWithin(x, descriptor, POLLOUT)) {
            errno = ETIMEDOUT;
            return false;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            return false;
        errno = error;
        return error == 0;
    }
}

int ConnectedSocket(const XConnection& x, int family, int protocol, const sockaddr* address, socklen_t length) {
    int descriptor = AboveStandard(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (descriptor >= 0 && !ConnectWithin(x, descriptor, address, length)) {
        int error = errno;
        close(descriptor);
        errno = error;
        descriptor = -1;
    }
    return descriptor;
}

// A local server's socket `path`, in the abstract namespace (the path's bytes after a zero byte)
// or in the file system.
int ConnectLocal(const XConnection& x, const char* path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    size_t offset = abstract ? 1 : 0;
    if (offset + length >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(address.sun_path + offset, path, length);
    socklen_t size = static_cast<socklen_t>(abstract ? offsetof(sockaddr_un, sun_path) + 1 + length : sizeof address);
    return ConnectedSocket(x, AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), size);
}

// getaddrinfo_a reads its request until the lookup ends, which may be long after the launcher has
// stopped waiting for it; so each lookup has a slot of its own, kept for as long as it runs.
struct LookupSlot {
    gaicb Request;
    addrinfo Hints;
    char Host[256];
    char Port[12];
};
const int LookupSlotCount = 8;
LookupSlot LookupSlots[LookupSlotCount];

LookupSlot* FreeLookupSlot() {
    for (LookupSlot& slot : LookupSlots) {
        if (slot.Request.ar_name && gai_error(&slot.Request) == EAI_INPROGRESS)
            continue;
        if (slot.Request.ar_result)
            freeaddrinfo(slot.Request.ar_result);  // a lookup that ended after its wait
        slot = LookupSlot{};
        return &slot;
    }
    return nullptr;
}

// The addresses of `host` (an IPv6 address may come in brackets), which the caller frees with
// freeaddrinfo; null when the lookup fails or has not ended in time.
addrinfo* LookUp(const XConnection& x, const char* host, int port) {
    LookupSlot* slot = FreeLookupSlot();
    size_t length = strlen(host);
    if (!slot || length >= sizeof slot->Host)
        return nullptr;
    slot->Hints.ai_family = AF_UNSPEC;
    slot->Hints.ai_socktype = SOCK_STREAM;
    slot->Hints.ai_flags = AI_NUMERICSERV;
    if (length > 2 && host[0] == '[' && host[length - 1] == ']') {
        memcpy(slot->Host, host + 1, length - 2);
        slot->Hints.ai_family = AF_INET6;
        slot->Hints.ai_flags |= AI_NUMERICHOST;
    } else {
        memcpy(slot->Host, host, length);
    }
    snprintf(slot->Port, sizeof slot->Port, "%d", port);
    slot->Request.ar_name = slot->Host;
    slot->Request.ar_service = slot->Port;
    slot->Request.ar_request = &slot->Hints;
    gaicb* requests[] = {&slot->Request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) {
        slot->Request.ar_name = nullptr;
        return nullptr;
    }
    for (int remaining = RemainingMs(x); gai_error(&slot->Request) == EAI_INPROGRESS && remaining > 0;
         remaining = RemainingMs(x)) {
        timespec wait{remaining / 1000, (remaining % 1000) * NanosecondsPerMs};
        gai_suspend(requests, 1, &wait);
    }
    if (gai_error(&slot->Request) != 0) {
        gai_cancel(&slot->Request);  // one still running goes on in its slot, and is let be
        return nullptr;
    }
    addrinfo* found = slot->Request.ar_result;
    slot->Request.ar_result = nullptr;
    return found;
}

int ConnectTcp(const XConnection& x, const char* host, int display) {
    const int FirstPort = 6000;
    if (display > 65535 - FirstPort)
        return -1;
    addrinfo* found = LookUp(x, host[0] ? host : "localhost", FirstPort + display);
    int descriptor = -1;
    for (addrinfo* at = found; at && descriptor < 0; at = at->ai_next)
        descriptor = ConnectedSocket(x, at->ai_family, at->ai_protocol, at->ai_addr, at->ai_addrlen);
    if (found)
        freeaddrinfo(found);
    int on = 1;  // requests go out at once, not held back for more
    if (descriptor >= 0)
        setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return descriptor;
}

// The end of the transport in "transport/host:display": the last '/', as XCB's parser reads it (it
// does not hand the transport out); null when there is none. A name that begins with '/' is a
// socket's path and has none.
const char* TransportEnd(const char* name) { return name[0] == '/' ? nullptr : strrchr(name, '/'); }

bool TransportIs(const char* name, const char* word) {
    const char* end = TransportEnd(name);
    size_t length = strlen(word);
    return end && static_cast<size_t>(end - name) == length && strncmp(name, word, length) == 0;
}

// `host` and `display` as xcb_parse_display gives them for `name`, reached as XCB reaches them. The
// "unix" transport, or no transport with an empty host, "unix" or a socket path, is a local server
// (tried in the abstract namespace, then in the file system, and then over TCP on this machine
// when the name says nothing else); any other host is reached over TCP. A name with any other
// transport reaches no server.
int OpenSocket(const XConnection& x, const char* name, const char* host, int display) {
    bool transport = TransportEnd(name) != nullptr;
    bool unixTransport = TransportIs(name, "unix");
    if (!unixTransport && host[0] && strcmp(host, "unix") != 0 && host[0] != '/') {
        bool tcp = !transport || TransportIs(name, "tcp") || TransportIs(name, "inet") || TransportIs(name, "inet6");
        return tcp ? ConnectTcp(x, host, display) : -1;
    }
    if (transport && !unixTransport)
        return -1;
    char numbered[64];
    snprintf(numbered, sizeof numbered, "/tmp/.X11-unix/X%d", display);
    const char* path = host[0] == '/' ? host : numbered;
    int descriptor = ConnectLocal(x, path, true);
    if (descriptor < 0 && (errno == ENOENT || errno == ECONNREFUSED))
        descriptor = ConnectLocal(x, path, false);
    if (descriptor < 0 && !transport && !host[0])
        descriptor = ConnectTcp(x, "", display);
    return descriptor;
}

// --- the authority ---------------------------------------------------------------------------------

// libXau reads a device, a FIFO or an endless file for ever: only a regular file of sane size is
// handed to it.
bool AuthorityFileSane(const XcbApi& api) {
    const char* path = api.AuthorityFileName();
    struct stat file;
    return path && stat(path, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0 &&
           file.st_size <= XAuthorityFileLimit;
}

// The MIT-MAGIC-COOKIE-1 entry for the server at the other end of `descriptor`, chosen as XCB
// chooses it: a local or loopback connection by this machine's name, any other by the server's
// address. Null when there is none; the caller disposes of it.
Xauth* FindAuthority(const XcbApi& api, int descriptor, int display) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (!AuthorityFileSane(api) || getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return nullptr;
    unsigned short family = FamilyLocal;
    const char* address = nullptr;
    unsigned short addressLength = 0;
    const unsigned char* ip4 = nullptr;
    if (peer.ss_family == AF_INET6) {
        const in6_addr& ip6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&ip6)) {
            ip4 = ip6.s6_addr + 12;
        } else if (!IN6_IS_ADDR_LOOPBACK(&ip6)) {
            family = XCB_FAMILY_INTERNET_6;
            address = reinterpret_cast<const char*>(ip6.s6_addr);
            addressLength = sizeof ip6.s6_addr;
        }
    } else if (peer.ss_family == AF_INET) {
        ip4 = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
    } else if (peer.ss_family != AF_UNIX) {
        return nullptr;
    }
    if (ip4 && !(ip4[0] == 127 && ip4[1] == 0 && ip4[2] == 0 && ip4[3] == 1)) {
        family = XCB_FAMILY_INTERNET;
        address = reinterpret_cast<const char*>(ip4);
        addressLength = 4;
    }
    char hostName[256];
    if (family == FamilyLocal) {
        if (gethostname(hostName, sizeof hostName) != 0)
            return nullptr;
        hostName[sizeof hostName - 1] = '\0';
        address = hostName;
        addressLength = static_cast<unsigned short>(strlen(hostName));
    }
    char number[16];
    int numberLength = snprintf(number, sizeof number, "%d", display);
    char cookie[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookie};
    const int nameLengths[] = {sizeof cookie - 1};
    return api.BestAuthority(family, addressLength, address, static_cast<unsigned short>(numberLength), number, 1,
                             names, nameLengths);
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
    int remaining = RemainingMs(x);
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
    int descriptor = OpenSocket(x, name, host, display);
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
    x.CapUntil = MonotonicNs() + XOperationCapMs * NanosecondsPerMs;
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
        if (!ReadyWithin(x, x.Api->FileDescriptor(x.Connection), POLLIN)) {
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
