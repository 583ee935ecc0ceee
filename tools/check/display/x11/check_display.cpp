// The check tool's X11 display pieces: the recorded RandR mode as facts and in words, and why the
// display refuses the target mode. The display's facts are those the launcher's own operations
// kept in their records.
#include <stdio.h>
#include <stdlib.h>

#include <xcb/randr.h>

#include <string>

#include "check_display.h"

namespace {

// Two decimals keep close rates apart, such as 59.94 and 60.00.
std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// An unset DISPLAY becomes an empty string, because building a std::string from a null pointer is
// undefined.
std::string DisplayName() {
    const char* name = getenv("DISPLAY");
    return name ? name : "";
}

// Pixels per second divided by pixels per frame: a dot clock of 25175000 with totals of 800 x 525
// gives 59.94 Hz. Zero totals give 0, which DescribeMode takes as a rate not known and leaves out
// of its text.
double RefreshRate(const DisplayAnswer& mode) {
    // A double, so that halving an odd total loses nothing: interlaced 2200 x 1125 at 74250000
    // counts 562.5 lines and gives 60 Hz.
    double lines = mode.VTotal;
    if (mode.ModeFlags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)
        lines *= 2;
    if (mode.ModeFlags & XCB_RANDR_MODE_FLAG_INTERLACE)
        lines /= 2;
    return mode.HTotal && lines > 0 ? mode.DotClock / (mode.HTotal * lines) : 0;
}

// The server's own words, without the line ends XCB leaves in them.
std::string Trimmed(const char* text) {
    std::string words(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return words;
}

// Whole seconds, cut and not rounded: 2500 ms reads "2 s".
std::string Seconds(int milliseconds) { return std::to_string(milliseconds / 1000) + " s"; }

// Code is the fixed word that callers compare or report, Text the sentence for a person. A null
// Code means that no reason was found, so test it before making a string of it.
struct Reason {
    const char* Code;
    std::string Text;
};

// How long an unreachable display kept the launcher waiting, truthfully: the whole silence
// bound, or no time at all where nothing took the connection.
std::string Waited(const DisplayAnswer& answer) {
    // Tenths are cut, not rounded: 2345 ms gives 2 and 23 % 10 = 3, so "2.3 s".
    std::string waited = std::to_string(answer.OpenMs / 1000) + "." + std::to_string(answer.OpenMs / 100 % 10) + " s";
    // The limit is tested first, since a wait that reached it may also be over a second and would
    // then be told as a failed connection.
    if (answer.OpenMs >= answer.LimitMs)
        return "it gave no answer: waited " + waited + ", the launcher's limit of " + Seconds(answer.LimitMs);
    if (answer.OpenMs >= 1000)
        return "nothing took the connection there: it failed after " + waited;
    return "nothing took the connection there: it failed at once, after " + std::to_string(answer.OpenMs) + " ms";
}

// The first reason the operation did not read the display as the launcher does, in the order the
// launcher meets them; a null code where it did.
Reason WhyNotRead(const DisplayAnswer& answer) {
    std::string name = DisplayName();
    // Every result but Open returns here, so View is consulted only for a connection that was
    // opened.
    switch (answer.Open) {
    case XOpenResult::NoDisplayName:
        return {"no-display-name", "DISPLAY is not set"};
    case XOpenResult::BadName:
        return {"bad-display-name", "DISPLAY=" + name + " is not a display name (one looks like :0 or host:0)"};
    case XOpenResult::NoLibraries:
        return {"no-libraries", "the X libraries (libxcb.so.1, libxcb-randr.so.0, libXau.so.6) cannot be loaded"};
    case XOpenResult::Unreachable:
        return {"unreachable", "no X server answers at DISPLAY=" + name + " (" + Waited(answer) + ")"};
    case XOpenResult::Refused:
        return {"connection-refused", "the X server at DISPLAY=" + name +
                                          " refused the connection (authorization refused, or no room for another "
                                          "client): " +
                                          Trimmed(answer.Refusal)};
    case XOpenResult::Open:
        break;
    }
    switch (answer.View) {
    case ViewResult::Broken:
        return {"stopped-answering", "the X server at DISPLAY=" + name + " stopped answering (silent for " +
                                         Seconds(answer.LimitMs) + ", or not done within " + Seconds(answer.CapMs) +
                                         ")"};
    case ViewResult::NoRandr12:
        // A major version of 0 stands for no version to tell, and the bracket is left out.
        return {"no-randr-1.2", "the X server at DISPLAY=" + name + " has no RandR 1.2" +
                                    (answer.RandrMajor ? " (it has RandR " + std::to_string(answer.RandrMajor) + "." +
                                                             std::to_string(answer.RandrMinor) + ")"
                                                       : "")};
    case ViewResult::NoOutput:
        return {"no-output", "no connected output is driven by a CRTC"};
    case ViewResult::Ready:
        break;
    }
    // Text is empty along with the null Code; DescribeMode tests the text, ReasonOf the code.
    return {nullptr, ""};
}

// Meant for a display that was opened and read; ReasonOf sees to that by asking WhyNotRead first.
// An accepted target leaves the switch and gets the last reason: the display would take the mode,
// but the current one was not recorded.
Reason WhyTargetRefused(const DisplayAnswer& answer) {
    switch (answer.Target) {
    case TargetResult::WrongDepth:
        return {"wrong-depth", "the root window's depth is " + std::to_string(answer.RootDepth) + ", not 8"};
    case TargetResult::NoTargetMode: {
        // OutputName fills this buffer. Where it fails, the name and its quotes are left out, and
        // the sentence still reads "the output offers no 640x480 mode".
        char name[OutputNameCapacity];
        std::string output = OutputName(answer.Output, name) ? " \"" + std::string(name) + "\"" : "";
        return {"no-640x480-mode", "the output" + output + " offers no 640x480 mode"};
    }
    case TargetResult::ScreenLimits:
        return {"screen-limits", "the screen's size limits (" + Size(answer.MinWidth, answer.MinHeight) + " to " +
                                     Size(answer.MaxWidth, answer.MaxHeight) + ") exclude the size 640x480 needs"};
    case TargetResult::Accepted:
        break;
    }
    return {"mode-not-recorded",
            "the current mode could not be recorded (the display accepts 640x480 at 8 bits per pixel now)"};
}

// A failure to read the display wins over the target's answer, which means nothing without it.
// With `tested` false and the display read, the result keeps its null Code.
Reason ReasonOf(const DisplayModeRecord& record, bool tested) {
    Reason why = WhyNotRead(record.Answer);
    if (why.Code || !tested)
        return why;
    return WhyTargetRefused(record.Answer);
}

}  // namespace

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    const DisplayAnswer& answer = mode.Answer;
    // An invalid record gives Known false and zero figures, yet its Text is still fit to print.
    // The general words about no answer in time serve where the open and the view both succeeded
    // and WhyNotRead has nothing to say.
    if (!mode.Valid) {
        std::string why = WhyNotRead(answer).Text;
        return {false, 0, 0, 0, 0, "no mode recorded: " + (why.empty() ? "the display did not answer in time" : why)};
    }
    // The screen's size is the starting value, and the rate of 0 means unknown. Where the record
    // has the output's own mode, that replaces both, since a screen may span several outputs: a
    // 1920x1080 mode can lie on a 3840x1080 screen.
    ModeFacts facts{true, mode.ScreenWidth, mode.ScreenHeight, answer.RootDepth, 0, ""};
    if (answer.ModeWidth) {
        facts.Width = answer.ModeWidth;
        facts.Height = answer.ModeHeight;
        facts.RefreshHz = RefreshRate(answer);
    }
    facts.Text = Size(facts.Width, facts.Height);
    if (facts.RefreshHz > 0)
        facts.Text += " at " + Number(facts.RefreshHz) + " Hz";
    // The full text reads, for instance, "640x480 at 59.94 Hz, 8 bits per pixel (output at 0,0 on
    // a screen of 640x480)".
    facts.Text += ", " + std::to_string(facts.BitsPerPixel) + " bits per pixel (output at " + std::to_string(mode.X) +
                  "," + std::to_string(mode.Y) + " on a screen of " + Size(mode.ScreenWidth, mode.ScreenHeight) + ")";
    return facts;
}

