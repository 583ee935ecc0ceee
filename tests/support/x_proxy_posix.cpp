/*
 * Stands between X clients and a real X server: it listens on a display number of its own, pairs
 * each accepted client with a connection to the server unless the armed fault is silence, and
 * passes the bytes on. One worker thread runs the poll loop that accepts, forwards, holds and
 * closes, and Links is its own while it runs. The test's thread arms faults and reads results
 * through fields guarded by Lock. Connections from the watched program are numbered and recorded,
 * and MessageEnds splits such a record into X protocol messages.
 */
#include "x_proxy_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>

#include "display_numbers.h"

using ProxyClock = std::chrono::steady_clock;

// One client and its server connection; -1 marks a closed or unopened side. Accept creates it, and
// Run deletes it once both sides are closed, or Stop does after the worker has ended.
struct XProxy::Link {
    int Client = -1, Server = -1;
    int Index = 0;  // among the watched connections, from 1; 0: not watched
    bool Silent = false;
    int HoldMs = 0;           // each piece from the server waits this long
    size_t Sent[2] = {0, 0};  // forwarded so far: [0] to the client, [1] to the server
    std::deque<std::pair<ProxyClock::time_point, std::string>> Held;  // to the client, when due
};

namespace {

// The display's number in ":N" or ":N.S".
int DisplayNumber(const std::string& display) {
    // atoi stops at the dot, so ":10.0" gives 10; a name without a colon gives -1.
    size_t colon = display.rfind(':');
    return colon == std::string::npos ? -1 : atoi(display.c_str() + colon + 1);
}

sockaddr_un AbstractDisplayAddress(int number, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    // The null left at sun_path[0] puts the name in Linux's abstract namespace, so no socket file
    // is made. The length must end exactly at the name, because every byte within it counts as
    // part of an abstract name.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return address;
}

int ConnectTo(const std::string& path) {
    int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (descriptor >= 0 && connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        descriptor = -1;
    }
    return descriptor;
}

std::string ExecutableOf(pid_t pid) {
    char target[4096];
    ssize_t length = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "";
}

// The link read by ExecutableOf is already resolved, so the watched path must be resolved too
// before they can match; a path that cannot be resolved is kept as given.
std::string RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    std::string text = resolved ? resolved : path;
    free(resolved);
    return text;
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer a false
// result instead of a SIGPIPE that would end the test program.
bool SendAll(int descriptor, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t sent = send(descriptor, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

void CloseLink(int& client, int& server) {
    if (client >= 0)
        close(client);
    if (server >= 0)
        close(server);
    client = server = -1;
}

}  // namespace

bool XProxy::Start(const std::string& serverDisplay, const std::string& watchedProgram) {
    ServerPath = "/tmp/.X11-unix/X" + std::to_string(DisplayNumber(serverDisplay));
    Watched = RealPath(watchedProgram);
    DisplayRange numbers = ProxyDisplays();
    for (int number = numbers.First; number < numbers.End; ++number) {
        int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        sockaddr_un address = AbstractDisplayAddress(number, length);
        // The bind fails on a number that another process listens on, so proxies of programs
        // running side by side settle on different numbers.
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 64) == 0) {
            Listener = listener;
            Number = number;
            break;
        }
        close(listener);
    }
    if (Listener < 0 || pipe2(StopPipe, O_CLOEXEC) != 0)
        return false;
    Worker = std::thread([this] { Run(); });
    return true;
}

void XProxy::Stop() {
    if (!Worker.joinable())
        return;
    // The byte wakes the worker out of poll. Links is used without Lock by the worker, so it may
    // be touched here only after the join.
    char stop = 0;
    if (write(StopPipe[1], &stop, 1) != 1)
        return;
    Worker.join();
    for (Link* link : Links) {
        CloseLink(link->Client, link->Server);
        delete link;
    }
    Links.clear();
    close(Listener);
    close(StopPipe[0]);
    close(StopPipe[1]);
    Listener = StopPipe[0] = StopPipe[1] = -1;
}

void XProxy::Retarget(const std::string& serverDisplay) {
    std::lock_guard<std::mutex> hold(Lock);
    ServerPath = "/tmp/.X11-unix/X" + std::to_string(DisplayNumber(serverDisplay));
}

