// The check tool's Linux pieces: the recorded RandR mode as facts and in words, why the display
// refuses the target mode, and a look at a program file. The display is read through the
// launcher's own bounded XCB connection and RandR view.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "check_platform.h"
#include "randr_view.h"

namespace {

std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// getenv gives null for a variable that is not set, and a std::string must not be built from null.
std::string DisplayName() {
    const char* name = getenv("DISPLAY");
    return name ? name : "";
}

// The pixel clock divided by the pixels of one frame, blanking included: 25175000 / (800 * 525) is
// 59.94 Hz. Double scan sends each line twice and so halves the rate; interlace sends half the
// lines per field and doubles it. The count is a double because half of 1125 lines is 562.5. Zero
// stands for an unknown rate, which FactsOnDisplay leaves out of its text.
double RefreshRate(const xcb_randr_mode_info_t& mode) {
    double lines = mode.vtotal;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN)
        lines *= 2;
    if (mode.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE)
        lines /= 2;
    return mode.htotal && lines > 0 ? mode.dot_clock / (mode.htotal * lines) : 0;
}

// The server's own words, without the line ends XCB leaves in them.
std::string Trimmed(const char* text) {
    std::string words(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' '))
        words.pop_back();
    return words;
}

// Whole seconds, the rest cut off: 2500 gives "2 s".
std::string Seconds(int milliseconds) { return std::to_string(milliseconds / 1000) + " s"; }

// Opens the display and reads it as the launcher does; empty when ready, else why not (the
// first reason found, in the order the launcher meets them).
std::string OpenView(XConnection& x, RandrView& view) {
    // The returns below release nothing. DescribeMode and ExplainRefusal free the view and close
    // the connection after every result, failed ones included, so a new caller has to do the same.
    char refusal[512];
    std::string name = DisplayName();
    // The view can be read only over an open connection, so each other result returns here with
    // its own reason.
    switch (OpenXConnection(x, refusal, sizeof refusal)) {
    case XOpenResult::NoDisplayName:
        return "DISPLAY is not set";
    case XOpenResult::NoLibraries:
        return "the X libraries (libxcb.so.1, libxcb-randr.so.0, libXau.so.6) cannot be loaded";
    case XOpenResult::Unreachable:
        return "no X server answers at DISPLAY=" + name + " (within " + Seconds(XSilenceLimitMs) + ")";
    case XOpenResult::Refused:
        return "the X server at DISPLAY=" + name + " refused the connection (authorization refused, or no room " +
               "for another client): " + Trimmed(refusal);
    case XOpenResult::Open:
        break;
    }
    switch (ReadRandrView(x, view)) {
    case ViewResult::Broken:
        return "the X server at DISPLAY=" + name + " stopped answering (silent for " + Seconds(XSilenceLimitMs) +
               ", or not done within " + Seconds(XOperationCapMs) + ")";
    // A major version of 0 means that no version is known, and the words in brackets are left out.
    case ViewResult::NoRandr12:
        return "the X server at DISPLAY=" + name + " has no RandR 1.2" +
               (view.RandrMajor ? " (it has RandR " + std::to_string(view.RandrMajor) + "." +
                                      std::to_string(view.RandrMinor) + ")"
                                : "");
    case ViewResult::NoOutput:
        return "no connected output is driven by a CRTC";
    case ViewResult::Ready:
        break;
    }
    return "";
}

// Needs a view that OpenView found ready, since Chosen picks the output. The name in an XCB reply
// has no closing null, so its length comes from name_len. The copy outlives the view.
std::string OutputName(const XConnection& x, const RandrView& view) {
    const xcb_randr_get_output_info_reply_t* output = view.Outputs[view.Chosen];
    return std::string(reinterpret_cast<const char*>(x.Api->OutputName(output)), output->name_len);
}

// Asks RecordTargetMode again and keeps only its verdict; the record it fills is dropped. The
// display may have changed since the refusal, so Accepted is a possible answer too and gets its
// own sentence.
std::string WhyTargetRefused(const XConnection& x, const RandrView& view) {
    DisplayModeRecord target{};
    switch (RecordTargetMode(x, view, target)) {
    case TargetResult::WrongDepth:
        return "the root window's depth is " + std::to_string(x.Screen->root_depth) + ", not 8";
    case TargetResult::NoTargetMode:
        return "the output \"" + OutputName(x, view) + "\" offers no 640x480 mode";
    case TargetResult::ScreenLimits: {
        const xcb_randr_get_screen_size_range_reply_t& range = *view.SizeRange;
        return "the screen's size limits (" + Size(range.min_width, range.min_height) + " to " +
               Size(range.max_width, range.max_height) + ") exclude the size 640x480 needs";
    }
    case TargetResult::Accepted:
        break;
    }
    return "the current mode could not be recorded (the display accepts 640x480 at 8 bits per pixel now)";
}

