// The launcher within its limits under Wine, on the refused path (headless): a Settings.ini that
// is a link to a device, and the launcher as its own fallback program.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixture_files.h"
#include "launcher_run.h"
#include "named_cases.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

// No project name, so no guard: only the launcher's own rule stops a chain of itself.
const char UnguardedSettings[] = "#ProjectName: #Version: 1\r\n#PCTaskName: \"Demo\"\r\n";

// Runs `program` in `folder` to its end inside a job, and counts the processes that ran in it to
// their end: the program and every program it started, and theirs. Wine's own helper for a GUI
// program's desktop, which joins the job and lives on, does not count. A chain of more than
// `limit` is ended there, and counts as all it had started. `seen` lists the job's processes.
bool CountProcessesOfRun(const std::string& program, const std::string& folder, size_t limit, size_t& processes,
                         std::string& seen) {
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
    std::set<ULONG_PTR> started, exited;
    DWORD deadline = GetTickCount() + LauncherEndLimitMs;
    // The first program ends last of the chain: its exit message comes after all the others.
    bool ended = false;
    while (assigned && !ended && GetTickCount() < deadline) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (!GetQueuedCompletionStatus(port, &message, &key, &detail, 100))
            continue;
        ULONG_PTR id = reinterpret_cast<ULONG_PTR>(detail);
        if (message == JOB_OBJECT_MSG_NEW_PROCESS)
            started.insert(id);
        if (message == JOB_OBJECT_MSG_EXIT_PROCESS || message == JOB_OBJECT_MSG_ABNORMAL_EXIT_PROCESS) {
            exited.insert(id);
            ended = id == process.dwProcessId;
        }
        if (started.size() > limit)
            break;
    }
    TerminateJobObject(job, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(port);
    CloseHandle(job);
    processes = 0;
    for (ULONG_PTR id : started) {
        processes += exited.count(id);
        seen += "process " + std::to_string(id) + (exited.count(id) ? " ended\n" : " still running\n");
    }
    if (started.size() > limit)
        processes = started.size();
    return ended || started.size() > limit;
}

struct OwnProgram {
    const char* Name;
    bool Copy;        // a copy of the launcher (a program of its own), else a hard link to it
    bool RunTheCopy;  // the launcher run is the copy itself, under the fallback's name
    size_t Processes; // launchers that run: the first, and a copy once at most
};

class LauncherAsItsOwnProgram : public ::testing::TestWithParam<OwnProgram> {};

TEST_P(LauncherAsItsOwnProgram, RunsAtMostOneLevelDeep) {
    const OwnProgram& c = GetParam();
    TestFolder folder;
    folder.Write("Settings.ini", UnguardedSettings);
    // The launcher in the test folder too, so that a hard link to it is on the same volume.
    fs::copy_file(LauncherPath(), folder.At("vgalaunch.exe"));
    std::string fallback = folder.At(FallbackFile);
    if (c.Copy)
        fs::copy_file(LauncherPath(), fallback);
    else
        ASSERT_TRUE(CreateHardLinkA(fallback.c_str(), folder.At("vgalaunch.exe").c_str(), nullptr));
    size_t processes = 0;
    std::string seen;
    ASSERT_TRUE(
        CountProcessesOfRun(c.RunTheCopy ? fallback : folder.At("vgalaunch.exe"), folder.Path, 16, processes, seen))
        << "the launcher did not end:\n" << seen;
    EXPECT_EQ(processes, c.Processes) << seen;
}

INSTANTIATE_TEST_SUITE_P(Limits, LauncherAsItsOwnProgram,
                         ::testing::Values(OwnProgram{"FallbackIsAHardLinkToTheLauncher", false, false, 1},
                                           OwnProgram{"FallbackIsACopyOfTheLauncher", true, false, 2},
                                           OwnProgram{"CopyRunAsItsOwnFallback", true, true, 1}), ByCaseName());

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
    std::string fallback = folder + "\\" + FallbackFile;
    fs::remove(fallback + ".ran", ignored);
    fs::copy_file(FixturePath(), fallback, fs::copy_options::overwrite_existing);
    LauncherResult result = RunLauncherToEnd(folder);
    EXPECT_TRUE(result.Ended) << "the launcher kept reading";
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(fs::exists(fallback + ".ran")) << "the fallback did not run";
    fs::remove(fallback + ".ran", ignored);
    fs::remove(fallback, ignored);
}

}  // namespace
