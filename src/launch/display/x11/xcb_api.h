// The few XCB, RandR and X authority functions the display provider calls, loaded at run time so
// that the launcher links none of these libraries and a run without a display never loads them.
#pragma once

#include <X11/Xauth.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

struct XcbApi {
    decltype(xcb_parse_display)* ParseDisplay;
    decltype(xcb_connect_to_fd)* ConnectToFd;
    decltype(xcb_disconnect)* Disconnect;
    decltype(xcb_connection_has_error)* HasError;
    decltype(xcb_get_file_descriptor)* FileDescriptor;
    decltype(xcb_flush)* Flush;
    decltype(xcb_poll_for_reply)* PollForReply;
    decltype(xcb_get_setup)* GetSetup;
    decltype(xcb_setup_roots_iterator)* RootsIterator;
    decltype(xcb_screen_next)* NextScreen;
    decltype(xcb_query_extension)* QueryExtension;
    decltype(xcb_prefetch_extension_data)* PrefetchExtension;
    decltype(xcb_grab_server)* GrabServer;
    decltype(xcb_ungrab_server)* UngrabServer;
    decltype(xcb_get_input_focus)* GetInputFocus;
    decltype(xcb_intern_atom)* InternAtom;
    decltype(xcb_get_property)* GetProperty;
    decltype(xcb_get_property_value)* PropertyValue;
    decltype(xcb_get_property_value_length)* PropertyValueLength;
    decltype(xcb_change_property)* ChangeProperty;
    xcb_extension_t* RandrId;
    decltype(xcb_randr_query_version)* QueryVersion;
    decltype(xcb_randr_get_screen_resources)* GetScreenResources;
    decltype(xcb_randr_get_screen_resources_current)* GetScreenResourcesCurrent;
    decltype(xcb_randr_get_screen_resources_current_crtcs)* ResourceCrtcs;
    decltype(xcb_randr_get_screen_resources_current_outputs)* ResourceOutputs;
    decltype(xcb_randr_get_screen_resources_current_modes)* ResourceModes;
    decltype(xcb_randr_get_output_primary)* GetOutputPrimary;
    decltype(xcb_randr_get_output_info)* GetOutputInfo;
    decltype(xcb_randr_get_output_info_modes)* OutputModes;
    decltype(xcb_randr_get_crtc_info)* GetCrtcInfo;
    decltype(xcb_randr_get_crtc_info_outputs)* CrtcOutputs;
    decltype(xcb_randr_get_screen_size_range)* GetScreenSizeRange;
    decltype(xcb_randr_set_screen_size_checked)* SetScreenSize;
    decltype(xcb_randr_set_crtc_config)* SetCrtcConfig;
    decltype(XauFileName)* AuthorityFileName;
    decltype(XauGetBestAuthByAddr)* BestAuthority;
    decltype(XauDisposeAuth)* DisposeAuthority;
};

// libxcb.so.1, libxcb-randr.so.0 and libXau.so.6 (which libxcb itself needs) with everything above
// resolved, or null when any library or name is missing. Loaded on the first call and kept for the rest of the process.
const XcbApi* LoadXcbApi();

// The loaded libxcb-randr.so.0, or null before LoadXcbApi has found it: for a tool that needs a
// function the launcher does not (a missing one must never send the launcher down the fallback path).
void* LoadedRandrLibrary();