// The facts start with the whole screen's size, which stands where the mode's details are not
// found. Otherwise the mode's own size replaces it, because a screen can span several outputs:
// "1920x1080 at 60.00 Hz, 24 bits per pixel (output at 0,0 on a screen of 3840x1080)".
ModeFacts FactsOnDisplay(const XConnection& x, const RandrView& view, const DisplayModeRecord& mode) {
    ModeFacts facts{true, mode.ScreenWidth, mode.ScreenHeight, x.Screen->root_depth, 0, ""};
    if (const xcb_randr_mode_info_t* info = FindModeInfo(x, view, mode.Mode)) {
        facts.Width = info->width;
        facts.Height = info->height;
        facts.RefreshHz = RefreshRate(*info);
    }
    facts.Text = Size(facts.Width, facts.Height);
    if (facts.RefreshHz > 0)
        facts.Text += " at " + Number(facts.RefreshHz) + " Hz";
    facts.Text += ", " + std::to_string(facts.BitsPerPixel) + " bits per pixel (output at " + std::to_string(mode.X) +
                  "," + std::to_string(mode.Y) + " on a screen of " + Size(mode.ScreenWidth, mode.ScreenHeight) + ")";
    return facts;
}

}  // namespace

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    // A connection of its own, opened even for a mode that is not valid, because the reason why
    // nothing was recorded can only be found by trying again.
    XConnection x;
    RandrView view{};
    std::string why = OpenView(x, view);
    ModeFacts facts{false, 0, 0, 0, 0, ""};
    // An invalid record on a display that can be read now is put down to a late answer. A valid
    // record on a display that cannot be read now still leaves the facts unknown, since
    // FactsOnDisplay needs a ready view.
    if (!mode.Valid)
        facts.Text = "no mode recorded: " + (why.empty() ? "the display did not answer in time" : why);
    else if (!why.empty())
        facts.Text = "no mode recorded: " + why;
    else
        facts = FactsOnDisplay(x, view, mode);
    FreeRandrView(view);
    CloseXConnection(x);
    return facts;
}

std::string ExplainRefusal() {
    XConnection x;
    RandrView view{};
    std::string why = OpenView(x, view);
    // A reason from OpenView comes first: without a ready view there is nothing to test the target
    // mode on.
    if (why.empty())
        why = WhyTargetRefused(x, view);
    FreeRandrView(view);
    CloseXConnection(x);
    return why;
}

ProgramProbe ProbeProgram(const char* resolvedName) {
    struct stat status;
    // stat follows symbolic links, so a link is judged by its target, and a dangling one is
    // missing. Plain absence has no detail; another error, such as a folder that may not be
    // searched, is also reported as missing but with the system's words.
    if (stat(resolvedName, &status) != 0)
        return {ProgramState::Missing, errno == ENOENT ? "" : std::strerror(errno)};
    // Folders are sorted out before the permission test, because the execute bit on a folder means
    // leave to search it and access would accept it.
    if (S_ISDIR(status.st_mode))
        return {ProgramState::Directory, ""};
    if (!S_ISREG(status.st_mode))
        return {ProgramState::NotStartable, "not a regular file"};
    if (access(resolvedName, X_OK) != 0)
        return {ProgramState::NotStartable, "not executable: no execute permission"};
    // What the kernel starts: an ELF program or a script with a "#!" line.
    unsigned char head[4] = {};
    int descriptor = open(resolvedName, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {ProgramState::NotStartable, std::string("cannot be read: ") + std::strerror(errno)};
    ssize_t got = read(descriptor, head, sizeof head);
    close(descriptor);
    // The byte count is tested first, so a failed read (-1) or a shorter file cannot match. The
    // literal is in two parts because "\x7fE" would be read as one longer hex escape. A script
    // needs only its first two bytes.
    if (got == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0)
        return {ProgramState::Startable, "an ELF program"};
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return {ProgramState::Startable, "a script"};
    return {ProgramState::NotStartable, "not a program: neither ELF nor a script with a \"#!\" line"};
}

std::string CurrentFolder() {
    // With a null buffer, getcwd allocates one of the needed size, which is freed here. It gives
    // null when the folder cannot be told, for example after it was deleted; the text is then
    // empty, and free accepts the null.
    char* folder = getcwd(nullptr, 0);
    std::string text = folder ? folder : "";
    free(folder);
    return text;
}
