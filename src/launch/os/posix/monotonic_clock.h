// The one clock of the display operations' deadlines and the restore's retry window: monotonic,
// in nanoseconds, so that a change of the wall clock moves no bound.
#pragma once

#include <time.h>

constexpr long long NanosecondsPerMs = 1000000;

inline long long MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 * NanosecondsPerMs + now.tv_nsec;
}

inline void PauseMs(int milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * NanosecondsPerMs};
    nanosleep(&pause, nullptr);
}
