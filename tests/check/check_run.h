// Runs the real vgalaunch-check and gives what a platform needs for its cases; one file per
// platform (check_run_posix.cpp, check_run_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "fixture_files.h"

struct CheckRun {
    bool Ended = false;  // false: it did not end within the time-out and was killed
    int Status = -1;
    std::string Out;  // standard output, line ends as LF
    std::string Err;  // standard error, likewise
};

// Runs vgalaunch-check with `arguments` in `folder`, with `environment` changes ("NAME=value"
// sets, a bare "NAME" removes), capturing its output.
CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {});

// Environment changes under which no display accepts 640x480x8.
std::vector<std::string> RefusingEnvironment();

// Makes a display that accepts 640x480x8 ready, for the rest of the test program's run;
// `environment` gets what the tool and the launcher need to reach it. False, with `problem`,
// when none can be had.
bool AcceptingDisplay(std::vector<std::string>& environment, std::string& problem);

// The mode in force on the display that `environment` names, as the test sees it.
std::string DisplayNow(const std::vector<std::string>& environment);

// A file of that name that is no program the platform could start.
void WriteNonProgram(const TestFolder& folder, const std::string& name);

// Keeps Settings.ini in `folder` from being opened for reading until ReleaseSettings.
void MakeSettingsUnreadable(const TestFolder& folder);
void ReleaseSettings(const TestFolder& folder);
