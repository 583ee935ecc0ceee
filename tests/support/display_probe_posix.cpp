/*
 * Reads and rearranges the display named by DISPLAY through Xlib and RandR. The functions that
 * deal with outputs each open a ProbeConnection, which picks the output, holds the RandR
 * structures and gives them back at the end of the call. The two for the identity property open a
 * plain connection, since they need just the root window. Failure shows in the result: an
 * unreachable state, 0, false or an empty string.
 */
#include "display_probe_posix.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Outside the connection because an Xlib error handler gets no data of its own from the caller.
int ErrorsSeen = 0;

// Stands in for Xlib's default handler, which would end the process, so that a refused request
// becomes a count for ArrangeDisplay to test.
int CountError(Display*, XErrorEvent*) {
    ++ErrorsSeen;
    return 0;
}

// One connection with the screen's resources and the chosen output, freed on destruction.
struct ProbeConnection {
    Display* Dpy = nullptr;
    Window Root = 0;
    XRRScreenResources* Resources = nullptr;
    RROutput Output = 0;
    XRROutputInfo* OutputInfo = nullptr;
    // Set only after Use has accepted an output, so a caller that finds it set may use Dpy,
    // Resources and OutputInfo too.
    XRRCrtcInfo* Crtc = nullptr;
    XErrorHandler Previous = nullptr;

    // Stops at the first thing missing and leaves the later fields null, which tells callers how
    // far it got.
    ProbeConnection() {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name || !(Dpy = XOpenDisplay(name)))
            return;
        Previous = XSetErrorHandler(CountError);
        Root = DefaultRootWindow(Dpy);
        int event = 0, error = 0;
        // The "Current" call returns what the server already knows, without making it poll the
        // outputs again.
        if (!XRRQueryExtension(Dpy, &event, &error) || !(Resources = XRRGetScreenResourcesCurrent(Dpy, Root)))
            return;
        // A primary output that is unplugged or switched off is passed over for the first one in
        // use.
        RROutput primary = XRRGetOutputPrimary(Dpy, Root);
        if (primary && Use(primary))
            return;
        for (int i = 0; i < Resources->noutput; ++i)
            if (Use(Resources->outputs[i]))
                return;
    }
    ~ProbeConnection() {
        if (Crtc)
            XRRFreeCrtcInfo(Crtc);
        if (OutputInfo)
            XRRFreeOutputInfo(OutputInfo);
        if (Resources)
            XRRFreeScreenResources(Resources);
        // The handler goes back after the close, because XCloseDisplay still syncs and may bring
        // in late errors.
        if (Dpy) {
            XCloseDisplay(Dpy);
            XSetErrorHandler(Previous);
        }
    }
    ProbeConnection(const ProbeConnection&) = delete;
    ProbeConnection& operator=(const ProbeConnection&) = delete;

    // Keeps the info of an accepted output for the destructor to free; that of a rejected one is
    // freed here, before the next is tried.
    bool Use(RROutput output) {
        XRROutputInfo* info = XRRGetOutputInfo(Dpy, Resources, output);
        if (info && info->connection == RR_Connected && info->crtc) {
            Output = output;
            OutputInfo = info;
            Crtc = XRRGetCrtcInfo(Dpy, Resources, info->crtc);
            return true;
        }
        if (info)
            XRRFreeOutputInfo(info);
        return false;
    }

    // Outputs and CRTCs name modes by id; the timings are in Resources. The pointer is good as
    // long as the connection lives.
    const XRRModeInfo* ModeInfo(RRMode id) const {
        for (int i = 0; i < Resources->nmode; ++i)
            if (Resources->modes[i].id == id)
                return &Resources->modes[i];
        return nullptr;
    }
};

// Dots per second over dots per frame: 94500000 / (1376 * 808) is about 85.00 Hz. Double scan
// sends each line twice, interlace half of the lines per field. Zero totals give 0, not a division
// by zero.
double RefreshRate(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan)
        lines *= 2;
    if (mode.modeFlags & RR_Interlace)
        lines /= 2;
    return mode.hTotal && lines > 0 ? mode.dotClock / (mode.hTotal * lines) : 0;
}

