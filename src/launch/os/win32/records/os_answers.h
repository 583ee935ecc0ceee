// The Windows guard's answer, for a tool that explains it (launch/platform_inspect.h): the guard
// keeps it in the record it fills, at the call that produced it. The launcher fills it and never
// reads it.
#pragma once

// What CreateMutexA left in GetLastError.
struct GuardAnswer {
    unsigned long Error;
};
