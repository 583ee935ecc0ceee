// vgalaunch-check's Windows explanation of a refused 640x480x8, called directly under headless
// Wine, which refuses it: Windows' answer, whether the display lists any mode below 32 bits per
// pixel (read here from the display on its own). What it says of the Windows version is checked
// where Wine is made to report one (check_windows_win32.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>

#include "check_display.h"

namespace {

// The depths below 32 bits per pixel at which the display lists a mode of any size, in words as
// the explanation gives them.
std::string DepthsBelow32() {
    std::set<DWORD> depths;
    DEVMODEA mode = {};
    mode.dmSize = sizeof(mode);
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        if (mode.dmBitsPerPel < 32)
            depths.insert(mode.dmBitsPerPel);
    }
    std::string text;
    for (DWORD depth : depths)
        text += (text.empty() ? "" : ", ") + std::to_string(depth);
    return text;
}

}  // namespace

TEST(CheckDisplay, ARefusalSaysWhatTheDisplayListsBelow32Bits) {
    DisplayModeRecord target;
    ASSERT_FALSE(TestTargetMode(target)) << "headless Wine accepts 640x480x8";
    std::string reason = ExplainRefusal(target);
    std::string below = DepthsBelow32();
    std::string listed = below.empty() ? "it lists no mode below 32 bits per pixel at all"
                                       : "below 32 bits per pixel it lists modes at " + below + " bits per pixel";
    for (const std::string& words : {std::string("DISP_CHANGE_BADMODE (-2)"), listed})
        EXPECT_NE(reason.find(words), std::string::npos) << words << "\nin: " << reason;
}
