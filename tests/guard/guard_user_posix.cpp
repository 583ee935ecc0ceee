// The Linux guard belongs to its user: another user can neither take, block nor see it, whatever
// it puts where the user's guard folder goes. Users are played by forked processes that drop to
// unused uids, so the cases need root (as in CI).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "guard_probe.h"
#include "launch/platform.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "skip_or_fail.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

#define REQUIRE_ROOT()                                               \
    do {                                                             \
        if (geteuid() != 0)                                          \
            SKIP_OR_FAIL_UNDER_CI("needs root to play other users"); \
    } while (0)

// Two uids that no account and no process uses, apart for test programs running side by side.
uid_t UserUid() { return 2000000000u + static_cast<uid_t>(getpid() % 100000) * 2; }
uid_t OtherUid() { return UserUid() + 1; }

std::string SharedFolder(uid_t uid) { return "/tmp/vgalaunch-" + std::to_string(uid); }

// In a forked process: drops to `uid` (unless it is this process's own), sets the environment as asked, runs `work`;
// its result is the process's exit status. `ready` (when >= 0) gets one byte once `work` is done, and the process then
// waits to be killed: a holder.
pid_t Fork(uid_t uid, const std::vector<std::string>& environment, const std::function<int()>& work, int ready) {
    pid_t child = fork();
    if (child != 0)
        return child;
    if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
        _exit(120);
    unsetenv("XDG_RUNTIME_DIR");
    for (const std::string& entry : environment)
        putenv(strdup(entry.c_str()));
    int result = work();
    if (ready < 0)
        _exit(result);
    char byte = static_cast<char>(result);
    if (write(ready, &byte, 1) != 1)
        _exit(121);
    pause();
    _exit(0);
}

