// The launcher within its limits under Wine, on the refused path (headless): a Settings.ini that
// is a link to a device, and the launcher as its own fallback program, whatever its folder is
// called and however long its path.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string.h>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "launcher_run.h"
#include "test_process.h"

namespace fs = std::filesystem;

namespace {

// No project name, so no guard: only the launcher's own rule stops a chain of itself.
const char UnguardedSettings[] = "#ProjectName: #Version: 1\r\n#PCTaskName: \"Demo\"\r\n";

// The native calls beneath CreateProcessW, from ntdll, as Wine and Windows both provide them.
struct ProcessAttribute {
    ULONG_PTR Attribute;
    SIZE_T Size;
    ULONG_PTR Value;
    SIZE_T* ReturnLength;
};
struct ProcessAttributeList {
    SIZE_T TotalLength;
    ProcessAttribute Attributes[1];
};
constexpr ULONG_PTR ProcessImageNameAttribute = 0x20005;
constexpr ULONG CreateThreadSuspended = 0x1;
constexpr ULONG ParametersNormalized = 0x1;
using CreateParametersCall = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS**, UNICODE_STRING*, UNICODE_STRING*,
                                              UNICODE_STRING*, UNICODE_STRING*, void*, UNICODE_STRING*, UNICODE_STRING*,
                                              UNICODE_STRING*, UNICODE_STRING*, ULONG);
using CreateProcessCall = NTSTATUS(NTAPI*)(HANDLE*, HANDLE*, ACCESS_MASK, ACCESS_MASK, void*, void*, ULONG, ULONG,
                                           RTL_USER_PROCESS_PARAMETERS*, void*, ProcessAttributeList*);
using DestroyParametersCall = NTSTATUS(NTAPI*)(RTL_USER_PROCESS_PARAMETERS*);

