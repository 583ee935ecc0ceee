// What a tool asks of the X11 display anew, beyond the answers the operations keep: never
// called by the launcher.
#include <dlfcn.h>
#include <stdlib.h>

#include "display_answers.h"
#include "xcb_connection.h"

bool OutputName(uint32_t output, char (&name)[OutputNameCapacity]) {
    name[0] = '\0';
    XConnection x;
    int major = 0, minor = 0;
    bool named = false;
    if (OpenXConnection(x) == XOpenResult::Open && HasRandr12(x, major, minor)) {
        auto* nameOf = reinterpret_cast<decltype(xcb_randr_get_output_info_name)*>(
            dlsym(LoadedRandrLibrary(), "xcb_randr_get_output_info_name"));
        auto* info = static_cast<xcb_randr_get_output_info_reply_t*>(
            AwaitReply(x, x.Api->GetOutputInfo(x.Connection, output, XCB_CURRENT_TIME).sequence));
        if (info && nameOf) {
            const uint8_t* bytes = nameOf(info);
            int length = info->name_len < OutputNameCapacity ? info->name_len : OutputNameCapacity - 1;
            for (int i = 0; i < length; ++i)
                name[i] = static_cast<char>(bytes[i]);
            name[length] = '\0';
            named = true;
        }
        free(info);
    }
    CloseXConnection(x);
    return named;
}
