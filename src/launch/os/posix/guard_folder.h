// Where the Linux guard's lock files live: the folder's parent and its name, by one rule that the
// guard and the display lease share.
#pragma once

#include <sys/stat.h>

#include "os_records.h"  // GuardFolderNameCapacity, RuntimeDirUse, GuardAnswer

// "$XDG_RUNTIME_DIR" when it names a folder fit for it, else "/tmp"; `name` gets "vgalaunch" or
// "vgalaunch-<uid>" to go with it, and `why` the reason.
const char* GuardFolderParent(char (&name)[GuardFolderNameCapacity], RuntimeDirUse& why);

// The user's guard folder, opened (close-on-exec): created where missing, and used only when it is
// a directory of this user's own, no symlink, mode 0700. -1 otherwise; `answer` says why.
int OpenGuardFolder(GuardAnswer& answer);

// `text` as a file name in that folder, in the guard's encoding: the bytes A-Za-z0-9._- as they
// are (a leading '.' excepted), every other byte as "%XX". False when it does not fit `capacity`.
bool EncodeFileName(const char* text, char* name, int capacity);

// The empty lock file `name` in the guard folder, opened read-only (flock needs no more) and
// close-on-exec, made where missing and 0600 whatever the umask it was made under. -1 with errno
// where it cannot be opened. `status` gets its fstat, all zero where that fails.
int OpenLockFile(int folder, const char* name, struct stat& status);

// The process that holds a flock on the file of this device and inode, from /proc/locks; 0 where
// none is listed (no /proc, or a holder the kernel does not show).
long FlockHolder(unsigned long long device, unsigned long long inode);
// Whether process `pid` is stopped by a signal (SIGSTOP, a job-control stop); a tracer's
// passing stops are not counted.
bool ProcessStopped(long pid);
