// Read-only access to Settings.ini in the current directory, shared with other processes.
#include <windows.h>

#include "launch/platform.h"

// Opens the settings file, reads it in sequence and closes it. The handle in the SettingsFile
// record is the only state the three calls share, so reading and closing follow an open that
// returned Opened.
SettingsFileState OpenSettingsFile(SettingsFile& file) {
    HANDLE handle = CreateFileA(SettingsFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    file.Handle = handle;
    if (handle != INVALID_HANDLE_VALUE) {
        // Only a disk file is read: a device or a pipe might never end.
        if (GetFileType(handle) == FILE_TYPE_DISK)
            return SettingsFileState::Opened;
        CloseHandle(handle);
        file.Handle = INVALID_HANDLE_VALUE;
        return SettingsFileState::Unreadable;
    }
    // Taken before GetFileAttributesA below, which can overwrite the thread's last error.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return SettingsFileState::Missing;
    // CreateFileA without FILE_FLAG_BACKUP_SEMANTICS refuses a directory much as it refuses a
    // protected file, so the attributes tell the two apart.
    DWORD attributes = GetFileAttributesA(SettingsFileName);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SettingsFileState::IsDirectory;
    return SettingsFileState::Unreadable;
}

int ReadSettingsFile(void* file, unsigned char* buffer, int capacity) {
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with got at 0, so the caller sees the same 0 for
    // the end and for a failure.
    if (!ReadFile(static_cast<SettingsFile*>(file)->Handle, buffer, static_cast<DWORD>(capacity), &got, nullptr))
        return 0;
    return static_cast<int>(got);
}

void CloseSettingsFile(SettingsFile& file) { CloseHandle(file.Handle); }
