/*
 * Reads the screen's outputs and CRTCs over RandR into one view and turns that view into records
 * of a display configuration. ReadRandrView comes first and must return Ready before the chosen
 * output is recorded, since the recorders follow Chosen and ChosenCrtc without testing them. They
 * either copy what the CRTC shows now or compose 640x480 for it. The checks at the end compare a
 * record with another record, a view or a bare resources reply. The view owns the replies it
 * points to, so FreeRandrView ends its use, after a failed read too.
 */
#include "randr_view.h"

#include <stddef.h>
#include <stdlib.h>

// Await only casts, so a GetScreenResources reply can be read through the other type only while
// the size and these offsets agree.
static_assert(sizeof(xcb_randr_get_screen_resources_reply_t) ==
                      sizeof(xcb_randr_get_screen_resources_current_reply_t) &&
                  offsetof(xcb_randr_get_screen_resources_reply_t, num_crtcs) ==
                      offsetof(xcb_randr_get_screen_resources_current_reply_t, num_crtcs) &&
                  offsetof(xcb_randr_get_screen_resources_reply_t, names_len) ==
                      offsetof(xcb_randr_get_screen_resources_current_reply_t, names_len),
              "both RandR resource replies share one layout");

namespace {

template <typename Reply>
Reply* Await(XConnection& x, unsigned int sequence) {
    // The cast is unchecked: `Reply` must be the type that belongs to the request behind
    // `sequence`. A null reply stays null, and whoever receives the reply frees it.
    return static_cast<Reply*>(AwaitReply(x, sequence));
}

// Every output's and CRTC's info, asked at once and then awaited in order.
bool ReadOutputsAndCrtcs(XConnection& x, RandrView& view) {
    const XcbApi& api = *x.Api;
    // Sent with each info request, to tie it to the configuration that the ids below come from.
    xcb_timestamp_t config = view.Resources->config_timestamp;
    int outputs = view.Resources->num_outputs;
    int crtcs = view.Resources->num_crtcs;
    // The cap keeps the loops within the fixed arrays: of 40 outputs, the first 32 are read. Both
    // counts are set before any wait, so FreeRandrView covers every slot that gets a reply.
    view.OutputCount = outputs < MaxViewOutputs ? outputs : MaxViewOutputs;
    view.CrtcCount = crtcs < MaxViewCrtcs ? crtcs : MaxViewCrtcs;
    const xcb_randr_output_t* outputIds = api.ResourceOutputs(view.Resources);
    const xcb_randr_crtc_t* crtcIds = api.ResourceCrtcs(view.Resources);
    unsigned int outputRequests[MaxViewOutputs];
    unsigned int crtcRequests[MaxViewCrtcs];
    // All requests go out before the first wait, so the whole set costs about one round trip
    // instead of one for each output and CRTC.
    for (int i = 0; i < view.OutputCount; ++i) {
        view.OutputIds[i] = outputIds[i];
        outputRequests[i] = api.GetOutputInfo(x.Connection, outputIds[i], config).sequence;
    }
    for (int i = 0; i < view.CrtcCount; ++i) {
        view.CrtcIds[i] = crtcIds[i];
        crtcRequests[i] = api.GetCrtcInfo(x.Connection, crtcIds[i], config).sequence;
    }
    // A single missing reply leaves null in its slot and is no failure by itself; code that uses a
    // slot has to test it. Only a failed connection makes the read fail.
    for (int i = 0; i < view.OutputCount; ++i)
        view.Outputs[i] = Await<xcb_randr_get_output_info_reply_t>(x, outputRequests[i]);
    for (int i = 0; i < view.CrtcCount; ++i)
        view.Crtcs[i] = Await<xcb_randr_get_crtc_info_reply_t>(x, crtcRequests[i]);
    return !x.Failed;
}

// An index of 0 or more promises a reply that is not null, so callers dereference it at once. A
// CRTC beyond the cap or without a reply gives -1.
int CrtcIndex(const RandrView& view, xcb_randr_crtc_t crtc) {
    for (int i = 0; i < view.CrtcCount; ++i) {
        if (view.CrtcIds[i] == crtc && view.Crtcs[i])
            return i;
    }
    return -1;
}

// Takes output `index` when it is connected and driven by a CRTC whose outputs a record can hold.
bool UseOutput(RandrView& view, int index) {
    const xcb_randr_get_output_info_reply_t* output = view.Outputs[index];
    if (!output || output->connection != XCB_RANDR_CONNECTION_CONNECTED || output->crtc == XCB_NONE)
        return false;
    int crtc = CrtcIndex(view, output->crtc);
    // The limit on outputs matters later: RecordCrtc copies them into a record's fixed array and
    // does not check the count itself.
    if (crtc < 0 || view.Crtcs[crtc]->mode == XCB_NONE || view.Crtcs[crtc]->num_outputs > MaxModeOutputs)
        return false;
    // Both indexes are set together and only on success, so a rejected candidate leaves them at
    // -1.
    view.Chosen = index;
    view.ChosenCrtc = crtc;
    return true;
}

// The primary output gets the first try. When there is none, or it is unplugged or dark, the
// second pass takes the first usable output in the server's order.
bool ChooseOutput(RandrView& view, xcb_randr_output_t primary) {
    for (int i = 0; i < view.OutputCount; ++i) {
        if (primary != XCB_NONE && view.OutputIds[i] == primary && UseOutput(view, i))
            return true;
    }
    for (int i = 0; i < view.OutputCount; ++i) {
        if (UseOutput(view, i))
            return true;
    }
    return false;
}

// Millimetres for `pixels` at the screen's present density; RandR refuses 0.
int ScaledMillimetres(int millimetres, int currentPixels, int pixels) {
    if (currentPixels <= 0)
        return 1;
    // Adding half the divisor rounds to the nearest: 300 mm over 1024 pixels gives 188 for 640
    // pixels (187.5 before rounding). A screen that reports 0 mm ends up with 1.
    long scaled = (static_cast<long>(millimetres) * pixels + currentPixels / 2) / currentPixels;
    return scaled > 0 ? static_cast<int>(scaled) : 1;
}

// The output's preferred 640x480 mode, else its first one; XCB_NONE when it offers none.
uint32_t FindTargetMode(const XConnection& x, const RandrView& view) {
    const xcb_randr_get_output_info_reply_t* output = view.Outputs[view.Chosen];
    const xcb_randr_mode_t* modes = x.Api->OutputModes(output);
    uint32_t first = XCB_NONE;
    for (int i = 0; i < output->num_modes; ++i) {
        // An output lists bare mode ids; their sizes stand in the screen resources.
        const xcb_randr_mode_info_t* mode = FindModeInfo(x, view, modes[i]);
        if (!mode || mode->width != TargetWidth || mode->height != TargetHeight)
            continue;
        // RandR puts an output's preferred modes at the front, so the index alone tells them
        // apart. With one preferred mode and 640x480 at indexes 2 and 5, the mode at 2 is
        // returned.
        if (i < output->num_preferred)
            return mode->id;
        if (first == XCB_NONE)
            first = mode->id;
    }
    return first;
}

// Where the target goes and the screen size around every lit CRTC.
struct TargetPlace {
    int X, Y;
    int ScreenWidth, ScreenHeight;
};

TargetPlace PlaceTarget(const RandrView& view) {
    const xcb_randr_get_crtc_info_reply_t& own = *view.Crtcs[view.ChosenCrtc];
    // Alone means that no other CRTC has a mode; one whose reply is missing counts as dark.
    bool alone = true;
    for (int i = 0; i < view.CrtcCount; ++i)
        alone = alone && (i == view.ChosenCrtc || !view.Crtcs[i] || view.Crtcs[i]->mode == XCB_NONE);
    TargetPlace place;
    place.X = alone ? 0 : own.x;
    place.Y = alone ? 0 : own.y;
    place.ScreenWidth = place.X + TargetWidth;
    place.ScreenHeight = place.Y + TargetHeight;
    // The chosen CRTC is skipped because its present size is about to be replaced and would keep
    // the screen too large. Example: it sits at 1920,0 beside a 1920x1080 CRTC at 0,0; the width
    // is 1920 + 640 = 2560 and the height grows from 480 to 1080.
    for (int i = 0; i < view.CrtcCount; ++i) {
        const xcb_randr_get_crtc_info_reply_t* crtc = view.Crtcs[i];
        if (i == view.ChosenCrtc || !crtc || crtc->mode == XCB_NONE)
            continue;
        if (crtc->x + crtc->width > place.ScreenWidth)
            place.ScreenWidth = crtc->x + crtc->width;
        if (crtc->y + crtc->height > place.ScreenHeight)
            place.ScreenHeight = crtc->y + crtc->height;
    }
    return place;
}

bool ScreenAllows(const RandrView& view, int width, int height) {
    // Both ends of the range are allowed. SizeRange is null only in a view whose read did not get
    // through.
    const xcb_randr_get_screen_size_range_reply_t& range = *view.SizeRange;
    return range.min_width <= width && width <= range.max_width && range.min_height <= height &&
           height <= range.max_height;
}

}  // namespace

