#include "check_report.h"

#include <cstdio>

#include "launch/launch_sequence.h"
#include "launch/program_name.h"
#include "check_system.h"
#include "text_form.h"

namespace {

const char TargetModeText[] = "640 x 480 at 8 bits per pixel";

ProgramLook LookAt(const std::string& name) {
    ProgramLook look;
    look.Name = name;
    if (name.empty())
        return look;
    char resolved[ResolvedNameCapacity];
    look.NameResolved = ResolveProgramName(name.c_str(), resolved);
    if (!look.NameResolved)
        return look;
    look.ResolvedName = resolved;
    look.Probe = ProbeProgram(resolved);
    return look;
}

bool Startable(const ProgramLook& look) {
    return !look.Name.empty() && look.NameResolved && look.Probe.State == ProgramState::Startable;
}

// The launcher's choice once it holds the guard: the task program on an accepted display (none
// when no task program is named), the fallback program on a refused one.
void ChooseProgram(CheckReport& report) {
    const char* task = report.Review.Settings.TaskProgram;
    report.Role = !report.TargetAccepted ? ProgramRole::Fallback : task[0] ? ProgramRole::Task : ProgramRole::None;
    if (report.Role == ProgramRole::Fallback)
        report.Started = LookAt(FallbackProgram);
    else if (report.Role == ProgramRole::Task)
        report.Started = report.Task;
}

DisplayAction ActionOf(const CheckReport& report) {
    if (report.Guard == GuardState::Taken || !report.TargetAccepted)
        return DisplayAction::Untouched;
    if (report.Role == ProgramRole::None)
        return DisplayAction::NoSwitch;
    return Startable(report.Started) ? DisplayAction::SwitchForRun : DisplayAction::SwitchAndBack;
}

Outcome OutcomeOf(const CheckReport& report) {
    if (report.Guard == GuardState::Taken)
        return Outcome::EndsAtOnce;
    if (!Startable(report.Started))
        return Outcome::Nothing;
    return report.Role == ProgramRole::Task ? Outcome::Task : Outcome::Fallback;
}

// Each enum's words in one table: the word that scripts read in the JSON, and the line or phrase
// that a person reads.
template <typename Enum>
struct Wording {
    Enum Value;
    const char* Word;
    const char* Line;
};

template <typename Enum, size_t Count>
const Wording<Enum>& WordingOf(const Wording<Enum> (&table)[Count], Enum value) {
    for (const Wording<Enum>& entry : table) {
        if (entry.Value == value)
            return entry;
    }
    return table[0];
}

const Wording<SettingsFileState> SettingsFileWording[] = {
    {SettingsFileState::Opened, "found", "Settings.ini found"},
    {SettingsFileState::Missing, "missing", "Settings.ini is missing: the launcher reads empty values"},
    {SettingsFileState::IsDirectory, "directory", "Settings.ini is a directory: the launcher reads empty values"},
    {SettingsFileState::Unreadable, "unreadable", "Settings.ini cannot be read: the launcher reads empty values"},
};

const Wording<GuardState> GuardWording[] = {
    {GuardState::Owned, "free", "free: no launcher for this project is running"},
    {GuardState::Taken, "held", "held by a running launcher for this project"},
    {GuardState::NotCreated, "none",
     "none for this name: the launcher runs without one and excludes no other launcher"},
};

const Wording<ProgramRole> RoleWording[] = {
    {ProgramRole::Task, "task", "the task program "},
    {ProgramRole::Fallback, "fallback", "the fallback program "},
    {ProgramRole::None, "none", "none: the settings name no task program"},
};

const Wording<ProgramState> ProgramStateWording[] = {
    {ProgramState::Startable, "startable", "found"},
    {ProgramState::Missing, "missing", "missing"},
    {ProgramState::Directory, "directory", "a directory, which cannot be started"},
    {ProgramState::NotStartable, "not-startable", "cannot be started"},
};

const Wording<DisplayAction> ActionWording[] = {
    {DisplayAction::Untouched, "untouched", "none: the launcher leaves the display alone"},
    {DisplayAction::NoSwitch, "no-switch",
     "none: no task program is named, so the launcher switches nothing and starts nothing"},
    {DisplayAction::SwitchAndBack, "switch-and-back",
     "to 640 x 480 and straight back: the task program cannot be started, so the screen only flashes"},
    {DisplayAction::SwitchForRun, "switch-for-run",
     "to 640 x 480 for the task program's run, then back to the mode in force now"},
};

const Wording<Outcome> OutcomeWording[] = {
    {Outcome::Task, "task", "the launcher would start the task program"},
    {Outcome::Fallback, "fallback", "the launcher would start the fallback program \"Morlix.exe\""},
    {Outcome::Nothing, "nothing", "the launcher would start nothing"},
    {Outcome::EndsAtOnce, "ends-at-once", "the launcher would end at once, since another launcher holds the guard"},
};

const char* ProgramStateWord(const ProgramLook& look) {
    if (look.Name.empty())
        return "none";
    if (!look.NameResolved)
        return "name-too-long";
    return WordingOf(ProgramStateWording, look.Probe.State).Word;
}

// Where the runner would look for the program and what it finds there.
std::string LookLine(const ProgramLook& look) {
    if (!look.NameResolved)
        return Quoted(look.Name) + ": the name is too long to start";
    std::string line = Quoted(look.Name) + ", looked for as " + Quoted(look.ResolvedName) + ": " +
                       WordingOf(ProgramStateWording, look.Probe.State).Line;
    return look.Probe.Detail.empty() ? line : line + " (" + look.Probe.Detail + ")";
}

std::string TaskLine(const CheckReport& report) {
    return report.Task.Name.empty() ? "none named" : LookLine(report.Task);
}

std::string ProgramLine(const CheckReport& report) {
    const char* role = WordingOf(RoleWording, report.Role).Line;
    return report.Role == ProgramRole::None ? role : role + LookLine(report.Started);
}

std::string TargetLine(const CheckReport& report) {
    return std::string(TargetModeText) +
           (report.TargetAccepted ? ": accepted (tested only)"
                                   : ": refused" + (report.Refusal.empty() ? "" : ": " + report.Refusal));
}

std::string OutcomeLine(const CheckReport& report) {
    return WordingOf(OutcomeWording, report.Result).Line + std::string(" (exit status ") +
           std::to_string(static_cast<int>(report.Result)) + ")";
}

void AddLine(std::string& out, const char* label, const std::string& text) {
    out += label;
    out += text;
    out += '\n';
}

// "60" or "59.95": a refresh rate as a JSON number.
std::string RateNumber(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hz);
    std::string number = text;
    while (number.back() == '0')
        number.pop_back();
    if (number.back() == '.')
        number.pop_back();
    return number;
}

