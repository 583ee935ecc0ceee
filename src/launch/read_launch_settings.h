// Settings.ini in the current directory, opened through the platform's file access and scanned by
// the settings reader.
#pragma once

#include "launch/platform.h"
#include "settings/settings_reader.h"

// Scans Settings.ini and closes it. A file that is missing or cannot be read gives empty fields.
// `observer` listens to the scan and `fileState` receives what became of the open; either may be null.
LaunchSettings ReadLaunchSettings(const SettingsObserver* observer = nullptr, SettingsFileState* fileState = nullptr);