void XProxy::Arm(const ProxyFault& fault) {
    std::lock_guard<std::mutex> hold(Lock);
    Fault = fault;
    // Numbering starts again at 1 for the next watched connection; links that are already open
    // keep their old Index.
    Counted = 0;
    Seen.clear();
}

std::vector<ProxyExchange> XProxy::Exchanges() {
    std::lock_guard<std::mutex> hold(Lock);
    return Seen;
}

int XProxy::OpenWatched() {
    std::lock_guard<std::mutex> hold(Lock);
    return OpenCount;
}

void XProxy::Accept() {
    int client = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    ucred peer{};
    socklen_t length = sizeof peer;
    getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length);
    Link* link = new Link;
    link->Client = client;
    std::lock_guard<std::mutex> hold(Lock);
    if (!Watched.empty() && ExecutableOf(peer.pid) == Watched) {
        link->Index = ++Counted;
        Seen.emplace_back();
    }
    // Unwatched links have Index 0 and are never faulted. With Connection 2, the second watched
    // connection is faulted, and with Onward the third and later ones too.
    bool faulted = link->Index && (link->Index == Fault.Connection || (Fault.Onward && link->Index > Fault.Connection));
    link->Silent = faulted && Fault.What == ProxyFault::Kind::Silent;
    link->HoldMs = faulted && Fault.What == ProxyFault::Kind::Slow ? Fault.HoldMs : 0;
    // A silent link gets no server side at all. When the server cannot be reached the client is
    // closed as well, and Run drops the link at the end of the same round.
    if (!link->Silent && (link->Server = ConnectTo(ServerPath)) < 0)
        CloseLink(link->Client, link->Server);
    Links.push_back(link);
}

// Moves what is waiting on one side of `link` to the other, recording and cutting as armed.
void XProxy::Forward(Link& link, bool toServer) {
    char buffer[65536];
    int from = toServer ? link.Client : link.Server;
    int to = toServer ? link.Server : link.Client;
    ssize_t got = recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) {
        CloseLink(link.Client, link.Server);
        return;
    }
    if (link.Silent)
        return;  // taken and never answered
    size_t length = static_cast<size_t>(got);
    bool cut = false;
    {
        std::lock_guard<std::mutex> hold(Lock);
        // The piece that would pass the limit is shortened to reach it exactly: with Bytes 100, 80
        // already sent and 50 arriving, 20 go on and then both sides are closed.
        if (link.Index && Fault.What == ProxyFault::Kind::Cut && Fault.Connection == link.Index &&
            Fault.ToServer == toServer && link.Sent[toServer] + length > Fault.Bytes) {
            length = Fault.Bytes - link.Sent[toServer];
            cut = true;
        }
        // Arm may have emptied Seen while an older link was open, so its Index can lie past the
        // end. Bytes are recorded before they are sent on, so a peer's reaction to them cannot
        // come before the record.
        if (link.Index && static_cast<size_t>(link.Index) <= Seen.size()) {
            ProxyExchange& exchange = Seen[static_cast<size_t>(link.Index) - 1];
            (toServer ? exchange.ToServer : exchange.ToClient).append(buffer, length);
        }
    }
    link.Sent[toServer] += length;
    if (!toServer && link.HoldMs > 0) {
        link.Held.emplace_back(ProxyClock::now() + std::chrono::milliseconds(link.HoldMs), std::string(buffer, length));
        return;
    }
    if (!SendAll(to, buffer, length) || cut)
        CloseLink(link.Client, link.Server);
}

// How long until the first held piece is due: -1 when none is held.
int XProxy::NextHeldMs() {
    int next = -1;
    for (Link* link : Links) {
        if (link->Held.empty())
            continue;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(link->Held.front().first - ProxyClock::now());
        // The cast drops part of a millisecond, so 1 is added to keep poll from waking just before
        // the piece is due: 2.4 ms left gives 3. An overdue piece gives 0.
        int ms = left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
        next = next < 0 || ms < next ? ms : next;
    }
    return next;
}

void XProxy::PassHeld() {
    for (Link* link : Links) {
        while (!link->Held.empty() && link->Held.front().first <= ProxyClock::now()) {
            const std::string& piece = link->Held.front().second;
            if (link->Client < 0 || !SendAll(link->Client, piece.data(), piece.size())) {
                CloseLink(link->Client, link->Server);
                link->Held.clear();
                break;
            }
            link->Held.pop_front();
        }
    }
}