int RunAs(uid_t uid, const std::vector<std::string>& environment, const std::function<int()>& work) {
    pid_t child = Fork(uid, environment, work, -1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Holder {
    pid_t Pid = -1;
    int Result = -1;
    // Runs `work` as `uid` and keeps the process (and what it holds) until the holder goes.
    bool Start(uid_t uid, const std::vector<std::string>& environment, const std::function<int()>& work) {
        int ready[2];
        if (pipe(ready) != 0)
            return false;
        Pid = Fork(uid, environment, work, ready[1]);
        close(ready[1]);
        char byte = 0;
        bool got = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        Result = byte;
        return got;
    }
    ~Holder() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
};

int StateCode(GuardState state) { return static_cast<int>(state); }

int TakeAndHold(const std::string& name) {
    static InstanceGuard guard;
    return StateCode(CreateInstanceGuard(name.c_str(), guard));
}

// What the other user leaves where the user's guard folder goes, acting before or after the user.
struct Squat {
    const char* Name;
    std::function<void(const std::string& userFolder, const std::string& otherFolder)> Plant;
    bool UserWentFirst;      // the user's folder exists before the other user acts
    bool UserHasRuntimeDir;  // XDG_RUNTIME_DIR names a folder of the user's own
    GuardState Expected;     // what the user's first launcher gets: Owned, or NotCreated (unguarded)
};

void MakeFolder(const std::string& path) { mkdir(path.c_str(), 0777), chmod(path.c_str(), 0777); }
void MakeFile(const std::string& path) { close(open(path.c_str(), O_WRONLY | O_CREAT, 0666)); }
// A link the case cannot do without: the planting process fails when it cannot make it.
void MakeLink(const std::string& target, const std::string& path) {
    if (symlink(target.c_str(), path.c_str()) != 0)
        _exit(1);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (auto& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

const Squat Squats[] = {
    {"FolderOfTheOtherUser", [](const std::string& user, const std::string&) { MakeFolder(user); }, false, false,
     GuardState::NotCreated},
    {"FileInPlaceOfTheFolder", [](const std::string& user, const std::string&) { MakeFile(user); }, false, false,
     GuardState::NotCreated},
    {"SymlinkToTheOtherUsersFolder",
     [](const std::string& user, const std::string& other) {
         MakeFolder(other);
         MakeLink(other, user);
     },
     false, false, GuardState::NotCreated},
    {"SameNameLockedInTheOtherUsersOwnFolder", nullptr, false, false, GuardState::Owned},
    {"FilesTriedInTheUsersFolder",
     [](const std::string& user, const std::string& other) {
         // All of this fails: the folder is the user's, mode 0700, in a sticky /tmp.
         for (const auto& entry : Entries(user))
             MakeFile(user + "/" + entry);
         MakeFile(user + "/Squatted%20Name");
         rename(user.c_str(), (other + "-moved").c_str());
         rmdir(user.c_str());
     },
     true, false, GuardState::Owned},
    {"FolderOfTheOtherUserBesideARuntimeDir", [](const std::string& user, const std::string&) { MakeFolder(user); },
     false, true, GuardState::Owned},
    {"SymlinkBesideARuntimeDir",
     [](const std::string& user, const std::string& other) {
         MakeFolder(other);
         MakeLink(other, user);
     },
     false, true, GuardState::Owned},
};

class GuardAgainstOtherUsers : public ::testing::TestWithParam<Squat> {
protected:
    TestFolder Runtime;  // the user's XDG_RUNTIME_DIR, where a case gives it one
    std::string UserFolder = SharedFolder(UserUid());
    std::string OtherFolder = SharedFolder(OtherUid());
    std::vector<std::string> UserEnvironment;

    void SetUp() override {
        REQUIRE_ROOT();
        Clean();
        if (GetParam().UserHasRuntimeDir) {
            ASSERT_EQ(chown(Runtime.Path.c_str(), UserUid(), UserUid()), 0);
            UserEnvironment = {"XDG_RUNTIME_DIR=" + Runtime.Path};
        }
    }
    void TearDown() override { Clean(); }
    void Clean() {
        std::error_code ignored;
        for (const std::string& path : {UserFolder, OtherFolder, OtherFolder + "-moved"})
            fs::remove_all(path, ignored);
    }
};

TEST_P(GuardAgainstOtherUsers, UsersLauncherStillRunsAndItsLaunchersStillExcludeEachOther) {
    const Squat& squat = GetParam();
    std::string name = "Squatted Name";
    if (squat.UserWentFirst) {
        ASSERT_EQ(RunAs(UserUid(), UserEnvironment, [&] { return StateCode(ProbeGuard(name)); }),
                  StateCode(GuardState::Owned));
    }
    Holder other;
    if (squat.Plant)
        ASSERT_EQ(RunAs(OtherUid(), {}, [&] { return squat.Plant(UserFolder, OtherFolder), 0; }), 0)
            << "the other user could not plant the case";
    else
        ASSERT_TRUE(other.Start(OtherUid(), {}, [&] { return TakeAndHold(name); }));

    Holder first;
    ASSERT_TRUE(first.Start(UserUid(), UserEnvironment, [&] { return TakeAndHold(name); }));
    EXPECT_EQ(first.Result, StateCode(squat.Expected)) << "0 owned, 1 taken, 2 not created";
    int second = RunAs(UserUid(), UserEnvironment, [&] { return StateCode(ProbeGuard(name)); });
    if (squat.Expected == GuardState::Owned)
        EXPECT_EQ(second, StateCode(GuardState::Taken)) << "the user's second launcher must be excluded";
    else
        EXPECT_EQ(second, StateCode(GuardState::NotCreated)) << "unguarded, never blocked";
    if (fs::is_directory(OtherFolder) && squat.Plant) {
        EXPECT_TRUE(Entries(OtherFolder).empty()) << "the launcher wrote into another user's folder";
    }
}

INSTANTIATE_TEST_SUITE_P(GuardUser, GuardAgainstOtherUsers, ::testing::ValuesIn(Squats), ByCaseName());

TEST(GuardUser, FolderOfTheUserWithAnOpenModeIsNotUsed) {
    REQUIRE_ROOT();
    std::string folder = SharedFolder(UserUid());
    fs::remove_all(folder);
    int state = RunAs(UserUid(), {}, [&] {
        mkdir(folder.c_str(), 0700);
        chmod(folder.c_str(), 0755);
        return StateCode(ProbeGuard("Open Mode"));
    });
    EXPECT_EQ(state, StateCode(GuardState::NotCreated));
    fs::remove_all(folder);
}

// Every name found in what `root` lets this process list and read, and the bytes of the small
// regular files in it; symlinks are not followed.
void Gather(const std::string& root, int depth, std::string& seen) {
    DIR* folder = opendir(root.c_str());
    if (!folder)
        return;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = root + "/" + name;
        seen += path + "\n";
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode) && depth < 8)
            Gather(path, depth + 1, seen);
        else if (S_ISREG(status.st_mode) && status.st_size < 65536) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            seen += bytes.str();
        }
    }
    closedir(folder);
}

