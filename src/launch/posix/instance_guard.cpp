// The instance guard: a Unix socket bound to a name in the abstract namespace. The kernel frees
// the name when the process ends, however it ends, and no file is written. The name carries the
// user id, so launchers of different users never meet; close-on-exec keeps it from started programs.
#include <errno.h>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "launch/platform.h"

namespace {

const char GuardPrefix[] = "vgalaunch/";

int AppendText(char* out, int at, int limit, const char* text) {
    while (*text && at < limit)
        out[at++] = *text++;
    return at;
}

int AppendNumber(char* out, int at, int limit, unsigned long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    while (count && at < limit)
        out[at++] = digits[--count];
    return at;
}

// "\0vgalaunch/<uid>/<name>"; returns the address length.
socklen_t GuardAddress(const char* name, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    char* path = address.sun_path;
    const int limit = static_cast<int>(sizeof(address.sun_path));
    int length = 1;  // sun_path[0] stays 0: the abstract namespace
    length = AppendText(path, length, limit, GuardPrefix);
    length = AppendNumber(path, length, limit, geteuid());
    length = AppendText(path, length, limit, "/");
    length = AppendText(path, length, limit, name);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

void PauseBriefly() {
    timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

// The name is bound already. It counts as taken only when a process of this user listens on it;
// a socket of another user on the name must not keep this user's launcher from running.
GuardState HolderState(const sockaddr_un& address, socklen_t length) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (probe < 0)
            return GuardState::Taken;
        int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), length);
        int error = errno;
        if (result == 0) {
            ucred peer = {};
            socklen_t size = sizeof(peer);
            bool ours = getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
            close(probe);
            return ours ? GuardState::Taken : GuardState::NotCreated;
        }
        close(probe);
        if (error == EAGAIN)  // a holder that listens, with a full queue: alive, so taken
            return GuardState::Taken;
        if (error != ECONNREFUSED)
            return GuardState::NotCreated;
        PauseBriefly();  // the holder may sit between its bind and its listen
    }
    return GuardState::NotCreated;
}

}  // namespace

GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard) {
    guard.Descriptor = -1;
    if (name[0] == '\0')
        return GuardState::NotCreated;  // like an unnamed mutex: excludes nothing
    sockaddr_un address;
    socklen_t length = GuardAddress(name, address);
    int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return GuardState::NotCreated;
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        listen(descriptor, SOMAXCONN);
        guard.Descriptor = descriptor;
        return GuardState::Owned;
    }
    int error = errno;
    close(descriptor);
    return error == EADDRINUSE ? HolderState(address, length) : GuardState::NotCreated;
}

// Ownership ends with the process: the name stays taken until then, as a mutex handle left open.
void ReleaseInstanceGuard(InstanceGuard&) {}

void CloseInstanceGuard(InstanceGuard& guard) {
    if (guard.Descriptor >= 0)
        close(guard.Descriptor);
    guard.Descriptor = -1;
}