std::string JsonLook(const ProgramLook& look) {
    return ",\"name\":" + JsonString(look.Name) + ",\"resolved\":" + JsonString(look.ResolvedName) +
           ",\"state\":\"" + ProgramStateWord(look) + "\",\"detail\":" + JsonString(look.Probe.Detail);
}

std::string JsonDisplay(const CheckReport& report) {
    const ModeFacts& mode = report.Mode;
    auto number = [&](int value) { return mode.Known ? std::to_string(value) : std::string("null"); };
    std::string out = "{\"current\":" + JsonString(mode.Text);
    out += ",\"known\":" + std::string(mode.Known ? "true" : "false");
    out += ",\"width\":" + number(mode.Width) + ",\"height\":" + number(mode.Height);
    out += ",\"bits_per_pixel\":" + number(mode.BitsPerPixel);
    out += ",\"refresh_hz\":" + (mode.Known && mode.RefreshHz > 0 ? RateNumber(mode.RefreshHz) : "null");
    out += ",\"target_accepted\":" + std::string(report.TargetAccepted ? "true" : "false");
    out += ",\"refusal\":" + JsonString(report.Refusal);
    out += ",\"action\":\"" + std::string(WordingOf(ActionWording, report.Action).Word) + "\"}";
    return out;
}

}  // namespace

