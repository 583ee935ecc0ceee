// Display mode control on X11 through RandR 1.2 over XCB: the display named by DISPLAY, its
// primary output (or the first connected output with a CRTC when none is primary). Each
// operation opens its own connection, bounded in time, and closes it before it returns. Each also
// runs within a lease section (display_lease.h), so that launchers of several projects share one
// switch of the display.
#include <stdlib.h>
#include <string.h>

#include "display_lease.h"
#include "launch/bounded_copy.h"
#include "launch/os/posix/ending_signals.h"
#include "launch/os/posix/monotonic_clock.h"
#include "launch/platform.h"
#include "lease_inspect.h"
#include "randr_view.h"

namespace {

// The restore is tried again while the display cannot be reached or turns it down for a reason
// that passes (a server restarting, its client table full for a moment), for RestoreRetryMs after
// the first attempt; the pause between attempts doubles from the first figure up to the last.
const int FirstRetryPauseMs = 50;
const int LongestRetryPauseMs = 1000;

// What the provider keeps from one operation to the next. The operations are handed only the mode
// records, which the launch sequence holds without looking inside, so what lasts from the switch
// to the restore lives here, once for the process.
struct BetweenOperations {
    HeldLease Lease;
    // A switch that an ending signal came before is not made, and then there is nothing to put back:
    // the screen is not changed twice for a program that is never started.
    bool SwitchWithheld;
    // The display's lock stayed held by another process for a whole wait (a launcher stopped with
    // SIGSTOP holds it for as long as it stays stopped): the rest of the run goes on without the
    // lease rather than wait again at every step.
    bool LockGivenUp;
    int LockWaitMs;  // how long a section waits for the lock
    bool OnlyLooks;  // a tool's look: no identity is put on a server
};
BetweenOperations Kept = {{{}, {}, {}, NoLeaseFile, false, NoLeaseFile, false}, false, false, SectionWaitMs, false};

// A section on the server `identity`, within the run's rule for a lock that is not given back.
void BeginSection(LeaseSection& section, const DisplayIdentity& identity) {
    BeginLeaseSection(section, identity, Kept.LockGivenUp ? 0 : Kept.LockWaitMs);
    Kept.LockGivenUp = Kept.LockGivenUp || section.LockBusy;
}

// Reads the display on a connection of the operation's own, keeping in `answer` how far it got
// and what it saw on the way, and hands a ready view to `use`. After an ending signal nothing will
// be started, so the display is not even looked at. The server's identity goes to `identity`, put
// on the server first where it has none yet; with `section`, the view is read within a lease
// section on that server.
template <typename Use>
void WithView(DisplayAnswer& answer, DisplayIdentity& identity, LeaseSection* section, Use use) {
    if (EndingSignalArrived())
        return;
    XConnection x;
    RandrView view{};
    if (section) {
        section->Folder = section->Lock = -1;
        section->StopsHeld = section->Locked = false;
    }
    answer.LimitMs = XSilenceLimitMs;
    answer.CapMs = XOperationCapMs;
    long long opening = MonotonicNs();
    answer.Open = OpenXConnection(x, answer.Refusal, RefusalCapacity);
    answer.OpenMs = static_cast<int>((MonotonicNs() - opening) / NanosecondsPerMs);
    if (answer.Open == XOpenResult::Open) {
        answer.RootDepth = x.Screen->root_depth;
        char own[LeaseFolderCapacity];
        OwnLeaseFolder(own);
        ReadDisplayIdentity(x, !Kept.OnlyLooks, own, identity);
        if (section) {
            BeginSection(*section, identity);
            // The wait for the lock has a bound of its own: the operation's start only now.
            x.Wait.SilentUntil = MonotonicNs() + XSilenceLimitMs * NanosecondsPerMs;
            x.Wait.CapUntil = MonotonicNs() + XOperationCapMs * NanosecondsPerMs;
        }
        answer.View = ReadRandrView(x, view);
        answer.RandrMajor = view.RandrMajor;
        answer.RandrMinor = view.RandrMinor;
        if (answer.View == ViewResult::Ready) {
            answer.Output = view.OutputIds[view.Chosen];
            answer.MinWidth = view.SizeRange->min_width;
            answer.MinHeight = view.SizeRange->min_height;
            answer.MaxWidth = view.SizeRange->max_width;
            answer.MaxHeight = view.SizeRange->max_height;
            use(x, view);
        }
    }
    FreeRandrView(view);
    if (section)
        EndLeaseSection(*section);
    CloseXConnection(x);
}

struct ScreenSize {
    int Width, Height, WidthMm, HeightMm;
};

bool SameSize(const ScreenSize& a, const ScreenSize& b) {
    return a.Width == b.Width && a.Height == b.Height && a.WidthMm == b.WidthMm && a.HeightMm == b.HeightMm;
}

int Larger(int a, int b) { return a > b ? a : b; }

void SetScreenSize(const XConnection& x, const ScreenSize& size) {
    x.Api->SetScreenSize(x.Connection, x.Screen->root, static_cast<uint16_t>(size.Width),
                         static_cast<uint16_t>(size.Height), static_cast<uint32_t>(size.WidthMm),
                         static_cast<uint32_t>(size.HeightMm));
}

struct ChangeRequests {
    unsigned int Crtc, Sync;
};

// The whole change, queued under a grab. RandR only asks that every lit CRTC fits inside the
// screen at each step, so the screen first grows to hold both the present and the new
// configuration, then the CRTC is set, then the screen takes its new size: the CRTC is never
// turned off, and a change cut short anywhere leaves the output lit.
ChangeRequests QueueChange(const XConnection& x, const DisplayModeRecord& mode, xcb_timestamp_t config) {
    const XcbApi& api = *x.Api;
    ScreenSize present{x.Screen->width_in_pixels, x.Screen->height_in_pixels, x.Screen->width_in_millimeters,
                       x.Screen->height_in_millimeters};
    ScreenSize wanted{mode.ScreenWidth, mode.ScreenHeight, mode.ScreenWidthMm, mode.ScreenHeightMm};
    ScreenSize both = wanted;
    if (present.Width > wanted.Width || present.Height > wanted.Height)
        both = {Larger(present.Width, wanted.Width), Larger(present.Height, wanted.Height),
                Larger(present.WidthMm, wanted.WidthMm), Larger(present.HeightMm, wanted.HeightMm)};
    if (both.Width == present.Width && both.Height == present.Height)
        both = present;
    ChangeRequests requests{};
    api.GrabServer(x.Connection);
    if (!SameSize(both, present))
        SetScreenSize(x, both);
    requests.Crtc = api.SetCrtcConfig(x.Connection, mode.Crtc, XCB_CURRENT_TIME, config, static_cast<int16_t>(mode.X),
                                      static_cast<int16_t>(mode.Y), mode.Mode, mode.Rotation,
                                      static_cast<uint32_t>(mode.OutputCount), mode.Outputs)
                        .sequence;
    if (!SameSize(wanted, both))
        SetScreenSize(x, wanted);
    api.UngrabServer(x.Connection);
    // Its answer comes after every request above has been handled.
    requests.Sync = api.GetInputFocus(x.Connection).sequence;
    return requests;
}

enum class Outcome { Done, Refused, TryAgain, Withheld };

// Sends the change in one piece, with no signal able to stop or end the process between the grab
// and its release. A switch (not a restore) is withheld when an ending signal came before it, a
// SIGPIPE among them, which the connection holds back: one of the connection's own would mean a
// broken connection, on which no change could be sent anyway.
Outcome SendChange(XConnection& x, const DisplayModeRecord& mode, xcb_timestamp_t config) {
    sigset_t previous;
    HoldAsynchronousSignals(previous);
    if (!mode.IsRestore && EndingSignalArrived()) {
        ReleaseAsynchronousSignals(previous);
        return Outcome::Withheld;
    }
    ChangeRequests requests = QueueChange(x, mode, config);
    FlushX(x);
    ReleaseAsynchronousSignals(previous);
    auto* crtc = static_cast<xcb_randr_set_crtc_config_reply_t*>(AwaitReply(x, requests.Crtc));
    free(AwaitReply(x, requests.Sync));
    if (x.Failed) {
        free(crtc);
        return Outcome::TryAgain;
    }
    // An X error (a stale id, a size the screen refuses) is the server's last word; a status
    // other than success means another client or a passing state came between.
    Outcome outcome = !crtc                                          ? Outcome::Refused
                      : crtc->status != XCB_RANDR_SET_CONFIG_SUCCESS ? Outcome::TryAgain
                                                                     : Outcome::Done;
    free(crtc);
    return outcome;
}

// Whether the server on the connection is the instance `mode` was made on.
bool MadeOnThisServer(XConnection& x, const DisplayModeRecord& mode) {
    DisplayIdentity identity;
    ReadDisplayIdentity(x, false, "", identity);
    return !x.Failed && strcmp(identity.Id, mode.Server) == 0;
}

Outcome SetConfiguration(const DisplayModeRecord& mode) {
    XConnection x;
    XOpenResult opened = OpenXConnection(x);
    Outcome outcome = Outcome::TryAgain;
    int major = 0, minor = 0;
    if (opened == XOpenResult::NoDisplayName || opened == XOpenResult::NoLibraries || opened == XOpenResult::BadName) {
        outcome = Outcome::Refused;
    } else if (opened == XOpenResult::Open && HasRandr12(x, major, minor)) {
        // The configuration's time stamp: the change is refused if another client changed it since.
        auto* resources = static_cast<xcb_randr_get_screen_resources_current_reply_t*>(
            AwaitReply(x, RequestScreenResources(x, major, minor)));
        // A record made on another server instance, or naming a CRTC, output or mode this server
        // does not have, is never sent.
        bool same = resources && MadeOnThisServer(x, mode);
        if (resources && !x.Failed)
            outcome = same && ResourcesHold(x, *resources, mode) ? SendChange(x, mode, resources->config_timestamp)
                                                                 : Outcome::Refused;
        free(resources);
    } else if (opened == XOpenResult::Open && !x.Failed) {
        outcome = Outcome::Refused;  // no RandR 1.2: no later attempt will find it either
    }
    CloseXConnection(x);
    return outcome;
}

// The restore is tried again for a while, so that a server that is briefly unreachable still gets
// the recorded mode back; the section is left during each pause.
RestoreAnswer PutBack(LeaseSection& section, const DisplayIdentity& identity, const DisplayModeRecord& record) {
    long long giveUp = MonotonicNs() + RestoreRetryMs * NanosecondsPerMs;
    int pause = FirstRetryPauseMs;
    Outcome outcome;
    while ((outcome = SetConfiguration(record)) == Outcome::TryAgain &&
           MonotonicNs() + pause * NanosecondsPerMs < giveUp) {
        EndLeaseSection(section);
        PauseMs(pause);
        pause = pause * 2 < LongestRetryPauseMs ? pause * 2 : LongestRetryPauseMs;
        BeginLeaseSection(section, identity, Kept.LockGivenUp ? 0 : Kept.LockWaitMs);
    }
    return outcome == Outcome::Done      ? RestoreAnswer::Set
           : outcome == Outcome::Refused ? RestoreAnswer::Refused
                                         : RestoreAnswer::GaveUp;
}

}  // namespace

