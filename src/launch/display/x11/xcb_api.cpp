/*
 * Opens three shared libraries on the first call, looks up each needed symbol by name and fills
 * one static table of pointers. The table is handed out only if every library and symbol was
 * found; otherwise callers get null. The first outcome is kept, so later calls repeat it without
 * going back to the loader. The statics have no lock, so the first call must finish before another
 * thread makes one.
 */
#include "xcb_api.h"

#include <dlfcn.h>

namespace {

// Zero-initialised plain data: no guard variable, so no C++ runtime support is pulled in.
XcbApi LoadedApi;
// Set even when a later step fails: with libXau missing, LoadXcbApi returns null but this handle
// stays available.
void* RandrLibrary;
bool Attempted;
bool Complete;

// Target is deduced from the slot, so the cast takes the type the header declares. Nothing checks
// that the name matches it: a wrong string compiles and is then called with the wrong signature.
template <typename Target>
bool Resolve(void* library, const char* name, Target*& slot) {
    slot = reinterpret_cast<Target*>(dlsym(library, name));
    return slot != nullptr;
}

// The chain stops at the first missing name and leaves later slots null. A field added to XcbApi
// needs its lookup in one of these chains, or it stays null while loading still counts as
// complete.
bool ResolveXcb(void* xcb, XcbApi& api) {
    return Resolve(xcb, "xcb_parse_display", api.ParseDisplay) && Resolve(xcb, "xcb_connect_to_fd", api.ConnectToFd) &&
           Resolve(xcb, "xcb_disconnect", api.Disconnect) && Resolve(xcb, "xcb_connection_has_error", api.HasError) &&
           Resolve(xcb, "xcb_get_file_descriptor", api.FileDescriptor) && Resolve(xcb, "xcb_flush", api.Flush) &&
           Resolve(xcb, "xcb_poll_for_reply", api.PollForReply) && Resolve(xcb, "xcb_get_setup", api.GetSetup) &&
           Resolve(xcb, "xcb_setup_roots_iterator", api.RootsIterator) &&
           Resolve(xcb, "xcb_screen_next", api.NextScreen) && Resolve(xcb, "xcb_query_extension", api.QueryExtension) &&
           Resolve(xcb, "xcb_prefetch_extension_data", api.PrefetchExtension) &&
           Resolve(xcb, "xcb_grab_server", api.GrabServer) && Resolve(xcb, "xcb_ungrab_server", api.UngrabServer) &&
           Resolve(xcb, "xcb_get_input_focus", api.GetInputFocus) && Resolve(xcb, "xcb_intern_atom", api.InternAtom) &&
           Resolve(xcb, "xcb_get_property", api.GetProperty) &&
           Resolve(xcb, "xcb_get_property_value", api.PropertyValue) &&
           Resolve(xcb, "xcb_get_property_value_length", api.PropertyValueLength) &&
           Resolve(xcb, "xcb_change_property", api.ChangeProperty);
}

// xcb_randr_id is a data object, not a function, so its slot holds the object's address.
bool ResolveRandr(void* randr, XcbApi& api) {
    return Resolve(randr, "xcb_randr_id", api.RandrId) && Resolve(randr, "xcb_randr_query_version", api.QueryVersion) &&
           Resolve(randr, "xcb_randr_get_screen_resources", api.GetScreenResources) &&
           Resolve(randr, "xcb_randr_get_screen_resources_current", api.GetScreenResourcesCurrent) &&
           Resolve(randr, "xcb_randr_get_screen_resources_current_crtcs", api.ResourceCrtcs) &&
           Resolve(randr, "xcb_randr_get_screen_resources_current_outputs", api.ResourceOutputs) &&
           Resolve(randr, "xcb_randr_get_screen_resources_current_modes", api.ResourceModes) &&
           Resolve(randr, "xcb_randr_get_output_primary", api.GetOutputPrimary) &&
           Resolve(randr, "xcb_randr_get_output_info", api.GetOutputInfo) &&
           Resolve(randr, "xcb_randr_get_output_info_modes", api.OutputModes) &&
           Resolve(randr, "xcb_randr_get_crtc_info", api.GetCrtcInfo) &&
           Resolve(randr, "xcb_randr_get_crtc_info_outputs", api.CrtcOutputs) &&
           Resolve(randr, "xcb_randr_get_screen_size_range", api.GetScreenSizeRange) &&
           Resolve(randr, "xcb_randr_set_screen_size_checked", api.SetScreenSize) &&
           Resolve(randr, "xcb_randr_set_crtc_config", api.SetCrtcConfig);
}

bool ResolveAuthority(void* authority, XcbApi& api) {
    return Resolve(authority, "XauFileName", api.AuthorityFileName) &&
           Resolve(authority, "XauGetBestAuthByAddr", api.BestAuthority) &&
           Resolve(authority, "XauDisposeAuth", api.DisposeAuthority);
}

}  // namespace

const XcbApi* LoadXcbApi() {
    if (!Attempted) {
        // Set before loading, so a failure is remembered too and is not retried.
        Attempted = true;
        // Kept loaded once opened: unloading a library that may still hold state gains nothing.
        void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        void* randr = xcb ? dlopen("libxcb-randr.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
        void* authority = randr ? dlopen("libXau.so.6", RTLD_NOW | RTLD_LOCAL) : nullptr;
        RandrLibrary = randr;
        // A non-null authority implies the other two handles are non-null, since each was opened
        // only after the one before. Testing it first matters: glibc's dlsym takes a null handle
        // as RTLD_DEFAULT and would search the global scope.
        Complete = authority && ResolveXcb(xcb, LoadedApi) && ResolveRandr(randr, LoadedApi) &&
                   ResolveAuthority(authority, LoadedApi);
    }
    return Complete ? &LoadedApi : nullptr;
}

void* LoadedRandrLibrary() { return RandrLibrary; }
