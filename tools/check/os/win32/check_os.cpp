// The check tool's look at a program file, its folders, console, help words, guard refusal and name
// code page on Windows.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check_os.h"
#include "text_form.h"
#include "console_characters.h"

namespace {

bool OwnConsole = false;

const char ConsoleTitle[] = "vgalaunch-check";

std::string ErrorName(DWORD error) {
    switch (error) {
    case ERROR_PATH_NOT_FOUND:
        return "ERROR_PATH_NOT_FOUND";
    case ERROR_INVALID_HANDLE:
        return "ERROR_INVALID_HANDLE";
    case ERROR_INVALID_NAME:
        return "ERROR_INVALID_NAME";
    case ERROR_ACCESS_DENIED:
        return "ERROR_ACCESS_DENIED";
    case ERROR_FILENAME_EXCED_RANGE:
        return "ERROR_FILENAME_EXCED_RANGE";
    }
    return "error";
}

}  // namespace

namespace {

// Whether the process that started this one still runs.
bool ParentRuns() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return true;
    DWORD self = GetCurrentProcessId(), parent = 0;
    bool runs = false;
    for (int pass = 0; pass < 2; ++pass) {
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
            if (pass == 0 && entry.th32ProcessID == self)
                parent = entry.th32ParentProcessID;
            runs = runs || (pass == 1 && parent && entry.th32ProcessID == parent);
        }
    }
    CloseHandle(snapshot);
    return runs;
}

// Wine gives its own ntdll an export of its version, which Windows' lacks.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace

// Explorer gives a console program a new console of its own; cmd, a script or a pipe share theirs
// with the tool. Only a console that a person can answer counts: a program started with its input
// redirected (a pipe, a file, none) is never kept waiting. Under Wine, a program started from a
// Unix shell (wine vgalaunch-check.exe in a terminal) has a console of its own too, but no Windows
// parent: the shell it came from keeps the terminal open.
void NoteConsole() {
    DWORD processes[2];
    DWORD mode = 0;
    OwnConsole = GetConsoleProcessList(processes, 2) == 1 && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                 !(UnderWine() && !ParentRuns());
    // The window then says what it is instead of the program's path.
    if (OwnConsole)
        SetConsoleTitleA(ConsoleTitle);
}

void EndOfRun() {
    if (!OwnConsole)
        return;
    std::fputs("\nPress Enter to close\n", stderr);
    std::fflush(stderr);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
}

const char PlatformHelpLine[] =
    "  /?, -?      the same as --help\n  /json       the same as --json\n"
    "  /try        the same as --try\n  /restore    the same as --restore\n";

bool IsPlatformJsonWord(const char* argument) { return std::string(argument) == "/json"; }
bool IsPlatformRestoreWord(const char* argument) { return std::string(argument) == "/restore"; }

bool IsPlatformTryWord(const char* argument) { return std::string(argument) == "/try"; }

bool IsPlatformHelpWord(const char* argument) { return std::string(argument) == "/?" || std::string(argument) == "-?"; }

// A mutex: no folder.
std::string GuardFolder(const GuardAnswer&, std::string& reason) {
    reason.clear();
    return "";
}

// The last-error code of the launcher's own CreateMutexA.
std::string GuardRefusal(const char* name, const GuardAnswer& answer) {
    DWORD error = answer.Error;
    std::string code = ErrorName(error) + " (" + std::to_string(error) + ")";
    if (std::string(name).find('\\') != std::string::npos)
        return "Windows refuses it as a mutex name with " + code +
               ": a backslash is allowed only after \"Global\" or \"Local\"";
    return "Windows refuses it as a mutex name with " + code;
}

std::string GuardRefusalCode(const char* name, const GuardAnswer&) {
    return std::string(name).find('\\') != std::string::npos ? "mutex-name-backslash" : "mutex-name-refused";
}

// Windows does not tell which process holds a mutex: the person looks for it by name.
std::string FindGuardHolder(const GuardAnswer&, const std::string& taskProgram, long& pid) {
    pid = 0;
    // The launcher runs the task program, or "Morlix.exe" where the display refused the mode.
    std::string task = taskProgram.empty() ? "" : Quoted(taskProgram) + " or ";
    return "To find it, open Task Manager (Ctrl+Shift+Esc) and look for \"vgalaunch.exe\" and for the program it "
           "runs, " +
           task + "\"Morlix.exe\".";
}

long FileLockHolder(unsigned long long, unsigned long long) { return 0; }

