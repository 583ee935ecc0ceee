// Starts one program by the name the core resolved, with the command text as its whole command
// line, and waits for it to end.
#include <fcntl.h>
#include <io.h>
#include <string.h>
#include <windows.h>

#include "launch/bounded_copy.h"
#include "launch/platform.h"

const char CurrentDirectoryPrefix[] = ".\\";
const char ForeignFolderSeparator = '\0';

// Walks the name a character at a time in the ANSI code page, so that the second byte of a
// double-byte character is never taken for a separator.
bool HasDirectoryPart(const char* name) {
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at) {
        if (IsDBCSLeadByte(*at)) {
            if (at[1] == '\0')
                return false;
            ++at;
        } else if (*at == '\\' || *at == '/' || *at == ':') {
            return true;
        }
    }
    return false;
}

namespace {

constexpr int CommandCapacity = 260;

// The flag bits of a descriptor as the C runtime hands its descriptors to a program it starts;
// the started program's runtime takes over each entry marked open.
constexpr unsigned char DescriptorOpen = 0x01;
constexpr unsigned char DescriptorPipe = 0x08;
constexpr unsigned char DescriptorDevice = 0x40;
constexpr unsigned char DescriptorText = 0x80;

// Descriptors 0 to DescriptorLimit - 1 are handed on; higher ones are not. The launcher itself
// holds the three standard ones and whatever the program that started it handed on.
constexpr int DescriptorLimit = 64;
// An int count, then one flag byte per descriptor, then one handle per descriptor, unaligned.
constexpr int DescriptorTableCapacity = sizeof(int) + DescriptorLimit * (1 + sizeof(HANDLE));

// The flags to hand on for `descriptor`, with its handle; 0 when the runtime has it closed or
// its handle would not reach the started program.
unsigned char InheritedDescriptorFlags(int descriptor, HANDLE& handle) {
    intptr_t osHandle = _get_osfhandle(descriptor);
    handle = reinterpret_cast<HANDLE>(osHandle);
    DWORD handleFlags = 0;
    if (osHandle == -1 || osHandle == -2 || !GetHandleInformation(handle, &handleFlags) ||
        !(handleFlags & HANDLE_FLAG_INHERIT))
        return 0;

    unsigned char flags = DescriptorOpen;
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR)
        flags |= DescriptorDevice;
    else if (type == FILE_TYPE_PIPE)
        flags |= DescriptorPipe;
    // The runtime tells a descriptor's mode only as the answer to a change: change it, put it back.
    int mode = _setmode(descriptor, _O_BINARY);
    if (mode != -1) {
        _setmode(descriptor, mode);
        if (!(mode & _O_BINARY))
            flags |= DescriptorText;
    }
    return flags;
}

// Fills `table` with the open, inheritable descriptors below the limit; returns its size in bytes.
int FillDescriptorTable(unsigned char (&table)[DescriptorTableCapacity]) {
    unsigned char flags[DescriptorLimit];
    HANDLE handles[DescriptorLimit];
    int count = 0;
    for (int descriptor = 0; descriptor < DescriptorLimit; ++descriptor) {
        flags[descriptor] = InheritedDescriptorFlags(descriptor, handles[descriptor]);
        if (flags[descriptor])
            count = descriptor + 1;
        else
            handles[descriptor] = INVALID_HANDLE_VALUE;
    }
    unsigned char* flagsAt = table + sizeof(int);
    unsigned char* handlesAt = flagsAt + count;
    memcpy(table, &count, sizeof(int));
    for (int descriptor = 0; descriptor < count; ++descriptor) {
        flagsAt[descriptor] = flags[descriptor];
        memcpy(handlesAt + descriptor * sizeof(HANDLE), &handles[descriptor], sizeof(HANDLE));
    }
    return sizeof(int) + count * (1 + sizeof(HANDLE));
}

// Room for the longest name Windows gives a file: 32767 characters and the closing zero (its
// native names count their bytes in 16 bits). In front, room for the "\\?\UNC" that lets a name of
// any length be opened.
constexpr DWORD WideNameCapacity = 32768;
constexpr int PrefixRoom = 8;
using WideName = wchar_t[PrefixRoom + WideNameCapacity];

// A file's volume and id, and its full name in the "\\?\" form. A file system that keeps 128-bit
// ids (ReFS, whose 64-bit indexes need not be unique) gives them through FileIdInfo (Windows 8 and
// later); before that, or where it is refused, the 64-bit index stands in.
struct FileIdentity {
    ULONGLONG Volume;
    unsigned char Id[16];
    const wchar_t* FullName;  // within the name it was identified by
};