TEST(GuardUser, NothingOfARunningProjectsNameIsVisibleToAnotherUser) {
    REQUIRE_ROOT();
    std::string mark = "Zq" + std::to_string(getpid()) + "Hidden";
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor(mark + " Project"));
    folder.AddFixture(FallbackFile, "block\n");
    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, folder.Path, {"DISPLAY"}, launcher));
    ASSERT_TRUE(folder.WaitForRuns(FallbackFile, 1, LauncherEndLimitMs));
    ASSERT_EQ(ProbeGuard(mark + " Project"), GuardState::Taken) << "the launcher holds its guard";

    int found = RunAs(OtherUid(), {}, [&] {
        std::string seen;
        std::ifstream sockets("/proc/net/unix");
        std::ostringstream bytes;
        bytes << sockets.rdbuf();
        seen += bytes.str();
        for (const char* root : {"/tmp", "/run", "/dev/shm"})
            Gather(root, 0, seen);
        return seen.find(mark) != std::string::npos ? 1 : 0;
    });
    EXPECT_EQ(found, 0) << "another user can read the project's name";
    folder.Release(FallbackFile);
    int status = -99;
    EXPECT_TRUE(WaitProcess(launcher, LauncherEndLimitMs, status));
}

TEST(GuardUser, GuardFileLiesInTheRuntimeDirsPrivateFolder) {
    TestFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.Path.c_str(), 1);
    InstanceGuard guard;
    EXPECT_EQ(CreateInstanceGuard("In Runtime/Dir", guard), GuardState::Owned);
    struct stat status;
    ASSERT_EQ(lstat(runtime.At("vgalaunch").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_TRUE(runtime.Exists("vgalaunch/In%20Runtime%2FDir"));
    CloseInstanceGuard(guard);
    EXPECT_EQ(ProbeGuard("In Runtime/Dir"), GuardState::Owned) << "closing frees the name at once";
    unsetenv("XDG_RUNTIME_DIR");
}

// Names that a careless encoding would fold into one file, or into no file at all.
TEST(GuardUser, NamesThatLookAlikeOnDiskStayApart) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"A", "%41"}, {"a/b", "a%2Fb"}, {".", "%2E"}, {"..", "%2E."}, {"a b", "a+b"}, {"\xE9t\xE9", "%E9t%E9"},
    };
    for (const auto& pair : pairs) {
        InstanceGuard held;
        ASSERT_EQ(CreateInstanceGuard(pair.first.c_str(), held), GuardState::Owned) << pair.first;
        EXPECT_EQ(ProbeGuard(pair.second), GuardState::Owned) << "'" << pair.first << "' and '" << pair.second << "'";
        EXPECT_EQ(ProbeGuard(pair.first), GuardState::Taken) << pair.first;
        CloseInstanceGuard(held);
    }
}

