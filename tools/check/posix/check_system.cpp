// The check tool's console, help words, guard refusal and name code page on Linux.
#include "check_system.h"

#include "guard_folder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// A terminal stays open after a program ends: nothing to keep open.
void NoteConsole() {}
void EndOfRun() {}

bool IsPlatformHelpWord(const char*) { return false; }
const char PlatformHelpLine[] = "";

namespace {

std::string ModeDigits(mode_t mode) {
    return std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7);
}

std::string GuardFolderPath(RuntimeDirUse& why) {
    char name[GuardFolderNameCapacity];
    std::string folder = GuardFolderParent(name, why);
    return folder + "/" + name;
}

}  // namespace

std::string GuardFolder(std::string& reason) {
    RuntimeDirUse why;
    std::string folder = GuardFolderPath(why);
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::string named = "XDG_RUNTIME_DIR \"" + std::string(runtime ? runtime : "") + "\"";
    struct stat status;
    bool found = runtime && stat(runtime, &status) == 0;
    switch (why) {
    case RuntimeDirUse::Used:
        reason = named + " is a folder of this user's own with mode 700";
        return folder;
    case RuntimeDirUse::Unset:
        reason = "XDG_RUNTIME_DIR is not set";
        break;
    case RuntimeDirUse::NotAbsolute:
        reason = named + " is no absolute path";
        break;
    case RuntimeDirUse::Missing:
        reason = named + " does not exist";
        break;
    case RuntimeDirUse::NoFolder:
        reason = named + " is no folder";
        break;
    case RuntimeDirUse::OtherUser:
        reason = named + " belongs to another user" + (found ? " (uid " + std::to_string(status.st_uid) + ")" : "");
        break;
    case RuntimeDirUse::OpenMode:
        reason = named + " has mode " + (found ? ModeDigits(status.st_mode) : "?") + ", not 700";
        break;
    }
    reason += ", so the launcher's folder in /tmp is used";
    return folder;
}

// The launcher takes a guard only in a folder that is this user's own; where the folder passes,
// the lock file in it could not be made.
std::string GuardRefusal(const char*) {
    RuntimeDirUse why;
    std::string folder = GuardFolderPath(why);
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
        problem = "has mode " + ModeDigits(status.st_mode) + ", not 700";
    else
        return "the lock file for it cannot be made in \"" + folder + "\"";
    return "the launcher's guard folder \"" + folder + "\" " + problem +
           ": the launcher takes a guard only in a folder of this user's own, mode 700";
}

// File names are bytes: a UTF-8 name in Settings.ini finds a file saved under that name.
std::string Utf8NameProblem() { return ""; }
