// vgalaunch-check: tells a person what the launcher would do in the current folder, and why.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check_report.h"
#include "check_display.h"
#include "check_os.h"
#include "exit_status.h"
#include "report_json.h"
#include "report_text.h"
#include "try_probe.h"
#include "try_run.h"

namespace {

// The help, in two parts around the platform's own help words.
const char HelpText[] =
    "Usage: vgalaunch-check [--json]\n"
    "       vgalaunch-check --try [--json]\n"
    "       vgalaunch-check --restore\n"
    "\n"
    "Run in the folder the launcher starts in. Reads Settings.ini exactly as the launcher does and\n"
    "tells what the launcher would do there, changing nothing: it applies no display mode, starts no\n"
    "program, and gives back at once the guard it takes to probe. Its only actions are --try and\n"
    "--restore.\n"
    "\n"
    "Options:\n"
    "  --json      print the same facts as one JSON object\n"
    "  --try       what a program started here really gets: carries out the launcher's own sequence in\n"
    "              this folder (guard, record, test, switch, restore) with a probe of the tool's own in\n"
    "              place of the task program, which reads the screen's size, depth and palette as a\n"
    "              program does; then the recorded mode goes back. It changes nothing where the display\n"
    "              refuses (the fallback program would run) or another launcher for the project runs;\n"
    "              exit status 0 when the probe ran and the mode is back, 3, 4 and 5 with nothing\n"
    "              changed (what the launcher would do), 7 and 9 as below\n"
    "  --restore   the other action: put the display back now where no launcher will.\n"
    "              Linux: the mode that a display lease left by killed launchers records, where the\n"
    "              next launcher would, and remove the lease. Windows: the mode that Windows keeps\n"
    "              in its display settings (a launcher ended from Task Manager leaves its switch).\n"
    "              Exit status 0 when it is back or there was nothing to put back, 6 when running\n"
    "              launchers hold the lease (Linux), 7 when the display did not take the mode, 8\n"
    "              when another process held the display's lock for the whole look (Linux)\n"
    "  -h, --help  print this help and exit\n";
// Follows the platform's help words, so those come right after the --help line. It ends with the
// heading for the exit statuses, which HelpWords adds, so nothing may be put after that heading
// here.
const char HelpRest[] =
    "  --version   print the version and exit\n"
    "  --          end of the options\n"
    "\n"
    "Exit status:\n";

// The exit statuses are written from the table ExitStatusMeanings, one line each, so a status
// added there appears in the help without a change here.
std::string HelpWords() {
    std::string text = std::string(HelpText) + PlatformHelpLine + HelpRest;
    for (const ExitStatusMeaning& entry : ExitStatusMeanings)
        text += "  " + std::to_string(entry.Status) + "  " + entry.Meaning + "\n";
    return text;
}

// The whole text on standard output, or the reason it could not be written there.
bool Write(const std::string& text) {
    // Cleared so that a value found after a failure comes from this call and not from something
    // earlier; if it is still 0 the message says "write error".
    errno = 0;
    int console = WriteToConsole(text);
    if (console >= 0) {
        if (!console)
            std::fprintf(stderr, "vgalaunch-check: cannot write the report: write error\n");
        return console == 1;
    }
    // A negative answer means that standard output is no such console, and the bytes go through
    // the C stream, zero bytes included.
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // fwrite may only have filled the stream's buffer, so a full disk can show first at the flush.
    // fflush stands first in the condition so that it runs even after a short write.
    written = std::fflush(stdout) == 0 && written && !std::ferror(stdout);
    if (!written)
        std::fprintf(stderr, "vgalaunch-check: cannot write the report: %s\n",
                     errno ? std::strerror(errno) : "write error");
    return written;
}

// A report that could not be written gives ExitWriteError in place of its own status, so a script
// does not take a missing report for a result. EndOfRun comes after the text, as it may wait for
// the person reading it.
int Finish(const std::string& text, int status) {
    int result = Write(text) ? status : ExitWriteError;
    EndOfRun();
    return result;
}

// The message goes to standard error, which leaves standard output empty for a script that expects
// JSON there.
int UsageFailure(const char* message, const char* argument) {
    std::fprintf(stderr, "vgalaunch-check: %s '%s'; try 'vgalaunch-check --help'\n", message, argument);
    EndOfRun();
    return ExitUsageError;
}

bool IsHelpWord(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 || IsPlatformHelpWord(argument);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before all else: the arguments of a probe run must not reach the loop below, which
    // refuses words it does not know, and such a run must not wait at a console.
    if (IsProbeRun(argc, argv))
        return RunProbe();
    // Must come before the first Finish or UsageFailure, since both call EndOfRun, which goes by
    // what is noted here.
    NoteConsole();
    bool json = false;
    bool restore = false;
    bool tryHere = false;
    bool options = true;
    // The loop only sets flags for the actions, so a bad word later on the line is refused before
    // anything is done. Help and version return at once: words after them are not looked at, while
    // a bad word before them is an error.
    for (int i = 1; i < argc; ++i) {
        // From here on the words are no longer options, and as the tool takes no other arguments,
        // "-- --json" ends as an unexpected argument.
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (options && IsHelpWord(argv[i]))
            return Finish(HelpWords(), 0);
        else if (options && std::strcmp(argv[i], "--version") == 0)
            return Finish("vgalaunch-check " VGALAUNCH_VERSION "\n", 0);
        else if (options && (std::strcmp(argv[i], "--json") == 0 || IsPlatformJsonWord(argv[i])))
            json = true;
        else if (options && (std::strcmp(argv[i], "--restore") == 0 || IsPlatformRestoreWord(argv[i])))
            restore = true;
        else if (options && (std::strcmp(argv[i], "--try") == 0 || IsPlatformTryWord(argv[i])))
            tryHere = true;
        else if (options && argv[i][0] == '-')
            return UsageFailure("unknown option", argv[i]);
        else
            return UsageFailure("unexpected argument", argv[i]);
    }
    // Both pairs are refused before the display is touched; --json with --try is allowed.
    if (restore && json)
        return UsageFailure("--json does not go with", "--restore");
    if (restore && tryHere)
        return UsageFailure("--try does not go with", "--restore");
    // Set before any report is put into words, and left alone for JSON.
    if (!json)
        ShowCharacters(ConsoleCharacters());
    if (tryHere) {
        TryReport report = TryHere();
        return Finish(json ? TryJson(report) : TryText(report, ConsoleWidth()), report.Status);
    }
    if (restore) {
        int status = 0;
        // A statement of its own, because `status` is filled by reference: within one call to
        // Finish, the argument `status` could be read before it was set.
        std::string text = RestoreDisplayNow(status);
        return Finish(text, status);
    }
    // Must come before MakeReport, whose look at the display it shortens. --try and --restore have
    // returned by now and keep the full wait.
    WaitBrieflyOnDisplay();
    CheckReport report = MakeReport();
    // The values of Result serve as exit statuses, so renumbering them changes what scripts see.
    return Finish(json ? JsonReport(report) : TextReport(report, ConsoleWidth()), static_cast<int>(report.Result));
}