std::string Utf8NameProblem() {
    UINT codePage = GetACP();
    if (codePage == CP_UTF8)
        return "";
    return "Windows reads names in the ANSI code page, here " + std::to_string(codePage) +
           ", where these bytes are other characters";
}

const char PathSeparators[] = "\\/:";
const char LauncherFileName[] = "vgalaunch.exe";
const bool NamesDifferInCase = false;
const char DoubleEndingNote[] =
    "its name ends in \".exe\" twice, and Explorer, which hides known endings, shows it without the second one";
const char NoEndingNote[] = "it has no \".exe\" ending (Explorer hides the endings it knows, so both look alike)";
const char ExtraEndingNote[] =
    "Windows hides known extensions such as \".txt\" and \".ini\", so a file that shows as "
    "\"Settings.ini\" can really be named so";
const char Utf16Fix[] = "Save it as ANSI, or as UTF-8 without a byte-order mark";
const char ByteOrderMarkFix[] =
    "Save the file without a byte-order mark (ANSI, or \"UTF-8\" rather than \"UTF-8 with BOM\")";

std::string StartInAdvice(const std::string& folder) {
    return "set the shortcut's \"Start in\" to " + Quoted(folder) + " (right-click the shortcut, Properties)";
}

// The console window's width; else COLUMNS where it is set; else 80.
int ConsoleWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    const char* columns = std::getenv("COLUMNS");
    int width = columns ? std::atoi(columns) : 0;
    return width > 0 ? width : 80;
}

// A character of the code page that a person sees as what it is: kept as it is, for
// WriteToConsole to hand over as UTF-16. In the UTF-8 code page (65001, Windows' "Use Unicode
// UTF-8" setting) a character takes up to four bytes; in the others one or two.
size_t ShowCodePageCharacter(unsigned codePage, const std::string& bytes, size_t at, std::string& out) {
    if (codePage == CP_UTF8) {
        size_t length = Utf8Length(bytes, at);
        if (length == 0 || !IsVisibleCharacter(Utf8CodePoint(bytes, at, length)))
            return 0;
        out.append(bytes, at, length);
        return length;
    }
    size_t length = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[at])) && at + 1 < bytes.size() ? 2 : 1;
    wchar_t wide[2];
    int units =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + at, static_cast<int>(length), wide, 2);
    if (units != 1 || !IsVisibleCharacter(wide[0]))
        return 0;
    out.append(bytes, at, length);
    return length;
}

namespace {

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

size_t ShowInConsole(const std::string& bytes, size_t at, std::string& out) {
    return ShowCodePageCharacter(GetACP(), bytes, at, out);
}

std::wstring Wide(const std::string& bytes, UINT codePage) {
    int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), &wide[0], units);
    return wide;
}

}  // namespace

// Whatever the console's code page, the characters reach it as UTF-16.
CharacterShow ConsoleCharacters() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)) ? ShowInConsole : nullptr; }

int WriteToConsole(const std::string& text) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsConsole(output))
        return -1;
    std::wstring wide = Wide(text, CP_ACP);
    for (size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(wide.size() - at < 4096 ? wide.size() - at : 4096);
        if (!WriteConsoleW(output, wide.data() + at, chunk, &written, nullptr) || written == 0)
            return 0;
        at += written;
    }
    return 1;
}

std::string NativeTextAsUtf8(const std::string& bytes) {
    std::wstring wide = Wide(bytes, CP_ACP);
    int units = static_cast<int>(wide.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0], length, nullptr, nullptr);
    return utf8;
}

// The program kinds that GetBinaryTypeA tells apart and no 64-bit Windows starts.
struct OldProgram {
    DWORD Type;
    const char* Kind;
    const char* Code;
};

const OldProgram OldPrograms[] = {
    {SCS_DOS_BINARY, "an MS-DOS program", "ms-dos"},
    {SCS_WOW_BINARY, "a 16-bit Windows program", "win16"},
    {SCS_PIF_BINARY, "an MS-DOS program's settings file (PIF)", "pif"},
    {SCS_OS216_BINARY, "a 16-bit OS/2 program", "os2"},
    {SCS_POSIX_BINARY, "a POSIX program of the old POSIX subsystem", "posix"},
};

