// The socket to the X server, opened by the launcher itself for the same names and in the same order
// as XCB would, so that every step has a bound: the name lookup and the connect.
#include "x_transport.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "launch/os/posix/monotonic_clock.h"

int RemainingMs(const XWait& wait) {
    long long until = wait.SilentUntil < wait.CapUntil ? wait.SilentUntil : wait.CapUntil;
    long long left = until - MonotonicNs();
    return left <= 0 ? 0 : static_cast<int>((left + NanosecondsPerMs - 1) / NanosecondsPerMs);
}

int AboveStandard(int descriptor) {
    if (descriptor < 0 || descriptor > 2)
        return descriptor;
    int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    close(descriptor);
    return moved;
}

bool ReadyWithin(const XWait& wait, int descriptor, short events) {
    for (;;) {
        int remaining = RemainingMs(wait);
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

namespace {

// A local server whose queue of waiting connections is full is asked again after this pause.
const int FullQueuePauseMs = 10;

// Connects without blocking: true once connected; false, with connect's errno, when refused or
// out of time.
bool ConnectWithin(const XWait& wait, int descriptor, const sockaddr* address, socklen_t length) {
    for (;;) {
        if (connect(descriptor, address, length) == 0)
            return true;
        if (errno == EAGAIN && RemainingMs(wait) > 0) {  // a local server's queue is full for now
            PauseMs(FullQueuePauseMs);
            continue;
        }
        if (errno != EINPROGRESS && errno != EINTR)
            return false;
        if (!ReadyWithin(wait, descriptor, POLLOUT)) {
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

int ConnectedSocket(const XWait& wait, int family, int protocol, const sockaddr* address, socklen_t length) {
    int descriptor = AboveStandard(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (descriptor >= 0 && !ConnectWithin(wait, descriptor, address, length)) {
        int error = errno;
        close(descriptor);
        errno = error;
        descriptor = -1;
    }
    return descriptor;
}

// A local server's socket `path`, in the abstract namespace (the path's bytes after a zero byte)
// or in the file system.
int ConnectLocal(const XWait& wait, const char* path, bool abstract) {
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
    return ConnectedSocket(wait, AF_UNIX, 0, reinterpret_cast<const sockaddr*>(&address), size);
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
addrinfo* LookUp(const XWait& wait, const char* host, int port) {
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
    for (int remaining = RemainingMs(wait); gai_error(&slot->Request) == EAI_INPROGRESS && remaining > 0;
         remaining = RemainingMs(wait)) {
        timespec pause{remaining / 1000, (remaining % 1000) * NanosecondsPerMs};
        gai_suspend(requests, 1, &pause);
    }
    if (gai_error(&slot->Request) != 0) {
        gai_cancel(&slot->Request);  // one still running goes on in its slot, and is let be
        return nullptr;
    }
    addrinfo* found = slot->Request.ar_result;
    slot->Request.ar_result = nullptr;
    return found;
}

int ConnectTcp(const XWait& wait, const char* host, int display) {
    const int FirstPort = 6000;
    if (display > 65535 - FirstPort)
        return -1;
    addrinfo* found = LookUp(wait, host[0] ? host : "localhost", FirstPort + display);
    int descriptor = -1;
    for (addrinfo* at = found; at && descriptor < 0; at = at->ai_next)
        descriptor = ConnectedSocket(wait, at->ai_family, at->ai_protocol, at->ai_addr, at->ai_addrlen);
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

}  // namespace

int OpenSocket(const XWait& wait, const char* name, const char* host, int display) {
    bool transport = TransportEnd(name) != nullptr;
    bool unixTransport = TransportIs(name, "unix");
    if (!unixTransport && host[0] && strcmp(host, "unix") != 0 && host[0] != '/') {
        bool tcp = !transport || TransportIs(name, "tcp") || TransportIs(name, "inet") || TransportIs(name, "inet6");
        return tcp ? ConnectTcp(wait, host, display) : -1;
    }
    if (transport && !unixTransport)
        return -1;
    char numbered[64];
    snprintf(numbered, sizeof numbered, "/tmp/.X11-unix/X%d", display);
    const char* path = host[0] == '/' ? host : numbered;
    int descriptor = ConnectLocal(wait, path, true);
    if (descriptor < 0 && (errno == ENOENT || errno == ECONNREFUSED))
        descriptor = ConnectLocal(wait, path, false);
    if (descriptor < 0 && !transport && !host[0])
        descriptor = ConnectTcp(wait, "", display);
    return descriptor;
}
