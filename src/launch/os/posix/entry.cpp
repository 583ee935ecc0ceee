// The Linux entry: nothing is printed, and the command line is ignored except for exactly
// "--help" or "--version", which a person types at a command in /usr/bin expecting an answer
// rather than a started game. The standard descriptors are held and the ending signals blocked
// first, so that no file of the launcher's lands on 0-2 and no signal can end the launcher while
// the display is switched.
#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "ending_signals.h"
#include "launch/launch_sequence.h"
#include "standard_descriptors.h"

namespace {

const char HelpText[] =
    "Usage: vgalaunch\n"
    "\n"
    "Run in the folder that holds Settings.ini and the programs it names. Starts the task program\n"
    "that Settings.ini names with the display at 640 x 480 and 8 bits per pixel, and puts the mode\n"
    "back when it ends; where the display refuses that mode, starts Morlix.exe from the same folder\n"
    "instead. It prints nothing else and always ends with exit status 0. Any command line other\n"
    "than exactly one of the two options below is ignored.\n"
    "\n"
    "To see what it would do in a folder, and why, run vgalaunch-check there.\n"
    "See vgalaunch(1) and vgalaunch-check(1).\n"
    "\n"
    "Options:\n"
    "  --help      print this help and exit\n"
    "  --version   print the version and exit\n";

const char VersionText[] = "vgalaunch " VGALAUNCH_VERSION "\n";

// Writes all of `text` to standard output; a reader that has gone away ends nothing.
void Print(const char* text) {
    signal(SIGPIPE, SIG_IGN);
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t written = write(STDOUT_FILENO, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// The answer to a command line of exactly one of the two words, or null for any other.
const char* AnswerTo(int argc, char** argv) {
    if (argc != 2)
        return nullptr;
    if (strcmp(argv[1], "--help") == 0)
        return HelpText;
    if (strcmp(argv[1], "--version") == 0)
        return VersionText;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* answer = AnswerTo(argc, argv)) {
        Print(answer);
        return 0;
    }
    HoldClosedStandardDescriptors();
    HoldEndingSignals();
    return LaunchSequence();
}
