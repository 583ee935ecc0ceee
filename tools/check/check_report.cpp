#include "check_report.h"

#include <cstdio>

#include "launch/launch_sequence.h"
#include "launch/program_name.h"
#include "check_system.h"
#include "text_form.h"

namespace {

const char TargetModeText[] = "640 x 480 at 8 bits per pixel";

// The guard as the launcher would find it: taken here and given back at once.
GuardState ProbeGuard(const char* projectName) {
    InstanceGuard guard;
    GuardState state = CreateInstanceGuard(projectName, guard);
    CloseInstanceGuard(guard);
    return state;
}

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

const char* FileStateWord(SettingsFileState state) {
    switch (state) {
    case SettingsFileState::Opened: return "found";
    case SettingsFileState::Missing: return "missing";
    case SettingsFileState::IsDirectory: return "directory";
    case SettingsFileState::Unreadable: return "unreadable";
    }
    return "";
}

const char* GuardWord(GuardState state) {
    switch (state) {
    case GuardState::Owned: return "free";
    case GuardState::Taken: return "held";
    case GuardState::NotCreated: return "none";
    }
    return "";
}

const char* RoleWord(ProgramRole role) {
    switch (role) {
    case ProgramRole::Task: return "task";
    case ProgramRole::Fallback: return "fallback";
    case ProgramRole::None: return "none";
    }
    return "";
}

const char* ProgramStateWord(const ProgramLook& look) {
    if (look.Name.empty())
        return "none";
    if (!look.NameResolved)
        return "name-too-long";
    switch (look.Probe.State) {
    case ProgramState::Startable: return "startable";
    case ProgramState::Missing: return "missing";
    case ProgramState::Directory: return "directory";
    case ProgramState::NotStartable: return "not-startable";
    }
    return "";
}

const char* ActionWord(DisplayAction action) {
    switch (action) {
    case DisplayAction::Untouched: return "untouched";
    case DisplayAction::NoSwitch: return "no-switch";
    case DisplayAction::SwitchAndBack: return "switch-and-back";
    case DisplayAction::SwitchForRun: return "switch-for-run";
    }
    return "";
}

const char* OutcomeWord(Outcome outcome) {
    switch (outcome) {
    case Outcome::Task: return "task";
    case Outcome::Fallback: return "fallback";
    case Outcome::Nothing: return "nothing";
    case Outcome::EndsAtOnce: return "ends-at-once";
    }
    return "";
}

std::string SettingsFileLine(SettingsFileState state) {
    switch (state) {
    case SettingsFileState::Opened: return "Settings.ini found";
    case SettingsFileState::Missing: return "Settings.ini is missing: the launcher reads empty values";
    case SettingsFileState::IsDirectory: return "Settings.ini is a directory: the launcher reads empty values";
    case SettingsFileState::Unreadable: return "Settings.ini cannot be read: the launcher reads empty values";
    }
    return "";
}

std::string GuardLine(const CheckReport& report) {
    switch (report.Guard) {
    case GuardState::Owned: return "free: no launcher for this project is running";
    case GuardState::Taken: return "held by a running launcher for this project";
    case GuardState::NotCreated:
        return "none for this name: the launcher runs without one and excludes no other launcher";
    }
    return "";
}

// Where the runner would look for the program and what it finds there.
std::string LookLine(const ProgramLook& look) {
    if (!look.NameResolved)
        return Quoted(look.Name) + ": the name is too long to start";
    std::string line = Quoted(look.Name) + ", looked for as " + Quoted(look.ResolvedName) + ": ";
    switch (look.Probe.State) {
    case ProgramState::Startable: line += "found"; break;
    case ProgramState::Missing: line += "missing"; break;
    case ProgramState::Directory: line += "a directory, which cannot be started"; break;
    case ProgramState::NotStartable: line += "cannot be started"; break;
    }
    return look.Probe.Detail.empty() ? line : line + " (" + look.Probe.Detail + ")";
}

std::string TaskLine(const CheckReport& report) {
    return report.Task.Name.empty() ? "none named" : LookLine(report.Task);
}

std::string ProgramLine(const CheckReport& report) {
    if (report.Role == ProgramRole::None)
        return "none: the settings name no task program";
    return std::string(report.Role == ProgramRole::Task ? "the task program " : "the fallback program ") +
           LookLine(report.Started);
}

std::string TargetLine(const CheckReport& report) {
    return std::string(TargetModeText) +
           (report.TargetAccepted ? ": accepted (tested only)"
                                   : ": refused" + (report.Refusal.empty() ? "" : ": " + report.Refusal));
}

std::string SwitchLine(const CheckReport& report) {
    switch (report.Action) {
    case DisplayAction::Untouched: return "none: the launcher leaves the display alone";
    case DisplayAction::NoSwitch: return "none: no task program is named, so the launcher switches nothing and starts nothing";
    case DisplayAction::SwitchAndBack:
        return "to 640 x 480 and straight back: the task program cannot be started, so the screen only flashes";
    case DisplayAction::SwitchForRun:
        return "to 640 x 480 for the task program's run, then back to the mode in force now";
    }
    return "";
}

std::string OutcomeLine(const CheckReport& report) {
    std::string status = " (exit status " + std::to_string(static_cast<int>(report.Result)) + ")";
    switch (report.Result) {
    case Outcome::Task: return "the launcher would start the task program" + status;
    case Outcome::Fallback: return "the launcher would start the fallback program \"Morlix.exe\"" + status;
    case Outcome::Nothing: return "the launcher would start nothing" + status;
    case Outcome::EndsAtOnce: return "the launcher would end at once, since another launcher holds the guard" + status;
    }
    return "";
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
    out += ",\"action\":\"" + std::string(ActionWord(report.Action)) + "\"}";
    return out;
}

}  // namespace