namespace {

// The processor a PE program is built for (its COFF header's Machine), 0 where the file is none.
// GetBinaryTypeA knows 32 and 64 bits only, and takes an ARM64 program for an x64 one.
unsigned PeMachine(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    unsigned char dos[64] = {};
    unsigned char pe[6] = {};
    DWORD got = 0;
    bool read = ReadFile(file, dos, sizeof dos, &got, nullptr) && got == sizeof dos && dos[0] == 'M' && dos[1] == 'Z';
    DWORD at = read ? dos[60] | dos[61] << 8 | dos[62] << 16 | static_cast<DWORD>(dos[63]) << 24 : 0;
    read = read && SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) == at &&
           ReadFile(file, pe, sizeof pe, &got, nullptr) && got == sizeof pe && std::memcmp(pe, "PE\0\0", 4) == 0;
    CloseHandle(file);
    return read ? pe[4] | pe[5] << 8 : 0;
}

const unsigned MachineArm64 = 0xAA64;  // IMAGE_FILE_MACHINE_ARM64

}  // namespace

namespace {

// A file's volume and id, and its full name. A file system that keeps 128-bit ids (ReFS, whose
// 64-bit indexes need not be unique) gives them through FileIdInfo (Windows 8 and later); before
// that, or where that is refused, the 64-bit index stands in.
struct FileIdentity {
    unsigned long long Volume;
    unsigned char Id[16];
    std::wstring FullName;
};

bool Identify(const std::string& name, FileIdentity& identity) {
    identity = FileIdentity{};
    wchar_t wide[MAX_PATH * 4];
    wchar_t full[MAX_PATH * 4];
    if (MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH * 4) == 0)
        return false;
    DWORD length = GetFullPathNameW(wide, MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4)
        return false;
    identity.FullName.assign(full, length);
    HANDLE file = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = true;
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        identity.Volume = id.VolumeSerialNumber;
        std::memcpy(identity.Id, &id.FileId, sizeof identity.Id);
    } else if (GetFileInformationByHandle(file, &information)) {
        identity.Volume = information.dwVolumeSerialNumber;
        unsigned long long index =
            static_cast<unsigned long long>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
        std::memcpy(identity.Id, &index, sizeof index);
    } else {
        known = false;
    }
    CloseHandle(file);
    return known;
}

bool ZeroId(const FileIdentity& identity) {
    for (unsigned char byte : identity.Id) {
        if (byte)
            return false;
    }
    return true;
}

}  // namespace

// An id of all zeros tells nothing (some network file systems give it to every file): the full
// names, normalised by GetFullPathNameW, are compared instead, ignoring case as Windows does.
bool SameFile(const std::string& one, const std::string& other) {
    FileIdentity a, b;
    if (!Identify(one, a) || !Identify(other, b))
        return false;
    if (ZeroId(a) || ZeroId(b))
        return CompareStringOrdinal(a.FullName.c_str(), static_cast<int>(a.FullName.size()), b.FullName.c_str(),
                                    static_cast<int>(b.FullName.size()), TRUE) == CSTR_EQUAL;
    return a.Volume == b.Volume && std::memcmp(a.Id, b.Id, sizeof a.Id) == 0;
}

ProgramProbe ProbeProgram(const char* resolvedName) {
    DWORD attributes = GetFileAttributesA(resolvedName);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {ProgramState::Missing, "", ""};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {ProgramState::Directory, "", ""};
    if (PeMachine(resolvedName) == MachineArm64)
        return {ProgramState::Startable, "an ARM64 Windows program, which needs Windows on ARM", "arm64"};
    DWORD type = 0;
    if (!GetBinaryTypeA(resolvedName, &type))
        return {ProgramState::NotStartable, "not a Windows program", "not-a-windows-program"};
    if (type == SCS_32BIT_BINARY)
        return {ProgramState::Startable, "a 32-bit Windows program", "win32"};
    if (type == SCS_64BIT_BINARY)
        return {ProgramState::Startable, "a 64-bit Windows program, which needs 64-bit Windows", "win64"};
    const OldProgram* old = &OldPrograms[0];
    for (const OldProgram& entry : OldPrograms) {
        if (entry.Type == type)
            old = &entry;
    }
    return {ProgramState::NotStartable,
            std::string(old->Kind) +
                ": 64-bit Windows runs no MS-DOS or 16-bit program at all; a 32-bit Windows "
                "(with its MS-DOS support) or an emulator (of MS-DOS, or of an older PC with its Windows) can run it",
            old->Code};
}

std::string CurrentFolder() {
    char folder[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string OwnFolder() {
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return "";
    std::string file(path, length);
    size_t backslash = file.find_last_of('\\');
    return backslash == std::string::npos ? "" : file.substr(0, backslash == 2 ? 3 : backslash);
}

// Windows starts what it can start; for the rest the program's detail says what could.
std::string ProgramRemedy(const std::string&, const ProgramProbe&) { return ""; }
