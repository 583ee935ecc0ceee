// Settings.ini read exactly as the launcher reads it, with a note of every setting that silently
// goes wrong.
#pragma once

#include <string>
#include <vector>

#include "launch/read_launch_settings.h"
#include "warning_kinds.h"

struct SettingsWarning {
    WarningKind Kind;
    std::string Token;    // the token it is about, byte for byte; empty when there is none
    std::string Message;  // the same in words, with the fix and, for a place in the file, its line
    int Line = 0;         // the line of Settings.ini it is about, from 1; 0 when it is about no place
    std::string Fix;      // the one thing to do about it, also at the end of Message; may be empty
};

// A warning; `what` and `fix` make up its message, after "Line N: " where it has a line.
SettingsWarning MakeWarning(WarningKind kind, int line, const std::string& token, const std::string& what,
                            const std::string& fix);

struct SettingsReview {
    SettingsFileState File;
    LaunchSettings Settings;  // what the launcher would use: empty fields when the file was not read
    std::vector<SettingsWarning> Warnings;
};

SettingsReview ReviewSettings();
