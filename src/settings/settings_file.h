// The platform's read-only access to Settings.ini; each platform provides it in its own file.
#pragma once

#include "settings/launch_settings.h"

enum class SettingsFileState { Opened, Missing, IsDirectory, Unreadable };

struct SettingsFile {
    long long Handle;  // the platform's descriptor or handle
};

extern const char SettingsFileName[];  // "Settings.ini"

// Opens the file for reading only, only if it exists, sharing it with other readers and writers.
SettingsFileState OpenSettingsFile(SettingsFile& file);
// Reads the next bytes; 0 at the end of the file or on a read error.
int ReadSettingsFile(void* file, unsigned char* buffer, int capacity);
void CloseSettingsFile(SettingsFile& file);
