/*
 * Starts the launcher by fork and exec under conditions a test chooses, signals it at a chosen
 * system call and counts the processes of a run. The options are applied in the child between fork
 * and exec. Signalling needs a launcher started with Traced: it waits in its exec stop until it is
 * stepped from syscall to syscall and at last detached. Counting puts the run into a pid namespace
 * of its own, where the last number given out tells how many processes there were.
 */
#include "launcher_process_posix.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>

#include "fixture_files.h"

namespace {

// Descriptors 0-2 on the named files, closed where a name is empty, and none above them.
bool UseStandardFiles(const std::vector<std::string>& files) {
    // Files are parked at 100 to 102 and moved down in the second loop, so that putting one in
    // place cannot overwrite another that is still needed.
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        const std::string& path = files.at(static_cast<size_t>(descriptor));
        if (path.empty())
            continue;
        int file = open(path.c_str(), descriptor == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (file < 0 || dup2(file, 100 + descriptor) < 0)
            return false;
        close(file);
    }
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (files.at(static_cast<size_t>(descriptor)).empty())
            close(descriptor);
        else if (dup2(100 + descriptor, descriptor) < 0)
            return false;
    }
    // Closes the parked copies and whatever the test program had open from 3 up.
    return syscall(SYS_close_range, 3u, ~0u, 0u) == 0;
}

// In the child after fork: everything the options ask for, then the launcher. Never returns.
[[noreturn]] void BecomeLauncher(const std::string& folder, const LaunchOptions& options) {
    // "NAME=value" sets a variable, a bare "NAME" removes it.
    for (const std::string& change : options.Environment) {
        size_t equals = change.find('=');
        if (equals == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
    if (options.OwnProcessGroup)
        setpgid(0, 0);
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Only the soft limit changes; one above the hard limit is refused.
    if (options.StackLimitBytes > 0) {
        rlimit stack;
        getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = static_cast<rlim_t>(options.StackLimitBytes);
        if (setrlimit(RLIMIT_STACK, &stack) != 0)
            _exit(125);
    }
    // The exit status tells which step failed: 123 hiding /proc, 124 the files, 125 the stack
    // limit, 126 the folder or tracing, 127 the exec.
    if (!options.StandardFiles.empty() && !UseStandardFiles(options.StandardFiles))
        _exit(124);
    // Ignored signals and the mask survive an exec. SIG_SETMASK also drops what the test program
    // itself had blocked.
    for (int signal : options.IgnoredSignals)
        ::signal(signal, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : options.BlockedSignals)
        sigaddset(&mask, signal);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    // The mounts are made private before /proc is covered; otherwise the new mount could spread to
    // the namespace of the test program.
    if (options.WithoutProc &&
        (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         mount("none", "/proc", "tmpfs", 0, nullptr) != 0))
        _exit(123);
    // Comes after UseStandardFiles, so relative names there count from the test program's folder,
    // while a relative Program counts from this one.
    if (chdir(folder.c_str()) != 0)
        _exit(126);
    // Makes the exec stop the process, which is the first stop SignalWhen waits for.
    if (options.Traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(126);
    std::string program = options.Program.empty() ? LauncherPath() : options.Program;
    if (options.ThroughDescriptor) {
        int descriptor = open(program.c_str(), O_RDONLY | O_CLOEXEC);
        char* arguments[] = {&program[0], nullptr};
        // dup3 fails when both numbers are equal, so a file already on 3 is used as it is.
        if (descriptor >= 0 && (descriptor == 3 || dup3(descriptor, 3, O_CLOEXEC) == 3))
            fexecve(3, arguments, environ);
        _exit(127);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // _exit, because exit would run the test program's exit handlers and flush its buffers a
    // second time in the child.
    _exit(127);
}

// Whether the traced process holds the terminated text `path` at `address`.
bool NameAt(pid_t pid, unsigned long long address, const std::string& path) {
    // One byte more than the path, so that the terminator is compared too: "Settings.ini.bak" does
    // not match "Settings.ini". A short or failed read counts as no match.
    std::string name(path.size() + 1, '\0');
    iovec local = {&name[0], name.size()};
    iovec remote = {reinterpret_cast<void*>(address), name.size()};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(name.size()) && name == path + '\0';
}

// Whether the syscall about to run tests the file `path` (the stat family, as glibc makes it).
bool StatsPath(pid_t pid, const __ptrace_syscall_info& info, const std::string& path) {
    // newfstatat and statx take a directory descriptor before the path, the older stat takes the
    // path first. An address of 0 means some other call.
    unsigned long long address = 0;
    if (info.entry.nr == SYS_newfstatat || info.entry.nr == SYS_statx)
        address = info.entry.args[1];
#ifdef SYS_stat
    else if (info.entry.nr == SYS_stat)
        address = info.entry.args[0];
#endif
    return address && NameAt(pid, address, path);
}

// Takes less than 1000, because nanosleep refuses a full second in the nanoseconds field.
void Pause(long milliseconds) {
    timespec pause = {0, milliseconds * 1000000L};
    nanosleep(&pause, nullptr);
}

// The kernel answers for the pid namespace of the reader; -1 when the file cannot be read.
long LastPidInNamespace() {
    std::ifstream in("/proc/sys/kernel/ns_last_pid");
    long pid = -1;
    in >> pid;
    return pid;
}

// The first process of a new pid namespace: starts the launcher, waits until every process of the
// namespace has ended, and reports how many there were (every process there but this one).
[[noreturn]] void CountInNamespace(const std::string& folder, const LaunchOptions& options, int limit, int report) {
    pid_t launcher = fork();
    if (launcher == 0)
        BecomeLauncher(folder, options);
    for (;;) {
        int status;
        // Orphans in the namespace become children of this first process, so ECHILD means that all
        // have ended, not just the launcher. WNOHANG keeps the limit below checked meanwhile.
        pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended < 0 && errno == ECHILD)
            break;
        // Past the limit, this process ends, and with it every process of the namespace.
        if (LastPidInNamespace() - 1 > limit)
            break;
        if (ended <= 0)
            Pause(1);
    }
    // This process is number 1, so a last number of 5 means 4 others.
    int processes = static_cast<int>(LastPidInNamespace() - 1);
    ssize_t written = write(report, &processes, sizeof(processes));
    _exit(written == sizeof(processes) ? 0 : 1);
}

// Runs a launcher started with Traced from syscall to syscall until `at` says the one about to run
// is the moment, sends it `signal` there and lets it go on untraced.
template <typename At>
bool SignalWhen(TestProcess& launcher, int signal, At at) {
    pid_t pid = static_cast<pid_t>(launcher.Handle);
    int status;
    // The stop after its exec.
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status))
        return false;
    // TRACESYSGOOD adds 0x80 to the signal number of syscall stops, which tells them from a real
    // SIGTRAP. EXITKILL ends the launcher if the test program dies.
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return false;
    long deliver = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, deliver) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFSTOPPED(status))
            return false;
        // Cleared after each restart, so that a signal is passed on once.
        deliver = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);  // a signal of its own: it gets it
            continue;
        }
        __ptrace_syscall_info info;
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof(info), &info) <= 0)
            return false;
        // A syscall stops on entry and again on exit. Looking at entries alone lets the counters
        // in `at` count each call once, and has the signal pending before the call does its work.
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && at(pid, info)) {
            kill(pid, signal);
            return ptrace(PTRACE_DETACH, pid, nullptr, nullptr) == 0;
        }
    }
}