ViewResult ReadRandrView(XConnection& x, RandrView& view) {
    // Overwrites without freeing, so a view that still holds replies must go through FreeRandrView
    // first. The null pointers and zero counts let the caller free the view after any early return
    // below.
    view = RandrView{};
    view.Chosen = view.ChosenCrtc = -1;
    if (!HasRandr12(x, view.RandrMajor, view.RandrMinor))
        return x.Failed ? ViewResult::Broken : ViewResult::NoRandr12;
    const XcbApi& api = *x.Api;
    xcb_window_t root = x.Screen->root;
    // The primary output came with RandR 1.3, so a 1.2 server is not asked for it. Version 2.0
    // passes through its major number.
    bool hasPrimary = view.RandrMajor > 1 || view.RandrMinor >= 3;
    // These requests are also sent together before the first of them is awaited.
    unsigned int resources = RequestScreenResources(x, view.RandrMajor, view.RandrMinor);
    unsigned int range = api.GetScreenSizeRange(x.Connection, root).sequence;
    unsigned int primary = hasPrimary ? api.GetOutputPrimary(x.Connection, root).sequence : 0;
    view.Resources = Await<xcb_randr_get_screen_resources_current_reply_t>(x, resources);
    view.SizeRange = Await<xcb_randr_get_screen_size_range_reply_t>(x, range);
    auto* primaryReply = hasPrimary ? Await<xcb_randr_get_output_primary_reply_t>(x, primary) : nullptr;
    // Without a primary reply the choice simply falls to the first usable output.
    xcb_randr_output_t primaryOutput = primaryReply ? primaryReply->output : XCB_NONE;
    free(primaryReply);
    // The order counts: ReadOutputsAndCrtcs reads Resources at once. Replies that did arrive stay
    // in the view, to be freed by the caller.
    if (!view.Resources || !view.SizeRange || !ReadOutputsAndCrtcs(x, view))
        return ViewResult::Broken;
    return ChooseOutput(view, primaryOutput) ? ViewResult::Ready : ViewResult::NoOutput;
}

