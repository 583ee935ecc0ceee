// The real launcher against X servers that misbehave: a proxy cuts one of its connections after
// every interesting number of bytes in either direction, or takes it and never answers; servers
// that refuse authorization, run out of client slots or die during the task, a slow link for the
// restore, authority files that never end, and a name lookup that is never answered. On every row
// the launcher ends within a bound, with status 0, prints nothing, frees its guard, and leaves the
// display as it found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <set>
#include <string>
#include <vector>

#include "display_probe_posix.h"
#include "fixture_files.h"
#include "launcher_on_server_posix.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "skip_or_fail.h"
#include "test_process.h"
#include "x_proxy_posix.h"
#include "x_server_posix.h"

namespace {

// Between the message boundaries, a cut every this many bytes.
const size_t SweepStride = 61;

// --- cut connections ------------------------------------------------------------------------------

struct SweepCase {
    const char* Name;
    const char* Depth;  // "8": the accepted path, four connections; "24": the refused path, two
    int Connection;     // 1 save, 2 test, 3 switch, 4 restore
    bool ToServer;
};

class ProxiedServer : public ServerCase {
protected:
    XProxy Proxy;
    DisplayState Initial;

    void StartProxied(const std::string& depth) {
        REQUIRE_STEP(StartServer(depth));
        ASSERT_TRUE(Proxy.Start(Server.Display, LauncherPath())) << "no free display number for the proxy";
        Initial = ReadDisplayState();
        ASSERT_TRUE(Initial.Reachable);
    }
    void TearDown() override {
        Proxy.Stop();
        ServerCase::TearDown();
    }

    // The launcher's connections and what they carried, unfaulted.
    std::vector<ProxyExchange> RecordExchange() {
        Proxy.Arm(ProxyFault{});
        LauncherRun run;
        EXPECT_TRUE(run.Start(Proxy.Display()));
        run.ExpectCleanEnd("unfaulted");
        return Proxy.Exchanges();
    }

