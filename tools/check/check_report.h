// What the launcher would do in the current folder, found with the launcher's own operations and
// changing nothing: no mode is applied, no program started, and a guard taken to probe it is
// given back at once.
#pragma once

#include <string>

#include "check_platform.h"
#include "settings_review.h"

// What the launcher would do, with the tool's exit status for each.
enum class Outcome {
    Task = 0,        // start the task program
    Fallback = 3,    // start the fallback program "Morlix.exe"
    Nothing = 4,     // start nothing: no task program named, or the program is missing or no program
    EndsAtOnce = 5,  // end at once: another launcher for the project holds the guard
};

enum class ProgramRole { Task, Fallback, None };

struct CheckReport {
    std::string Folder;
    SettingsReview Review;
    GuardState Guard;
    std::string CurrentMode;
    bool TargetAccepted;
    ProgramRole Role;         // the program the launcher would start once it holds the guard
    std::string ProgramName;  // empty for ProgramRole::None
    bool NameResolved;        // false: the resolved name would not fit, so nothing is started
    std::string ResolvedName;
    ProgramProbe Probe;
    Outcome Result;
};

CheckReport MakeReport();

std::string TextReport(const CheckReport& report);
std::string JsonReport(const CheckReport& report);