unsigned int RequestScreenResources(const XConnection& x, int major, int minor) {
    xcb_window_t root = x.Screen->root;
    bool current = major > 1 || minor >= 3;
    return current ? x.Api->GetScreenResourcesCurrent(x.Connection, root).sequence
                   : x.Api->GetScreenResources(x.Connection, root).sequence;
}

// Slots without a reply are null, which free accepts. Pointers from FindModeInfo lead into
// Resources and end here too. The view is zeroed, so a second call frees nothing.
void FreeRandrView(RandrView& view) {
    for (int i = 0; i < view.OutputCount; ++i)
        free(view.Outputs[i]);
    for (int i = 0; i < view.CrtcCount; ++i)
        free(view.Crtcs[i]);
    free(view.SizeRange);
    free(view.Resources);
    view = RandrView{};
}

const xcb_randr_mode_info_t* FindModeInfo(const XConnection& x, const RandrView& view, uint32_t id) {
    const xcb_randr_mode_info_t* modes = x.Api->ResourceModes(view.Resources);
    for (int i = 0; i < view.Resources->num_modes; ++i) {
        if (modes[i].id == id)
            return &modes[i];
    }
    return nullptr;
}

namespace {

// The caller must have checked that the CRTC has a mode and at most MaxModeOutputs outputs. Server
// and Answer are left as they were.
void RecordCrtc(const XConnection& x, const RandrView& view, int output, int crtcIndex, DisplayModeRecord& record) {
    const xcb_randr_get_crtc_info_reply_t& crtc = *view.Crtcs[crtcIndex];
    const xcb_randr_output_t* outputs = x.Api->CrtcOutputs(&crtc);
    record.Crtc = view.CrtcIds[crtcIndex];
    record.Output = view.OutputIds[output];
    record.Mode = crtc.mode;
    record.X = crtc.x;
    record.Y = crtc.y;
    record.Rotation = crtc.rotation;
    record.OutputCount = crtc.num_outputs;
    for (int i = 0; i < crtc.num_outputs; ++i)
        record.Outputs[i] = outputs[i];
    // The size comes from xcb_screen_t, which holds what the server reported when the connection
    // was set up.
    record.ScreenWidth = x.Screen->width_in_pixels;
    record.ScreenHeight = x.Screen->height_in_pixels;
    record.ScreenWidthMm = x.Screen->width_in_millimeters;
    record.ScreenHeightMm = x.Screen->height_in_millimeters;
    record.IsRestore = true;
    record.Valid = true;
}

}  // namespace

