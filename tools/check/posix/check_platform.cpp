// The check tool's Linux pieces: the recorded RandR mode in words, and a look at a program file.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "check_platform.h"
#include "x11_api.h"

namespace {

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// "1024x768 at 60.00 Hz" for RandR's mode `id`, or empty when the server does not list it.
std::string ModeText(const XRRScreenResources& resources, RRMode id) {
    for (int i = 0; i < resources.nmode; ++i) {
        const XRRModeInfo& mode = resources.modes[i];
        if (mode.id != id)
            continue;
        std::string text = std::to_string(mode.width) + "x" + std::to_string(mode.height);
        if (mode.hTotal && mode.vTotal)
            text += " at " + Number(static_cast<double>(mode.dotClock) / mode.hTotal / mode.vTotal) + " Hz";
        return text;
    }
    return "";
}

std::string DescribeOnDisplay(const X11Api& api, Display* display, const DisplayModeRecord& mode) {
    int screen = DefaultScreen(display);
    std::string depth = std::to_string(DefaultDepth(display, screen)) + " bits per pixel";
    XRRScreenResources* resources = api.GetScreenResourcesCurrent(display, DefaultRootWindow(display));
    std::string size = resources ? ModeText(*resources, mode.Mode) : "";
    if (resources)
        api.FreeScreenResources(resources);
    if (size.empty())
        size = std::to_string(mode.ScreenWidth) + "x" + std::to_string(mode.ScreenHeight);
    return size + ", " + depth + " (output at " + std::to_string(mode.X) + "," + std::to_string(mode.Y) +
           " on a screen of " + std::to_string(mode.ScreenWidth) + "x" + std::to_string(mode.ScreenHeight) + ")";
}

}  // namespace

std::string DescribeModeText(const DisplayModeRecord& mode);

ModeFacts DescribeMode(const DisplayModeRecord& mode) {
    ModeFacts facts = {mode.Valid, mode.ScreenWidth, mode.ScreenHeight, 0, 0, DescribeModeText(mode)};
    return facts;
}

std::string ExplainRefusal() { return ""; }

// The interim text until the facts are read on XCB.
std::string DescribeModeText(const DisplayModeRecord& mode) {
    const char* name = getenv("DISPLAY");
    if (!name || !name[0])
        return "no display: DISPLAY is not set";
    const X11Api* api = LoadX11Api();
    if (!api)
        return "no display: the X libraries (libX11.so.6, libXrandr.so.2) cannot be loaded";
    if (!mode.Valid)
        return "no mode recorded: the display " + std::string(name) +
               " cannot be reached, lacks RandR 1.2, or has no active output";
    XErrorHandler previous = api->SetErrorHandler(IgnoreXError);
    Display* display = api->OpenDisplay(name);
    std::string text =
        display ? DescribeOnDisplay(*api, display, mode) : "the display " + std::string(name) + " went away";
    if (display)
        api->CloseDisplay(display);
    api->SetErrorHandler(previous);
    return text;
}

ProgramProbe ProbeProgram(const char* resolvedName) {
    struct stat status;
    if (stat(resolvedName, &status) != 0)
        return {ProgramState::Missing, errno == ENOENT ? "" : std::strerror(errno)};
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
    if (got == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0)
        return {ProgramState::Startable, "an ELF program"};
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return {ProgramState::Startable, "a script"};
    return {ProgramState::NotStartable, "not a program: neither ELF nor a script with a \"#!\" line"};
}

std::string CurrentFolder() {
    char* folder = getcwd(nullptr, 0);
    std::string text = folder ? folder : "";
    free(folder);
    return text;
}
