// The X authority for a connection: the cookie XCB would send, looked up as XCB looks it up.
#pragma once

#include "xcb_api.h"

// The largest X authority file that is read; anything else (a device, a FIFO, a directory, a
// file of /proc, which shows no size) is not read at all, and the connection carries no cookie.
constexpr long long XAuthorityFileLimit = 1 << 20;

// The MIT-MAGIC-COOKIE-1 entry for the server at the other end of `descriptor`, chosen as XCB
// chooses it: a local or loopback connection by this machine's name, any other by the server's
// address. Null when there is none; the caller disposes of it.
Xauth* FindAuthority(const XcbApi& api, int descriptor, int display);
