// The check tool's look at a program file, its folders, console, help words, guard refusal and name
// code page on Linux.
#include "check_os.h"

#include "text_form.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// A terminal stays open after a program ends: nothing to keep open.
void NoteConsole() {}
void EndOfRun() {}

// Linux adds no words of its own to the tool's options: these four refuse everything, and the
// empty PlatformHelpLine matches that. A word accepted here would need its line in that text too.
bool IsPlatformHelpWord(const char*) { return false; }
bool IsPlatformJsonWord(const char*) { return false; }
bool IsPlatformTryWord(const char*) { return false; }
bool IsPlatformRestoreWord(const char*) { return false; }
const char PlatformHelpLine[] = "";

namespace {

// Each octal digit is three bits, shifted down and masked with 7, so 0750 gives "7", "5" and "0".
// The mask also drops the file type and the set-id and sticky bits, which lets a raw st_mode be
// passed in.
std::string ModeDigits(unsigned mode) {
    return std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7) + std::to_string(mode & 7);
}

// Why XDG_RUNTIME_DIR was passed over, in words: the figures are looked at again for them.
std::string RuntimeProblem(RuntimeDirUse use, const char* runtime) {
    // A null `runtime` is replaced by "", because building a std::string from a null pointer is
    // undefined.
    std::string named = "XDG_RUNTIME_DIR \"" + std::string(runtime ? runtime : "") + "\"";
    struct stat status;
    // The folder may have changed or gone since the verdict in `use` was reached. `status` is
    // filled only when this second look succeeds, so the cases below test `found` before they read
    // it.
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

// Without a parent folder both the result and `reason` are empty. Otherwise `reason` is filled
// even when XDG_RUNTIME_DIR was accepted, and then says why it was.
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
    // Each verdict fills in the middle of the sentence put together at the end. Usable returns
    // early, since there the folder is not to blame but the lock file in it.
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

// The fixed code for the case that GuardRefusal puts in words. Both switches group the verdicts
// alike, so a new verdict needs a case in each.
std::string GuardRefusalCode(const char*, const GuardAnswer& answer) {
    switch (answer.Folder) {
    case GuardFolderVerdict::NotLookedAt:
    case GuardFolderVerdict::CannotOpen:
        return "folder-cannot-be-made";
    case GuardFolderVerdict::SymbolicLink:
        return "folder-symbolic-link";
    case GuardFolderVerdict::NotAFolder:
        return "folder-not-a-folder";
    case GuardFolderVerdict::OtherOwner:
        return "folder-other-owner";
    case GuardFolderVerdict::WrongMode:
        return "folder-wrong-mode";
    case GuardFolderVerdict::Usable:
        break;
    }
    return "lock-file-failed";
}

namespace {

// The process that holds the flock on the file of this device and inode, from /proc/locks; 0
// when none is listed.
long LockHolder(unsigned long long device, unsigned long long inode) {
    // The "e" closes the file in any program started meanwhile.
    FILE* locks = fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    char line[256];
    long holder = 0;
    while (!holder && fgets(line, sizeof line, locks)) {
        // One byte more than the 15 that the %15s below may store, for the terminating zero.
        char type[16];
        long pid = 0;
        // The kernel writes the device as major and minor number in hex and the inode in decimal:
        // "00:1f:12345" gives high 0, low 31 and number 12345. Starred fields are skipped and not
        // counted, so a full match yields 5. All three numbers must agree, as inode numbers repeat
        // across file systems.
        unsigned high = 0, low = 0;
        unsigned long long number = 0;
        // "1: FLOCK  ADVISORY  WRITE 4242 00:1f:12345 0 EOF"; a waiter's line has "->" for its type.
        if (sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", type, &pid, &high, &low, &number) == 5 &&
            std::string(type) == "FLOCK" && number == inode && high == major(device) && low == minor(device))
            holder = pid;
    }
    fclose(locks);
    return holder;
}

// Empty where the link cannot be read, for instance because the process has ended or belongs to
// another user. readlink writes no terminating zero, so the string is built from the returned
// length.
std::string FolderOf(long pid) {
    char path[4096];
    std::string link = "/proc/" + std::to_string(pid) + "/cwd";
    ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

}  // namespace

// The kernel lists the holder of every lock: the launcher's process id, and its folder.
std::string FindGuardHolder(const GuardAnswer& answer, const std::string&, long& pid) {
    // `pid` is set on both paths; 0 tells the caller that no holder was found.
    pid = LockHolder(answer.LockDevice, answer.LockInode);
    if (!pid)
        return "The lock's holder is not listed in /proc/locks, so its process cannot be named.";
    std::string folder = FolderOf(pid);
    std::string id = std::to_string(pid);
    return "It is process " + id + (folder.empty() ? "" : ", started in " + Quoted(folder)) + " (end it with: kill " +
           id + ").";
}

// Finds flock locks only: LockHolder passes over entries of other types, such as POSIX.
long FileLockHolder(unsigned long long device, unsigned long long inode) { return LockHolder(device, inode); }

// File names are bytes: a UTF-8 name in Settings.ini finds a file saved under that name.
std::string Utf8NameProblem() { return ""; }

const char PathSeparators[] = "/\\";
const char LauncherFileName[] = "vgalaunch";
const bool NamesDifferInCase = true;
const char DoubleEndingNote[] = "its name ends in \".exe\" twice";
const char NoEndingNote[] = "it has no \".exe\" ending, as a Linux program usually has none";
const char ExtraEndingNote[] =
    "its name has an ending more than \"Settings.ini\", as an editor or a copy from Windows may give it";
// The output goes to a second file because redirecting onto Settings.ini would empty it before
// iconv reads it. The && keeps the original where the conversion fails.
const char Utf16Fix[] =
    "Convert it to UTF-8: iconv -f UTF-16 -t UTF-8 Settings.ini > Settings.new && mv Settings.new Settings.ini";
// The doubled backslashes reach the shell as single ones, for sed to read as byte values. The
// leading 1 and ^ limit the change to the start of the file.
const char ByteOrderMarkFix[] = "Remove the mark: sed -i '1s/^\\xEF\\xBB\\xBF//' Settings.ini";

// The folder is quoted for the reader in the sentence but bare after Path=, where quotes would
// become part of the value.
std::string StartInAdvice(const std::string& folder) {
    return "start the launcher in " + Quoted(folder) + " (cd there first; a desktop entry needs Path=" + folder + ")";
}

// The terminal's width; else COLUMNS where it is set; else 80.
int ConsoleWidth() {
    // The call fails when output goes to a pipe or file, and some terminals report 0 columns; both
    // lead on to COLUMNS.
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const char* columns = getenv("COLUMNS");
    // atoi gives 0 for text that is no number, so a bad COLUMNS ends at 80 like a missing one.
    int width = columns ? atoi(columns) : 0;
    return width > 0 ? width : 80;
}

namespace {

// Returns how many bytes were taken, or 0 with `out` untouched where the bytes at `at` form no
// visible character.
size_t ShowUtf8(const std::string& bytes, size_t at, std::string& out) {
    size_t length = Utf8Length(bytes, at);
    if (!length || !IsVisibleCharacter(Utf8CodePoint(bytes, at, length)))
        return 0;
    out.append(bytes, at, length);
    return length;
}

}  // namespace

// A program starts in the "C" locale, so without setlocale the codeset would not be the user's. In
// any codeset but UTF-8 the answer is null.
CharacterShow ConsoleCharacters() {
    setlocale(LC_CTYPE, "");
    return std::string(nl_langinfo(CODESET)) == "UTF-8" ? ShowUtf8 : nullptr;
}

// Takes each byte as the code point of the same number, so any input gives valid UTF-8: 0xE9
// becomes 0xC3 0xA9. `byte` must be unsigned, or bytes from 0x80 up could be negative and pass the
// test for ASCII.
std::string NativeTextAsUtf8(const std::string& bytes) {
    std::string utf8;
    for (unsigned char byte : bytes) {
        if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// The Windows side gives the same -1 when its output is no console: nothing has been written.
int WriteToConsole(const std::string&) { return -1; }

// The checks run from the outside in, and the first that fails decides. stat follows links, so a
// link is judged by its target and a dangling one counts as missing.
ProgramProbe ProbeProgram(const char* resolvedName) {
    struct stat status;
    // ENOENT is a plain absence. Other errors, such as a folder that may not be searched, also
    // give Missing but carry the system's message and a code.
    if (stat(resolvedName, &status) != 0)
        return errno == ENOENT ? ProgramProbe{ProgramState::Missing, "", ""}
                               : ProgramProbe{ProgramState::Missing, std::strerror(errno), "cannot-look"};
    if (S_ISDIR(status.st_mode))
        return {ProgramState::Directory, "", ""};
    // Must come before the open below, which would wait on a named pipe until something writes to
    // it.
    if (!S_ISREG(status.st_mode))
        return {ProgramState::NotStartable, "not a regular file", "not-regular-file"};
    if (access(resolvedName, X_OK) != 0)
        return {ProgramState::NotStartable, "not executable: no execute permission", "no-execute-permission"};
    // What the kernel starts: an ELF program or a script with a "#!" line.
    unsigned char head[4] = {};
    int descriptor = open(resolvedName, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return {ProgramState::NotStartable, std::string("cannot be read: ") + std::strerror(errno), "unreadable"};
    // `got` is signed, so a read error (-1) or a very short file fails each test below and ends as
    // "not a program".
    ssize_t got = read(descriptor, head, sizeof head);
    close(descriptor);
    // The literal is split because E and F are hex digits and would otherwise be read as part of
    // \x7f.
    if (got == 4 && std::memcmp(head,
                                "\x7f"
                                "ELF",
                                4) == 0)
        return {ProgramState::Startable, "an ELF program", "elf"};
    if (got >= 2 && head[0] == '#' && head[1] == '!')
        return {ProgramState::Startable, "a script", "script"};
    // ProgramRemedy looks for this case's code, "windows-program", so the two must stay the same.
    if (got >= 2 && head[0] == 'M' && head[1] == 'Z')
        return {ProgramState::NotStartable,
                "a Windows or MS-DOS program, which Linux does not start by itself: give it another name and put in "
                "its place a #!/bin/sh script that starts it with Wine (or an MS-DOS emulator)",
                "windows-program"};
    return {ProgramState::NotStartable, "not a program: neither ELF nor a script with a \"#!\" line", "not-a-program"};
}

// With a null buffer getcwd allocates one of the needed size, which must be freed here. On failure
// the result is empty, and free accepts the null.
std::string CurrentFolder() {
    char* folder = getcwd(nullptr, 0);
    std::string text = folder ? folder : "";
    free(folder);
    return text;
}

std::string OwnFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    std::string file(path, static_cast<size_t>(length));
    size_t slash = file.find_last_of('/');
    // A program directly in the root has its only slash at 0, where substr would give an empty
    // name instead of "/".
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Inode numbers are unique only within one device, so both are compared. Links to one file count
// as the same; a name that cannot be looked at matches nothing, not even itself.
bool SameFile(const std::string& one, const std::string& other) {
    struct stat a, b;
    return stat(one.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ProgramRemedy(const std::string& resolvedName, const ProgramProbe& probe) {
    if (probe.Code != "windows-program")
        return "";
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
    // name.
    std::string file = resolvedName.substr(resolvedName.find_last_of('/') + 1);
    // The last four characters are taken off as the ending when the name is longer than that:
    // "PLAY.EXE" becomes "PLAY-windows.exe", while "GAME" becomes "GAME-windows.exe".
    std::string renamed = file.substr(0, file.size() - (file.size() > 4 ? 4 : 0)) + "-windows.exe";
    std::string shown = resolvedName.compare(0, 2, "./") == 0 ? resolvedName.substr(2) : resolvedName;
    return "Rename the Windows program \"" + shown + "\" to \"" + renamed + "\" and put in its place a script \"" +
           file + "\" of two lines, #!/bin/sh and exec wine " + renamed + " arg (then chmod +x " + file +
           "); an MS-DOS program needs an MS-DOS emulator in place of wine. Debian's wine-binfmt would have Linux "
           "start a Windows program through Wine as it is, but without the word \"arg\".";
}