CheckReport MakeReport() {
    CheckReport report;
    report.Folder = CurrentFolder();
    report.Review = ReviewSettings();
    const LaunchSettings& settings = report.Review.Settings;
    GuardAnswer guard;
    report.Guard = ProbeGuard(settings.ProjectName, &guard);
    if (report.Guard == GuardState::NotCreated && settings.ProjectName[0]) {
        report.GuardReason = GuardRefusal(settings.ProjectName, guard);
        report.Review.Warnings.push_back(SettingsWarning{
            "guard-not-taken", settings.ProjectName,
            "No guard is taken for the project name " + Quoted(settings.ProjectName) + ": " + report.GuardReason +
                ". The launcher runs all the same, and launchers for this project do not exclude one another."});
    }
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    SaveCurrentMode(savedMode);
    report.Mode = DescribeMode(savedMode);
    bool tested = TestTargetMode(targetMode);
    // As the launcher decides: a mode that was not recorded is never switched away from.
    report.TargetAccepted = tested && NamesMode(savedMode);
    if (!tested)
        report.Refusal = ExplainRefusal(targetMode);
    else if (!report.TargetAccepted)
        report.Refusal = "the mode in force could not be recorded, so the launcher could not put it back and "
                         "leaves the display alone";
    report.Task = LookAt(settings.TaskProgram);
    ChooseProgram(report);
    report.Action = ActionOf(report);
    report.Result = OutcomeOf(report);
    return report;
}

std::string TextReport(const CheckReport& report) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out;
    AddLine(out, "Folder:        ", Quoted(report.Folder));
    AddLine(out, "Settings file: ", WordingOf(SettingsFileWording, report.Review.File).Line);
    AddLine(out, "ProjectName:   ", Quoted(settings.ProjectName));
    AddLine(out, "TaskProgram:   ", Quoted(settings.TaskProgram));
    if (report.Review.Warnings.empty())
        AddLine(out, "Warnings:      ", "none");
    else
        AddLine(out, "Warnings:", "");
    for (const SettingsWarning& warning : report.Review.Warnings)
        AddLine(out, "  - ", warning.Message);
    AddLine(out, "Guard:         ", WordingOf(GuardWording, report.Guard).Line);
    AddLine(out, "Display:       ", report.Mode.Text);
    AddLine(out, "Target mode:   ", TargetLine(report));
    AddLine(out, "Switch:        ", WordingOf(ActionWording, report.Action).Line);
    AddLine(out, "Task program:  ", TaskLine(report));
    AddLine(out, "Program:       ", ProgramLine(report));
    AddLine(out, "Outcome:       ", OutcomeLine(report));
    return out;
}

std::string JsonReport(const CheckReport& report) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
    out += ",\"format_version\":" + std::to_string(JsonFormatVersion);
    out += ",\"folder\":" + JsonString(report.Folder);
    out += ",\"settings_file\":\"" + std::string(WordingOf(SettingsFileWording, report.Review.File).Word) + "\"";
    out += ",\"project_name\":" + JsonString(settings.ProjectName);
    out += ",\"task_program\":" + JsonString(settings.TaskProgram);
    out += ",\"warnings\":[";
    for (size_t i = 0; i < report.Review.Warnings.size(); ++i) {
        const SettingsWarning& warning = report.Review.Warnings[i];
        out += i ? ",{" : "{";
        out += "\"kind\":" + JsonString(warning.Kind) + ",\"token\":" + JsonString(warning.Token) +
               ",\"message\":" + JsonString(warning.Message) + "}";
    }
    out += "],\"guard\":\"" + std::string(WordingOf(GuardWording, report.Guard).Word) + "\"";
    out += ",\"guard_reason\":" + JsonString(report.GuardReason);
    out += ",\"display\":" + JsonDisplay(report);
    out += ",\"task\":{" + JsonLook(report.Task).substr(1) + "}";
    out += ",\"program\":{\"role\":\"" + std::string(WordingOf(RoleWording, report.Role).Word) + "\"" + JsonLook(report.Started) + "}";
    out += ",\"outcome\":\"" + std::string(WordingOf(OutcomeWording, report.Result).Word) + "\"";
    out += ",\"exit_status\":" + std::to_string(static_cast<int>(report.Result)) + "}\n";
    return out;
}
