// vgalaunch-check: tells a person what the launcher would do in the current folder, and why.
#include <cstdio>
#include <cstring>
#include <string>

#include "check_report.h"

namespace {

const int UsageError = 2;

const char HelpText[] =
    "Usage: vgalaunch-check [--json]\n"
    "\n"
    "Run in the folder the launcher starts in. Reads Settings.ini exactly as the launcher does and\n"
    "tells what the launcher would do there, changing nothing: it applies no display mode, starts no\n"
    "program, and gives back at once the guard it takes to probe.\n"
    "\n"
    "Options:\n"
    "  --json     print the same facts as one JSON object\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the launcher would start the task program\n"
    "  2  usage error\n"
    "  3  the launcher would start the fallback program \"Morlix.exe\"\n"
    "  4  the launcher would start nothing\n"
    "  5  the launcher would end at once: another launcher for this project holds the guard\n";

void Write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int UsageFailure(const char* message, const char* argument) {
    std::fprintf(stderr, "vgalaunch-check: %s '%s'; try 'vgalaunch-check --help'\n", message, argument);
    return UsageError;
}

}  // namespace

int main(int argc, char** argv) {
    bool json = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            Write(HelpText);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            Write("vgalaunch-check " VGALAUNCH_VERSION "\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (argv[i][0] == '-')
            return UsageFailure("unknown option", argv[i]);
        else
            return UsageFailure("unexpected argument", argv[i]);
    }
    CheckReport report = MakeReport();
    Write(json ? JsonReport(report) : TextReport(report));
    return static_cast<int>(report.Result);
}