// The output's mode of that size nearest the refresh rate asked for (the first one for 0).
RRMode PickMode(const ProbeConnection& connection, const DisplayArrangement& wanted) {
    RRMode best = None;
    double bestDistance = 0;
    for (int i = 0; i < connection.OutputInfo->nmode; ++i) {
        const XRRModeInfo* mode = connection.ModeInfo(connection.OutputInfo->modes[i]);
        if (!mode || static_cast<int>(mode->width) != wanted.Width || static_cast<int>(mode->height) != wanted.Height)
            continue;
        // Only a strictly smaller distance replaces the best, so ties keep the earlier mode. With
        // 85 wanted, 60, 75 and 85 Hz lie 25, 10 and 0 away, and the last wins.
        double distance = wanted.Refresh > 0 ? std::fabs(RefreshRate(*mode) - wanted.Refresh) : 0;
        if (best == None || distance < bestDistance) {
            best = mode->id;
            bestDistance = distance;
        }
    }
    return best;
}

// An inch is 25.4 mm: 1024 pixels make 270.93, rounded to 271.
int MillimetresAt96Dpi(int pixels) { return static_cast<int>(std::lround(pixels * 25.4 / 96)); }

}  // namespace

// Refresh can be compared exactly because it is computed from the same integer timings each time.
bool DisplayState::operator==(const DisplayState& o) const {
    return Reachable == o.Reachable && Depth == o.Depth && Output == o.Output && Mode == o.Mode && Width == o.Width &&
           Height == o.Height && Refresh == o.Refresh && X == o.X && Y == o.Y && Rotation == o.Rotation &&
           Outputs == o.Outputs && ScreenWidth == o.ScreenWidth && ScreenHeight == o.ScreenHeight &&
           ScreenWidthMm == o.ScreenWidthMm && ScreenHeightMm == o.ScreenHeightMm;
}

DisplayState ReadDisplayState() {
    DisplayState state;
    ProbeConnection connection;
    if (!connection.Crtc)
        return state;
    int screen = DefaultScreen(connection.Dpy);
    state.Reachable = true;
    state.Depth = DefaultDepth(connection.Dpy, screen);
    state.Output = connection.OutputInfo->name;
    state.Mode = connection.Crtc->mode;
    // The size is the mode's, not the CRTC's, so rotation does not swap width and height. It stays
    // 0 for a mode id not in the list.
    if (const XRRModeInfo* mode = connection.ModeInfo(connection.Crtc->mode)) {
        state.Width = static_cast<int>(mode->width);
        state.Height = static_cast<int>(mode->height);
        state.Refresh = RefreshRate(*mode);
    }
    state.X = connection.Crtc->x;
    state.Y = connection.Crtc->y;
    state.Rotation = connection.Crtc->rotation;
    state.Outputs.assign(connection.Crtc->outputs, connection.Crtc->outputs + connection.Crtc->noutput);
    // These macros repeat what the server said when the connection was opened; opening a new one
    // for each reading keeps them current.
    state.ScreenWidth = DisplayWidth(connection.Dpy, screen);
    state.ScreenHeight = DisplayHeight(connection.Dpy, screen);
    state.ScreenWidthMm = DisplayWidthMM(connection.Dpy, screen);
    state.ScreenHeightMm = DisplayHeightMM(connection.Dpy, screen);
    return state;
}

unsigned long LastConfigurationSet() {
    ProbeConnection connection;
    // Needs the resources alone, so it also works while no output is in use.
    return connection.Resources ? connection.Resources->timestamp : 0;
}