void SaveCurrentMode(DisplayModeRecord& savedMode) {
    savedMode = DisplayModeRecord{};
    LeaseSection section{};
    DisplayIdentity& identity = Kept.Lease.Identity;
    WithView(savedMode.Answer, identity, &section, [&](const XConnection& x, const RandrView& view) {
        RecordCurrentMode(x, view, savedMode);
        CopyText(identity.Id, savedMode.Server, 0, ServerIdCapacity);
        TakeLeasedRecord(section, x, view, savedMode, Kept.Lease);
        KeepModeFigures(x, view, savedMode);
    });
}

bool TestTargetMode(DisplayModeRecord& targetMode) {
    targetMode = DisplayModeRecord{};
    bool accepted = false;
    DisplayIdentity identity;
    WithView(targetMode.Answer, identity, nullptr, [&](const XConnection& x, const RandrView& view) {
        targetMode.Answer.Target = RecordTargetMode(x, view, targetMode);
        accepted = targetMode.Answer.Target == TargetResult::Accepted;
    });
    CopyText(identity.Id, targetMode.Server, 0, ServerIdCapacity);
    return accepted;
}

// The switch is one attempt, made with the lease in place: the task program waits for it. A
// switch that an ending signal came before is not made, and its lease is withdrawn; so is a switch
// to a mode tested on another server instance than the one recorded. While another output's
// lease is in force the launcher switches nothing and holds that lease. The restore (IsRestore) is
// made only by the last launcher on the display, and removes the lease once the display has given
// its final answer; after a withheld switch it has nothing to do.
void ApplyMode(const DisplayModeRecord& mode) {
    if (!mode.Valid || (mode.IsRestore && Kept.SwitchWithheld))
        return;
    bool otherServer = Kept.Lease.Recorded.Valid && strcmp(mode.Server, Kept.Lease.Identity.Id) != 0;
    if (!mode.IsRestore && (EndingSignalArrived() || otherServer)) {
        Kept.SwitchWithheld = true;
        return;
    }
    LeaseSection section;
    BeginSection(section, Kept.Lease.Identity);
    DisplayModeRecord restore = mode;
    if (!mode.IsRestore) {
        EnterLease(section, mode, Kept.Lease);
        Kept.SwitchWithheld = !Kept.Lease.LeavesOutputAlone && SetConfiguration(mode) == Outcome::Withheld;
        if (Kept.SwitchWithheld)
            WithdrawLease(section, Kept.Lease);
    } else if (LeaveLease(Kept.Lease, restore)) {
        FinishLease(section, Kept.Lease, PutBack(section, Kept.Lease.Identity, restore) != RestoreAnswer::GaveUp);
    }
    EndLeaseSection(section);
}

bool NamesMode(const DisplayModeRecord& mode) { return mode.Valid; }

void LookOnly() {
    Kept.LockWaitMs = LookWaitMs;
    Kept.OnlyLooks = true;
}

// A tool's restore of a left lease: the lease decides, this provider puts the configuration back.
LeaseRestore RestoreDisplayLease(LeaseLook& look) { return RestoreLeftLease(look, PutBack); }
