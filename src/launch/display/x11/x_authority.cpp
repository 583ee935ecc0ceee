// The X authority for a connection, read through libXau.
#include "x_authority.h"

#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libXau reads a device, a FIFO or an endless file for ever: only a regular file of sane size is
// handed to it.
bool AuthorityFileSane(const XcbApi& api) {
    // stat follows links, so a link to a regular file passes. A null path, a missing file and an
    // empty one all fail, and FindAuthority then returns null.
    const char* path = api.AuthorityFileName();
    struct stat file;
    return path && stat(path, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0 &&
           file.st_size <= XAuthorityFileLimit;
}

}  // namespace

Xauth* FindAuthority(const XcbApi& api, int descriptor, int display) {
    // The peer's address decides which entry is sought, so the descriptor must already be
    // connected; otherwise getpeername fails and the result is null.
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
        // An IPv4 peer on an IPv6 socket has its four address bytes at offset 12; it is then
        // treated like any IPv4 peer.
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
    // Only this one loopback address goes by host name; others that begin with 127 are sought by
    // their four bytes.
    if (ip4 && !(ip4[0] == 127 && ip4[1] == 0 && ip4[2] == 0 && ip4[3] == 1)) {
        family = XCB_FAMILY_INTERNET;
        address = reinterpret_cast<const char*>(ip4);
        addressLength = 4;
    }
    // Declared out here because `address` may point into it until BestAuthority has run.
    char hostName[256];
    if (family == FamilyLocal) {
        if (gethostname(hostName, sizeof hostName) != 0)
            return nullptr;
        // gethostname may leave a name that was cut short without its terminating zero, which
        // strlen needs.
        hostName[sizeof hostName - 1] = '\0';
        address = hostName;
        addressLength = static_cast<unsigned short>(strlen(hostName));
    }
    char number[16];
    int numberLength = snprintf(number, sizeof number, "%d", display);
    char cookie[] = "MIT-MAGIC-COOKIE-1";
    char* names[] = {cookie};
    // The terminating zero is not counted: 19 bytes give a length of 18.
    const int nameLengths[] = {sizeof cookie - 1};
    return api.BestAuthority(family, addressLength, address, static_cast<unsigned short>(numberLength), number, 1,
                             names, nameLengths);
}