// Passes true whatever the record holds, so the target's answer is used whenever the display could
// be read, and the text is not empty.
std::string ExplainRefusal(const DisplayModeRecord& target) { return ReasonOf(target, true).Text; }

// A record the test filled has a target answer; one that SaveCurrentMode filled does not.
std::string ReasonCode(const DisplayModeRecord& record) {
    if (record.Valid)
        return "";
    const DisplayAnswer& answer = record.Answer;
    // Target alone cannot tell whether a test was made, so Accepted counts as untested. A display
    // that was opened and read then yields a null code, reported below as "no-answer".
    bool tested =
        answer.Open == XOpenResult::Open && answer.View == ViewResult::Ready && answer.Target != TargetResult::Accepted;
    const char* code = ReasonOf(record, tested).Code;
    return code ? code : "no-answer";
}

// The argument is compared with the codes spelled out in the functions above, so a code renamed
// there must be renamed here too. Any code without a branch of its own gets the advice to use an
// 8-bit screen.
std::string TargetModeRemedy(const std::string& refusalCode) {
    if (refusalCode == "mode-not-recorded")
        return "";
    if (refusalCode == "no-libraries")
        return "install the X libraries that the launcher loads (Debian: libxcb1 and libxcb-randr0)";
    return "start the launcher on an X server whose screen is 8 bits deep, for instance a second Xorg from a text "
           "console (Ctrl+Alt+F3, log in): xinit \"$(command -v vgalaunch)\" -- :2 vt$XDG_VTNR -depth 8, in the "
           "program's folder (EXAMPLES in man vgalaunch)";
}

// Linux keeps no such layers: the program sees the display as the launcher set it.
std::vector<std::string> CompatibilityLayers(const std::string&) { return {}; }
std::string LayerText(const std::string& layer) { return layer; }
std::string ColourAdvice(const std::string&, const std::vector<std::string>&) { return ""; }
