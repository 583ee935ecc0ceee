// The instance guard: an exclusive flock on an empty file named after the project, in the user's
// private run-time directory: "$XDG_RUNTIME_DIR/vgalaunch", or "/tmp/vgalaunch-<uid>" where
// XDG_RUNTIME_DIR is not set or names no folder of the user's own with mode 0700. The kernel frees
// the lock when the process ends, however it ends. The directory must be this user's own, mode
// 0700 and no symlink, so that no other user can take, block or see a project's guard; where it
// is not, the launcher goes on unguarded.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.h"
#include "guard_folder.h"
#include "launch/bounded_copy.h"
#include "launch/platform.h"

namespace {

const char RuntimeFolderName[] = "vgalaunch";
const char SharedFolderPrefix[] = "vgalaunch-";

// The longest file name and its zero: room for any project name the settings give (79 bytes, each
// as "%XX" at most); a longer one could be no file name at all.
constexpr int GuardFileNameCapacity = NAME_MAX + 1;

// "vgalaunch-<uid>".
void SharedFolderName(char (&name)[GuardFolderNameCapacity]) {
    char digits[12];
    int at = static_cast<int>(sizeof(digits)) - 1;
    digits[at] = '\0';
    unsigned long uid = geteuid();
    do {
        digits[--at] = static_cast<char>('0' + uid % 10);
        uid /= 10;
    } while (uid);
    CopyText(digits + at, name, CopyText(SharedFolderPrefix, name, 0, GuardFolderNameCapacity),
             GuardFolderNameCapacity);
}

GuardFolderVerdict VerdictOn(const struct stat& status) {
    if (S_ISLNK(status.st_mode))
        return GuardFolderVerdict::SymbolicLink;
    if (!S_ISDIR(status.st_mode))
        return GuardFolderVerdict::NotAFolder;
    if (status.st_uid != geteuid())
        return GuardFolderVerdict::OtherOwner;
    return (status.st_mode & 07777) == 0700 ? GuardFolderVerdict::Usable : GuardFolderVerdict::WrongMode;
}

// Whether `runtime` is a run-time folder as the XDG base directory rules have it: an absolute
// path to a folder of this user's own that no one else may enter, by the guard folder's own rule.
// One that is not (gone, a file, another user's, open to others) would leave the launcher
// unguarded, so it is passed over.
RuntimeDirUse RuntimeDirOf(const char* runtime) {
    if (!runtime || !runtime[0])
        return RuntimeDirUse::Unset;
    if (runtime[0] != '/')
        return RuntimeDirUse::NotAbsolute;
    struct stat status;
    if (stat(runtime, &status) != 0)
        return RuntimeDirUse::Missing;
    switch (VerdictOn(status)) {
    case GuardFolderVerdict::Usable:
        return RuntimeDirUse::Used;
    case GuardFolderVerdict::OtherOwner:
        return RuntimeDirUse::OtherUser;
    case GuardFolderVerdict::WrongMode:
        return RuntimeDirUse::OpenMode;
    default:
        return RuntimeDirUse::NoFolder;
    }
}

// A folder of this user's own with fewer rights than 0700 and none for others, as a umask makes
// it: made a moment ago by this or another launcher, or by an earlier run. Nothing in it can be
// another user's, so it is made 0700.
bool NarrowedByAUmask(const struct stat& status) {
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 07077) == 0 &&
           (status.st_mode & 0700) != 0700;
}

// The private folder `name` in `parent`, created if missing (0700 whatever the umask); its
// descriptor, or -1 unless it is a directory (not a symlink: O_PATH with O_NOFOLLOW opens the link
// itself) owned by this user with mode 0700. `answer` keeps the verdict.
int OpenPrivateFolder(int parent, const char* name, GuardAnswer& answer) {
    answer.Folder = GuardFolderVerdict::CannotOpen;
    if (parent < 0)
        return -1;
    // Made only where it is missing, as it is on the first run alone. A folder just made has the
    // umask's mode, set right below; a mode that cannot be set is refused by the check below like
    // any other.
    int folder = openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT && (mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
        folder = openat(parent, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat status;
    bool known = folder >= 0 && fstat(folder, &status) == 0;
    // The parent is trusted: no other user can put another folder in this one's place meanwhile.
    if (known && NarrowedByAUmask(status) && fchmodat(parent, name, 0700, 0) == 0)
        known = fstat(folder, &status) == 0;
    if (!known) {
        answer.Error = errno;
    } else {
        answer.Owner = status.st_uid;
        answer.Mode = status.st_mode & 07777;
        answer.Folder = VerdictOn(status);
    }
    if (answer.Folder == GuardFolderVerdict::Usable)
        return folder;
    if (folder >= 0)
        close(folder);
    return -1;
}

bool IsPlainByte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-' || byte == '.';
}

}  // namespace