    // One row: the fault armed, the launcher run, everything checked; the display put back for
    // the next row if the launcher did not.
    void RunRow(const ProxyFault& fault, const std::string& row) {
        Proxy.Arm(fault);
        LauncherRun run;
        ASSERT_TRUE(run.Start(Proxy.Display())) << row;
        run.ExpectCleanEnd(row);
        // A switch cut short anywhere still leaves the output lit while the task runs; a display
        // that refuses 640x480 never gets the task, whatever the fault.
        for (const FixtureRecord& task : run.Folder.Runs(TaskFile))
            EXPECT_NE(task.at("mode"), "none") << row << ": the output was dark during the task";
        if (Initial.Depth != 8) {
            EXPECT_EQ(run.Folder.Runs(FallbackFile).size(), 1u) << row;
        }
        DisplayState after = ReadDisplayState();
        EXPECT_EQ(after, Initial) << row << "\nbefore: " << Describe(Initial) << "\nafter:  " << Describe(after);
        PutBack(Initial);
    }
};

class CutConnection : public ProxiedServer, public ::testing::WithParamInterface<SweepCase> {};

// Every message boundary (one byte before, at, and after it) and a stride between them, from
// nothing at all to the whole exchange.
std::set<size_t> CutPoints(const ProxyExchange& exchange, bool toServer) {
    size_t total = (toServer ? exchange.ToServer : exchange.ToClient).size();
    std::set<size_t> points = {0, total};
    for (size_t end : MessageEnds(exchange, toServer)) {
        for (size_t near : {end - 1, end, end + 1})
            if (near <= total)
                points.insert(near);
    }
    for (size_t at = SweepStride; at < total; at += SweepStride)
        points.insert(at);
    return points;
}

TEST_P(CutConnection, LauncherEndsSilentlyAndTheDisplayIsAsBefore) {
    const SweepCase& c = GetParam();
    REQUIRE_STEP(StartProxied(c.Depth));
    std::vector<ProxyExchange> exchange = RecordExchange();
    size_t expected = std::string(c.Depth) == "8" ? 4 : 2;
    ASSERT_EQ(exchange.size(), expected) << "one connection for each display operation";
    const ProxyExchange& cut = exchange[static_cast<size_t>(c.Connection) - 1];
    std::set<size_t> points = CutPoints(cut, c.ToServer);
    RecordProperty("cuts", static_cast<int>(points.size()));
    for (size_t bytes : points) {
        std::string row = std::string(c.Name) + ", cut after " + std::to_string(bytes) + " of " +
                          std::to_string((c.ToServer ? cut.ToServer : cut.ToClient).size()) + " bytes";
        RunRow({ProxyFault::Kind::Cut, c.Connection, c.ToServer, bytes}, row);
        if (HasFailure())
            break;  // one failing row tells; the rest would repeat it
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CutConnection,
    ::testing::Values(SweepCase{"Depth8SaveToServer", "8", 1, true}, SweepCase{"Depth8SaveToClient", "8", 1, false},
                      SweepCase{"Depth8TestToServer", "8", 2, true}, SweepCase{"Depth8TestToClient", "8", 2, false},
                      SweepCase{"Depth8SwitchToServer", "8", 3, true}, SweepCase{"Depth8SwitchToClient", "8", 3, false},
                      SweepCase{"Depth8RestoreToServer", "8", 4, true},
                      SweepCase{"Depth8RestoreToClient", "8", 4, false},
                      SweepCase{"Depth24SaveToServer", "24", 1, true}, SweepCase{"Depth24SaveToClient", "24", 1, false},
                      SweepCase{"Depth24TestToServer", "24", 2, true},
                      SweepCase{"Depth24TestToClient", "24", 2, false}),
    ByCaseName());

// The launcher keeps no connection between its display operations: none is open while the task
// program runs.
TEST_F(ProxiedServer, NoConnectionIsOpenWhileTheTaskRuns) {
    REQUIRE_STEP(StartProxied("8"));
    Proxy.Arm(ProxyFault{});
    LauncherRun run("block\n");
    ASSERT_TRUE(run.Start(Proxy.Display()));
    ASSERT_TRUE(run.Folder.WaitForRuns(TaskFile, 1, LauncherEndLimitMs));
    timespec settle{0, 100000000};  // for the proxy to see the last close
    nanosleep(&settle, nullptr);
    EXPECT_EQ(Proxy.Exchanges().size(), 3u) << "record, test and switch, each on its own connection";
    EXPECT_EQ(Proxy.OpenWatched(), 0);
    run.Folder.Release(TaskFile);
    run.ExpectCleanEnd("task blocked");
    EXPECT_EQ(Proxy.Exchanges().size(), 4u) << "and the restore";
    EXPECT_EQ(ReadDisplayState(), Initial);
}

// --- a connection taken and never answered -------------------------------------------------------

struct SilentCase {
    const char* Name;
    const char* Depth;
    int Connection;
};

class SilentConnection : public ProxiedServer, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentConnection, LauncherGivesUpOnItAndEndsSilently) {
    REQUIRE_STEP(StartProxied(GetParam().Depth));
    RunRow({ProxyFault::Kind::Silent, GetParam().Connection, false, 0}, GetParam().Name);
}

INSTANTIATE_TEST_SUITE_P(Faults, SilentConnection,
                         ::testing::Values(SilentCase{"Depth8Save", "8", 1}, SilentCase{"Depth8Test", "8", 2},
                                           SilentCase{"Depth8Switch", "8", 3}, SilentCase{"Depth8Restore", "8", 4},
                                           SilentCase{"Depth24Save", "24", 1}, SilentCase{"Depth24Test", "24", 2}),
                         ByCaseName());

// --- a slow link once the task has started -------------------------------------------------------

// A restore against a server that answers nothing ends within the restore's 10 s and one
// attempt's 5 s of silence; this leaves them room, and is less than the 10 s and a whole
// operation's cap that a wait bounded only by the cap would take.
const int SilentRestoreLimitMs = 30000;

struct SlowCase {
    const char* Name;
    ProxyFault::Kind What;
    int HoldMs;
};

class SlowRestore : public ProxiedServer, public ::testing::WithParamInterface<SlowCase> {};

// From the restore on, every connection of the launcher's is slow or silent. A link that keeps
// answering, however slowly, gets the recorded mode back.
TEST_P(SlowRestore, TheModeComesBackWhileTheServerAnswers) {
    const SlowCase& c = GetParam();
    REQUIRE_STEP(StartProxied("8"));
    ProxyFault fault;
    fault.What = c.What;
    fault.Connection = 4;
    fault.Onward = true;
    fault.HoldMs = c.HoldMs;
    Proxy.Arm(fault);
    LauncherRun run;
    ASSERT_TRUE(run.Start(Proxy.Display()));
    run.ExpectClean(run.Finish(c.What == ProxyFault::Kind::Silent ? SilentRestoreLimitMs : RowLimitMs), c.Name);
    ASSERT_EQ(run.Folder.Runs(TaskFile).size(), 1u) << c.Name;
    EXPECT_EQ(run.Folder.Runs(TaskFile)[0].at("mode").rfind("640x480@", 0), 0u) << c.Name;
    if (c.What == ProxyFault::Kind::Slow) {
        DisplayState after = ReadDisplayState();
        EXPECT_EQ(after, Initial) << c.Name << "\nbefore: " << Describe(Initial) << "\nafter:  " << Describe(after);
    }
    PutBack(Initial);
}

INSTANTIATE_TEST_SUITE_P(Faults, SlowRestore,
                         ::testing::Values(SlowCase{"EachAnswerHeld1500Ms", ProxyFault::Kind::Slow, 1500},
                                           SlowCase{"EachAnswerHeld4000Ms", ProxyFault::Kind::Slow, 4000},
                                           SlowCase{"NothingAnswered", ProxyFault::Kind::Silent, 0}),
                         ByCaseName());

// --- a stopped server ----------------------------------------------------------------------------

class StoppedServer : public ServerCase {};

// The server's process is stopped: it takes connections into its queue and answers nothing.
TEST_F(StoppedServer, FallbackRunsOnceTheWaitsRunOutAndTheDisplayIsUntouched) {
    REQUIRE_STEP(StartServer("8"));
    DisplayState before = ReadDisplayState();
    pid_t server = static_cast<pid_t>(atol(FileText(Server.State + "/pid").c_str()));
    ASSERT_GT(server, 0);
    LauncherRun run;
    run.UseQuietFallback();  // the fixture would wait on the server for ever
    ASSERT_EQ(kill(server, SIGSTOP), 0);
    bool started = run.Start(Server.Display);
    if (started)
        run.ExpectCleanEnd("server stopped");
    kill(server, SIGCONT);
    ASSERT_TRUE(started);
    EXPECT_EQ(run.Folder.Runs(FallbackFile).size(), 1u);
    EXPECT_EQ(ReadDisplayState(), before);
}

// --- authorization ---------------------------------------------------------------------------------

struct AuthorizationCase {
    const char* Name;
    const char* ClientCookie;  // null: no Xauthority file at all
};

const char ServerCookie[] = "0123456789abcdef";

class Authorization : public ServerCase, public ::testing::WithParamInterface<AuthorizationCase> {
protected:
    TestFolder Cookies;
};

// A display that would accept 640x480 but does not let the launcher in: the fallback runs, and
// nothing the server says reaches the launcher's output. With the right cookie, the task runs.
TEST_P(Authorization, OnlyAnAdmittedLauncherSwitchesAndNoRefusalIsPrinted) {
    const AuthorizationCase& c = GetParam();
    WriteCookieFile(Cookies.At("server"), ServerCookie);
    REQUIRE_STEP(StartServer("8 --auth " + Cookies.At("server")));
    setenv("XAUTHORITY", Cookies.At("server").c_str(), 1);  // the probe is let in
    DisplayState before = ReadDisplayState();
    ASSERT_TRUE(before.Reachable);
    if (c.ClientCookie)
        WriteCookieFile(Cookies.At("client"), c.ClientCookie);
    bool admitted = c.ClientCookie && std::string(c.ClientCookie) == ServerCookie;
    LauncherRun run;
    if (!admitted)
        run.UseQuietFallback();
    ASSERT_TRUE(run.Start(Server.Display, {"XAUTHORITY=" + Cookies.At("client")}));
    run.ExpectCleanEnd(c.Name);
    EXPECT_EQ(run.Folder.Runs(admitted ? TaskFile : FallbackFile).size(), 1u);
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
    unsetenv("XAUTHORITY");
}

INSTANTIATE_TEST_SUITE_P(Faults, Authorization,
                         ::testing::Values(AuthorizationCase{"NoCookie", nullptr},
                                           AuthorizationCase{"WrongCookie", "fedcba9876543210"},
                                           AuthorizationCase{"RightCookie", ServerCookie}),
                         ByCaseName());

// --- an authority file that never ends -------------------------------------------------------------

// What the authority file is: XAUTHORITY or, with it unset, ~/.Xauthority.
enum class AuthorityKind { Existing, Fifo, Directory, HugeFile };

struct AuthorityFileCase {
    const char* Name;
    AuthorityKind Kind;
    const char* Existing;    // the file, for AuthorityKind::Existing
    bool AsDefault;          // ~/.Xauthority, XAUTHORITY unset
    bool ServerWantsCookie;  // the server lets in only the right cookie
};

class EndlessAuthority : public ServerCase, public ::testing::WithParamInterface<AuthorityFileCase> {
protected:
    TestFolder Files;

