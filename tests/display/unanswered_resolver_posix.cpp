// Runs a program where no host name lookup is ever answered: in mount and network namespaces of
// its own, with a private resolv.conf naming a name server on this namespace's loopback that reads
// every query and never replies, and the resolver's own waits at their longest (five tries of 30 s
// each). The program's exit status is this program's.
//   unanswered_resolver PROGRAM [ARGUMENT...]
// Needs root (or the capabilities to make namespaces); exits 125, saying why, when it cannot.
#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int CannotArrange = 125;

int Fail(const char* what) {
    fprintf(stderr, "unanswered_resolver: %s: %s\n", what, strerror(errno));
    return CannotArrange;
}

bool LoopbackUp() {
    int control = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    strncpy(request.ifr_name, "lo", sizeof request.ifr_name - 1);
    bool up = control >= 0 && ioctl(control, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(control, SIOCSIFFLAGS, &request) == 0;
    if (control >= 0)
        close(control);
    return up;
}

// The name server's socket of `type` on 127.0.0.1:53.
int NameServerSocket(int type) {
    int descriptor = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (descriptor < 0 || bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (type == SOCK_STREAM && listen(descriptor, 16) != 0))
        return -1;
    return descriptor;
}

// Mounts a file holding `text` over `target`, for this mount namespace only.
bool MountText(const char* target, const char* text) {
    char path[] = "/tmp/unanswered-resolver-XXXXXX";
    int file = mkstemp(path);
    if (file < 0)
        return false;
    size_t length = strlen(text);
    bool written = write(file, text, length) == static_cast<ssize_t>(length);
    close(file);
    bool mounted = written && mount(path, target, nullptr, MS_BIND, nullptr) == 0;
    unlink(path);
    return mounted;
}

// Reads and drops whatever comes to the name server until `child` ends; its exit status.
int AnswerNothing(pid_t child, int datagrams, int streams) {
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pollfd ready[] = {{datagrams, POLLIN, 0}, {streams, POLLIN, 0}};
        if (poll(ready, 2, 20) <= 0)
            continue;
        char query[4096];
        if (ready[0].revents & POLLIN && recv(datagrams, query, sizeof query, 0) < 0)
            return Fail("reading a query");
        if (ready[1].revents & POLLIN) {
            int taken = accept4(streams, nullptr, nullptr, SOCK_CLOEXEC);  // held open, never answered
            (void)taken;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: unanswered_resolver PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0)
        return Fail("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Fail("making the mounts private");
    if (!LoopbackUp())
        return Fail("bringing up the loopback interface");
    int datagrams = NameServerSocket(SOCK_DGRAM);
    int streams = NameServerSocket(SOCK_STREAM);
    if (datagrams < 0 || streams < 0)
        return Fail("binding 127.0.0.1:53");
    if (!MountText("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n") ||
        !MountText("/etc/nsswitch.conf", "hosts: dns\n"))
        return Fail("mounting the resolver's files");
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0)
        return Fail("fork");
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that gives up on this program ends both
        if (getppid() != parent)
            _exit(CannotArrange);
        execv(argv[1], argv + 1);
        _exit(Fail("exec"));
    }
    return AnswerNothing(child, datagrams, streams);
}