// Every byte outside A-Za-z0-9._- written as "%XX", and a leading '.' too, so that no name gives
// ".", ".." or a hidden file; two different names never give the same file.
bool EncodeFileName(const char* text, char* name, int capacity) {
    const char hex[] = "0123456789ABCDEF";
    int at = 0;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
        bool plain = IsPlainByte(*byte) && !(at == 0 && *byte == '.');
        if (at + (plain ? 1 : 3) >= capacity)
            return false;
        if (plain) {
            name[at++] = static_cast<char>(*byte);
        } else {
            name[at++] = '%';
            name[at++] = hex[*byte >> 4];
            name[at++] = hex[*byte & 0x0F];
        }
    }
    name[at] = '\0';
    return true;
}

// O_NONBLOCK keeps a FIFO of that name from holding the open until a writer comes.
int OpenLockFile(int folder, const char* name, struct stat& status) {
    status = {};
    int file = openat(folder, name, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (file < 0)
        return -1;
    if (fstat(file, &status) != 0)
        status = {};
    else if ((status.st_mode & 07777) != 0600 && status.st_uid == geteuid())
        fchmod(file, 0600);
    return file;
}

// The parent folder is trusted as it is found.
int OpenGuardFolder(GuardAnswer& answer) {
    answer.FolderParent = GuardFolderParent(answer.FolderName, answer.Runtime);
    int parent = open(answer.FolderParent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        answer.Error = errno;
    int folder = OpenPrivateFolder(parent, answer.FolderName, answer);
    if (parent >= 0)
        close(parent);
    return folder;
}

const char* GuardFolderParent(char (&name)[GuardFolderNameCapacity], RuntimeDirUse& why) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    why = RuntimeDirOf(runtime);
    if (why == RuntimeDirUse::Used) {
        CopyText(RuntimeFolderName, name, 0, GuardFolderNameCapacity);
        return runtime;
    }
    SharedFolderName(name);
    return "/tmp";
}

GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard) {
    guard.Descriptor = -1;
    guard.Answer = GuardAnswer{};
    char fileName[GuardFileNameCapacity];
    // False when the name is too long to encode (never one the settings reader delivers).
    if (name[0] == '\0' || !EncodeFileName(name, fileName, GuardFileNameCapacity))
        return GuardState::NotCreated;  // an empty name excludes nothing, like an unnamed mutex
    // After an ending signal nothing is started, so nothing needs excluding; the name may be cut
    // short by the read it ended, and no lock file is made for it.
    if (EndingSignalArrived())
        return GuardState::NotCreated;
    int folder = OpenGuardFolder(guard.Answer);
    if (folder < 0)
        return GuardState::NotCreated;
    struct stat status;
    int file = OpenLockFile(folder, fileName, status);
    guard.Answer.Error = file < 0 ? errno : 0;
    close(folder);
    if (file < 0)
        return GuardState::NotCreated;
    if (flock(file, LOCK_EX | LOCK_NB) == 0) {
        guard.Descriptor = file;
        return GuardState::Owned;
    }
    int error = errno;
    guard.Answer.Error = error;
    if (error == EWOULDBLOCK) {
        guard.Answer.LockDevice = status.st_dev;
        guard.Answer.LockInode = status.st_ino;
    }
    close(file);
    return error == EWOULDBLOCK ? GuardState::Taken : GuardState::NotCreated;
}

// Ownership ends with the process: the name stays taken until then, as a mutex handle left open.
void ReleaseInstanceGuard(InstanceGuard&) {}

void CloseInstanceGuard(InstanceGuard& guard) {
    if (guard.Descriptor >= 0)
        close(guard.Descriptor);
    guard.Descriptor = -1;
}
