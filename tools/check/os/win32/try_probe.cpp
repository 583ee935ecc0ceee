// The probe's folder and files on Windows: a new folder in the user's temporary folder, which
// takes that folder's permissions (the user's own).
#include <windows.h>

#include <string>

#include "text_form.h"
#include "try_probe.h"

namespace {

const char ProbeFileName[] = "vgalaunch-try-probe.exe";

std::string Within(const std::string& folder, const char* name) { return folder + "\\" + name; }

// With -1 as the source length, both calls count the closing null, so "ab" gives three wide
// characters. That null stays inside the returned string: pass the result on through c_str(), and
// append nothing to it. A failed conversion yields a single null, which c_str() shows as an empty
// name.
std::wstring Wide(const std::string& name) {
    int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &wide[0], length);
    return wide;
}

// Where the runner could not find a name that the ANSI code page cannot spell.
bool Spelt(const std::string& name) { return name.find('?') == std::string::npos; }

// Returns the new folder's path without a closing backslash, or an empty string with the reason in
// problem.
std::string NewFolder(std::string& problem) {
    char temp[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length > MAX_PATH) {
        problem = "the temporary folder cannot be told";
        return "";
    }
    std::string parent(temp, length);
    // Windows allows no '?' in a file name, so one found here was put in by the conversion to the
    // ANSI code page, and the path would name no real folder.
    if (!Spelt(parent)) {
        problem = "the temporary folder's name " + Quoted(parent) +
                  " holds characters that this computer's code page "
                  "cannot spell, so no program could be started from it";
        return "";
    }
    // Within puts in its own backslash: "C:\Temp\" has to become "C:\Temp" first, or the joined
    // path would hold two.
    if (parent.back() == '\\')
        parent.pop_back();
    // CreateDirectoryA fails on a name that exists, so a folder returned here is new. A leftover
    // from an earlier process with the same id only moves the loop on to the next number; with
    // another error a new number would not help, so the loop ends.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string folder =
            Within(parent,
                   (ProbeFolderPrefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt)).c_str());
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    problem = "no folder can be made for the probe in " + Quoted(parent);
    return "";
}

// A file that was just in use (the probe's program, as its process ends) may stay locked a moment.
void Delete(const std::string& name) {
    // Up to 40 tries with 50 ms between them, about two seconds in all. After that the file is
    // left where it is and the caller is not told.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (DeleteFileA(name.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
            return;
        Sleep(50);
    }
}

}  // namespace

// After true, the folder and the copy are the caller's to remove with RemoveProbe. After false,
// RemoveProbe has already run here or no folder was made.
bool MakeProbe(ProbePlace& place, std::string& problem) {
    place.Folder = NewFolder(problem);
    if (place.Folder.empty())
        return false;
    place.Program = Within(place.Folder, ProbeFileName);
    wchar_t own[32768];
    DWORD length = GetModuleFileNameW(nullptr, own, sizeof own / sizeof own[0]);
    // A length equal to the buffer size means a path that was cut off, so it counts as a failure.
    // TRUE makes the copy fail where the target exists. The source path stays wide, so this
    // program's own folder may hold characters outside the ANSI code page.
    if (length > 0 && length < sizeof own / sizeof own[0] && CopyFileW(own, Wide(place.Program).c_str(), TRUE))
        return true;
    problem = "the probe cannot be copied to " + Quoted(place.Program);
    RemoveProbe(place);
    return false;
}

bool ReadFindings(const ProbePlace& place, ScreenSeen& seen) {
    // RunProbe shares its file with nobody while it writes, so this open fails until the probe has
    // closed it. Read the findings after the probe has ended.
    HANDLE file = CreateFileA(Within(place.Folder, FindingsFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    bool read = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0;
    CloseHandle(file);
    return read && FindingsFrom(std::string(buffer, got), seen);
}

void RemoveProbe(ProbePlace& place) {
    if (place.Folder.empty())
        return;
    // RemoveDirectoryA takes only an empty folder, so both files have to go first.
    Delete(Within(place.Folder, FindingsFileName));
    Delete(place.Program);
    RemoveDirectoryA(place.Folder.c_str());
    place = ProbePlace{};
}

// The findings go beside the program file the probe runs from, in a file that must be new.
int RunProbe() {
    char path[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that fills the buffer was cut off; it becomes an empty name, finds no backslash and
    // ends the run with 1.
    std::string name(path, length < sizeof path ? length : 0);
    size_t backslash = name.find_last_of('\\');
    // The folder is checked before the screen is looked at and before a file is made, so a start
    // from another folder leaves nothing behind.
    if (backslash == std::string::npos || !IsProbeFolder(name.substr(0, backslash), '\\'))
        return 1;
    ScreenSeen seen;
    SeeScreen(seen);
    std::string findings = FindingsBytes(seen);
    HANDLE file = CreateFileA(Within(name.substr(0, backslash), FindingsFileName).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    bool whole = WriteFile(file, findings.data(), static_cast<DWORD>(findings.size()), &written, nullptr) &&
                 written == findings.size();
    // CloseHandle stands first so that the handle is closed after a failed write too. Exit status
    // 0 means that each byte was written and the close succeeded.
    return CloseHandle(file) && whole ? 0 : 1;
}