    // Makes the row's authority file; the launcher's environment that leads to it.
    std::vector<std::string> Arrange(const AuthorityFileCase& c) {
        std::string home = Files.At("home");
        mkdir(home.c_str(), 0700);
        std::string file = c.AsDefault ? home + "/.Xauthority" : Files.At("authority");
        bool made = false;
        switch (c.Kind) {
        case AuthorityKind::Existing:
            if (!c.AsDefault)
                return {"XAUTHORITY=" + std::string(c.Existing)};
            made = symlink(c.Existing, file.c_str()) == 0;
            break;
        case AuthorityKind::Fifo:
            made = mkfifo(file.c_str(), 0600) == 0;
            break;
        case AuthorityKind::Directory:
            made = mkdir(file.c_str(), 0700) == 0;
            break;
        case AuthorityKind::HugeFile: {
            int huge = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            made = huge >= 0 && ftruncate(huge, 4LL << 30) == 0;  // sparse, all zero bytes
            if (huge >= 0)
                close(huge);
            break;
        }
        }
        EXPECT_TRUE(made) << file;
        if (c.AsDefault)
            return {"XAUTHORITY", "HOME=" + home};
        return {"XAUTHORITY=" + file};
    }
};

// The X library would read each of these for ever (or block on the FIFO), and the launcher with
// it. It does not read them: it connects without authority data, which a server that wants no
// cookie lets in and one that wants a cookie refuses at once.
TEST_P(EndlessAuthority, IsNotReadAndTheLauncherConnectsWithoutACookie) {
    const AuthorityFileCase& c = GetParam();
    std::string serverArguments = "8";
    if (c.ServerWantsCookie) {
        WriteCookieFile(Files.At("server"), ServerCookie);
        serverArguments += " --auth " + Files.At("server");
        setenv("XAUTHORITY", Files.At("server").c_str(), 1);  // the probe is let in
    }
    REQUIRE_STEP(StartServer(serverArguments));
    DisplayState before = ReadDisplayState();
    ASSERT_TRUE(before.Reachable);
    LauncherRun run;
    run.UseQuiet(TaskFile);  // the fixture reads the same file through Xlib
    run.UseQuietFallback();
    ASSERT_TRUE(run.Start(Server.Display, Arrange(c)));
    run.ExpectCleanEnd(c.Name);
    EXPECT_EQ(run.Folder.Runs(c.ServerWantsCookie ? FallbackFile : TaskFile).size(), 1u) << c.Name;
    EXPECT_EQ(ReadDisplayState(), before) << c.Name << ": " << Describe(ReadDisplayState());
    unsetenv("XAUTHORITY");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndlessAuthority,
    ::testing::Values(AuthorityFileCase{"DevZero", AuthorityKind::Existing, "/dev/zero", false, false},
                      AuthorityFileCase{"DevUrandom", AuthorityKind::Existing, "/dev/urandom", false, false},
                      AuthorityFileCase{"ProcFile", AuthorityKind::Existing, "/proc/self/pagemap", false, false},
                      AuthorityFileCase{"Fifo", AuthorityKind::Fifo, nullptr, false, false},
                      AuthorityFileCase{"Directory", AuthorityKind::Directory, nullptr, false, false},
                      AuthorityFileCase{"HugeFile", AuthorityKind::HugeFile, nullptr, false, false},
                      AuthorityFileCase{"DefaultIsDevZero", AuthorityKind::Existing, "/dev/zero", true, false},
                      AuthorityFileCase{"DefaultIsFifo", AuthorityKind::Fifo, nullptr, true, false},
                      AuthorityFileCase{"DefaultIsHugeFile", AuthorityKind::HugeFile, nullptr, true, false},
                      AuthorityFileCase{"DevZeroWhereACookieIsWanted", AuthorityKind::Existing, "/dev/zero", false,
                                        true}),
    ByCaseName());

// --- a name lookup that is never answered ------------------------------------------------------

struct LookupCase {
    const char* Name;
    const char* Display;
};

class UnansweredLookup : public ::testing::TestWithParam<LookupCase> {};

// The resolver would wait minutes for its name server; the launcher waits no longer for the lookup
// than for a silent server, and the fallback runs.
TEST_P(UnansweredLookup, FallbackRunsAndTheLauncherEndsSilently) {
    LauncherRun run;
    run.UseQuietFallback();  // the fixture would look the name up itself
    ASSERT_TRUE(run.Start(GetParam().Display, {}, UNANSWERED_RESOLVER_PATH));
    LauncherResult result = run.Finish();
    const int CannotArrange = 125;
    if (result.Ended && result.ExitStatus == CannotArrange)
        SKIP_OR_FAIL_UNDER_CI(FileText(run.Folder.At("launcher.err")));
    run.ExpectClean(result, GetParam().Name);
    EXPECT_EQ(run.Folder.Runs(FallbackFile).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Faults, UnansweredLookup,
                         ::testing::Values(LookupCase{"HostName", "unanswered.invalid:0"},
                                           LookupCase{"TcpHostName", "tcp/unanswered.invalid:0.0"}),
                         ByCaseName());

// --- the server in trouble while the task runs ----------------------------------------------------

class TroubleDuringTheTask : public ServerCase {
protected:
    void SetUp() override { StartServer("8"); }

    // Starts the launcher with a task that blocks, and waits until the task runs.
    void StartBlockedTask(LauncherRun& run) {
        ASSERT_TRUE(run.Start(Server.Display));
        ASSERT_TRUE(run.Folder.WaitForRuns(TaskFile, 1, LauncherEndLimitMs));
        EXPECT_EQ(run.Folder.Runs(TaskFile)[0].at("mode").rfind("640x480@", 0), 0u);
    }
};

// Connections to the server until it refuses one: its client table is then full.
std::vector<xcb_connection_t*> FillClientTable() {
    std::vector<xcb_connection_t*> clients;
    for (int i = 0; i < 2048; ++i) {
        xcb_connection_t* client = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(client)) {
            xcb_disconnect(client);
            break;
        }
        clients.push_back(client);
    }
    return clients;
}

TEST_F(TroubleDuringTheTask, ClientTableFullWhenTheTaskEndsTheRestoreWaitsForRoom) {
    DisplayState before = ReadDisplayState();
    LauncherRun run("block\n");
    StartBlockedTask(run);
    std::vector<xcb_connection_t*> clients = FillClientTable();
    ASSERT_GT(clients.size(), 100u);
    run.Folder.Release(TaskFile);
    // The restore meets a full table for a while, then finds room.
    timespec pause{1, 500000000};
    nanosleep(&pause, nullptr);
    for (xcb_connection_t* client : clients)
        xcb_disconnect(client);
    run.ExpectCleanEnd("client table full");
    EXPECT_EQ(ReadDisplayState(), before) << Describe(ReadDisplayState());
}

// Through the proxy, which goes with the server: another test's server that takes the freed
// display number would otherwise get this launcher's restore.
class ServerKilled : public ProxiedServer {};

TEST_F(ServerKilled, DuringTheTaskTheLauncherStillEndsSilently) {
    REQUIRE_STEP(StartProxied("8"));
    LauncherRun run("block\n");
    ASSERT_TRUE(run.Start(Proxy.Display()));
    ASSERT_TRUE(run.Folder.WaitForRuns(TaskFile, 1, LauncherEndLimitMs));
    StopXServer(Server);
    Proxy.Stop();
    run.Folder.Release(TaskFile);
    run.ExpectCleanEnd("server killed");
}

}  // namespace
