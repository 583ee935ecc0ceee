#include "check_report.h"

#include <cstdio>

#include "launch/launch_decision.h"
#include "launch/launch_sequence.h"
#include "launch/program_name.h"
#include "check_os.h"
#include "lease_report.h"
#include "near_files.h"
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
    look.RunsIn = CurrentFolder();
    if (look.Probe.State != ProgramState::Startable)
        return look;
    std::string launcher = LauncherCopied(resolved);
    if (!launcher.empty())
        look.Probe = {ProgramState::Launcher,
                      "the same bytes as " + Quoted(launcher) + ": it would find this launcher's guard taken and end, "
                      "or start nothing further",
                      "launcher-copy"};
    return look;
}

bool Startable(const ProgramLook& look) {
    return !look.Name.empty() && look.NameResolved && look.Probe.State == ProgramState::Startable;
}

// The program the launcher's decision starts: the task program (looked at already), the fallback
// program, or none.
void ChooseProgram(CheckReport& report) {
    if (report.Role == StartedProgram::Fallback)
        report.Started = LookAt(FallbackProgram);
    else if (report.Role == StartedProgram::Task)
        report.Started = report.Task;
}

DisplayAction ActionOf(const CheckReport& report, const LaunchDecision& decision) {
    if (EndsAtOnce(report.Guard) || !decision.TargetAccepted)
        return DisplayAction::Untouched;
    if (!decision.SwitchDisplay)
        return DisplayAction::NoSwitch;
    return Startable(report.Started) ? DisplayAction::SwitchForRun : DisplayAction::SwitchAndBack;
}

