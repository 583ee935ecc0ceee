// The Windows runner with real programs under Wine: the shared fixture program is started as the
// child and records what it saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <climits>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fixture_files.h"
#include "launch/platform.h"
#include "launch/program_name.h"
#include "test_process.h"

namespace {

// The runner as the launch sequence calls it: the name resolved first, so that a bare name is
// looked for in the current folder only.
int RunResolved(const char* name, const char* commandText) {
    char resolved[ResolvedNameCapacity];
    // A name that cannot be resolved gives -1 without calling the runner. A program that exits
    // with -1 gives the same number, so a case that must tell the two apart also looks at the run
    // records.
    return ResolveProgramName(name, resolved) ? RunProgramAndWait(resolved, commandText) : -1;
}

std::string CurrentFolder() {
    char path[MAX_PATH];
    // On success the returned length leaves out the terminating zero, so it is exactly the length
    // of the string built from it.
    DWORD length = GetCurrentDirectoryA(sizeof(path), path);
    return std::string(path, length);
}

// Cuts at the last separator of either kind, so "C:\a\b.exe" gives "C:\a". Without a separator the
// whole text comes back.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

// Each case runs in a fresh folder that is the test's current directory while it runs.
class RunProgramAndWaitTest : public ::testing::Test {
protected:
    TestFolder Folder;
    std::string Previous;

    void SetUp() override {
        // Saved before the first assertion: TearDown runs even when SetUp fails, and needs a
        // folder to go back to.
        Previous = CurrentFolder();
        ASSERT_FALSE(Folder.Path.empty());
        ASSERT_TRUE(SetCurrentDirectoryA(Folder.Path.c_str()));
    }
    // Runs before the Folder member is destroyed. Windows does not remove a directory that is
    // still a process's current one.
    void TearDown() override { SetCurrentDirectoryA(Previous.c_str()); }
};

TEST_F(RunProgramAndWaitTest, ProgramSeesOnlyTheCommandTextTheCallersFolderAndEnvironment) {
    Folder.AddFixture("Demo.exe");
    const std::string mark = "runner mark " + std::to_string(GetCurrentProcessId());
    // The child gets its environment from this process, so the mark has to be set here before the
    // start. The process id keeps it distinct from a value left by another run.
    ASSERT_TRUE(SetEnvironmentVariableA("VGALAUNCH_TEST_MARK", mark.c_str()));
    int result = RunResolved("Demo.exe", "arg");
    // Cleared before any check, since a failed ASSERT would leave the test with the variable still
    // set.
    SetEnvironmentVariableA("VGALAUNCH_TEST_MARK", nullptr);

    EXPECT_EQ(result, 0);
    auto runs = Folder.Runs("Demo.exe");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]["command"], "arg") << "no program name, no quotes, nothing behind";
    EXPECT_EQ(runs[0]["cwd"], CurrentFolder());
    EXPECT_EQ(runs[0]["mark"], mark);
    EXPECT_EQ(CurrentFolder(), Folder.Path) << "the caller's folder is left as it was";
}

TEST_F(RunProgramAndWaitTest, ReturnsTheExitCodeReadAsSigned) {
    struct ExitCase {
        const char* steps;
        int expected;
    };
    // Exit codes are unsigned 32-bit values in Windows, so -5 travels as 4294967291 and has to
    // come back as -5. INT_MIN is the far end of that range.
    const ExitCase cases[] = {
        {"exit 0\n", 0},
        {"exit 7\n", 7},
        {"exit 259\n", 259},  // the value that also means "still running": the wait came first
        {"exit -1\n", -1},
        {"exit -5\n", -5},
        {"exit -2147483648\n", INT_MIN},
    };
    Folder.AddFixture("Code.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        // Only the steps change between cases; the program file stays the same.
        Folder.Write("Code.exe.do", c.steps);
        EXPECT_EQ(RunResolved("Code.exe", "arg"), c.expected);
    }
    // The case expecting -1 would also pass if the program had been refused. One record per case
    // shows that each was really started.
    EXPECT_EQ(Folder.Runs("Code.exe").size(), std::size(cases));
}

