// Who holds a lock file's flock, and whether that process is stopped: the kernel lists every lock
// in /proc/locks and every process's state in /proc/<pid>/stat. Read with fixed buffers.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "guard_folder.h"

namespace {

// The number at `at` in base `base`, moving `at` past it.
unsigned long long Number(const char*& at, int base) {
    unsigned long long value = 0;
    for (;; ++at) {
        int digit = *at >= '0' && *at <= '9' ? *at - '0' : *at >= 'a' && *at <= 'f' ? *at - 'a' + 10 : 99;
        if (digit >= base)
            return value;
        value = value * base + digit;
    }
}

const char* Field(const char* line, int index) {
    const char* at = line;
    for (int i = 0; i < index && *at; ++i) {
        while (*at && *at != ' ')
            ++at;
        while (*at == ' ')
            ++at;
    }
    return at;
}

// "1: FLOCK  ADVISORY  WRITE 4242 00:1f:12345 0 EOF"; a waiter's line has "->" before its type.
long HolderOnLine(const char* line, unsigned long long device, unsigned long long inode) {
    if (strncmp(Field(line, 1), "FLOCK ", 6) != 0)
        return 0;
    const char* at = Field(line, 4);
    long pid = static_cast<long>(Number(at, 10));
    at = Field(line, 5);
    unsigned long long high = Number(at, 16);
    at += *at == ':';
    unsigned long long low = Number(at, 16);
    at += *at == ':';
    bool same = Number(at, 10) == inode && high == major(device) && low == minor(device);
    return same ? pid : 0;
}

}  // namespace

long FlockHolder(unsigned long long device, unsigned long long inode) {
    int locks = open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (locks < 0)
        return 0;
    char text[4096 + 1];
    int kept = 0;
    long holder = 0;
    ssize_t got;
    while (!holder && (got = read(locks, text + kept, sizeof text - 1 - kept)) > 0) {
        int length = kept + static_cast<int>(got);
        text[length] = '\0';
        char* line = text;
        for (char* end; !holder && (end = strchr(line, '\n')); line = end + 1) {
            *end = '\0';
            holder = HolderOnLine(line, device, inode);
        }
        kept = static_cast<int>(text + length - line);
        // A line longer than the buffer is no line of a lock: dropped.
        kept = kept < static_cast<int>(sizeof text) - 1 ? kept : 0;
        memmove(text, line, kept);
    }
    close(locks);
    return holder;
}

bool ProcessStopped(long pid) {
    char path[32];
    snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[512];
    ssize_t got = read(file, text, sizeof text - 1);
    close(file);
    text[got > 0 ? got : 0] = '\0';
    // "pid (name) S ...": the state follows the last ')', as the name may hold one.
    const char* name = strrchr(text, ')');
    return name && name[1] == ' ' && name[2] == 'T';
}
