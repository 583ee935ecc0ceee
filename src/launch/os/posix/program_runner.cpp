// Starts one program by the name the core resolved, with the command text as its only word, and
// waits for it to end.
#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
// launchers, each waiting for the next. The file is the one it was started by, a name relative to
// the starting folder, which the launcher never leaves; /proc/self/exe where that name leads
// nowhere (a file removed since) or is a descriptor's, "/dev/fd/N" from fexecve, whose number may
// be another file's by now. The name is looked up first because the first look into /proc costs
// a fresh process more than the rest of its checks.
bool IsLauncherItself(const struct stat& program) {
    struct stat own;
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    const char DescriptorNames[] = "/dev/fd/";
    bool named = started && strncmp(started, DescriptorNames, sizeof DescriptorNames - 1) != 0;
    bool known = (named && stat(started, &own) == 0) || stat("/proc/self/exe", &own) == 0;
    return known && own.st_dev == program.st_dev && own.st_ino == program.st_ino;
}

// The started program's side, on a stack of its own in the launcher's memory while the launcher
// waits: the launcher installs no handler, so the program needs no disposition reset, only the
// signal mask the launcher started with. The exec's error is left where the launcher reads it.
struct ProgramStart {
    const char* Path;
    char** Arguments;
    int Error;
};

alignas(16) char StartStack[32 * 1024];

int BecomeProgram(void* data) {
    ProgramStart& start = *static_cast<ProgramStart*>(data);
    sigprocmask(SIG_SETMASK, &StartingSignalMask(), nullptr);
    execve(start.Path, start.Arguments, environ);
    start.Error = errno;
    _exit(127);
}

// Starts the program unless an ending signal came first; one that comes during the start stays
// pending and is handed to the program once it runs. The child's pid, or -1; `handle` receives a
// pid descriptor of the child, or -1 where the kernel gives none.
pid_t StartUnlessEnding(const char* resolved, char** arguments, int& handle) {
    handle = -1;
    if (EndingSignalArrived())
        return -1;
    ProgramStart start{resolved, arguments, 0};
    // The launcher goes on only once the program runs (CLONE_VFORK), which shares its memory till then.
    const int flags = CLONE_VM | CLONE_VFORK | SIGCHLD;
    pid_t child = clone(BecomeProgram, StartStack + sizeof StartStack, flags | CLONE_PIDFD, &start, &handle);
    if (child < 0 && errno == EINVAL) {
        handle = -1;
        child = clone(BecomeProgram, StartStack + sizeof StartStack, flags, &start);
    }
    if (child > 0 && start.Error != 0) {
        waitpid(child, nullptr, 0);
        child = -1;
    }
    if (child <= 0 && handle >= 0) {
        close(handle);
        handle = -1;
    }
    return child > 0 ? child : -1;
}

// pidfd_send_signal, by its number: the C library's own wrapper would ask for a newer C library
// than the rest of the launcher does.
void SendThrough(int handle, int signal) { syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0u); }

// Waits for the child to end, handing it each ending signal meanwhile, then reaps it. The signals go
// through its pid descriptor, which stays its own until it is reaped, so none is ever sent to a
// process that took over its pid. Without a pid descriptor the signals stay pending till the end.
void AwaitEnd(int handle) {
    int ending = handle >= 0 ? OpenEndingSignalDescriptor() : -1;
    pollfd waits[] = {{handle, POLLIN, 0}, {ending, POLLIN, 0}};
    while (ending >= 0) {
        if (poll(waits, 2, -1) < 0 && errno != EINTR)
            break;
        if (waits[0].revents != 0)
            break;
        for (int signal; waits[1].revents != 0 && (signal = TakeEndingSignal(ending)) != 0;) {
            if (PassedToProgram(signal))
                SendThrough(handle, signal);
        }
    }
    if (ending >= 0)
        close(ending);
}

int WaitForProgram(pid_t child, int handle) {
    AwaitEnd(handle);
    int waitStatus;
    int reaped;
    while ((reaped = waitpid(child, &waitStatus, 0)) < 0 && errno == EINTR) {
    }
    if (handle >= 0)
        close(handle);
    return reaped == child ? StatusOf(waitStatus) : -1;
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
    int handle;
    pid_t child = StartUnlessEnding(resolved, arguments, handle);
    return child > 0 ? WaitForProgram(child, handle) : -1;
}
