// Starts one program with the command line "arg" and waits for it to end.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "launch/launch_operations.h"

extern char** environ;

namespace {

const char CurrentDirectoryPrefix[] = "./";
constexpr int CommandCapacity = 260;

bool HasDirectoryPart(const char* name) {
    for (; *name; ++name) {
        if (*name == '/' || *name == '\\' || *name == ':')
            return true;
    }
    return false;
}

bool CopyText(const char* text, char* out, int at, int capacity) {
    for (; *text; ++text) {
        if (at == capacity - 1)
            return false;
        out[at++] = *text;
    }
    out[at] = '\0';
    return true;
}

// The exit status, or 128 plus the signal that ended the program, as a shell reports it.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]) {
    resolved[0] = '\0';
    int at = 0;
    if (!HasDirectoryPart(programName)) {
        CopyText(CurrentDirectoryPrefix, resolved, 0, ResolvedNameCapacity);
        at = sizeof(CurrentDirectoryPrefix) - 1;
    }
    if (CopyText(programName, resolved, at, ResolvedNameCapacity))
        return true;
    resolved[0] = '\0';
    return false;
}

int RunProgramAndWait(const char* programName, const char* commandText) {
    char resolved[ResolvedNameCapacity];
    if (!ResolveProgramName(programName, resolved))
        return -1;
    // The existence test; a directory passes it, as on Windows, and then cannot be started.
    struct stat status;
    if (stat(resolved, &status) != 0 || S_ISDIR(status.st_mode))
        return -1;

    char command[CommandCapacity];
    if (!CopyText(commandText, command, 0, CommandCapacity))
        return -1;
    char* arguments[] = {command, nullptr};  // the program's only word is the command text
    pid_t child;
    if (posix_spawn(&child, resolved, nullptr, nullptr, arguments, environ) != 0)
        return -1;

    int waitStatus;
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return StatusOf(waitStatus);
}
