// The socket to the X server for one display operation, with its waits bounded: the name lookup
// and the connect, and (for the caller) every later wait on the same socket.
#pragma once

// The bounds of one display operation's waits, on CLOCK_MONOTONIC in nanoseconds: the server may
// stay silent until SilentUntil, which each answer renews, and the whole operation may last until
// CapUntil, fixed at the start.
struct XWait {
    long long SilentUntil;
    long long CapUntil;
};

// What is left of the wait in progress, in milliseconds, rounded up: until the server has been
// silent too long, or the operation's cap, whichever comes first; 0 once it has run out.
int RemainingMs(const XWait& wait);
// Waits for `descriptor` to become ready for `events`, within what is left of the wait.
bool ReadyWithin(const XWait& wait, int descriptor, short events);
// `descriptor` moved to a number above the standard three, so that moving another onto 2 cannot
// close it; a negative one is passed on.
int AboveStandard(int descriptor);

// The connected socket (non-blocking, close-on-exec, above 2) for the display `name`, with `host`
// and `display` as xcb_parse_display gives them, reached as XCB reaches them: the "unix"
// transport, or no transport with an empty host, "unix" or a socket path, is a local server (tried
// in the abstract namespace, then in the file system, and then over TCP on this machine when the
// name says nothing else); any other host is reached over TCP. A name with any other transport
// reaches no server. -1 when no server took the connection within the wait.
int OpenSocket(const XWait& wait, const char* name, const char* host, int display);