CheckReport MakeReport() {
    CheckReport report;
    report.Folder = CurrentFolder();
    report.Review = ReviewSettings();
    const LaunchSettings& settings = report.Review.Settings;
    report.Guard = ProbeGuard(settings.ProjectName);
    if (report.Guard == GuardState::NotCreated && settings.ProjectName[0]) {
        report.GuardReason = GuardRefusal(settings.ProjectName);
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
        report.Refusal = ExplainRefusal();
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
    AddLine(out, "Settings file: ", SettingsFileLine(report.Review.File));
    AddLine(out, "ProjectName:   ", Quoted(settings.ProjectName));
    AddLine(out, "TaskProgram:   ", Quoted(settings.TaskProgram));
    if (report.Review.Warnings.empty())
        AddLine(out, "Warnings:      ", "none");
    else
        AddLine(out, "Warnings:", "");
    for (const SettingsWarning& warning : report.Review.Warnings)
        AddLine(out, "  - ", warning.Message);
    AddLine(out, "Guard:         ", GuardLine(report));
    AddLine(out, "Display:       ", report.Mode.Text);
    AddLine(out, "Target mode:   ", TargetLine(report));
    AddLine(out, "Switch:        ", SwitchLine(report));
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
    out += ",\"settings_file\":\"" + std::string(FileStateWord(report.Review.File)) + "\"";
    out += ",\"project_name\":" + JsonString(settings.ProjectName);
    out += ",\"task_program\":" + JsonString(settings.TaskProgram);
    out += ",\"warnings\":[";
    for (size_t i = 0; i < report.Review.Warnings.size(); ++i) {
        const SettingsWarning& warning = report.Review.Warnings[i];
        out += i ? ",{" : "{";
        out += "\"kind\":" + JsonString(warning.Kind) + ",\"token\":" + JsonString(warning.Token) +
               ",\"message\":" + JsonString(warning.Message) + "}";
    }
    out += "],\"guard\":\"" + std::string(GuardWord(report.Guard)) + "\"";
    out += ",\"guard_reason\":" + JsonString(report.GuardReason);
    out += ",\"display\":" + JsonDisplay(report);
    out += ",\"task\":{" + JsonLook(report.Task).substr(1) + "}";
    out += ",\"program\":{\"role\":\"" + std::string(RoleWord(report.Role)) + "\"" + JsonLook(report.Started) + "}";
    out += ",\"outcome\":\"" + std::string(OutcomeWord(report.Result)) + "\"";
    out += ",\"exit_status\":" + std::to_string(static_cast<int>(report.Result)) + "}\n";
    return out;
}