void RecordCurrentMode(const XConnection& x, const RandrView& view, DisplayModeRecord& record) {
    RecordCrtc(x, view, view.Chosen, view.ChosenCrtc, record);
}

bool RecordOutputMode(const XConnection& x, const RandrView& view, uint32_t output, DisplayModeRecord& record) {
    for (int i = 0; i < view.OutputCount; ++i) {
        if (view.OutputIds[i] != output || !view.Outputs[i] || view.Outputs[i]->crtc == XCB_NONE)
            continue;
        int crtc = CrtcIndex(view, view.Outputs[i]->crtc);
        // The same demands as in UseOutput, except that the output need not be connected: one
        // unplugged while its CRTC is still lit can be recorded.
        if (crtc < 0 || view.Crtcs[crtc]->mode == XCB_NONE || view.Crtcs[crtc]->num_outputs > MaxModeOutputs)
            return false;
        RecordCrtc(x, view, i, crtc, record);
        return true;
    }
    return false;
}

TargetResult RecordTargetMode(const XConnection& x, const RandrView& view, DisplayModeRecord& record) {
    // A RandR mode change leaves the root window's depth alone, so no mode could make up for a
    // wrong one.
    if (x.Screen->root_depth != TargetDepth)
        return TargetResult::WrongDepth;
    uint32_t mode = FindTargetMode(x, view);
    if (mode == XCB_NONE)
        return TargetResult::NoTargetMode;
    TargetPlace place = PlaceTarget(view);
    if (!ScreenAllows(view, place.ScreenWidth, place.ScreenHeight))
        return TargetResult::ScreenLimits;
    // Every test is passed by now; until here the record is untouched. IsRestore is not set,
    // unlike in RecordCrtc.
    record.Crtc = view.CrtcIds[view.ChosenCrtc];
    record.Output = view.OutputIds[view.Chosen];
    record.Mode = mode;
    record.X = place.X;
    record.Y = place.Y;
    record.Rotation = XCB_RANDR_ROTATION_ROTATE_0;
    // Other outputs that share this CRTC now are left out of the target.
    record.OutputCount = 1;
    record.Outputs[0] = record.Output;
    const xcb_screen_t& screen = *x.Screen;
    record.ScreenWidth = place.ScreenWidth;
    record.ScreenHeight = place.ScreenHeight;
    // Scaling the millimetres along with the pixels keeps the screen's density as it was.
    record.ScreenWidthMm = ScaledMillimetres(screen.width_in_millimeters, screen.width_in_pixels, place.ScreenWidth);
    record.ScreenHeightMm =
        ScaledMillimetres(screen.height_in_millimeters, screen.height_in_pixels, place.ScreenHeight);
    record.Valid = true;
    return TargetResult::Accepted;
}

void KeepModeFigures(const XConnection& x, const RandrView& view, DisplayModeRecord& record) {
    // Needs record.Mode, so the record must be filled first. When the resources do not list that
    // mode, the answer keeps what it held.
    const xcb_randr_mode_info_t* info = FindModeInfo(x, view, record.Mode);
    if (!info)
        return;
    record.Answer.ModeWidth = info->width;
    record.Answer.ModeHeight = info->height;
    record.Answer.DotClock = info->dot_clock;
    record.Answer.HTotal = info->htotal;
    record.Answer.VTotal = info->vtotal;
    record.Answer.ModeFlags = info->mode_flags;
}