Outcome OutcomeOf(const CheckReport& report) {
    if (EndsAtOnce(report.Guard))
        return Outcome::EndsAtOnce;
    if (!Startable(report.Started))
        return Outcome::Nothing;
    return report.Role == StartedProgram::Task ? Outcome::Task : Outcome::Fallback;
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

const Wording<StartedProgram> RoleWording[] = {
    {StartedProgram::Task, "task", "the task program "},
    {StartedProgram::Fallback, "fallback", "the fallback program "},
    {StartedProgram::None, "none", "none: the settings name no task program"},
};

const Wording<ProgramState> ProgramStateWording[] = {
    {ProgramState::Startable, "startable", "found"},
    {ProgramState::Missing, "missing", "missing"},
    {ProgramState::Directory, "directory", "a directory, which cannot be started"},
    {ProgramState::NotStartable, "not-startable", "cannot be started"},
    {ProgramState::Launcher, "launcher", "would start nothing: it is the launcher itself"},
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
    if (report.Task.Name.empty())
        return "none named";
    std::string line = LookLine(report.Task);
    if (HasDirectoryPart(report.Task.Name.c_str()))
        line += "; it runs with the launcher's folder, " + Quoted(report.Task.RunsIn) +
                ", as its current folder, not with its own";
    return line;
}

std::string ProgramLine(const CheckReport& report) {
    const char* role = WordingOf(RoleWording, report.Role).Line;
    return report.Role == StartedProgram::None ? role : role + LookLine(report.Started);
}

std::string TargetLine(const CheckReport& report) {
    return std::string(TargetModeText) +
           (report.TargetAccepted ? ": accepted (tested only)"
                                   : ": refused" + (report.Refusal.empty() ? "" : ": " + report.Refusal));
}

bool FallbackMissing(const CheckReport& report) {
    return report.Role == StartedProgram::Fallback && report.Started.Probe.State == ProgramState::Missing;
}

std::string OutcomeLine(const CheckReport& report) {
    std::string status = " (exit status " + std::to_string(static_cast<int>(report.Result)) + ")";
    if (report.Result == Outcome::Nothing && FallbackMissing(report))
        return "Nothing would start: this screen cannot be set to 640 x 480 in 256 colours, and there is no "
               "Morlix.exe here to run instead" + status;
    std::string line = WordingOf(OutcomeWording, report.Result).Line + status;
    if (report.Result == Outcome::Task || report.Result == Outcome::Fallback)
        line += ", when the launcher starts in this folder";
    return line;
}

// Where the launcher would start nothing, the warnings that say why the program is not found.
void WarnOfPrograms(CheckReport& report) {
    std::vector<SettingsWarning>& warnings = report.Review.Warnings;
    if (report.Task.NameResolved && report.Task.Probe.State == ProgramState::Missing)
        WarnOfNearPrograms(report.Task.ResolvedName, true, warnings);
    if (!FallbackMissing(report))
        return;
    WarnOfNearPrograms(report.Started.ResolvedName, false, warnings);
    warnings.push_back(MakeWarning(
        "display-refused-no-fallback", 0, "",
        "This screen cannot be set to 640 x 480 in 256 colours (" + report.Refusal +
            "), and there is no \"Morlix.exe\" here to run instead, so the launcher would start nothing.",
        "Put the fallback program that comes with the task program here as \"Morlix.exe\" (a version that runs in "
        "any mode, or a note to the player), or start the launcher on a display that can show 256 colours."));
}

// The one thing to do: the first warning's fix, else what the outcome needs.
// What to do about a Settings.ini that the launcher does not read, where no file near it says more.
std::string SettingsFileStep(const CheckReport& report) {
    const std::vector<SettingsWarning>& warnings = report.Review.Warnings;
    if (!warnings.empty() && warnings[0].Kind.compare(0, 9, "settings-") == 0)
        return "";
    switch (report.Review.File) {
    case SettingsFileState::Missing:
        return "Put a Settings.ini in " + Quoted(report.Folder) +
               " (the folder the launcher starts in) that names the task program: #PCTaskName: \"YourProgram\".";
    case SettingsFileState::IsDirectory:
        return "Replace the folder named Settings.ini in " + Quoted(report.Folder) + " with the settings file.";
    case SettingsFileState::Unreadable:
        return "Make Settings.ini readable: close a program that holds it open for itself alone, or give it read "
               "permission.";
    case SettingsFileState::Opened:
        break;
    }
    return "";
}

std::string NextStepOf(const CheckReport& report) {
    if (report.Result == Outcome::EndsAtOnce)
        return "End the other launcher for this project, then start this one again. " + report.GuardHolder;
    std::string settings = SettingsFileStep(report);
    if (!settings.empty())
        return settings;
    for (const SettingsWarning& warning : report.Review.Warnings) {
        if (!warning.Fix.empty())
            return warning.Line > 0 ? "In Settings.ini, line " + std::to_string(warning.Line) + ": " + warning.Fix
                                    : warning.Fix;
    }
    // The fallback starts here, but on a display that takes the mode the task program would not.
    const ProgramLook& task = report.Task;
    if (report.Result == Outcome::Fallback && !task.Name.empty() && !Startable(task)) {
        std::string name = task.ResolvedName.empty() ? task.Name : task.ResolvedName;
        std::string where = task.NameResolved && task.Probe.State == ProgramState::Missing
                                ? Quoted(task.Name) + " in " + Quoted(report.Folder)
                                : "itself in place of " + Quoted(name);
        return "Put the task program " + where +
               ": on a display that can show 256 colours the launcher would start it.";
    }
    if (report.Result != Outcome::Nothing)
        return "Nothing: all is well when the launcher starts in " + Quoted(report.Folder) + ".";
    if (report.Role == StartedProgram::None)
        return "Name the task program in Settings.ini: #PCTaskName: \"YourProgram\".";
    const ProgramLook& look = report.Started;
    if (!look.NameResolved)
        return "Give the task program a shorter name.";
    if (look.Probe.State == ProgramState::Missing)
        return "Put " + Quoted(look.Name) + " in " + Quoted(report.Folder) + ", or name the program that is there.";
    return "Put the program itself in place of " + Quoted(look.ResolvedName) + ".";
}

void AddLine(std::string& out, const char* label, const std::string& text, int width) {
    out += Wrapped(label, text, width);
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

// A byte-exact field, and beside it, where its bytes read otherwise as text (a byte from 0x80 on),
// the same as text: "<name>_text", in UTF-8 when the bytes are UTF-8, else in the platform's
// 8-bit encoding.
std::string JsonBytes(const std::string& name, const std::string& bytes) {
    std::string field = ",\"" + name + "\":" + JsonString(bytes);
    for (unsigned char byte : bytes) {
        if (byte >= 0x80)
            return field + ",\"" + name + "_text\":" + JsonUtf8String(IsUtf8(bytes) ? bytes : NativeTextAsUtf8(bytes));
    }
    return field;
}

std::string JsonLook(const ProgramLook& look) {
    return JsonBytes("name", look.Name) + JsonBytes("resolved", look.ResolvedName) +
           ",\"state\":\"" + ProgramStateWord(look) + "\",\"detail\":" + JsonString(look.Probe.Detail) +
           ",\"detail_code\":" + JsonString(look.Probe.Code) +
           JsonBytes("runs_in", look.RunsIn);
}

std::string JsonDisplay(const CheckReport& report) {
    const ModeFacts& mode = report.Mode;
    auto number = [&](int value) { return mode.Known ? std::to_string(value) : std::string("null"); };
    std::string out = "{\"current\":" + JsonString(mode.Text) + ",\"current_code\":" + JsonString(report.ModeCode);
    out += ",\"known\":" + std::string(mode.Known ? "true" : "false");
    out += ",\"width\":" + number(mode.Width) + ",\"height\":" + number(mode.Height);
    out += ",\"bits_per_pixel\":" + number(mode.BitsPerPixel);
    out += ",\"refresh_hz\":" + (mode.Known && mode.RefreshHz > 0 ? RateNumber(mode.RefreshHz) : "null");
    out += ",\"target_accepted\":" + std::string(report.TargetAccepted ? "true" : "false");
    out += ",\"refusal\":" + JsonString(report.Refusal) + ",\"refusal_code\":" + JsonString(report.RefusalCode);
    out += ",\"action\":\"" + std::string(WordingOf(ActionWording, report.Action).Word) + "\"}";
    return out;
}

}  // namespace

CheckReport MakeReport() {
    CheckReport report;
    report.Folder = CurrentFolder();
    report.Review = ReviewSettings();
    if (report.Review.File == SettingsFileState::Missing)
        WarnOfSettingsElsewhere(report.Folder, report.Review.Warnings);
    const LaunchSettings& settings = report.Review.Settings;
    GuardAnswer guard;
    report.Guard = ProbeGuard(settings.ProjectName, &guard);
    report.GuardFolder = GuardFolder(guard, report.GuardFolderReason);
    if (report.Guard == GuardState::NotCreated && settings.ProjectName[0]) {
        report.GuardReason = GuardRefusal(settings.ProjectName, guard);
        report.GuardCode = GuardRefusalCode(settings.ProjectName, guard);
        report.Review.Warnings.push_back(MakeWarning(
            "guard-not-taken", 0, settings.ProjectName,
            "No guard is taken for the project name " + Quoted(settings.ProjectName) + ": " + report.GuardReason +
                ". The launcher runs all the same, and launchers for this project do not exclude one another.",
            ""));
    }
    if (report.Guard == GuardState::NotCreated && !settings.ProjectName[0])
        report.GuardCode = "no-project-name";
    if (report.Guard == GuardState::Taken)
        report.GuardHolder = FindGuardHolder(guard, settings.TaskProgram, report.GuardHolderPid) +
                             " A launcher started in another folder counts too, when its Settings.ini names the same "
                             "project.";
    // The launcher's own questions and its own decision on them. The display is looked at even
    // where the guard is held elsewhere, and reported as the launcher would find it once free.
    LaunchAnswers answers = {};
    answers.TaskNamed = settings.TaskProgram[0] != '\0';
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    SaveCurrentMode(savedMode);
    InspectDisplayLease(report.Lease);
    // Where a display lease's switched mode is in force, the record holds what the launcher puts
    // back: the mode in force is the one the lease set.
    report.Mode = DescribeMode(report.Lease.SwitchedInForce ? report.Lease.Switched : savedMode);
    report.ModeCode = report.Mode.Known ? "" : ReasonCode(savedMode);
    answers.TargetAccepted = TestTargetMode(targetMode);
    answers.ModeRecorded = answers.TargetAccepted && NamesMode(savedMode);
    answers.Guard = GuardState::Owned;
    LaunchDecision decision = DecideLaunch(answers);
    report.TargetAccepted = decision.TargetAccepted;
    if (!answers.TargetAccepted) {
        report.Refusal = ExplainRefusal(targetMode);
        report.RefusalCode = ReasonCode(targetMode);
    } else if (!decision.TargetAccepted) {
        report.Refusal = "the mode in force could not be recorded, so the launcher could not put it back and "
                         "leaves the display alone";
        report.RefusalCode = "mode-not-recorded";
    }
    report.Task = LookAt(settings.TaskProgram);
    report.Role = decision.Program;
    ChooseProgram(report);
    report.Action = ActionOf(report, decision);
    report.Result = OutcomeOf(report);
    WarnOfPrograms(report);
    report.NextStep = NextStepOf(report);
    return report;
}

std::string TextReport(const CheckReport& report, int width) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out;
    AddLine(out, "Folder:        ", Quoted(report.Folder), width);
    AddLine(out, "Settings file: ", WordingOf(SettingsFileWording, report.Review.File).Line, width);
    AddLine(out, "ProjectName:   ", Quoted(settings.ProjectName), width);
    AddLine(out, "TaskProgram:   ", Quoted(settings.TaskProgram), width);
    if (report.Review.Warnings.empty())
        AddLine(out, "Warnings:      ", "none", width);
    else
        AddLine(out, "Warnings:", "", width);
    for (const SettingsWarning& warning : report.Review.Warnings)
        AddLine(out, "  - ", warning.Message, width);
    std::string guard = WordingOf(GuardWording, report.Guard).Line;
    AddLine(out, "Guard:         ", report.GuardHolder.empty() ? guard : guard + ". " + report.GuardHolder, width);
    if (!report.GuardFolder.empty())
        AddLine(out, "Guard folder:  ", Quoted(report.GuardFolder) + ": " + report.GuardFolderReason, width);
    AddLine(out, "Display:       ", report.Mode.Text, width);
    if (report.Lease.Finding != LeaseFinding::None)
        AddLine(out, "Display lease: ", LeaseLine(report.Lease), width);
    AddLine(out, "Target mode:   ", TargetLine(report), width);
    AddLine(out, "Switch:        ", WordingOf(ActionWording, report.Action).Line, width);
    AddLine(out, "Task program:  ", TaskLine(report), width);
    AddLine(out, "Program:       ", ProgramLine(report), width);
    AddLine(out, "Outcome:       ", OutcomeLine(report), width);
    AddLine(out, "To do:         ", report.NextStep, width);
    return out;
}

