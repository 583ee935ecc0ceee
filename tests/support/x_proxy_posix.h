// A forwarding proxy between the launcher and a real X server, for fault tests: it listens on a
// display socket of its own (in the abstract namespace, so no file is left behind), forwards every
// connection to the server, and on one connection of the launcher's can cut the stream after a
// number of bytes in either direction, accept it and never answer, or hold each answer for a
// while before passing it on (a slow link). Connections of other
// programs (the fixture looking at the display) are forwarded untouched and not counted.
#pragma once

#include <stddef.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ProxyFault {
    enum class Kind { None, Cut, Silent, Slow };
    Kind What = Kind::None;
    int Connection = 0;     // the launcher's Nth connection, from 1
    bool ToServer = false;  // the direction cut: what the launcher sends, or what the server sends
    size_t Bytes = 0;       // forwarded in that direction before the cut
    int HoldMs = 0;         // Slow: how long each piece the server sends is held back
    bool Onward = false;    // Silent and Slow: that connection and every later one
};

// The bytes one of the launcher's connections carried, each way.
struct ProxyExchange {
    std::string ToServer, ToClient;
};

class XProxy {
public:
    XProxy() = default;
    ~XProxy() { Stop(); }
    XProxy(const XProxy&) = delete;
    XProxy& operator=(const XProxy&) = delete;

    // Forwards to the server of `serverDisplay` (":N"); the programs whose executable is
    // `watchedProgram` are the ones counted and faulted. False when no display socket was free.
    bool Start(const std::string& serverDisplay, const std::string& watchedProgram);
    void Stop();
    // The display name that reaches the proxy, e.g. ":731".
    std::string Display() const { return ":" + std::to_string(Number); }

    // Forwards the connections made from now on to the server of `serverDisplay` instead: one
    // server replaced by another under the same display name.
    void Retarget(const std::string& serverDisplay);
    // The fault for the watched connections from now on; the count starts again from 1.
    void Arm(const ProxyFault& fault);
    // What the watched connections since the last Arm carried, in the order they came.
    std::vector<ProxyExchange> Exchanges();
    // How many watched connections the launcher still holds open.
    int OpenWatched();

private:
    struct Link;
    void Run();
    void Accept();
    void Forward(Link& link, bool toServer);
    int NextHeldMs();
    void PassHeld();

    int Number = 0;
    int Listener = -1;
    int StopPipe[2] = {-1, -1};
    std::string ServerPath;
    std::string Watched;
    std::thread Worker;
    std::mutex Lock;
    ProxyFault Fault;
    int Counted = 0;
    int OpenCount = 0;
    std::vector<ProxyExchange> Seen;
    std::vector<Link*> Links;
};

// Where each X message ends in one direction of a connection's recorded bytes: the set-up, then
// every request (to the server) or every reply, error and event (to the client).
std::vector<size_t> MessageEnds(const ProxyExchange& exchange, bool toServer);
