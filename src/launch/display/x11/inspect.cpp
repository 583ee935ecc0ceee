// What a tool asks of the X11 display anew, beyond the answers the operations keep: never
// called by the launcher.
#include <dlfcn.h>
#include <stdlib.h>

#include "display_answers.h"
#include "launch/platform_inspect.h"
#include "randr_view.h"
#include "xcb_connection.h"

// Opens a connection of its own and leaves the name empty whenever it returns false: no
// connection, no RandR 1.2, no reply, or no accessor in the library. A name longer than the buffer
// is cut to OutputNameCapacity - 1 bytes and still counts as named.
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
            // The bytes lie inside the reply and carry no terminating zero, so they are copied by
            // name_len and before the reply is freed.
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

namespace {

// The class of the screen's default visual, from the set-up the server sent; -1 where it is not
// listed. libxcb is loaded by then, and the launcher itself never needs these functions.
int DefaultVisualClass(const xcb_screen_t& screen) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process. It still adds a
    // reference, which the dlclose below drops without unloading the library under the open
    // connection.
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!xcb)
        return -1;
    auto* depths = reinterpret_cast<decltype(xcb_screen_allowed_depths_iterator)*>(
        dlsym(xcb, "xcb_screen_allowed_depths_iterator"));
    auto* nextDepth = reinterpret_cast<decltype(xcb_depth_next)*>(dlsym(xcb, "xcb_depth_next"));
    auto* visuals = reinterpret_cast<decltype(xcb_depth_visuals_iterator)*>(dlsym(xcb, "xcb_depth_visuals_iterator"));
    auto* nextVisual = reinterpret_cast<decltype(xcb_visualtype_next)*>(dlsym(xcb, "xcb_visualtype_next"));
    int found = -1;
    if (depths && nextDepth && visuals && nextVisual) {
        // A visual belongs to one depth's list, so every depth may have to be searched. The inner
        // break leaves one list only; found, no longer negative, ends the outer loop.
        for (xcb_depth_iterator_t depth = depths(&screen); depth.rem && found < 0; nextDepth(&depth)) {
            for (xcb_visualtype_iterator_t visual = visuals(depth.data); visual.rem; nextVisual(&visual)) {
                if (visual.data->visual_id == screen.root_visual) {
                    found = visual.data->_class;
                    break;
                }
            }
        }
    }
    dlclose(xcb);
    return found;
}

}  // namespace

// Without a connection, Known stays false and the class stays -1, while Detail.Open tells why.
void SeeScreen(ScreenSeen& seen) {
    seen = ScreenSeen{};
    seen.Detail.VisualClass = -1;
    XConnection x;
    seen.Detail.Open = OpenXConnection(x);
    if (seen.Detail.Open == XOpenResult::Open) {
        seen.Known = true;
        seen.Width = x.Screen->width_in_pixels;
        seen.Height = x.Screen->height_in_pixels;
        seen.BitsPerPixel = x.Screen->root_depth;
        seen.Detail.VisualClass = DefaultVisualClass(*x.Screen);
        // In these two classes a pixel value indexes a colormap that clients can change. A class
        // of -1 matches neither, so an unlisted visual reports no palette.
        seen.Palette = seen.Detail.VisualClass == XCB_VISUAL_CLASS_PSEUDO_COLOR ||
                       seen.Detail.VisualClass == XCB_VISUAL_CLASS_GRAY_SCALE;
    }
    CloseXConnection(x);
}

bool SameMode(const DisplayModeRecord& recorded, const DisplayModeRecord& current) {
    return SameConfiguration(recorded, current);
}
