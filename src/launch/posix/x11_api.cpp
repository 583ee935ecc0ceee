/*
 * Fills one table of function pointers by looking up each name in two shared libraries, then hands
 * out that table or null. Two flags beside the table make the first call's outcome final, success
 * or failure. No lock guards them, so the first call must have returned before another thread
 * makes one.
 */
#include "x11_api.h"

#include <dlfcn.h>

namespace {

// Zero-initialised plain data: no guard variable, so no C++ runtime support is pulled in.
X11Api LoadedApi;
bool Attempted;
// While this is false the table may be partly filled, so callers reach it only through this flag.
bool Complete;

// The slot's declared type supplies the cast, so the compiler cannot notice a name paired with the
// wrong slot.
template <typename Function>
bool Resolve(void* library, const char* name, Function*& slot) {
    slot = reinterpret_cast<Function*>(dlsym(library, name));
    return slot != nullptr;
}

bool ResolveX11(void* x11, X11Api& api) {
    return Resolve(x11, "XOpenDisplay", api.OpenDisplay) && Resolve(x11, "XCloseDisplay", api.CloseDisplay) &&
           Resolve(x11, "XSetErrorHandler", api.SetErrorHandler) &&
           Resolve(x11, "XSetIOErrorHandler", api.SetIOErrorHandler) &&
           Resolve(x11, "XSetIOErrorExitHandler", api.SetIOErrorExitHandler) &&
           Resolve(x11, "XGrabServer", api.GrabServer) && Resolve(x11, "XUngrabServer", api.UngrabServer) &&
           Resolve(x11, "XSync", api.Sync);
}

// A slot added to X11Api needs its own lookup here or above; without one it stays null though
// loading succeeds.
bool ResolveRandr(void* randr, X11Api& api) {
    return Resolve(randr, "XRRQueryExtension", api.QueryExtension) &&
           Resolve(randr, "XRRQueryVersion", api.QueryVersion) &&
           Resolve(randr, "XRRGetScreenResources", api.GetScreenResources) &&
           Resolve(randr, "XRRGetScreenResourcesCurrent", api.GetScreenResourcesCurrent) &&
           Resolve(randr, "XRRFreeScreenResources", api.FreeScreenResources) &&
           Resolve(randr, "XRRGetOutputPrimary", api.GetOutputPrimary) &&
           Resolve(randr, "XRRGetOutputInfo", api.GetOutputInfo) &&
           Resolve(randr, "XRRFreeOutputInfo", api.FreeOutputInfo) &&
           Resolve(randr, "XRRGetCrtcInfo", api.GetCrtcInfo) && Resolve(randr, "XRRFreeCrtcInfo", api.FreeCrtcInfo) &&
           Resolve(randr, "XRRGetScreenSizeRange", api.GetScreenSizeRange) &&
           Resolve(randr, "XRRSetScreenSize", api.SetScreenSize) &&
           Resolve(randr, "XRRSetCrtcConfig", api.SetCrtcConfig);
}

}  // namespace

const X11Api* LoadX11Api() {
    if (!Attempted) {
        Attempted = true;
        // Kept loaded once opened: unloading Xlib while it may still hold hooks gains nothing.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* randr = x11 ? dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL) : nullptr;
        // A non-null randr implies x11 was opened too, so one test covers both.
        Complete = randr && ResolveX11(x11, LoadedApi) && ResolveRandr(randr, LoadedApi);
    }
    return Complete ? &LoadedApi : nullptr;
}