TEST(GuardUser, EveryByteCanNameAGuard) {
    for (int first = 1; first < 256; first += 79) {
        std::string name;
        for (int byte = first; byte < first + 79 && byte < 256; ++byte)
            name += static_cast<char>(byte);
        InstanceGuard held;
        ASSERT_EQ(CreateInstanceGuard(name.c_str(), held), GuardState::Owned) << "bytes from " << first;
        EXPECT_EQ(ProbeGuard(name), GuardState::Taken) << "bytes from " << first;
        CloseInstanceGuard(held);
    }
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

// --- an odd umask ----------------------------------------------------------------------------------

class GuardUnderAUmask : public ::testing::TestWithParam<mode_t> {};

// The folder and lock file a launcher makes under any umask still guard every later launcher: the
// folder is 0700 and the lock file 0600, and a second launcher is excluded.
TEST_P(GuardUnderAUmask, FolderAndLockFileKeepTheirModesAndStillExclude) {
    TestFolder runtime;
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.Path};
    std::string name = "Umask " + std::to_string(getpid());
    auto underUmask = [&](const std::function<int()>& work) {
        return [&, work] {
            umask(GetParam());
            return work();
        };
    };
    {
        Holder first;
        ASSERT_TRUE(first.Start(geteuid(), environment, underUmask([&] { return TakeAndHold(name); })));
        EXPECT_EQ(first.Result, StateCode(GuardState::Owned));
        struct stat folder, file;
        ASSERT_EQ(lstat(runtime.At("vgalaunch").c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        ASSERT_EQ(lstat(runtime.At("vgalaunch/Umask%20" + std::to_string(getpid())).c_str(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0600u);
        EXPECT_EQ(RunAs(geteuid(), environment, underUmask([&] { return StateCode(ProbeGuard(name)); })),
                  StateCode(GuardState::Taken))
            << "a second launcher must be excluded";
    }
    EXPECT_EQ(RunAs(geteuid(), environment, underUmask([&] { return StateCode(ProbeGuard(name)); })),
              StateCode(GuardState::Owned))
        << "once the first has ended, the next one takes the guard";
}

INSTANTIATE_TEST_SUITE_P(GuardUser, GuardUnderAUmask, ::testing::Values(0022, 0077, 0277, 0777, 0577),
                         [](const auto& info) {
                             char name[16];
                             snprintf(name, sizeof name, "Umask%04o", static_cast<unsigned>(info.param));
                             return std::string(name);
                         });

// What an earlier run under an odd umask left behind, of the user's own and closed to others.
struct LeftBehind {
    const char* Name;
    mode_t FolderMode;
    mode_t LockFileMode;  // 0: no lock file
};

class GuardLeftBehind : public ::testing::TestWithParam<LeftBehind> {};

// A lock file or guard folder left read-only (by an earlier run under such a umask, or by a
// launcher that made the folder a moment ago) still guards: the guard needs no write access to
// the lock file, and makes the folder 0700 and the file 0600 again. As a user of no privileges,
// whom the modes bind.
TEST_P(GuardLeftBehind, StillGuardsAndGetsItsModesBack) {
    REQUIRE_ROOT();
    const LeftBehind& left = GetParam();
    TestFolder runtime;
    ASSERT_EQ(chown(runtime.Path.c_str(), UserUid(), UserUid()), 0);
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.Path};
    std::string folder = runtime.At("vgalaunch");
    std::string lockFile = runtime.At("vgalaunch/Read%20Only");
    ASSERT_EQ(RunAs(UserUid(), environment,
                    [&] {
                        bool made = mkdir(folder.c_str(), 0700) == 0;
                        if (made && left.LockFileMode)
                            made = close(open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0400)) == 0 &&
                                   chmod(lockFile.c_str(), left.LockFileMode) == 0;
                        return made && chmod(folder.c_str(), left.FolderMode) == 0 ? 0 : 1;
                    }),
              0);
    Holder first;
    ASSERT_TRUE(first.Start(UserUid(), environment, [&] { return TakeAndHold("Read Only"); }));
    EXPECT_EQ(first.Result, StateCode(GuardState::Owned)) << "0 owned, 1 taken, 2 not created";
    EXPECT_EQ(RunAs(UserUid(), environment, [&] { return StateCode(ProbeGuard("Read Only")); }),
              StateCode(GuardState::Taken));
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(stat(lockFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(GuardUser, GuardLeftBehind,
                         ::testing::Values(LeftBehind{"LockFileReadOnly", 0700, 0400},
                                           LeftBehind{"FolderReadOnly", 0500, 0},
                                           LeftBehind{"FolderReadOnlyWithAReadOnlyLockFile", 0500, 0400},
                                           LeftBehind{"FolderOfNoAccess", 0000, 0000},
                                           LeftBehind{"FolderWithoutSearchRight", 0600, 0400}),
                         ByCaseName());

// A FIFO where the lock file goes (put there by a process of the user's own) neither holds the
// launcher up for good, waiting for a writer that never comes, nor leaves it unguarded.
TEST(GuardUser, FifoInPlaceOfTheLockFileStillGuards) {
    TestFolder runtime;
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.Path};
    ASSERT_EQ(mkdir(runtime.At("vgalaunch").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(runtime.At("vgalaunch/Fifo").c_str(), 0600), 0);
    auto bounded = [](const std::function<int()>& work) {
        return [work] {
            alarm(30);  // a hang bound: a guard still waiting then ends by the alarm
            int result = work();
            alarm(0);
            return result;
        };
    };
    Holder first;
    ASSERT_TRUE(first.Start(geteuid(), environment, bounded([] { return TakeAndHold("Fifo"); })))
        << "the guard hung on the FIFO";
    EXPECT_EQ(first.Result, StateCode(GuardState::Owned)) << "0 owned, 1 taken, 2 not created";
    EXPECT_EQ(RunAs(geteuid(), environment, bounded([] { return StateCode(ProbeGuard("Fifo")); })),
              StateCode(GuardState::Taken))
        << "a second launcher must be excluded";
}

// --- a run-time folder that is set but unfit --------------------------------------------------------

struct UnfitRuntime {
    const char* Name;
    std::function<std::string(const TestFolder& scratch)> Make;  // the value XDG_RUNTIME_DIR gets
    bool NeedsRoot;
};

const UnfitRuntime UnfitRuntimes[] = {
    {"Missing", [](const TestFolder& scratch) { return scratch.At("gone"); }, false},
    {"AFile",
     [](const TestFolder& scratch) {
         scratch.Write("file", "");
         return scratch.At("file");
     },
     false},
    {"OpenToOthers",
     [](const TestFolder& scratch) {
         MakeFolder(scratch.At("open"));
         return scratch.At("open");
     },
     false},
    {"AnotherUsers",
     [](const TestFolder& scratch) {
         std::string folder = scratch.At("other");
         mkdir(folder.c_str(), 0700);
         EXPECT_EQ(chown(folder.c_str(), OtherUid(), OtherUid()), 0);
         return folder;
     },
     true},
};

class GuardWithAnUnfitRuntimeDir : public ::testing::TestWithParam<UnfitRuntime> {};

// XDG_RUNTIME_DIR set to something no run-time folder may be: the guard goes where an unset one
// puts it, /tmp/vgalaunch-<uid>, and still excludes, rather than the launcher running unguarded.
TEST_P(GuardWithAnUnfitRuntimeDir, GuardLiesInTheSharedFolderAndExcludes) {
    if (GetParam().NeedsRoot)
        REQUIRE_ROOT();
    TestFolder scratch;
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + GetParam().Make(scratch)};
    std::string name = "Unfit Runtime " + std::to_string(getpid()) + " " + GetParam().Name;
    std::string lockFile =
        SharedFolder(geteuid()) + "/Unfit%20Runtime%20" + std::to_string(getpid()) + "%20" + GetParam().Name;
    {
        Holder first;
        ASSERT_TRUE(first.Start(geteuid(), environment, [&] { return TakeAndHold(name); }));
        EXPECT_EQ(first.Result, StateCode(GuardState::Owned)) << "0 owned, 1 taken, 2 not created";
        EXPECT_EQ(RunAs(geteuid(), environment, [&] { return StateCode(ProbeGuard(name)); }),
                  StateCode(GuardState::Taken))
            << "a second launcher must be excluded";
        EXPECT_EQ(RunAs(geteuid(), {}, [&] { return StateCode(ProbeGuard(name)); }), StateCode(GuardState::Taken))
            << "a launcher without XDG_RUNTIME_DIR uses the same guard";
        EXPECT_TRUE(fs::exists(lockFile)) << lockFile;
    }
    std::remove(lockFile.c_str());
}

INSTANTIATE_TEST_SUITE_P(GuardUser, GuardWithAnUnfitRuntimeDir, ::testing::ValuesIn(UnfitRuntimes), ByCaseName());

}  // namespace