void XProxy::Run() {
    for (;;) {
        // The first two slots are the stop pipe and the listener, so sides[i] belongs to watch[i +
        // 2]; both lists must grow together.
        std::vector<pollfd> watch = {{StopPipe[0], POLLIN, 0}, {Listener, POLLIN, 0}};
        std::vector<std::pair<Link*, bool>> sides;
        for (Link* link : Links) {
            if (link->Client >= 0) {
                watch.push_back({link->Client, POLLIN, 0});
                sides.emplace_back(link, true);
            }
            if (link->Server >= 0) {
                watch.push_back({link->Server, POLLIN, 0});
                sides.emplace_back(link, false);
            }
        }
        if (poll(watch.data(), watch.size(), NextHeldMs()) < 0)
            continue;
        if (watch[0].revents)
            return;
        PassHeld();
        if (watch[1].revents & POLLIN)
            Accept();
        for (size_t i = 0; i < sides.size(); ++i) {
            Link& link = *sides[i].first;
            int descriptor = sides[i].second ? link.Client : link.Server;
            // PassHeld or an earlier side in this round may have closed the link, which sets its
            // descriptors to -1, and then the comparison fails. Links are deleted only after this
            // loop, so the pointers in sides still hold.
            if (watch[i + 2].revents && descriptor == watch[i + 2].fd)
                Forward(link, sides[i].second);
        }
        // Links closed on both sides are done with.
        int open = 0;
        for (size_t i = 0; i < Links.size();) {
            if (Links[i]->Client < 0 && Links[i]->Server < 0) {
                delete Links[i];
                Links.erase(Links.begin() + static_cast<long>(i));
            } else {
                open += Links[i]->Index && Links[i]->Client >= 0;
                ++i;
            }
        }
        // Links is the worker's own, so OpenWatched reads this count, which is brought up to date
        // once a round.
        std::lock_guard<std::mutex> hold(Lock);
        OpenCount = open;
    }
}

namespace {

// The bytes 01 02 give 513 when little and 258 when not.
unsigned Read16(const std::string& bytes, size_t at, bool little) {
    unsigned a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return little ? a | b << 8 : a << 8 | b;
}

size_t Read32(const std::string& bytes, size_t at, bool little) {
    size_t low = Read16(bytes, at, little), high = Read16(bytes, at + 2, little);
    return little ? low | high << 16 : low << 16 | high;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
size_t Padded(size_t length) { return (length + 3) & ~static_cast<size_t>(3); }

}  // namespace

// Returns the offset just past each message, the connection setup first. The client's first byte
// sets the byte order for both directions, so ToServer is needed even to split ToClient. The last
// offset can lie past the recorded bytes when a message was cut short.
std::vector<size_t> MessageEnds(const ProxyExchange& exchange, bool toServer) {
    const std::string& bytes = toServer ? exchange.ToServer : exchange.ToClient;
    bool little = !exchange.ToServer.empty() && exchange.ToServer[0] == 'l';
    std::vector<size_t> ends;
    size_t at = 0;
    // The client's setup is 12 bytes and two padded strings: lengths 18 and 16 give 12 + 20 + 16 =
    // 48. The server's answer is 8 bytes and a count of 4-byte units.
    if (toServer && bytes.size() >= 12)
        at = 12 + Padded(Read16(bytes, 6, little)) + Padded(Read16(bytes, 8, little));
    else if (!toServer && bytes.size() >= 8)
        at = 8 + 4 * static_cast<size_t>(Read16(bytes, 6, little));
    else
        return ends;
    ends.push_back(at);
    while (at + (toServer ? 4 : 32) <= bytes.size()) {
        size_t length = 0;
        if (toServer) {
            length = 4 * static_cast<size_t>(Read16(bytes, at + 2, little));
            // A zero length marks a big request, whose real length is in the next four bytes.
            if (length == 0)
                length = 4 * Read32(bytes, at + 4, little);
        } else {
            // The top bit only marks an event sent by another client. Errors and events take 32
            // bytes; replies (1) and generic events (35) add their own count of 4-byte units, so a
            // count of 2 gives 40.
            unsigned char type = static_cast<unsigned char>(bytes[at]) & 0x7f;
            length = 32 + (type == 1 || type == 35 ? 4 * Read32(bytes, at + 4, little) : 0);
        }
        // A message of no length would keep `at` in place and the loop running forever.
        if (length == 0)
            break;
        at += length;
        ends.push_back(at);
    }
    return ends;
}
