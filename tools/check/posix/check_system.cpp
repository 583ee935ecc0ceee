// The check tool's console, help words, guard refusal and name code page on Linux.
#include "check_system.h"

#include "text_form.h"

#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A terminal stays open after a program ends: nothing to keep open.
void NoteConsole() {}
void EndOfRun() {}

bool IsPlatformHelpWord(const char*) { return false; }
bool IsPlatformJsonWord(const char*) { return false; }
const char PlatformHelpLine[] = "";

// The launcher takes a guard only in a folder that is this user's own; where the folder passed,
// the lock file in it could not be made (or locked).
std::string GuardRefusal(const char*, const GuardAnswer& answer) {
    std::string folder = std::string(answer.FolderParent ? answer.FolderParent : "") + "/" + answer.FolderName;
    std::string problem;
    switch (answer.Folder) {
    case GuardFolderVerdict::NotLookedAt:
    case GuardFolderVerdict::CannotOpen:
        problem = "cannot be made";
        break;
    case GuardFolderVerdict::SymbolicLink:
        problem = "is a symbolic link";
        break;
    case GuardFolderVerdict::NotAFolder:
        problem = "is no folder";
        break;
    case GuardFolderVerdict::OtherOwner:
        problem = "belongs to another user (uid " + std::to_string(answer.Owner) + ")";
        break;
    case GuardFolderVerdict::WrongMode:
        problem = "has mode " + std::to_string((answer.Mode >> 6) & 7) + std::to_string((answer.Mode >> 3) & 7) +
                  std::to_string(answer.Mode & 7) + ", not 700";
        break;
    case GuardFolderVerdict::Usable:
        return "the lock file for it cannot be made in \"" + folder + "\"";
    }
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
