/*
 * Words what a probe saw of an X screen: its size, root depth and default visual, as a sentence
 * and as JSON members, then a verdict and advice for programs that need a palette. ClassName
 * supplies the visual's name to both forms, and SeesPalette decides both verdict and advice, so
 * each pair agrees.
 */
#include <xcb/xcb.h>

#include "try_words.h"

namespace {

const char* ClassName(int visualClass) {
    switch (visualClass) {
    case XCB_VISUAL_CLASS_STATIC_GRAY:
        return "StaticGray";
    case XCB_VISUAL_CLASS_GRAY_SCALE:
        return "GrayScale";
    case XCB_VISUAL_CLASS_STATIC_COLOR:
        return "StaticColor";
    case XCB_VISUAL_CLASS_PSEUDO_COLOR:
        return "PseudoColor";
    case XCB_VISUAL_CLASS_TRUE_COLOR:
        return "TrueColor";
    case XCB_VISUAL_CLASS_DIRECT_COLOR:
        return "DirectColor";
    }
    // Any other number, so also a record without a visual, gives an empty name: SeenWords then
    // says that none is listed, and SeenFields writes null.
    return "";
}

// A palette on a deeper screen does not count.
bool SeesPalette(const ScreenSeen& seen) { return seen.Palette && seen.BitsPerPixel <= 8; }

}  // namespace

std::string SeenWords(const ScreenSeen& seen) {
    if (!seen.Known)
        return "The probe reached no X server.";
    std::string visual = ClassName(seen.Detail.VisualClass);
    return "It read a screen of " + std::to_string(seen.Width) + " x " + std::to_string(seen.Height) +
           ", a root window of depth " + std::to_string(seen.BitsPerPixel) + " and " +
           (visual.empty() ? "no default visual listed" : "a " + visual + " default visual") + ".";
}

std::string SeenFields(const ScreenSeen& seen) {
    std::string visual = ClassName(seen.Detail.VisualClass);
    // The class names are plain letters, so they need quotes but no escaping.
    return ",\"depth\":" + std::to_string(seen.BitsPerPixel) +
           ",\"visual_class\":" + (visual.empty() ? std::string("null") : "\"" + visual + "\"");
}

std::string PaletteWords(const ScreenSeen& seen) {
    if (SeesPalette(seen))
        return "An old program that expects 256 colours with a palette gets them here.";
    return "An old program that expects 256 colours with a palette finds none here: its colours come out wrong, or "
           "it refuses to start.";
}

std::string PaletteStep(const ScreenSeen& seen, const std::string&) {
    if (SeesPalette(seen))
        return "Nothing: a program started here gets its 256 colours.";
    return "Where the program needs a palette, run the X server at depth 8 with a PseudoColor default visual.";
}

// The leading space joins this to the caller's sentence.
std::string RestoreAdvice() { return " (xrandr), or with vgalaunch-check --restore where a display lease is left"; }
