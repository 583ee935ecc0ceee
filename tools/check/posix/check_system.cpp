// The check tool's console, help words, guard refusal and name code page on Linux.
#include "check_system.h"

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

namespace {

std::string ModeDigits(unsigned mode) {
    return std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7);
}

// Why XDG_RUNTIME_DIR was passed over, in words: the figures are looked at again for them.
std::string RuntimeProblem(RuntimeDirUse use, const char* runtime) {
    std::string named = "XDG_RUNTIME_DIR \"" + std::string(runtime ? runtime : "") + "\"";
    struct stat status;
    bool found = runtime && stat(runtime, &status) == 0;
    switch (use) {
    case RuntimeDirUse::Used:
        break;
    case RuntimeDirUse::Unset:
        return "XDG_RUNTIME_DIR is not set";
    case RuntimeDirUse::NotAbsolute:
        return named + " is no absolute path";
    case RuntimeDirUse::Missing:
        return named + " does not exist";
    case RuntimeDirUse::NoFolder:
        return named + " is no folder";
    case RuntimeDirUse::OtherUser:
        return named + " belongs to another user" + (found ? " (uid " + std::to_string(status.st_uid) + ")" : "");
    case RuntimeDirUse::OpenMode:
        return named + " has mode " + (found ? ModeDigits(status.st_mode) : "?") + ", not 700";
    }
    return named + " is a folder of this user's own with mode 700";
}

}  // namespace

std::string GuardFolder(const GuardAnswer& answer, std::string& reason) {
    reason.clear();
    if (!answer.FolderParent)
        return "";
    reason = RuntimeProblem(answer.Runtime, getenv("XDG_RUNTIME_DIR"));
    if (answer.Runtime != RuntimeDirUse::Used)
        reason += ", so the launcher's folder in /tmp is used";
    return std::string(answer.FolderParent) + "/" + answer.FolderName;
}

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
        problem = "has mode " + ModeDigits(answer.Mode) + ", not 700";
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
