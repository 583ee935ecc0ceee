#include "display_identity.h"

#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include "launch/bounded_copy.h"

namespace {

const char PropertyName[] = "_VGALAUNCH_DISPLAY";
constexpr int IdBytes = 16;
// The property is read up to this many 32-bit units; only its first line counts.
constexpr uint32_t PropertyReadUnits = 128;

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "<32 hexadecimal digits> <absolute folder path>", up to the first line's end. Launchers that
// found none at once each append a line of their own; the first line is every launcher's.
bool ParseIdentity(const char* value, int length, DisplayIdentity& identity) {
    const char* end = static_cast<const char*>(memchr(value, '\n', length));
    int line = end ? static_cast<int>(end - value) : length;
    int idLength = ServerIdCapacity - 1;
    if (line < idLength + 2 || value[idLength] != ' ' || value[idLength + 1] != '/' ||
        line - idLength - 1 >= LeaseFolderCapacity || memchr(value, '\0', line))
        return false;
    for (int i = 0; i < idLength; ++i) {
        if (!IsHexDigit(value[i]))
            return false;
    }
    memcpy(identity.Id, value, idLength);
    identity.Id[idLength] = '\0';
    memcpy(identity.Folder, value + idLength + 1, line - idLength - 1);
    identity.Folder[line - idLength - 1] = '\0';
    return true;
}

enum class Found { Identity, None, Other };

Found ReadProperty(XConnection& x, xcb_atom_t property, DisplayIdentity& identity) {
    const XcbApi& api = *x.Api;
    auto* reply = static_cast<xcb_get_property_reply_t*>(AwaitReply(
        x, api.GetProperty(x.Connection, 0, x.Screen->root, property, XCB_ATOM_STRING, 0, PropertyReadUnits).sequence));
    Found found = !reply ? Found::Other : reply->type == XCB_NONE ? Found::None : Found::Other;
    if (reply && reply->type == XCB_ATOM_STRING && reply->format == 8 &&
        ParseIdentity(static_cast<const char*>(api.PropertyValue(reply)), api.PropertyValueLength(reply), identity))
        found = Found::Identity;
    free(reply);
    return found;
}

// 16 random bytes; where the kernel's source fails, the time and process id still make one that
// no other server on the machine is likely to carry.
void NewId(char (&id)[ServerIdCapacity]) {
    unsigned char bytes[IdBytes] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mix[2] = {static_cast<unsigned long long>(now.tv_sec) * 1000000007ULL ^ getpid(),
                                     static_cast<unsigned long long>(now.tv_nsec)};
        memcpy(bytes, mix, sizeof bytes);
    }
    const char digits[] = "0123456789abcdef";
    for (int i = 0; i < IdBytes; ++i) {
        id[2 * i] = digits[bytes[i] >> 4];
        id[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    id[2 * IdBytes] = '\0';
}

}  // namespace

bool ReadDisplayIdentity(XConnection& x, bool create, const char* folder, DisplayIdentity& identity) {
    identity = DisplayIdentity{};
    const XcbApi& api = *x.Api;
    auto* atom = static_cast<xcb_intern_atom_reply_t*>(
        AwaitReply(x, api.InternAtom(x.Connection, create ? 0 : 1, sizeof PropertyName - 1, PropertyName).sequence));
    xcb_atom_t property = atom ? atom->atom : XCB_NONE;
    free(atom);
    if (property == XCB_NONE)
        return false;
    Found found = ReadProperty(x, property, identity);
    if (found != Found::None || !create)
        return found == Found::Identity;
    // A folder too long to be read back would leave a line no launcher reads: "/" names none.
    if (!folder || folder[0] != '/' || strlen(folder) >= LeaseFolderCapacity)
        folder = "/";
    char line[ServerIdCapacity + LeaseFolderCapacity + 1];
    NewId(identity.Id);
    int at = CopyText(identity.Id, line, 0, sizeof line);
    at = at >= 0 ? CopyText(" ", line, at, sizeof line) : -1;
    at = at >= 0 ? CopyText(folder, line, at, sizeof line) : -1;
    at = at >= 0 ? CopyText("\n", line, at, sizeof line) : -1;
    if (at < 0)
        return false;
    api.ChangeProperty(x.Connection, XCB_PROP_MODE_APPEND, x.Screen->root, property, XCB_ATOM_STRING, 8,
                       static_cast<uint32_t>(at), line);
    identity = DisplayIdentity{};
    return ReadProperty(x, property, identity) == Found::Identity;
}