// Identifies the file whose full name, `length` characters, starts at PrefixRoom in `name`,
// through a handle that asks for no access at all. The name gets the "\\?\" form, so that a name
// of MAX_PATH or more opens too.
bool Identify(WideName& name, DWORD length, FileIdentity& identity) {
    if (length == 0 || length >= WideNameCapacity)
        return false;
    wchar_t* full = name + PrefixRoom;
    if (full[0] == L'\\' && full[1] == L'\\' && (full[2] == L'?' || full[2] == L'.') && full[3] == L'\\') {
        // Already a long-name or device form.
    } else if (full[0] == L'\\' && full[1] == L'\\') {
        // \\server\share\... becomes \\?\UNC\server\share\...: "\\?\UNC" over the first backslash.
        full -= 6;
        memcpy(full, L"\\\\?\\UNC", 7 * sizeof(wchar_t));
    } else {
        full -= 4;
        memcpy(full, L"\\\\?\\", 4 * sizeof(wchar_t));
    }
    HANDLE file = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    memset(&identity, 0, sizeof identity);
    identity.FullName = full;
    FILE_ID_INFO id;
    BY_HANDLE_FILE_INFORMATION information;
    bool known = true;
    if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
        identity.Volume = id.VolumeSerialNumber;
        memcpy(identity.Id, &id.FileId, sizeof identity.Id);
    } else if (GetFileInformationByHandle(file, &information)) {
        identity.Volume = information.dwVolumeSerialNumber;
        memcpy(identity.Id, &information.nFileIndexLow, sizeof information.nFileIndexLow);
        memcpy(identity.Id + 4, &information.nFileIndexHigh, sizeof information.nFileIndexHigh);
    } else {
        known = false;
    }
    CloseHandle(file);
    return known;
}

// One file by volume and id. An id of all zeros tells nothing (some network file systems give it
// to every file): the full names, normalised by GetFullPathNameW, are compared instead, ignoring
// case as Windows does.
bool SameFile(const FileIdentity& one, const FileIdentity& other) {
    static const unsigned char NoId[sizeof one.Id] = {};
    if (memcmp(one.Id, NoId, sizeof NoId) == 0 || memcmp(other.Id, NoId, sizeof NoId) == 0)
        return CompareStringOrdinal(one.FullName, -1, other.FullName, -1, TRUE) == CSTR_EQUAL;
    return one.Volume == other.Volume && memcmp(one.Id, other.Id, sizeof one.Id) == 0;
}

// The launcher's own file, under whatever name or link: starting it would start a chain of
// launchers, each waiting for the next. Both names are taken wide: the resolved name as
// CreateProcessA reads it, through the ANSI code page, and the launcher's own in full, which the
// ANSI form would spell with "?" where a folder's name holds characters outside that code page.
bool IsLauncherItself(const char* resolved) {
    wchar_t program[MAX_PATH];  // the room the core resolves a name in
    if (MultiByteToWideChar(CP_ACP, 0, resolved, -1, program, MAX_PATH) == 0)
        return false;
    WideName foundName, launcherName;
    FileIdentity found, launcher;
    return Identify(foundName, GetFullPathNameW(program, WideNameCapacity, foundName + PrefixRoom, nullptr), found) &&
           Identify(launcherName, GetModuleFileNameW(nullptr, launcherName + PrefixRoom, WideNameCapacity), launcher) &&
           SameFile(found, launcher);
}

}  // namespace

int RunProgramAndWait(const char* resolved, const char* commandText) {
    // Any attributes pass, a directory's too: CreateProcessA refuses what is no program. The
    // launcher's own file counts as not startable.
    if (GetFileAttributesA(resolved) == INVALID_FILE_ATTRIBUTES || IsLauncherItself(resolved))
        return -1;
    // CreateProcessA may write into the command line, so it gets a copy.
    char command[CommandCapacity];
    if (CopyText(commandText, command, 0, CommandCapacity) < 0)
        return -1;

    unsigned char descriptors[DescriptorTableCapacity];
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.cbReserved2 = static_cast<WORD>(FillDescriptorTable(descriptors));
    startup.lpReserved2 = descriptors;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(resolved, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return -1;

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = static_cast<DWORD>(-1);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return static_cast<int>(exitCode);
}
