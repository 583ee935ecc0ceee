// Display mode control on X11 through RandR 1.2: the display named by DISPLAY, its primary output
// (or the first connected output with a CRTC when none is primary). Each operation opens its own
// connection and closes it before returning, so none is open while a started program runs.
#include <fcntl.h>
#include <stdlib.h>

#include <type_traits>

#include "launch/platform.h"
#include "x11_api.h"

static_assert(std::is_same<RROutput, unsigned long>::value && std::is_same<RRMode, unsigned long>::value &&
                  std::is_same<RRCrtc, unsigned long>::value && std::is_same<Rotation, unsigned short>::value,
              "DisplayModeRecord holds RandR's ids and rotation as they are");

namespace {

const int TargetWidth = 640;
const int TargetHeight = 480;
const int TargetDepth = 8;

struct X11Session {
    const X11Api* Api;
    Display* Connection;
    Window Root;
    bool Randr13;  // the server has RandR 1.3: primary output, resources without probing
    XRRScreenResources* Resources;
    XErrorHandler PreviousErrorHandler;
    XIOErrorHandler PreviousIOErrorHandler;
    // Filled by FindOutput.
    RROutput Output;
    XRROutputInfo* OutputInfo;
    XRRCrtcInfo* CrtcInfo;
};

// An X error (BadMatch or BadValue from a resize, a stale id) must not end the launcher before
// the restore: every one is ignored, as is a broken connection.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int IgnoreIOError(Display*) { return 0; }
void ContinueAfterIOError(Display*, void*) {}

bool HasRandr12(X11Session& session) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!session.Api->QueryExtension(session.Connection, &eventBase, &errorBase) ||
        !session.Api->QueryVersion(session.Connection, &major, &minor))
        return false;
    session.Randr13 = major > 1 || (major == 1 && minor >= 3);
    return major > 1 || (major == 1 && minor >= 2);
}

// Connects to the display named by DISPLAY and reads its RandR resources. Without DISPLAY the X
// libraries are not even loaded.
bool OpenSession(X11Session& session) {
    session = X11Session{};
    const char* name = getenv("DISPLAY");
    if (!name || !name[0] || !(session.Api = LoadX11Api()))
        return false;
    session.PreviousErrorHandler = session.Api->SetErrorHandler(IgnoreXError);
    session.PreviousIOErrorHandler = session.Api->SetIOErrorHandler(IgnoreIOError);
    session.Connection = session.Api->OpenDisplay(name);
    if (!session.Connection)
        return false;
    int descriptor = ConnectionNumber(session.Connection);
    fcntl(descriptor, F_SETFD, fcntl(descriptor, F_GETFD) | FD_CLOEXEC);
    session.Api->SetIOErrorExitHandler(session.Connection, ContinueAfterIOError, nullptr);
    session.Root = DefaultRootWindow(session.Connection);
    if (!HasRandr12(session))
        return false;
    // Without probing where the server allows it: probing outputs can take a while.
    session.Resources = session.Randr13
                            ? session.Api->GetScreenResourcesCurrent(session.Connection, session.Root)
                            : session.Api->GetScreenResources(session.Connection, session.Root);
    return session.Resources != nullptr;
}

void CloseSession(X11Session& session) {
    if (!session.Api)
        return;
    if (session.CrtcInfo)
        session.Api->FreeCrtcInfo(session.CrtcInfo);
    if (session.OutputInfo)
        session.Api->FreeOutputInfo(session.OutputInfo);
    if (session.Resources)
        session.Api->FreeScreenResources(session.Resources);
    if (session.Connection)
        session.Api->CloseDisplay(session.Connection);
    session.Api->SetErrorHandler(session.PreviousErrorHandler);
    session.Api->SetIOErrorHandler(session.PreviousIOErrorHandler);
    session = X11Session{};
}

