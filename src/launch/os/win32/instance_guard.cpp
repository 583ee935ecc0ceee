// The instance guard: a named mutex called exactly the project name.
#include <windows.h>

#include "launch/platform.h"

GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard) {
    SECURITY_ATTRIBUTES attributes = {};
    attributes.nLength = sizeof(attributes);
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = FALSE;  // no started program holds the guard
    guard.Handle = CreateMutexA(&attributes, TRUE, name);
    guard.Answer.Error = GetLastError();
    if (guard.Answer.Error == ERROR_ALREADY_EXISTS)
        return GuardState::Taken;
    // An empty name gives an unnamed mutex, which no other launcher can find: it excludes nothing.
    return guard.Handle && name[0] != '\0' ? GuardState::Owned : GuardState::NotCreated;
}

// The handle stays open, so the name stays taken until the process ends.
void ReleaseInstanceGuard(InstanceGuard& guard) { ReleaseMutex(guard.Handle); }

void CloseInstanceGuard(InstanceGuard& guard) {
    if (!guard.Handle)
        return;
    ReleaseMutex(guard.Handle);
    CloseHandle(guard.Handle);
    guard.Handle = nullptr;
}
