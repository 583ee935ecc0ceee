// What the system tests need of their platform, one file per platform.
#pragma once

#include <string>
#include <vector>

extern const char PathListSeparator;  // between the folders of PATH

// Whether a command line of exactly "--help" or "--version" is answered (Linux, where the
// launcher is a command in a terminal) rather than ignored like any other (Windows).
extern const bool AnswersHelpWords;

// Environment entries for a launcher that must find no display that accepts 640x480x8.
std::vector<std::string> RefusingDisplayEnvironment();

// Makes a display that accepts 640x480x8 ready for the launcher; `environment` gets the entries
// the launcher needs to reach it. False, with `reason`, when none can be had here.
bool StartAcceptingDisplay(std::vector<std::string>& environment, std::string& reason);
void StopAcceptingDisplay();

// Width and height in force on that display as the test sees it, e.g. "1024x768".
std::string DisplaySize();

// A task name with a directory part: the value written in Settings.ini (without ".exe"), where the
// program lies relative to the test folder, and the name its records carry.
struct TaskNameCase {
    std::string SettingsValue;
    std::string Location;
    std::string RecordName;
};

// The cases for a test folder at `folder`.
std::vector<TaskNameCase> TaskNameCases(const std::string& folder);
