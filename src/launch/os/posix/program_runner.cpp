// Starts one program by the name the core resolved, with the command text as its only word, and
// waits for it to end.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "ending_signals.h"
#include "launch/bounded_copy.h"
#include "launch/platform.h"

extern char** environ;

const char CurrentDirectoryPrefix[] = "./";
const char ForeignFolderSeparator = '\\';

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

// The launcher's own file, under whatever name or link: starting it would start a chain of
// launchers, each waiting for the next. Without /proc, the file is the one it was started by, a
// name relative to the starting folder, which the launcher never leaves.
bool IsLauncherItself(const struct stat& program) {
    struct stat own;
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    bool known = stat("/proc/self/exe", &own) == 0 || (started && stat(started, &own) == 0);
    return known && own.st_dev == program.st_dev && own.st_ino == program.st_ino;
}

// Starts the program unless an ending signal came first; the signals are blocked meanwhile, so that
// one arriving during the start is handed to the program once it runs. The child's pid, or -1.
pid_t StartUnlessEnding(const char* resolved, char** arguments) {
    sigset_t previous;
    BlockEndingSignals(previous);
    pid_t child = -1;
    if (!EndingSignalPending(previous)) {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        SetProgramSignals(attributes);
        if (posix_spawn(&child, resolved, nullptr, &attributes, arguments, environ) != 0)
            child = -1;
        posix_spawnattr_destroy(&attributes);
        if (child > 0)
            ForwardEndingSignalsTo(child);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return child;
}

// Waits for the child to end, then reaps it. It stops receiving signals before it is reaped,
// so that none is ever sent to a process that might have taken over its pid.
int WaitForProgram(pid_t child) {
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR)
            break;
    }
    ForwardEndingSignalsTo(0);
    int waitStatus;
    while (waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return StatusOf(waitStatus);
}

}  // namespace

int RunProgramAndWait(const char* resolved, const char* commandText) {
    // The existence test; a directory passes it, as on Windows, and then cannot be started. The
    // launcher's own file counts as not startable.
    struct stat status;
    if (stat(resolved, &status) != 0 || S_ISDIR(status.st_mode) || IsLauncherItself(status))
        return -1;

    char command[CommandCapacity];
    if (CopyText(commandText, command, 0, CommandCapacity) < 0)
        return -1;
    char* arguments[] = {command, nullptr};  // the program's only word is the command text
    pid_t child = StartUnlessEnding(resolved, arguments);
    return child > 0 ? WaitForProgram(child) : -1;
}