// Takes `output` when it is connected and driven by a CRTC whose outputs a record can hold.
bool UseOutput(X11Session& session, RROutput output) {
    XRROutputInfo* info = session.Api->GetOutputInfo(session.Connection, session.Resources, output);
    if (!info)
        return false;
    XRRCrtcInfo* crtc = info->connection == RR_Connected && info->crtc != None
                            ? session.Api->GetCrtcInfo(session.Connection, session.Resources, info->crtc)
                            : nullptr;
    if (crtc && crtc->mode != None && crtc->noutput <= MaxModeOutputs) {
        session.Output = output;
        session.OutputInfo = info;
        session.CrtcInfo = crtc;
        return true;
    }
    if (crtc)
        session.Api->FreeCrtcInfo(crtc);
    session.Api->FreeOutputInfo(info);
    return false;
}

// The primary output, or the first connected output with a CRTC when none is primary.
bool FindOutput(X11Session& session) {
    RROutput primary = session.Randr13 ? session.Api->GetOutputPrimary(session.Connection, session.Root) : None;
    if (primary != None && UseOutput(session, primary))
        return true;
    for (int i = 0; i < session.Resources->noutput; ++i) {
        if (UseOutput(session, session.Resources->outputs[i]))
            return true;
    }
    return false;
}

const XRRModeInfo* FindModeInfo(const XRRScreenResources& resources, RRMode id) {
    for (int i = 0; i < resources.nmode; ++i) {
        if (resources.modes[i].id == id)
            return &resources.modes[i];
    }
    return nullptr;
}

// The output's preferred 640x480 mode, else its first one; None when it offers none.
RRMode FindTargetMode(const X11Session& session) {
    RRMode first = None;
    for (int i = 0; i < session.OutputInfo->nmode; ++i) {
        const XRRModeInfo* mode = FindModeInfo(*session.Resources, session.OutputInfo->modes[i]);
        if (!mode || mode->width != TargetWidth || mode->height != TargetHeight)
            continue;
        if (i < session.OutputInfo->npreferred)
            return mode->id;
        if (first == None)
            first = mode->id;
    }
    return first;
}

bool ScreenAllows(const X11Session& session, int width, int height) {
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    session.Api->GetScreenSizeRange(session.Connection, session.Root, &minWidth, &minHeight, &maxWidth, &maxHeight);
    return minWidth <= width && width <= maxWidth && minHeight <= height && height <= maxHeight;
}

// Millimetres for `pixels` at the screen's present density; RandR refuses 0.
int ScaledMillimetres(int millimetres, int currentPixels, int pixels) {
    if (currentPixels <= 0)
        return 1;
    long scaled = (static_cast<long>(millimetres) * pixels + currentPixels / 2) / currentPixels;
    return scaled > 0 ? static_cast<int>(scaled) : 1;
}

struct ScreenSize {
    int Width, Height, WidthMm, HeightMm;
};

ScreenSize CurrentScreenSize(const X11Session& session) {
    Display* display = session.Connection;
    int screen = DefaultScreen(display);
    return {DisplayWidth(display, screen), DisplayHeight(display, screen), DisplayWidthMM(display, screen),
            DisplayHeightMM(display, screen)};
}

int RootDepth(const X11Session& session) { return DefaultDepth(session.Connection, DefaultScreen(session.Connection)); }

void RecordCurrent(const X11Session& session, DisplayModeRecord& record) {
    const XRRCrtcInfo& crtc = *session.CrtcInfo;
    ScreenSize size = CurrentScreenSize(session);
    record.Crtc = session.OutputInfo->crtc;
    record.Output = session.Output;
    record.Mode = crtc.mode;
    record.X = crtc.x;
    record.Y = crtc.y;
    record.Rotation = crtc.rotation;
    record.OutputCount = crtc.noutput;
    for (int i = 0; i < crtc.noutput; ++i)
        record.Outputs[i] = crtc.outputs[i];
    record.ScreenWidth = size.Width;
    record.ScreenHeight = size.Height;
    record.ScreenWidthMm = size.WidthMm;
    record.ScreenHeightMm = size.HeightMm;
    record.Valid = true;
}

