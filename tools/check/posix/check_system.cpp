// The check tool's console, help words, guard refusal and name code page on Linux.
#include "check_system.h"

#include "guard_folder.h"
#include "text_form.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// A terminal stays open after a program ends: nothing to keep open.
void NoteConsole() {}
void EndOfRun() {}

bool IsPlatformHelpWord(const char*) { return false; }
bool IsPlatformJsonWord(const char*) { return false; }
const char PlatformHelpLine[] = "";

// The launcher takes a guard only in a folder that is this user's own; where the folder passes,
// the lock file in it could not be made.
std::string GuardRefusal(const char*) {
    char name[GuardFolderNameCapacity];
    std::string folder = GuardFolderParent(name);
    folder += "/";
    folder += name;
    struct stat status;
    std::string problem;
    if (lstat(folder.c_str(), &status) != 0)
        problem = "cannot be made";
    else if (S_ISLNK(status.st_mode))
        problem = "is a symbolic link";
    else if (!S_ISDIR(status.st_mode))
        problem = "is no folder";
    else if (status.st_uid != geteuid())
        problem = "belongs to another user (uid " + std::to_string(status.st_uid) + ")";
    else if ((status.st_mode & 07777) != 0700)
        problem = "has mode " + std::to_string((status.st_mode >> 6) & 7) + std::to_string((status.st_mode >> 3) & 7) +
                  std::to_string(status.st_mode & 7) + ", not 700";
    else
        return "the lock file for it cannot be made in \"" + folder + "\"";
    return "the launcher's guard folder \"" + folder + "\" " + problem +
           ": the launcher takes a guard only in a folder of this user's own, mode 700";
}

// File names are bytes: a UTF-8 name in Settings.ini finds a file saved under that name.
std::string Utf8NameProblem() { return ""; }

const char PathSeparators[] = "/";
const char LauncherFileName[] = "vgalaunch";
const bool NamesDifferInCase = true;

std::string StartInAdvice(const std::string& folder) {
    return "start the launcher in " + Quoted(folder) + " (cd there first; a desktop entry needs Path=" + folder + ")";
}

// The terminal's width; else COLUMNS where it is set; else 80.
int ConsoleWidth() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char* columns = getenv("COLUMNS");
    int width = columns ? atoi(columns) : 0;
    return width > 0 ? width : 80;
}
