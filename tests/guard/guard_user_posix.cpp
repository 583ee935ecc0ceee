// The Linux guard belongs to its user: a socket of another user on the same name neither blocks
// this user's launcher nor counts as a holder, and started programs never hold it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "guard_probe.h"
#include "launch/platform.h"

namespace {

// Binds the name this user's guard would use from a process of another user, and listens.
pid_t StartSquatter(const std::string& name, int ready[2]) {
    pid_t child = fork();
    if (child != 0)
        return child;
    close(ready[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0)
        _exit(1);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string path = std::string(1, '\0') + "vgalaunch/0/" + name;
    path.copy(address.sun_path, path.size());
    int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(descriptor, reinterpret_cast<sockaddr*>(&address), offsetof(sockaddr_un, sun_path) + path.size()) != 0 ||
        listen(descriptor, 8) != 0)
        _exit(2);
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1)
        _exit(3);
    pause();
    _exit(0);
}

TEST(GuardUser, AnotherUsersSocketOnTheNameDoesNotCountAsHolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a process of another user";
    std::string name = "Squatted " + std::to_string(getpid());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t squatter = StartSquatter(name, ready);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the squatter could not bind";
    close(ready[0]);
    EXPECT_EQ(ProbeGuard(name), GuardState::NotCreated) << "not taken: the launcher goes on, unguarded";
    kill(squatter, SIGKILL);
    waitpid(squatter, nullptr, 0);
    EXPECT_EQ(ProbeGuard(name), GuardState::Owned);
}

TEST(GuardUser, EmptyNameTakesNoGuard) {
    InstanceGuard first;
    EXPECT_EQ(CreateInstanceGuard("", first), GuardState::NotCreated);
    EXPECT_EQ(ProbeGuard(""), GuardState::NotCreated) << "an empty name excludes nothing";
}

TEST(GuardUser, GuardDescriptorIsClosedOnExec) {
    std::string name = "Cloexec " + std::to_string(getpid());
    InstanceGuard guard;
    ASSERT_EQ(CreateInstanceGuard(name.c_str(), guard), GuardState::Owned);
    EXPECT_TRUE(fcntl(guard.Descriptor, F_GETFD) & FD_CLOEXEC);
    CloseInstanceGuard(guard);
}

}  // namespace
