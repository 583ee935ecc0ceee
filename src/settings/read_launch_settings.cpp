// Settings.ini from the current directory, through the platform's file access.
#include "settings/launch_settings.h"
#include "settings/settings_file.h"

const char SettingsFileName[] = "Settings.ini";

namespace {
// Has the signature of ReadBytesFunction; `file` is the context given to ByteSource below.
int ReadFromFile(void* file, unsigned char* buffer, int capacity) { return ReadSettingsFile(file, buffer, capacity); }
}  // namespace

LaunchSettings ReadLaunchSettings() {
    SettingsFile file;
    if (OpenSettingsFile(file) != SettingsFileState::Opened) {
        // LaunchSettings has no initializers, so each text needs its own terminator to read as
        // empty.
        LaunchSettings empty;
        empty.ProjectName[0] = '\0';
        empty.TaskProgram[0] = '\0';
        return empty;
    }
    // The scan reads through the address of the local `file`, so the close must wait until it
    // returns.
    LaunchSettings settings = ScanSettings(ByteSource{ReadFromFile, &file}, nullptr);
    CloseSettingsFile(file);
    return settings;
}