std::string Describe(const DisplayState& state) {
    if (!state.Reachable)
        return "no display";
    char text[256];
    std::snprintf(text, sizeof text, "%s %dx%d@%.2f (mode 0x%lx) %+d%+d rot %d outputs %zu, screen %dx%d px %dx%d mm",
                  state.Output.c_str(), state.Width, state.Height, state.Refresh, state.Mode, state.X, state.Y,
                  state.Rotation, state.Outputs.size(), state.ScreenWidth, state.ScreenHeight, state.ScreenWidthMm,
                  state.ScreenHeightMm);
    return text;
}

bool ArrangeDisplay(const DisplayArrangement& wanted) {
    ProbeConnection connection;
    if (!connection.Crtc)
        return false;
    RRMode mode = PickMode(connection, wanted);
    if (mode == None)
        return false;
    // An 800x600 mode at 100,50 without a screen size gives a screen of 900x650.
    int width = wanted.ScreenWidth ? wanted.ScreenWidth : wanted.X + wanted.Width;
    int height = wanted.ScreenHeight ? wanted.ScreenHeight : wanted.Y + wanted.Height;
    int widthMm = wanted.ScreenWidthMm ? wanted.ScreenWidthMm : MillimetresAt96Dpi(width);
    int heightMm = wanted.ScreenHeightMm ? wanted.ScreenHeightMm : MillimetresAt96Dpi(height);
    ErrorsSeen = 0;
    RRCrtc crtc = connection.OutputInfo->crtc;
    // Holds off other clients, so that none can step in while the output is off.
    XGrabServer(connection.Dpy);
    // The CRTC goes off first because RandR refuses a screen too small for an active CRTC, and a
    // CRTC reaching beyond the screen. Off, resize, on works for growing and shrinking alike.
    XRRSetCrtcConfig(connection.Dpy, connection.Resources, crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
    XRRSetScreenSize(connection.Dpy, connection.Root, width, height, widthMm, heightMm);
    Status status = XRRSetCrtcConfig(connection.Dpy, connection.Resources, crtc, CurrentTime, wanted.X, wanted.Y, mode,
                                     RR_Rotate_0, &connection.Output, 1);
    XUngrabServer(connection.Dpy);
    // Waits until the server has handled everything, so that errors of requests without a reply
    // are counted before ErrorsSeen is read.
    XSync(connection.Dpy, False);
    return status == RRSetConfigSuccess && ErrorsSeen == 0;
}

bool ClearPrimaryOutput() {
    ProbeConnection connection;
    if (!connection.Resources)
        return false;
    XRRSetOutputPrimary(connection.Dpy, connection.Root, None);
    XSync(connection.Dpy, False);
    // Asks the server again, since the request itself has no reply to judge by.
    return XRRGetOutputPrimary(connection.Dpy, connection.Root) == None;
}

std::string FixtureModeText(const DisplayState& state) {
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d@%.2f%+d%+d", state.Width, state.Height, state.Refresh, state.X, state.Y);
    return text;
}

std::string DisplayIdentityLine() {
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        return "";
    std::string line;
    // True looks the atom up without creating it; None means that no client has made the name yet.
    Atom property = XInternAtom(dpy, "_VGALAUNCH_DISPLAY", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    // The length is in 32-bit units, so at most 4096 bytes are read.
    if (property != None &&
        XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 1024, False, XA_STRING, &type, &format, &count,
                           &after, &value) == Success &&
        value && format == 8) {
        line.assign(reinterpret_cast<const char*>(value), count);
        line = line.substr(0, line.find('\n'));
    }
    // Outside the branch, since a buffer may have come back although the format was not 8.
    if (value)
        XFree(value);
    XCloseDisplay(dpy);
    return line;
}

bool SetDisplayIdentityText(const std::string& text) {
    const char* name = std::getenv("DISPLAY");
    Display* dpy = name && *name ? XOpenDisplay(name) : nullptr;
    if (!dpy)
        return false;
    Atom property = XInternAtom(dpy, "_VGALAUNCH_DISPLAY", False);
    XChangeProperty(dpy, DefaultRootWindow(dpy), property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return true;
}
