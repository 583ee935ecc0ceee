// The demo's task and fallback program: copied as Demo.exe and Morlix.exe, it says which of them
// ran, with what command line, in which folder, and in which display mode.
#include <X11/Xlib.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
    char self[PATH_MAX] = "?";
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0)
        self[length] = '\0';
    const char* name = strrchr(self, '/') ? strrchr(self, '/') + 1 : self;

    char folder[PATH_MAX] = "?";
    if (!getcwd(folder, sizeof(folder)))
        strcpy(folder, "?");

    printf("%s ran\n  command line:", name);
    for (int i = 0; i < argc; ++i)
        printf(" \"%s\"", argv[i]);
    printf(" (%d word%s)\n  folder: %s\n", argc, argc == 1 ? "" : "s", folder);

    Display* display = XOpenDisplay(nullptr);
    if (display) {
        int screen = DefaultScreen(display);
        printf("  display: %dx%d at %d bits per pixel\n", DisplayWidth(display, screen), DisplayHeight(display, screen),
               DefaultDepth(display, screen));
        XCloseDisplay(display);
    } else {
        printf("  display: none\n");
    }
    return 0;
}
