// The few Xlib and RandR functions the display provider calls, loaded at run time so that the
// launcher links neither library and a run without a display never loads them.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

struct X11Api {
    decltype(XOpenDisplay)* OpenDisplay;
    decltype(XCloseDisplay)* CloseDisplay;
    decltype(XSetErrorHandler)* SetErrorHandler;
    decltype(XSetIOErrorHandler)* SetIOErrorHandler;
    decltype(XSetIOErrorExitHandler)* SetIOErrorExitHandler;
    decltype(XGrabServer)* GrabServer;
    decltype(XUngrabServer)* UngrabServer;
    decltype(XSync)* Sync;
    decltype(XRRQueryExtension)* QueryExtension;
    decltype(XRRQueryVersion)* QueryVersion;
    decltype(XRRGetScreenResources)* GetScreenResources;
    decltype(XRRGetScreenResourcesCurrent)* GetScreenResourcesCurrent;
    decltype(XRRFreeScreenResources)* FreeScreenResources;
    decltype(XRRGetOutputPrimary)* GetOutputPrimary;
    decltype(XRRGetOutputInfo)* GetOutputInfo;
    decltype(XRRFreeOutputInfo)* FreeOutputInfo;
    decltype(XRRGetCrtcInfo)* GetCrtcInfo;
    decltype(XRRFreeCrtcInfo)* FreeCrtcInfo;
    decltype(XRRGetScreenSizeRange)* GetScreenSizeRange;
    decltype(XRRSetScreenSize)* SetScreenSize;
    decltype(XRRSetCrtcConfig)* SetCrtcConfig;
};

// libX11.so.6 and libXrandr.so.2 with every function above resolved, or null when either library
// or any function is missing. Loaded on the first call and kept for the rest of the process.
const X11Api* LoadX11Api();