// Whether the syscall about to run opens the file `path` (open or openat, as glibc makes it).
bool OpensPath(pid_t pid, const __ptrace_syscall_info& info, const std::string& path) {
    if (info.entry.nr != SYS_openat)
        return false;
    // The text is compared as the launcher passes it, so a relative name matches only the same
    // relative name.
    return NameAt(pid, info.entry.args[1], path);
}

}  // namespace

// The server starts on the first call and is shared by later ones. DISPLAY changes only if it
// started; otherwise Problem says why.
XServer& Depth8Server() {
    static XServer server = [] {
        XServer started = StartXServer("8");
        if (started.Problem.empty())
            setenv("DISPLAY", started.Display.c_str(), 1);
        return started;
    }();
    return server;
}

// True means that the fork worked; a failed option or exec shows only later, as the child's exit
// status.
bool StartLauncher(const std::string& folder, const LaunchOptions& options, TestProcess& launcher) {
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        BecomeLauncher(folder, options);
    launcher.Handle = child;
    launcher.Running = true;
    return true;
}

bool SignalAtExistenceTest(TestProcess& launcher, const std::string& resolvedName, int signal) {
    return SignalWhen(launcher, signal,
                      [&](pid_t pid, const __ptrace_syscall_info& info) { return StatsPath(pid, info, resolvedName); });
}

bool SignalAt(TestProcess& launcher, LauncherMoment moment, int signal) {
    // Kept across the calls of the lambda, which sees one syscall entry at a time.
    bool settingsOpened = false;
    int reads = 0, connects = 0;
    return SignalWhen(launcher, signal, [&](pid_t pid, const __ptrace_syscall_info& info) {
        settingsOpened = settingsOpened || OpensPath(pid, info, "Settings.ini");
        switch (moment) {
        case LauncherMoment::SettingsRead:
            // Counts reads only once Settings.ini is being opened; the signal comes at the second,
            // when the first has already returned.
            return settingsOpened && info.entry.nr == SYS_read && ++reads == 2;
        case LauncherMoment::GuardLock:
            return info.entry.nr == SYS_flock;
        case LauncherMoment::RecordConnect:
            return info.entry.nr == SYS_connect && ++connects == 1;
        case LauncherMoment::TestConnect:
            return info.entry.nr == SYS_connect && ++connects == 2;
        case LauncherMoment::SwitchConnect:
            return info.entry.nr == SYS_connect && ++connects == 3;
        }
        return false;
    });
}

// A run beyond the limit still returns true: with a limit of 10 it is cut off once more than 10
// have been started, and the caller sees that number.
bool CountProcessesOfRun(const std::string& folder, const LaunchOptions& options, int limit, int& processes,
                         std::string& problem) {
    int report[2];
    if (pipe(report) != 0) {
        problem = "no pipe";
        return false;
    }
    pid_t keeper = fork();
    if (keeper == 0) {
        close(report[0]);
        // unshare moves only children born afterwards into the new namespace, hence the second
        // fork. Status 2 is used for nothing else, so the parent can name the cause.
        if (unshare(CLONE_NEWPID) != 0)
            _exit(2);
        pid_t first = fork();
        if (first == 0)
            CountInNamespace(folder, options, limit, report[1]);
        int status = 0;
        waitpid(first, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    // With its own write end closed, the parent's read returns 0 instead of blocking when the
    // children end without a report.
    close(report[1]);
    processes = -1;
    ssize_t got = read(report[0], &processes, sizeof(processes));
    close(report[0]);
    int status = 0;
    waitpid(keeper, &status, 0);
    if (got != sizeof(processes)) {
        problem = WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "no process namespace (needs root)"
                                                                : "the counting process failed";
        return false;
    }
    return true;
}
