// Starts one program with the command line "arg" and waits for it to end.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "launch/platform.h"
#include "launch/program_name.h"

extern char** environ;

const char CurrentDirectoryPrefix[] = "./";

bool HasDirectoryPart(const char* name) {
    for (; *name; ++name) {
        if (*name == '/' || *name == '\\' || *name == ':')
            return true;
    }
    return false;
}

namespace {

constexpr int CommandCapacity = 260;

// The exit status, or 128 plus the signal that ended the program, as a shell reports it.
int StatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return -1;
}

}  // namespace

int RunProgramAndWait(const char* programName, const char* commandText) {
    char resolved[ResolvedNameCapacity];
    if (!ResolveProgramName(programName, resolved))
        return -1;
    // The existence test; a directory passes it, as on Windows, and then cannot be started.
    struct stat status;
    if (stat(resolved, &status) != 0 || S_ISDIR(status.st_mode))
        return -1;

    char command[CommandCapacity];
    if (CopyText(commandText, command, 0, CommandCapacity) < 0)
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
