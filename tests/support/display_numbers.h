// The display numbers that tests listen on themselves (a proxy in front of a server, a server that
// never answers). VGALAUNCH_DISPLAY_BASE, when set, moves them, as it moves those of
// scripts/xorg-server's servers (BASE up to BASE + 299), into BASE + 300 up to BASE + 999, so that
// runs on one machine can be kept to numbers of their own. Each user still takes the first number
// in its range that is free.
#pragma once

#include <stdlib.h>
#include <unistd.h>

struct DisplayRange {
    int First;
    int End;  // one past the last
};

inline int DisplayBase() {
    const char* base = getenv("VGALAUNCH_DISPLAY_BASE");
    if (!base || !*base)
        return -1;
    char* end = nullptr;
    long number = strtol(base, &end, 10);
    return *end == '\0' && number >= 0 && number < 60000 ? static_cast<int>(number) : -1;
}

// For proxies: spread by process id, so that test programs running side by side rarely try the
// same numbers.
inline DisplayRange ProxyDisplays() {
    int base = DisplayBase();
    int spread = getpid() % 256;
    return base < 0 ? DisplayRange{700 + spread, 2000} : DisplayRange{base + 300 + spread, base + 900};
}

// For a listener that plays a server that never answers.
inline DisplayRange SilentDisplays() {
    int base = DisplayBase();
    return base < 0 ? DisplayRange{4300, 4400} : DisplayRange{base + 900, base + 1000};
}