TEST_F(RunProgramAndWaitTest, WaitsUntilTheProgramEnds) {
    Folder.AddFixture("Slow.exe", "block\nexit 4\n");
    // Released only once it has recorded its start, so the call can return only after that.
    std::thread releaser([this] {
        // If no start is recorded within a minute, no release is written here.
        if (Folder.WaitForRuns("Slow.exe", 1, 60000))
            Folder.Release("Slow.exe");
    });
    int result = RunResolved("Slow.exe", "arg");
    // Read before the join: afterwards the releaser has finished anyway, and the file would no
    // longer show that the call had waited for it.
    bool released = Folder.Exists("Slow.exe.release");
    // The thread must be joined on every way out, or its destructor ends the process; hence no
    // ASSERT between its start and this line.
    releaser.join();
    EXPECT_EQ(result, 4);
    EXPECT_TRUE(released);
}

TEST_F(RunProgramAndWaitTest, StartsNothingForWhatIsNoProgramInTheCurrentFolder) {
    struct RefusedCase {
        const char* what;
        const char* name;
    };
    Folder.AddFixture("Demo.exe");
    Folder.AddFixture("sub/Other.exe");
    Folder.Write("Text.exe", "not a program\r\n");
    ASSERT_TRUE(CreateDirectoryA("Folder.exe", nullptr));
    const RefusedCase cases[] = {
        {"missing", "Missing.exe"},
        {"directory", "Folder.exe"},
        {"not a program", "Text.exe"},
        {"no extension is added", "Demo"},
        {"a bare name is not looked for in subfolders", "Other.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunResolved(c.name, "arg"), -1);
    }
    // -1 alone could also be an exit code, so the missing run files confirm that neither real
    // program was started.
    EXPECT_FALSE(Folder.Exists("Demo.exe.ran"));
    EXPECT_FALSE(Folder.Exists("Other.exe.ran"));
}

TEST_F(RunProgramAndWaitTest, ReadOnlyProgramStarts) {
    Folder.AddFixture("Demo.exe", "exit 3\n");
    ASSERT_TRUE(SetFileAttributesA("Demo.exe", FILE_ATTRIBUTE_READONLY));
    int result = RunResolved("Demo.exe", "arg");
    SetFileAttributesA("Demo.exe", FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
    EXPECT_EQ(result, 3);
    EXPECT_EQ(Folder.Runs("Demo.exe").size(), 1u);
}

TEST_F(RunProgramAndWaitTest, NamesWithDirectoryPartAreUsedAsTheyStand) {
    Folder.AddFixture("sub/Task.exe");
    Folder.AddFixture("Top.exe");
    Folder.Write("Task.exe.do", "exit 11\n");  // the fixture reads its steps in its current folder
    // The drive letter and colon, such as "C:". Put before "Top.exe" without a backslash, they
    // name a file relative to the current folder on that drive, not in its root.
    const std::string drive = Folder.Path.substr(0, 2);
    const std::string names[] = {"sub\\Task.exe", "sub/Task.exe", Folder.Path + "\\sub\\Task.exe", drive + "Top.exe"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // The three spellings of Task.exe follow the steps file and give 11; Top.exe has no steps
        // and ends with 0.
        EXPECT_EQ(RunResolved(name.c_str(), "arg"), name == drive + "Top.exe" ? 0 : 11);
    }
    auto runs = Folder.Runs("Task.exe");
    ASSERT_EQ(runs.size(), 3u);
    for (auto& run : runs)
        EXPECT_EQ(run["cwd"], Folder.Path) << "a program in a subfolder still starts in the caller's";
    EXPECT_EQ(Folder.Runs("Top.exe").size(), 1u);
}

// Removes a file it was given when it goes, also when a case fails half-way.
struct FileRemover {
    std::string Path;
    ~FileRemover() { DeleteFileA(Path.c_str()); }
};

TEST_F(RunProgramAndWaitTest, BareNameOnThePathOrBesideTheCallerIsNotStarted) {
    // The process id makes it unlikely that a file of this name already exists beside the test
    // program or on the path.
    const std::string name = "Elsewhere" + std::to_string(GetCurrentProcessId()) + ".exe";
    TestFolder onPath;
    onPath.AddFixture(name, "exit 9\n");
    // Set up before the copy, so the file is removed whichever later assertion fails.
    FileRemover beside{FolderOf(CurrentProgramPath()) + "\\" + name};
    ASSERT_TRUE(CopyFileA(FixturePath().c_str(), beside.Path.c_str(), FALSE));
    char path[32767];
    // The length excludes the terminating zero, as the string built from it needs.
    DWORD length = GetEnvironmentVariableA("PATH", path, sizeof(path));
    const std::string oldPath(path, length);
    ASSERT_TRUE(SetEnvironmentVariableA("PATH", (onPath.Path + ";" + oldPath).c_str()));
    int result = RunResolved(name.c_str(), "arg");
    // Restored before the checks, so that a failure cannot leave the changed path to later cases.
    SetEnvironmentVariableA("PATH", oldPath.c_str());

    EXPECT_EQ(result, -1);
    EXPECT_FALSE(Folder.Exists(name + ".ran"));
    EXPECT_FALSE(onPath.Exists(name + ".ran"));
    // The same name in the current folder is started.
    Folder.AddFixture(name, "exit 9\n");
    // Shows that the refusal above came from where the file was, not from its name or contents.
    EXPECT_EQ(RunResolved(name.c_str(), "arg"), 9);
}

struct DescriptorCase {
    const char* what;
    int openFlags;
    int number;  // the descriptor number the child writes to; -1: the one _open gave
    std::string expected;
};

// Opens `file` for writing as the case says; returns the descriptor, or -1.
int OpenDescriptor(const std::string& file, const DescriptorCase& c) {
    int descriptor = _open(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | c.openFlags, _S_IREAD | _S_IWRITE);
    if (descriptor < 0 || c.number < 0)
        return descriptor;
    // _dup2 returns 0 on success, not the new descriptor as POSIX dup2 does.
    int moved = _dup2(descriptor, c.number) == 0 ? c.number : -1;
    // Closed whether or not the move worked, so the caller has at most one descriptor to close.
    _close(descriptor);
    return moved;
}

TEST_F(RunProgramAndWaitTest, ProgramWritesThroughDescriptorsItInheritedByNumber) {
    const DescriptorCase cases[] = {
        {"text mode: line ends become CR LF", _O_TEXT, -1, "hello\r\n"},
        {"binary mode", _O_BINARY, -1, "hello\n"},
        {"behind a gap of closed descriptors", _O_BINARY, 40, "hello\n"},
        {"not inheritable: not handed on", _O_BINARY | _O_NOINHERIT, -1, ""},
    };
    Folder.AddFixture("Writer.exe");
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "out" + std::to_string(index++) + ".txt";
        int descriptor = OpenDescriptor(file, c);
        // Rules out a failed open as well as 0 to 2, the standard streams.
        ASSERT_GE(descriptor, 3);
        // The child learns only the number, so its write succeeds only if the same number is open
        // there too.
        Folder.Write("Writer.exe.do", "write " + std::to_string(descriptor) + " hello\n");
        EXPECT_EQ(RunResolved("Writer.exe", "arg"), 0);
        // _setmode returns the mode that was set before. The switch to binary does no harm, as the
        // descriptor is closed next.
        EXPECT_EQ(_setmode(descriptor, _O_BINARY), (c.openFlags & _O_TEXT) ? _O_TEXT : _O_BINARY)
            << "the caller's descriptor keeps its mode";
        _close(descriptor);
        EXPECT_EQ(Folder.Read(file), c.expected);
    }
}

TEST_F(RunProgramAndWaitTest, ProgramWritesIntoAnInheritedPipe) {
    int ends[2];
    ASSERT_EQ(_pipe(ends, 4096, _O_BINARY), 0);
    Folder.AddFixture("Writer.exe", "write " + std::to_string(ends[1]) + " through the pipe\n");
    // The pipe is read only after the child has ended; its 17 bytes fit the 4096-byte buffer, so
    // the write does not block.
    EXPECT_EQ(RunResolved("Writer.exe", "arg"), 0);
    // While this write end stays open, the read loop below would wait for more data instead of
    // seeing the end.
    _close(ends[1]);
    std::string got;
    char buffer[256];
    for (int n; (n = _read(ends[0], buffer, sizeof(buffer))) > 0;)
        got.append(buffer, n);
    _close(ends[0]);
    EXPECT_EQ(got, "through the pipe\n");
}

TEST_F(RunProgramAndWaitTest, DescriptorsAboveTheHandedOnRangeDoNotUpsetTheStart) {
    int high = _open("high.txt", _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(high, 0);
    ASSERT_EQ(_dup2(high, 2000), 0);
    // Leaves 2000 as the only descriptor for high.txt, and it stays open during the start.
    _close(high);
    int low = _open("low.txt", _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    ASSERT_GE(low, 0);
    // The low descriptor must still reach the child although one with a far higher number is open
    // beside it.
    Folder.AddFixture("Writer.exe", "write " + std::to_string(low) + " low\n");
    EXPECT_EQ(RunResolved("Writer.exe", "arg"), 0);
    _close(low);
    _close(2000);
    EXPECT_EQ(Folder.Read("low.txt"), "low\n");
}

}  // namespace
