// Settings.ini read exactly as the launcher reads it, with a note of every setting that silently
// goes wrong.
#pragma once

#include <string>
#include <vector>

#include "launch/read_launch_settings.h"

struct SettingsWarning {
    std::string Kind;     // a fixed word for scripts, e.g. "task-value-unquoted"
    std::string Token;    // the token it is about, byte for byte; empty when there is none
    std::string Message;  // the same in words
};

struct SettingsReview {
    SettingsFileState File;
    LaunchSettings Settings;  // what the launcher would use: empty fields when the file was not read
    std::vector<SettingsWarning> Warnings;
};

SettingsReview ReviewSettings();
