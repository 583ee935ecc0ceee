// The words of the check report's values, shared by its text and its JSON.
#pragma once

#include "check_report.h"
#include "try_run.h"
#include "wording.h"

// Pairs the values of the report's enums with a short fixed word and a phrase for a person, one
// constant table per enum. A caller picks the table that matches its enum and finds the row by
// value, as ProgramStateWord does through EntryOf. Words repeat between tables ("missing", "none",
// "held", "nothing"), so a word has a meaning only together with the table it came from.
inline constexpr Wording<SettingsFileState> SettingsFileWording[] = {
    {SettingsFileState::Opened, "found", "Settings.ini found"},
    {SettingsFileState::Missing, "missing", "Settings.ini is missing: the launcher reads empty values"},
    {SettingsFileState::IsDirectory, "directory", "Settings.ini is a directory: the launcher reads empty values"},
    {SettingsFileState::Unreadable, "unreadable", "Settings.ini cannot be read: the launcher reads empty values"},
};

// The words don't follow the enumerators' names: Owned reads "free", since holding the guard shows
// that no other launcher has it.
inline constexpr Wording<GuardState> GuardWording[] = {
    {GuardState::Owned, "free", "free: no launcher for this project is running"},
    {GuardState::Taken, "held", "held by a running launcher for this project"},
    {GuardState::NotCreated, "none",
     "none for this name: the launcher runs without one and excludes no other launcher"},
};

// The first two phrases end in a blank so that a program's name can follow directly; the third is
// complete in itself.
inline constexpr Wording<StartedProgram> RoleWording[] = {
    {StartedProgram::Task, "task", "the task program "},
    {StartedProgram::Fallback, "fallback", "the fallback program "},
    {StartedProgram::None, "none", "none: the settings name no task program"},
};

inline constexpr Wording<ProgramState> ProgramStateWording[] = {
    {ProgramState::Startable, "startable", "found"},
    {ProgramState::Missing, "missing", "missing"},
    {ProgramState::Directory, "directory", "a directory, which cannot be started"},
    {ProgramState::NotStartable, "not-startable", "cannot be started"},
    {ProgramState::Launcher, "launcher", "would start nothing: it is the launcher itself"},
};

// Two phrases begin with "none:", so only the word tells Untouched from NoSwitch at a glance.
inline constexpr Wording<DisplayAction> ActionWording[] = {
    {DisplayAction::Untouched, "untouched", "none: the launcher leaves the display alone"},
    {DisplayAction::NoSwitch, "no-switch",
     "none: no task program is named, so the launcher switches nothing and starts nothing"},
    {DisplayAction::SwitchAndBack, "switch-and-back",
     "to 640 x 480 and straight back: the task program cannot be started, so the screen only flashes"},
    {DisplayAction::SwitchForRun, "switch-for-run",
     "to 640 x 480 for the task program's run, then back to the mode in force now"},
};

// The fallback's file name is spelt out in its row, so renaming that program means changing this
// text too.
inline constexpr Wording<Outcome> OutcomeWording[] = {
    {Outcome::Task, "task", "the launcher would start the task program"},
    {Outcome::Fallback, "fallback", "the launcher would start the fallback program \"Morlix.exe\""},
    {Outcome::Nothing, "nothing", "the launcher would start nothing"},
    {Outcome::EndsAtOnce, "ends-at-once", "the launcher would end at once, since another launcher holds the guard"},
};

// A program's state as a word: its probe's, "none" with no program, "name-too-long" where the
// resolved name would not fit.
inline const char* ProgramStateWord(const ProgramLook& look) {
    // Tested first: without a name, neither NameResolved nor the probe counts.
    if (look.Name.empty())
        return "none";
    // This must precede the probe: an unresolved name whose Probe.State is Missing gives
    // "name-too-long", not "missing".
    if (!look.NameResolved)
        return "name-too-long";
    return EntryOf(ProgramStateWording, look.Probe.State).Word;
}

// NoProbe's phrase, unlike the others, doesn't say what became of the display.
inline constexpr Wording<TryState> TryStateWording[] = {
    {TryState::Ran, "ran", "the probe ran in 640 x 480, and the recorded mode went back"},
    {TryState::Refused, "refused", "the display refuses: nothing changed"},
    {TryState::Nothing, "nothing", "no task program is named: nothing changed"},
    {TryState::Held, "held", "another launcher for this project holds the guard: nothing done"},
    {TryState::NoProbe, "no-probe", "the probe told nothing"},
};
