// Read-only access to Settings.ini in the current directory.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ending_signals.h"
#include "launch/platform.h"

SettingsFileState OpenSettingsFile(SettingsFile& file) {
    // O_NONBLOCK keeps a FIFO of that name from blocking the open; on a regular file it changes nothing.
    int descriptor = open(SettingsFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    file.Descriptor = descriptor;
    if (descriptor < 0)
        return errno == ENOENT || errno == ENOTDIR ? SettingsFileState::Missing : SettingsFileState::Unreadable;
    // Only a regular file is read: a device would never end (/dev/zero), a FIFO could block.
    struct stat status;
    bool known = fstat(descriptor, &status) == 0;
    if (known && S_ISREG(status.st_mode))
        return SettingsFileState::Opened;
    close(descriptor);
    file.Descriptor = -1;
    return known && S_ISDIR(status.st_mode) ? SettingsFileState::IsDirectory : SettingsFileState::Unreadable;
}

// An ending signal ends the read as the end of the file would: nothing is started after it, so a
// file that takes long to read (a huge sparse one, a file under /proc) need not be read through.
int ReadSettingsFile(void* file, unsigned char* buffer, int capacity) {
    int descriptor = static_cast<SettingsFile*>(file)->Descriptor;
    for (;;) {
        if (EndingSignalArrived())
            return 0;
        ssize_t got = read(descriptor, buffer, static_cast<size_t>(capacity));
        if (got >= 0)
            return static_cast<int>(got);
        if (errno != EINTR)
            return 0;
    }
}

void CloseSettingsFile(SettingsFile& file) {
    if (file.Descriptor >= 0)
        close(file.Descriptor);
    file.Descriptor = -1;
}
