// A look at the screen through RandR on one bounded connection: the resources, every output and
// CRTC, and the output the launcher works on.
#pragma once

#include "display_records.h"  // with ViewResult, TargetResult
#include "xcb_connection.h"

// Outputs and CRTCs looked at; a server with more has the rest ignored.
constexpr int MaxViewOutputs = 32;
constexpr int MaxViewCrtcs = 32;

struct RandrView {
    int RandrMajor, RandrMinor;
    // The 1.2 reply to GetScreenResources has the same layout and is held as this type.
    xcb_randr_get_screen_resources_current_reply_t* Resources;
    xcb_randr_get_screen_size_range_reply_t* SizeRange;
    int OutputCount;
    xcb_randr_output_t OutputIds[MaxViewOutputs];
    xcb_randr_get_output_info_reply_t* Outputs[MaxViewOutputs];
    int CrtcCount;
    xcb_randr_crtc_t CrtcIds[MaxViewCrtcs];
    xcb_randr_get_crtc_info_reply_t* Crtcs[MaxViewCrtcs];
    int Chosen;      // index into Outputs: the primary output, else the first connected one with a CRTC
    int ChosenCrtc;  // index into Crtcs of the chosen output's CRTC
};

ViewResult ReadRandrView(XConnection& x, RandrView& view);

// Asks for the screen resources, without probing the outputs where the server allows it (RandR
// 1.3): probing can take a while on real hardware. The 1.2 reply is awaited as the 1.3 type.
unsigned int RequestScreenResources(const XConnection& x, int major, int minor);
void FreeRandrView(RandrView& view);

// The mode info of `id` among the resources, or null.
const xcb_randr_mode_info_t* FindModeInfo(const XConnection& x, const RandrView& view, uint32_t id);

// Records the chosen output's configuration and the screen size.
void RecordCurrentMode(const XConnection& x, const RandrView& view, DisplayModeRecord& record);
// The same for `output`, lit or not connected; false when no CRTC with a mode drives it.
bool RecordOutputMode(const XConnection& x, const RandrView& view, uint32_t output, DisplayModeRecord& record);
// The figures of the record's mode (size, timing) in its answer, for a tool that puts it in words.
void KeepModeFigures(const XConnection& x, const RandrView& view, DisplayModeRecord& record);

// 640x480 on the chosen output alone, unrotated. Alone on the screen it sits at the top left of
// a 640x480 screen; beside other lit CRTCs it keeps its place and the screen becomes the smallest
// that holds them all. Filled only when accepted.
TargetResult RecordTargetMode(const XConnection& x, const RandrView& view, DisplayModeRecord& record);

constexpr int TargetWidth = 640;
constexpr int TargetHeight = 480;
constexpr int TargetDepth = 8;

// Whether the two records describe the same configuration, field for field.
bool SameConfiguration(const DisplayModeRecord& a, const DisplayModeRecord& b);
// Whether `record` names only what the server has: its CRTC and outputs, a mode that its output
// lists, a rotation that the CRTC supports, a screen size within the limits.
bool ServerHas(const XConnection& x, const RandrView& view, const DisplayModeRecord& record);
// The same, as far as the screen resources alone tell: the CRTC, the outputs and the mode exist.
bool ResourcesHold(const XConnection& x, const xcb_randr_get_screen_resources_current_reply_t& resources,
                   const DisplayModeRecord& record);
