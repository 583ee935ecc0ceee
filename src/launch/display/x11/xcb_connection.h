// One X connection for one display operation, with every wait bounded: the set-up (name lookup
// and connect included) and each reply must come before the server has been silent too long, and
// the whole operation has a cap, or the display counts as unreachable. Nothing is printed whatever
// the server does, and a broken connection never ends the process.
#pragma once

#include <signal.h>

#include "display_answers.h"  // XOpenResult
#include "x_transport.h"
#include "xcb_api.h"

// The longest the server may stay silent during one display operation; each answer from it
// renews the wait. A local server answers in about a millisecond; this leaves room for a busy
// server, a slow remote display and a driver that takes its time over a mode set, and still ends
// a run against a stopped or silent server soon enough for a person to see the fallback start.
constexpr int XSilenceLimitMs = 5000;
// The longest one display operation may take however steadily the server answers: a link that
// holds each answer for seconds still gets its few round trips done, and a server that trickles
// answers for ever still lets the launcher end.
constexpr int XOperationCapMs = 30000;

struct XConnection {
    const XcbApi* Api;
    xcb_connection_t* Connection;
    const xcb_screen_t* Screen;  // the screen DISPLAY names, from the set-up
    XWait Wait;                  // the operation's bounds: renewed by each answer, and its cap
    bool Failed;                 // broken, refused or too slow: nothing more is sent or awaited
    bool MaskHeld;               // SIGPIPE is blocked until close
    sigset_t PreviousMask;       // the caller's signal mask, given back on close
    bool PipeSignalWasPending;
};

// Connects to the display named by DISPLAY. Until CloseXConnection, SIGPIPE from writing to a
// server that went away is held back and dropped. When the server refuses the set-up, its own
// words go to `refusal` (terminated, cut to `refusalCapacity`) if given.
XOpenResult OpenXConnection(XConnection& x, char* refusal = nullptr, int refusalCapacity = 0);
// Closes the connection, if any, and gives back the caller's signal mask.
void CloseXConnection(XConnection& x);

// Sends every queued request; false once the connection has failed.
bool FlushX(XConnection& x);
// The reply to request `sequence`, which the caller frees with free(); null when the server
// answered with an X error, or when the connection broke, the server stayed silent too long or
// the operation's cap passed, which also marks the connection failed. Flushes first.
void* AwaitReply(XConnection& x, unsigned int sequence);

// RandR 1.2 at least, asked within the bounds: queries the extension, then its version.
bool HasRandr12(XConnection& x, int& major, int& minor);

// Blocks every asynchronous signal that could stop or end the process, the previous mask kept
// in `previous`: for the moment the server is grabbed.
void HoldAsynchronousSignals(sigset_t& previous);
void ReleaseAsynchronousSignals(const sigset_t& previous);
