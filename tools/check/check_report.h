// What the launcher would do in the current folder, found with the launcher's own operations and
// changing nothing: no mode is applied, no program started, and a guard taken to probe it is
// given back at once.
#pragma once

#include <string>
#include <vector>

#include "check_display.h"
#include "check_os.h"
#include "exit_status.h"
#include "launch/launch_decision.h"
#include "settings_review.h"

// What the launcher would do, with the tool's exit status for each.
enum class Outcome {
    Task = ExitTask,              // start the task program
    Fallback = ExitFallback,      // start the fallback program "Morlix.exe"
    Nothing = ExitNothing,        // start nothing: no task program named, or it is missing or no program
    EndsAtOnce = ExitEndsAtOnce,  // end at once: another launcher for the project holds the guard
};

// What the launcher would do with the display.
enum class DisplayAction {
    Untouched,      // refused, or the run ends at once: the display is left alone
    NoSwitch,       // accepted, but no task program is named: no switch, nothing started
    SwitchAndBack,  // accepted, but the task program cannot be started: 640 x 480 and straight back
    SwitchForRun,   // accepted: 640 x 480 for the task program's run, then the recorded mode again
};

// A program file as the runner would look for it.
struct ProgramLook {
    std::string Name;           // empty: no program
    bool NameResolved = false;  // false: the resolved name would not fit, so nothing is started
    std::string ResolvedName;
    ProgramProbe Probe = {ProgramState::Missing, "", ""};
    std::string RunsIn;                      // the folder it runs in, which is the launcher's; empty: no program
    std::vector<std::string> Compatibility;  // the task program's layers (Windows), each as written
};

struct CheckReport {
    std::string Folder;
    SettingsReview Review;
    GuardState Guard;
    std::string GuardReason;        // why a named project has no guard; empty otherwise
    std::string GuardFolder;        // where the guard's lock files lie (Linux); empty on Windows
    std::string GuardFolderReason;  // why there
    std::string GuardCode;          // the same as a fixed word, also for an empty project name
    std::string GuardHolder;        // how to find the launcher that holds the guard; empty when none does
    long GuardHolderPid = 0;        // its process id, where the platform tells it
    ModeFacts Mode;                 // the mode in force
    std::string ModeCode;           // why none was recorded, as a fixed word; empty when one was
    LeaseReport Lease;              // the display lease left on the display (Linux)
    bool TargetAccepted;
    std::string Refusal;      // why the launcher would not switch; empty when it would
    std::string RefusalCode;  // the same as a fixed word
    std::string Remedy;       // how to get a display that accepts the mode; empty when it does
    DisplayAction Action;
    ProgramLook Task;     // the task program, looked at on every display
    StartedProgram Role;  // the program the launcher would start once it holds the guard
    ProgramLook Started;  // that program (the task program, "Morlix.exe", or none)
    Outcome Result;
    std::string ColourAdvice;  // what the task program gets in colours and how to give it 256; may be empty
    std::string NextStep;      // the one thing to do, for a person
};

CheckReport MakeReport();

// Whether the launcher would go for the fallback program and find none.
bool FallbackMissing(const CheckReport& report);