std::string JsonReport(const CheckReport& report) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
    out += ",\"format_version\":" + std::to_string(JsonFormatVersion);
    out += JsonBytes("folder", report.Folder);
    out += ",\"settings_file\":\"" + std::string(WordingOf(SettingsFileWording, report.Review.File).Word) + "\"";
    out += JsonBytes("project_name", settings.ProjectName);
    out += JsonBytes("task_program", settings.TaskProgram);
    out += ",\"warnings\":[";
    for (size_t i = 0; i < report.Review.Warnings.size(); ++i) {
        const SettingsWarning& warning = report.Review.Warnings[i];
        out += i ? ",{" : "{";
        out += "\"kind\":" + JsonString(warning.Kind) + JsonBytes("token", warning.Token) +
               ",\"message\":" + JsonString(warning.Message) +
               ",\"line\":" + (warning.Line > 0 ? std::to_string(warning.Line) : "null") + "}";
    }
    out += "],\"guard\":\"" + std::string(WordingOf(GuardWording, report.Guard).Word) + "\"";
    out += ",\"guard_reason\":" + JsonString(report.GuardReason);
    out += ",\"guard_folder\":" + JsonString(report.GuardFolder);
    out += ",\"guard_folder_reason\":" + JsonString(report.GuardFolderReason);
    out += ",\"guard_reason_code\":" + JsonString(report.GuardCode);
    out += ",\"guard_holder\":" + JsonString(report.GuardHolder);
    out += ",\"guard_holder_pid\":" + (report.GuardHolderPid ? std::to_string(report.GuardHolderPid) : "null");
    out += ",\"display\":" + JsonDisplay(report);
    out += ",\"lease\":" + JsonLease(report.Lease);
    out += ",\"task\":{" + JsonLook(report.Task).substr(1) + "}";
    out += ",\"program\":{\"role\":\"" + std::string(WordingOf(RoleWording, report.Role).Word) + "\"" + JsonLook(report.Started) + "}";
    out += ",\"outcome\":\"" + std::string(WordingOf(OutcomeWording, report.Result).Word) + "\"";
    out += ",\"exit_status\":" + std::to_string(static_cast<int>(report.Result));
    out += ",\"next_step\":" + JsonString(report.NextStep) + "}\n";
    return out;
}