namespace {

// Null means either an unknown output or one whose info never came; ServerHas rejects both alike.
const xcb_randr_get_output_info_reply_t* OutputInfo(const RandrView& view, uint32_t output) {
    for (int i = 0; i < view.OutputCount; ++i) {
        if (view.OutputIds[i] == output)
            return view.Outputs[i];
    }
    return nullptr;
}

const xcb_randr_get_crtc_info_reply_t* CrtcInfo(const RandrView& view, uint32_t crtc) {
    for (int i = 0; i < view.CrtcCount; ++i) {
        if (view.CrtcIds[i] == crtc)
            return view.Crtcs[i];
    }
    return nullptr;
}

bool ListsMode(const XConnection& x, const xcb_randr_get_output_info_reply_t& output, uint32_t mode) {
    const xcb_randr_mode_t* modes = x.Api->OutputModes(&output);
    for (int i = 0; i < output.num_modes; ++i) {
        if (modes[i] == mode)
            return true;
    }
    return false;
}

template <typename Id>
bool Holds(const Id* ids, int count, uint32_t id) {
    for (int i = 0; i < count; ++i) {
        if (ids[i] == id)
            return true;
    }
    return false;
}

}  // namespace

bool SameConfiguration(const DisplayModeRecord& a, const DisplayModeRecord& b) {
    // IsRestore, Server and Answer are not compared, so a saved record and a target record can be
    // the same configuration. Two invalid records never are.
    if (!a.Valid || !b.Valid || a.Crtc != b.Crtc || a.Output != b.Output || a.Mode != b.Mode || a.X != b.X ||
        a.Y != b.Y || a.Rotation != b.Rotation || a.OutputCount != b.OutputCount || a.ScreenWidth != b.ScreenWidth ||
        a.ScreenHeight != b.ScreenHeight || a.ScreenWidthMm != b.ScreenWidthMm || a.ScreenHeightMm != b.ScreenHeightMm)
        return false;
    // Order counts: outputs 5, 7 and 7, 5 differ. Entries past OutputCount are ignored.
    for (int i = 0; i < a.OutputCount; ++i) {
        if (a.Outputs[i] != b.Outputs[i])
            return false;
    }
    return true;
}

bool ServerHas(const XConnection& x, const RandrView& view, const DisplayModeRecord& record) {
    // Looked up in the view, so a CRTC or output beyond its caps counts as missing.
    const xcb_randr_get_crtc_info_reply_t* crtc = CrtcInfo(view, record.Crtc);
    const xcb_randr_get_output_info_reply_t* output = OutputInfo(view, record.Output);
    if (!crtc || !output || !ListsMode(x, *output, record.Mode) ||
        !Holds(record.Outputs, record.OutputCount, record.Output))
        return false;
    for (int i = 0; i < record.OutputCount; ++i) {
        if (!OutputInfo(view, record.Outputs[i]))
            return false;
    }
    // One rotation, and reflections, all among what the CRTC offers.
    unsigned rotation = record.Rotation & 0x0F;
    // Clearing the lowest set bit leaves 0 only when one bit was set. 0x12, a rotation with a
    // reflection, gives 2 & 1 = 0 and passes; 0x03 gives 3 & 2 = 2 and fails, as does 0x10, which
    // has no rotation at all.
    bool oneRotation = rotation && !(rotation & (rotation - 1));
    const xcb_randr_get_screen_size_range_reply_t& range = *view.SizeRange;
    return oneRotation && (record.Rotation & ~crtc->rotations) == 0 && range.min_width <= record.ScreenWidth &&
           record.ScreenWidth <= range.max_width && range.min_height <= record.ScreenHeight &&
           record.ScreenHeight <= range.max_height;
}

bool ResourcesHold(const XConnection& x, const xcb_randr_get_screen_resources_current_reply_t& resources,
                   const DisplayModeRecord& record) {
    const XcbApi& api = *x.Api;
    // Works on the reply's full lists, without the caps of a view. The mode may belong to any
    // output here; ServerHas is the stricter test.
    const xcb_randr_mode_info_t* modes = api.ResourceModes(&resources);
    bool mode = false;
    for (int i = 0; i < resources.num_modes; ++i)
        mode = mode || modes[i].id == record.Mode;
    // Checked before the loop, which would otherwise run past Outputs on a bad count. A record
    // without outputs fails.
    bool outputs = record.OutputCount >= 1 && record.OutputCount <= MaxModeOutputs;
    for (int i = 0; outputs && i < record.OutputCount; ++i)
        outputs = Holds(api.ResourceOutputs(&resources), resources.num_outputs, record.Outputs[i]);
    return mode && outputs && Holds(api.ResourceCrtcs(&resources), resources.num_crtcs, record.Crtc);
}
