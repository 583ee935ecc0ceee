// The instance guard between real processes: this program starts itself as the other holder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "fixture_files.h"
#include "guard_probe.h"
#include "launch/platform.h"
#include "test_process.h"

namespace {

const int WaitLimitMs = 30000;

// The helper role: takes the guard named `name`, optionally releases it at once, tells the test
// what it got through "<folder>/state", and holds on until "<folder>/go" appears.
int HoldGuard(const std::string& name, const std::string& folder, bool releaseAtOnce) {
    InstanceGuard guard;
    GuardState state = CreateInstanceGuard(name.c_str(), guard);
    // The state was taken before this release, so the helper still reports "owned" after
    // releasing.
    if (releaseAtOnce)
        ReleaseInstanceGuard(guard);
    std::string path = folder + "/state";
    FILE* out = std::fopen(path.c_str(), "w");
    std::fputs(state == GuardState::Owned ? "owned" : state == GuardState::Taken ? "taken" : "not created", out);
    std::fclose(out);
    // Polls every 10 ms, about 3000 times at most, so a helper whose test never writes "go" still
    // ends by itself.
    for (int waited = 0; waited < WaitLimitMs; waited += 10) {
        if (FILE* go = std::fopen((folder + "/go").c_str(), "r")) {
            std::fclose(go);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ReleaseInstanceGuard(guard);
    return 0;
}

// The test's side of the helper: Folder carries "state" one way and "go" the other, so it must
// outlive the process. The destructor's body kills the process before Folder is destroyed.
struct Holder {
    TestFolder Folder;
    TestProcess Process;

    bool Start(const std::string& name, bool releaseAtOnce = false) {
        // With the program's own name these four make argc 5, which is what main checks for the
        // helper role.
        std::vector<std::string> arguments = {"--hold", name, Folder.Path, releaseAtOnce ? "release" : "keep"};
        if (!StartProcess(CurrentProgramPath(), arguments, "", {}, Process))
            return false;
        // Waits for content, not for the file to exist, because fopen creates it empty before the
        // text is written.
        for (int waited = 0; waited < WaitLimitMs && Folder.Read("state").empty(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // False also covers a helper that found the name taken, got no guard or did not report
        // within the limit.
        return Folder.Read("state") == "owned";
    }
    // Returns after waiting for the helper's end, so a probe that follows looks at a name without
    // a living holder.
    void Finish() {
        Folder.Write("go", "");
        int status = 0;
        EXPECT_TRUE(WaitProcess(Process, WaitLimitMs, status));
    }
    // Covers the cases where a failed ASSERT leaves the test before Finish and the helper is still
    // waiting.
    ~Holder() { KillProcess(Process); }
};

// Test programs run side by side under ctest: a name of their own keeps them apart.
std::string UniqueName(const char* base) {
    // The clock's tick count makes the name differ from run to run, so a holder left from an
    // earlier run does not disturb this one.
    return std::string(base) + " " + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(Guard, SecondHolderOfTheSameNameIsToldItWasTaken) {
    std::string name = UniqueName("Demo Project");
    Holder holder;
    ASSERT_TRUE(holder.Start(name));
    EXPECT_EQ(ProbeGuard(name), GuardState::Taken);
    holder.Finish();
    EXPECT_EQ(ProbeGuard(name), GuardState::Owned) << "the name is free once its holder has ended";
}

TEST(Guard, NamesAreComparedExactly) {
    std::string name = UniqueName("Demo");
    Holder holder;
    ASSERT_TRUE(holder.Start(name));
    // For "Demo 123" these are "Demo 123 ", "xDemo 123" and "Demo 12": one character more at
    // either end, or one less.
    for (const std::string& other : {name + " ", "x" + name, name.substr(0, name.size() - 1)})
        EXPECT_EQ(ProbeGuard(other), GuardState::Owned) << "'" << other << "'";
    std::string upper = name;
    upper[0] = 'd';
    EXPECT_EQ(ProbeGuard(upper), GuardState::Owned) << "case counts";
    holder.Finish();
}

// Releasing differs from closing: a released name is expected to stay taken while the process
// lives, whereas CloseInstanceGuard frees it at once.
TEST(Guard, NameStaysTakenAfterReleaseUntilTheHolderEnds) {
    std::string name = UniqueName("Released");
    Holder holder;
    ASSERT_TRUE(holder.Start(name, true));
    EXPECT_EQ(ProbeGuard(name), GuardState::Taken);
    holder.Finish();
    EXPECT_EQ(ProbeGuard(name), GuardState::Owned);
}

TEST(Guard, NameIsFreeAgainAfterItsHolderIsKilled) {
    std::string name = UniqueName("Killed");
    Holder holder;
    ASSERT_TRUE(holder.Start(name));
    // No "go" is written, so the helper never reaches its own release and only its death can free
    // the name.
    KillProcess(holder.Process);
    EXPECT_EQ(ProbeGuard(name), GuardState::Owned);
}

TEST(Guard, TakingTheSameNameTwiceInOneProcessSaysTaken) {
    std::string name = UniqueName("Twice");
    InstanceGuard first;
    ASSERT_EQ(CreateInstanceGuard(name.c_str(), first), GuardState::Owned);
    EXPECT_EQ(ProbeGuard(name), GuardState::Taken);
    CloseInstanceGuard(first);
    EXPECT_EQ(ProbeGuard(name), GuardState::Owned) << "closing frees the name at once";
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before GoogleTest starts, so the child acts as holder and runs no tests, which would
    // start further children.
    if (argc == 5 && std::string(argv[1]) == "--hold")
        return HoldGuard(argv[2], argv[3], std::string(argv[4]) == "release");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
