#include "check_report.h"

#include "launch/launch_sequence.h"
#include "launch/program_name.h"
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

// The launcher's choice once it holds the guard: the task program on an accepted display (none
// when no task program is named), the fallback program on a refused one.
void ChooseProgram(CheckReport& report) {
    const char* task = report.Review.Settings.TaskProgram;
    report.Role = !report.TargetAccepted ? ProgramRole::Fallback : task[0] ? ProgramRole::Task : ProgramRole::None;
    if (report.Role == ProgramRole::Fallback)
        report.ProgramName = FallbackProgram;
    else if (report.Role == ProgramRole::Task)
        report.ProgramName = task;
}

void ProbeChosenProgram(CheckReport& report) {
    report.NameResolved = false;
    report.Probe = ProgramProbe{ProgramState::Missing, ""};
    if (report.Role == ProgramRole::None)
        return;
    char resolved[ResolvedNameCapacity];
    report.NameResolved = ResolveProgramName(report.ProgramName.c_str(), resolved);
    if (!report.NameResolved)
        return;
    report.ResolvedName = resolved;
    report.Probe = ProbeProgram(resolved);
}

Outcome OutcomeOf(const CheckReport& report) {
    if (report.Guard == GuardState::Taken)
        return Outcome::EndsAtOnce;
    if (report.Role == ProgramRole::None || !report.NameResolved || report.Probe.State != ProgramState::Startable)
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

const char* ProgramStateWord(const CheckReport& report) {
    if (report.Role == ProgramRole::None)
        return "none";
    if (!report.NameResolved)
        return "name-too-long";
    switch (report.Probe.State) {
    case ProgramState::Startable: return "startable";
    case ProgramState::Missing: return "missing";
    case ProgramState::Directory: return "directory";
    case ProgramState::NotStartable: return "not-startable";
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

std::string ProgramLine(const CheckReport& report) {
    if (report.Role == ProgramRole::None)
        return "none: the settings name no task program";
    std::string line = std::string(report.Role == ProgramRole::Task ? "the task program " : "the fallback program ") +
                       Quoted(report.ProgramName);
    if (!report.NameResolved)
        return line + ": the name is too long to start";
    line += ", looked for as " + Quoted(report.ResolvedName) + ": ";
    switch (report.Probe.State) {
    case ProgramState::Startable: line += "found"; break;
    case ProgramState::Missing: line += "missing"; break;
    case ProgramState::Directory: line += "a directory, which cannot be started"; break;
    case ProgramState::NotStartable: line += "cannot be started"; break;
    }
    return report.Probe.Detail.empty() ? line : line + " (" + report.Probe.Detail + ")";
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

}  // namespace

CheckReport MakeReport() {
    CheckReport report;
    report.Folder = CurrentFolder();
    report.Review = ReviewSettings();
    report.Guard = ProbeGuard(report.Review.Settings.ProjectName);
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    SaveCurrentMode(savedMode);
    report.CurrentMode = DescribeMode(savedMode).Text;
    // As the launcher decides: a mode that was not recorded is never switched away from.
    report.TargetAccepted = TestTargetMode(targetMode) && NamesMode(savedMode);
    ChooseProgram(report);
    ProbeChosenProgram(report);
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
    AddLine(out, "Display:       ", report.CurrentMode);
    AddLine(out, "Target mode:   ",
            std::string(TargetModeText) + (report.TargetAccepted ? ": accepted (tested only)" : ": refused"));
    AddLine(out, "Program:       ", ProgramLine(report));
    AddLine(out, "Outcome:       ", OutcomeLine(report));
    return out;
}

std::string JsonReport(const CheckReport& report) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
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
    out += ",\"display\":{\"current\":" + JsonString(report.CurrentMode) +
           ",\"target_accepted\":" + (report.TargetAccepted ? "true" : "false") + "}";
    out += ",\"program\":{\"role\":\"" + std::string(RoleWord(report.Role)) + "\"";
    out += ",\"name\":" + JsonString(report.ProgramName);
    out += ",\"resolved\":" + JsonString(report.ResolvedName);
    out += ",\"state\":\"" + std::string(ProgramStateWord(report)) + "\"";
    out += ",\"detail\":" + JsonString(report.Probe.Detail) + "}";
    out += ",\"outcome\":\"" + std::string(OutcomeWord(report.Result)) + "\"";
    out += ",\"exit_status\":" + std::to_string(static_cast<int>(report.Result)) + "}\n";
    return out;
}
