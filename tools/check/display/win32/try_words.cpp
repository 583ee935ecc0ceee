/*
 * Turns what a probe saw of the screen into report text: a sentence of raw figures, the same
 * detail as JSON members, and a verdict with advice for programs that expect 256 colours.
 * PaletteWords and PaletteStep both branch on SeesPalette, so verdict and advice agree for one
 * ScreenSeen. SeenWords and PaletteWords look at Known, while SeenFields and PaletteStep use the
 * figures as they stand.
 */
#include <windows.h>

#include "text_form.h"
#include "try_words.h"

namespace {

// Both halves must hold: 16 bits per pixel fails even with the palette flag, and 8 bits without
// the flag fails too.
bool SeesPalette(const ScreenSeen& seen) { return seen.Palette && seen.BitsPerPixel <= 8; }

}  // namespace

std::string SeenWords(const ScreenSeen& seen) {
    if (!seen.Known)
        return "The probe got no device context for the screen.";
    std::string text = "It read GetSystemMetrics " + std::to_string(seen.Width) + " x " + std::to_string(seen.Height) +
                       ", GetDeviceCaps BITSPIXEL " + std::to_string(seen.Detail.BitsPixel) + " x PLANES " +
                       std::to_string(seen.Detail.Planes) + ", " + (seen.Palette ? "RC_PALETTE" : "no RC_PALETTE") +
                       " in RASTERCAPS and SIZEPALETTE " + std::to_string(seen.Detail.PaletteSize);
    if (seen.Detail.Unaware)
        text += ", asking as a program that knows nothing of display scaling, as old programs do";
    return text + ".";
}

// The text opens with a comma because it continues a JSON object that already has a member.
std::string SeenFields(const ScreenSeen& seen) {
    return ",\"bitspixel\":" + std::to_string(seen.Detail.BitsPixel) +
           ",\"planes\":" + std::to_string(seen.Detail.Planes) +
           ",\"sizepalette\":" + std::to_string(seen.Detail.PaletteSize) +
           ",\"dpi_unaware\":" + (seen.Detail.Unaware ? "true" : "false");
}

std::string PaletteWords(const ScreenSeen& seen) {
    std::string text;
    // Without Known the size tells nothing, so the remark is left out. Its closing space joins it
    // to whichever sentence follows.
    if (seen.Known && (seen.Width != 640 || seen.Height != 480))
        text =
            "The screen is not 640 x 480 for it, although the launcher set that mode: Windows scales the figures "
            "of old programs on a display scaled above 100 %. ";
    if (SeesPalette(seen))
        return text + "An old program that expects 256 colours with a palette gets them here.";
    return text + "An old program that expects 256 colours with a palette, without asking Windows for them, finds " +
           std::to_string(seen.BitsPerPixel) +
           " bits per pixel and no palette: its colours come out wrong, or it "
           "refuses to start. Windows 8 and later run the screen in 32-bit colour and give 256 colours to each program "
           "that asks for them itself (through DirectDraw, or its own change of the display mode), or that has its "
           "own \"Reduced color mode\".";
}

std::string PaletteStep(const ScreenSeen& seen, const std::string& taskProgram) {
    if (SeesPalette(seen))
        return "Nothing: a program started here gets its 256 colours.";
    std::string program = taskProgram.empty() ? "the task program" : Quoted(taskProgram);
    return "Where " + program + " needs 256 colours and does not ask for them, give it its own: right-click " +
           program +
           " in Explorer, Properties, the Compatibility tab, tick \"Reduced color mode\" and choose \"8-bit (256) "
           "color\", then OK.";
}

// Begins with a comma, as it continues a sentence of the caller's.
std::string RestoreAdvice() {
    return ", or with vgalaunch-check /restore, which puts back the mode Windows keeps in them";
}
