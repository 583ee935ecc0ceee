// --try: the launcher's own sequence carried out for real in the current folder, with a probe in
// place of the task program, which tells what a program started here really gets of the display.
#pragma once

#include <string>

#include "check_display.h"
#include "exit_status.h"

enum class TryState {
    Ran,      // the probe ran in the target mode, and the recorded mode went back
    Refused,  // the display refuses: nothing changed; the launcher would start the fallback program
    Nothing,  // no task program named: nothing changed; the launcher would switch nothing
    Held,     // another launcher for the project holds the guard: nothing done
    NoProbe,  // no probe could be made (nothing changed), or it ran and wrote nothing
};

struct TryReport {
    std::string Folder;
    std::string TaskProgram;
    TryState State = TryState::Nothing;
    std::string Refusal;  // why the display refuses (Refused)
    std::string RefusalCode;
    std::string GuardHolder;  // how to find the launcher that holds the guard (Held)
    ModeFacts Before{};       // the mode recorded before the switch
    bool Switched = false;    // the target mode was applied for the probe's run
    ScreenSeen Seen{};        // what the probe saw (Ran)
    std::string Problem;      // why there are no findings (NoProbe)
    bool Restored = true;     // the display shows the recorded mode again: true where it was not switched
    ModeFacts After{};        // the mode in force afterwards (Switched)
    int Status = ExitNothing;
    std::string NextStep;
};

TryReport TryHere();

std::string TryText(const TryReport& report, int width);
std::string TryJson(const TryReport& report);
