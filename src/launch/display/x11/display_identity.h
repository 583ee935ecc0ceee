// Which server instance a display is, whatever name reaches it: the first launcher on a server
// puts a random identity on the root window of its screen, as a property that lasts as long as the
// server (or until it resets), with the folder in which it keeps its display lease. Every launcher
// on that screen, by any spelling of DISPLAY and over any transport, then finds the same identity
// and the same folder; a new server on the same display number carries another identity, or none.
#pragma once

#include "display_records.h"  // ServerIdCapacity
#include "xcb_connection.h"

constexpr int LeaseFolderCapacity = 256;

struct DisplayIdentity {
    char Id[ServerIdCapacity];         // 32 lowercase hexadecimal digits; empty: none was read
    char Folder[LeaseFolderCapacity];  // where the first launcher keeps the lease: an absolute path
};

// Reads the identity on the root window of the connection's screen; with `create`, puts one there
// first where there is none, naming `folder`. False when there is none (or none that reads as
// one), or the server did not answer.
bool ReadDisplayIdentity(XConnection& x, bool create, const char* folder, DisplayIdentity& identity);
