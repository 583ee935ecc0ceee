/*
 * Opens the file, lets ScanSettings pull its bytes through ReadSettingsFile and closes it; a
 * failed open skips scan and close.
 */
#include "launch/read_launch_settings.h"

const char SettingsFileName[] = "Settings.ini";

LaunchSettings ReadLaunchSettings(const SettingsObserver* observer, SettingsFileState* fileState) {
    SettingsFile file;
    SettingsFileState state = OpenSettingsFile(file);
    // Stored before the early return, so the caller learns of a failed open too.
    if (fileState)
        *fileState = state;
    if (state != SettingsFileState::Opened) {
        LaunchSettings empty;
        empty.ProjectName[0] = '\0';
        empty.TaskProgram[0] = '\0';
        return empty;
    }
    LaunchSettings settings = ScanSettings(ByteSource{ReadSettingsFile, &file}, observer);
    CloseSettingsFile(file);
    return settings;
}