template <typename Call>
Call NativeCall(const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

UNICODE_STRING Counted(std::wstring& text) {
    return {static_cast<USHORT>(text.size() * 2), static_cast<USHORT>(text.size() * 2 + 2), &text[0]};
}

// Starts `program` suspended in `folder` with the command line `"program"`, through the native
// call that CreateProcessW makes: Wine's CreateProcessW holds the program's full name in MAX_PATH
// characters and refuses a longer one, while the native call takes any length.
bool StartSuspended(const fs::path& program, const fs::path& folder, HANDLE& process, HANDLE& thread) {
    auto createParameters = NativeCall<CreateParametersCall>("RtlCreateProcessParametersEx");
    auto destroyParameters = NativeCall<DestroyParametersCall>("RtlDestroyProcessParameters");
    auto createProcess = NativeCall<CreateProcessCall>("NtCreateUserProcess");
    if (!createParameters || !destroyParameters || !createProcess)
        return false;
    std::wstring image = program.wstring(), command = L"\"" + image + L"\"", directory = folder.wstring() + L"\\";
    std::wstring nativeName = L"\\??\\" + image;
    UNICODE_STRING imageText = Counted(image), commandText = Counted(command), directoryText = Counted(directory);
    RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
    if (createParameters(&parameters, &imageText, nullptr, &directoryText, &commandText, nullptr, nullptr, nullptr,
                         nullptr, nullptr, ParametersNormalized) != 0)
        return false;
    // The creation record's size: 88 bytes on x86_64, 72 on x86; it is filled only on failure.
    alignas(8) unsigned char creation[128] = {};
    SIZE_T creationSize = sizeof(void*) == 8 ? 88 : 72;
    memcpy(creation, &creationSize, sizeof(creationSize));
    ProcessAttributeList attributes = {
        sizeof(attributes),
        {{ProcessImageNameAttribute, nativeName.size() * 2, reinterpret_cast<ULONG_PTR>(nativeName.c_str()), nullptr}}};
    NTSTATUS status = createProcess(&process, &thread, PROCESS_ALL_ACCESS, THREAD_ALL_ACCESS, nullptr, nullptr, 0,
                                    CreateThreadSuspended, parameters, creation, &attributes);
    destroyParameters(parameters);
    return status == 0;
}

// Runs `program` in `folder` to its end inside a job, and counts the processes that ran in it to
// their end: the program and every program it started, and theirs. Wine's own helper for a GUI
// program's desktop, which joins the job and lives on, does not count. A chain of more than
// `limit` is ended there, and counts as all it had started. `seen` lists the job's processes.
// Wide names of any length, so that a folder the ANSI code page cannot spell can be given.
bool CountProcessesOfRun(const fs::path& program, const fs::path& folder, size_t limit, size_t& processes,
                         std::string& seen) {
    // Wine starts its desktop helper for the first program that needs it. Started from here, it
    // is in no job: one started inside the job would be ended with it below, and the next tests,
    // racing to start it again, would see the helpers that lost the race end in their jobs.
    GetDesktopWindow();
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
    if (!job || !port ||
        !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association, sizeof(association)))
        return false;
    PROCESS_INFORMATION process = {};
    if (!StartSuspended(program, folder, process.hProcess, process.hThread)) {
        seen = "not started\n";
        return false;
    }
    process.dwProcessId = GetProcessId(process.hProcess);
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

// "Game" in Japanese and in Thai: no ANSI code page holds both, so GetModuleFileNameA writes "?"
// for some of its characters whatever the system's code page.
const wchar_t OutsideTheCodePage[] = L"\u30b2\u30fc\u30e0 \u0e40\u0e01\u0e21";

// Where the launcher's files are: the test folder, a folder the ANSI code page cannot spell, or
// one whose files' full names are longer than MAX_PATH. The launcher runs in that folder, except
// for the long one: Wine itself breaks on a current folder that long, so the launcher then runs in
// the test folder, whose Morlix.exe is a hard link to the launcher's file.
enum class Place { Plain, OutsideTheCodePage, LongerThanMaxPath };

struct OwnProgram {
    const char* Name;
    bool Copy;         // a copy of the launcher (a program of its own) named Morlix.exe, else none
    bool RunTheCopy;   // the launcher run is that copy, else vgalaunch.exe
    size_t Processes;  // launchers that run: the first, and a copy once at most
};

const OwnProgram OwnPrograms[] = {
    {"FallbackIsAHardLinkToTheLauncher", false, false, 1},
    {"FallbackIsACopyOfTheLauncher", true, false, 2},
    {"CopyRunAsItsOwnFallback", true, true, 1},
};

struct OwnProgramCase {
    OwnProgram Program;
    Place Where;
};

std::string CaseName(const OwnProgramCase& c) {
    const char* places[] = {"", "InAFolderOutsideTheCodePage", "AtAPathLongerThanMaxPath"};
    return std::string(c.Program.Name) + places[static_cast<int>(c.Where)];
}

void PrintTo(const OwnProgramCase& c, std::ostream* out) { *out << CaseName(c); }

std::vector<OwnProgramCase> OwnProgramCases() {
    std::vector<OwnProgramCase> cases;
    for (Place where : {Place::Plain, Place::OutsideTheCodePage, Place::LongerThanMaxPath}) {
        for (const OwnProgram& program : OwnPrograms)
            cases.push_back({program, where});
    }
    return cases;
}

// The folder of the launcher's files for `where` inside the test folder, made.
fs::path MakePlace(const TestFolder& folder, Place where) {
    fs::path place = fs::path(folder.Path);
    if (where == Place::OutsideTheCodePage)
        place /= OutsideTheCodePage;
    while (where == Place::LongerThanMaxPath && place.wstring().size() + sizeof("\\vgalaunch.exe") <= MAX_PATH)
        place /= std::wstring(60, L'd');
    fs::create_directories(place);
    return place;
}

class LauncherAsItsOwnProgram : public ::testing::TestWithParam<OwnProgramCase> {};

TEST_P(LauncherAsItsOwnProgram, RunsAtMostOneLevelDeep) {
    const OwnProgram& c = GetParam().Program;
    TestFolder folder;
    fs::path programs = MakePlace(folder, GetParam().Where);
    fs::path run = GetParam().Where == Place::LongerThanMaxPath ? fs::path(folder.Path) : programs;
    if (GetParam().Where == Place::OutsideTheCodePage) {
        BOOL lost = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, OutsideTheCodePage, -1, nullptr, 0, nullptr, &lost);
        ASSERT_TRUE(lost) << "the ANSI code page " << GetACP() << " spells the folder's name";
    }
    std::ofstream(run / "Settings.ini", std::ios::binary) << UnguardedSettings;
    // The launcher beside its copy, so that a hard link to either is on the same volume.
    fs::copy_file(LauncherPath(), programs / "vgalaunch.exe");
    if (c.Copy)
        fs::copy_file(LauncherPath(), programs / FallbackFile);
    fs::path started = programs / (c.RunTheCopy ? FallbackFile : "vgalaunch.exe");
    fs::path fallback = run / FallbackFile;
    fs::path linked = programs / (c.Copy ? FallbackFile : "vgalaunch.exe");
    if (fallback != linked) {
        ASSERT_TRUE(CreateHardLinkW(fallback.c_str(), linked.c_str(), nullptr));
    }
    size_t processes = 0;
    std::string seen;
    ASSERT_TRUE(CountProcessesOfRun(started, run, 16, processes, seen)) << "the launcher did not end:\n" << seen;
    EXPECT_EQ(processes, c.Processes) << seen;
}

INSTANTIATE_TEST_SUITE_P(Limits, LauncherAsItsOwnProgram, ::testing::ValuesIn(OwnProgramCases()),
                         [](const auto& info) { return CaseName(info.param); });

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
