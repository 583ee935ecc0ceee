// The launcher within its limits under Wine, on the refused path (headless): a Settings.ini that
// is a link to a device, and the launcher as its own fallback program.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixture_files.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

const DWORD WaitLimitMs = 60000;
const char Fallback[] = "Morlix.exe";
// No project name, so no guard: only the launcher's own rule stops a chain of itself.
const char UnguardedSettings[] = "#ProjectName: #Version: 1\r\n#PCTaskName: \"Demo\"\r\n";

// Runs `program` in `folder` to its end inside a job, and counts the processes that ran in it to
// their end: the program and every program it started, and theirs. A chain of more than `limit`
// is ended.
bool CountProcessesOfRun(const std::string& program, const std::string& folder, size_t limit, size_t& processes) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
    if (!job || !port ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof(association)))
        return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        folder.c_str(), &startup, &process))
        return false;
    bool assigned = AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    // Wine starts a helper of its own for a GUI program's desktop, which joins the job and lives
    // on: only the processes that have ended by the end of the run count.
    std::set<ULONG_PTR> started, exited;
    DWORD deadline = GetTickCount() + WaitLimitMs;
    bool ended = false;
    while (assigned) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        // Once the first program has ended, the messages of every process it started are in.
        DWORD wait = ended ? 0 : 50;
        if (GetQueuedCompletionStatus(port, &message, &key, &detail, wait)) {
            if (message == JOB_OBJECT_MSG_NEW_PROCESS)
                started.insert(reinterpret_cast<ULONG_PTR>(detail));
            if (message == JOB_OBJECT_MSG_EXIT_PROCESS || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS)
                exited.insert(reinterpret_cast<ULONG_PTR>(detail));
            if (started.size() > limit)
                TerminateJobObject(job, 1);
            continue;
        }
        if (ended || GetTickCount() > deadline)
            break;
        ended = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
    }
    TerminateJobObject(job, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(port);
    CloseHandle(job);
    processes = 0;
    for (ULONG_PTR id : exited)
        processes += started.count(id);
    return assigned && ended;
}

struct OwnProgram {
    const char* Name;
    bool Copy;        // a copy of the launcher (a program of its own), else a hard link to it
    bool RunTheCopy;  // the launcher run is the copy itself, under the fallback's name
    size_t Processes; // launchers that run: the first, and a copy once at most
};

void PrintTo(const OwnProgram& o, std::ostream* out) { *out << o.Name; }

class LauncherAsItsOwnProgram : public ::testing::TestWithParam<OwnProgram> {};

TEST_P(LauncherAsItsOwnProgram, RunsAtMostOneLevelDeep) {
    const OwnProgram& c = GetParam();
    TestFolder folder;
    folder.Write("Settings.ini", UnguardedSettings);
    // The launcher in the test folder too, so that a hard link to it is on the same volume.
    fs::copy_file(LauncherPath(), folder.At("vgalaunch.exe"));
    std::string fallback = folder.At(Fallback);
    if (c.Copy)
        fs::copy_file(LauncherPath(), fallback);
    else
        ASSERT_TRUE(CreateHardLinkA(fallback.c_str(), folder.At("vgalaunch.exe").c_str(), nullptr));
    size_t processes = 0;
    ASSERT_TRUE(CountProcessesOfRun(c.RunTheCopy ? fallback : folder.At("vgalaunch.exe"), folder.Path, 16, processes))
        << "the launcher did not end";
    EXPECT_EQ(processes, c.Processes);
}

INSTANTIATE_TEST_SUITE_P(Limits, LauncherAsItsOwnProgram,
                         ::testing::Values(OwnProgram{"FallbackIsAHardLinkToTheLauncher", false, false, 1},
                                           OwnProgram{"FallbackIsACopyOfTheLauncher", true, false, 2},
                                           OwnProgram{"CopyRunAsItsOwnFallback", true, true, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The build's folder whose Settings.ini is a Unix symlink to /dev/zero, which Wine opens as a
// device that never ends.
TEST(Limits, SettingsThatIsALinkToADeviceGivesEmptyValuesAtOnce) {
    std::string folder = BuiltProgramPath(VGALAUNCH_DEVICE_SETTINGS_FOLDER);
    HANDLE settings = CreateFileA((folder + "\\Settings.ini").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(settings, INVALID_HANDLE_VALUE) << folder;
    EXPECT_EQ(GetFileType(settings), static_cast<DWORD>(FILE_TYPE_CHAR)) << "Wine sees a device";
    CloseHandle(settings);
    std::error_code ignored;
    fs::remove(folder + "\\Morlix.exe.ran", ignored);
    fs::copy_file(FixturePath(), folder + "\\Morlix.exe", fs::copy_options::overwrite_existing);
    TestProcess launcher;
    ASSERT_TRUE(StartProcess(LauncherPath(), {}, folder, {}, launcher));
    int status = -99;
    bool ended = WaitProcess(launcher, WaitLimitMs, status);
    KillProcess(launcher);
    EXPECT_TRUE(ended) << "the launcher kept reading";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(folder + "\\Morlix.exe.ran")) << "the fallback did not run";
    fs::remove(folder + "\\Morlix.exe.ran", ignored);
    fs::remove(folder + "\\Morlix.exe", ignored);
}

}  // namespace