// 640x480 on the output alone, unrotated at the top left, on a screen of that size with the
// present density.
bool RecordTarget(const X11Session& session, DisplayModeRecord& record) {
    RRMode mode = FindTargetMode(session);
    if (mode == None || !ScreenAllows(session, TargetWidth, TargetHeight))
        return false;
    ScreenSize size = CurrentScreenSize(session);
    record.Crtc = session.OutputInfo->crtc;
    record.Output = session.Output;
    record.Mode = mode;
    record.X = 0;
    record.Y = 0;
    record.Rotation = RR_Rotate_0;
    record.OutputCount = 1;
    record.Outputs[0] = session.Output;
    record.ScreenWidth = TargetWidth;
    record.ScreenHeight = TargetHeight;
    record.ScreenWidthMm = ScaledMillimetres(size.WidthMm, size.Width, TargetWidth);
    record.ScreenHeightMm = ScaledMillimetres(size.HeightMm, size.Height, TargetHeight);
    record.Valid = true;
    return true;
}

bool ScreenSizeDiffers(const X11Session& session, const DisplayModeRecord& mode) {
    ScreenSize size = CurrentScreenSize(session);
    return size.Width != mode.ScreenWidth || size.Height != mode.ScreenHeight || size.WidthMm != mode.ScreenWidthMm ||
           size.HeightMm != mode.ScreenHeightMm;
}

// RandR insists that every active CRTC fits inside the screen, so a new screen size is set with
// the CRTC off, all under a grab so that no other client sees the steps in between.
void SetConfiguration(X11Session& session, const DisplayModeRecord& mode) {
    const X11Api& api = *session.Api;
    api.GrabServer(session.Connection);
    if (ScreenSizeDiffers(session, mode)) {
        api.SetCrtcConfig(session.Connection, session.Resources, mode.Crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                          nullptr, 0);
        api.SetScreenSize(session.Connection, session.Root, mode.ScreenWidth, mode.ScreenHeight, mode.ScreenWidthMm,
                          mode.ScreenHeightMm);
    }
    api.SetCrtcConfig(session.Connection, session.Resources, mode.Crtc, CurrentTime, mode.X, mode.Y, mode.Mode,
                      mode.Rotation, const_cast<RROutput*>(mode.Outputs), mode.OutputCount);
    api.UngrabServer(session.Connection);
    // The mode is in force once the server has handled every request.
    api.Sync(session.Connection, False);
}

// The launch sequence records, tests and switches in one breath: the connection that
// SaveCurrentMode opens is kept for the TestTargetMode that follows, and after an accepted test for
// the ApplyMode that follows that, so the three cost one connection. It is closed before the
// switch returns, so none is open while the task program runs; the restore opens its own. Calls in
// any other order open their own connection, as every call did before.
enum class NextUse { Nothing, Test, Apply };
X11Session Kept;
NextUse KeptFor = NextUse::Nothing;

// The kept session when it was kept for `use`; otherwise the kept one is closed and `fresh` opened.
X11Session* SessionFor(NextUse use, X11Session& fresh) {
    NextUse keptFor = KeptFor;
    KeptFor = NextUse::Nothing;
    if (keptFor == use)
        return &Kept;
    CloseSession(Kept);
    OpenSession(fresh);
    return &fresh;
}

}  // namespace

void SaveCurrentMode(DisplayModeRecord& savedMode) {
    savedMode = DisplayModeRecord{};
    CloseSession(Kept);
    KeptFor = NextUse::Nothing;
    if (OpenSession(Kept) && FindOutput(Kept)) {
        RecordCurrent(Kept, savedMode);
        KeptFor = NextUse::Test;
        return;
    }
    CloseSession(Kept);
}

bool TestTargetMode(DisplayModeRecord& targetMode) {
    targetMode = DisplayModeRecord{};
    X11Session fresh;
    X11Session* session = SessionFor(NextUse::Test, fresh);
    bool found = session == &Kept || (session->Resources && FindOutput(*session));
    bool accepted = found && RootDepth(*session) == TargetDepth && RecordTarget(*session, targetMode);
    if (accepted && session == &Kept) {
        KeptFor = NextUse::Apply;
        return true;
    }
    CloseSession(*session);
    return accepted;
}

void ApplyMode(const DisplayModeRecord& mode) {
    X11Session fresh;
    if (!mode.Valid) {
        CloseSession(Kept);
        KeptFor = NextUse::Nothing;
        return;
    }
    X11Session* session = SessionFor(NextUse::Apply, fresh);
    if (session->Resources)
        SetConfiguration(*session, mode);
    CloseSession(*session);
}

bool NamesMode(const DisplayModeRecord& mode) { return mode.Valid; }
