#include "check_report.h"

#include "launch/launch_decision.h"
#include "launch/launch_questions.h"
#include "launch/launch_sequence.h"
#include "launch/program_name.h"
#include "check_os.h"
#include "near_files.h"
#include "text_form.h"

namespace {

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
    bool sameFile = false;
    std::string launcher = LauncherCopied(resolved, sameFile);
    if (sameFile)
        look.Probe = {ProgramState::Launcher,
                      "the very file " + Quoted(launcher) +
                          ", under another name or a link: the launcher never starts "
                          "its own program file",
                      "launcher-itself"};
    else if (!launcher.empty())
        look.Probe = {ProgramState::Launcher,
                      "the same bytes as " + Quoted(launcher) +
                          ": it would find this launcher's guard taken and end, "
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

// Where the launcher would start nothing, the warnings that say why the program is not found.
// Where Settings.ini lies in another folder, this one is the wrong folder: nothing in it is to be
// moved or added.
void WarnOfPrograms(CheckReport& report) {
    std::vector<SettingsWarning>& warnings = report.Review.Warnings;
    for (const SettingsWarning& warning : warnings) {
        if (warning.Kind == WarningKind::SettingsElsewhere)
            return;
    }
    if (report.Task.NameResolved && report.Task.Probe.State == ProgramState::Missing)
        WarnOfNearPrograms(report.Task.ResolvedName, true, warnings);
    if (!FallbackMissing(report))
        return;
    WarnOfNearPrograms(report.Started.ResolvedName, false, warnings);
    std::string display =
        report.Remedy.empty() ? "start the launcher on a display that can show 256 colours" : report.Remedy;
    warnings.push_back(MakeWarning(
        WarningKind::DisplayRefusedNoFallback, 0, "",
        "This screen cannot be set to 640 x 480 in 256 colours (" + report.Refusal +
            "), and there is no \"Morlix.exe\" here to run instead, so the launcher would start nothing.",
        "Put the fallback program that comes with the task program here as \"Morlix.exe\" (a version that runs in "
        "any mode, or a note to the player), or " +
            display + "."));
}

// Whether a warning names the file that was meant as Settings.ini, whose fix then is the one to give.
bool NamesSettingsMeant(WarningKind kind) {
    return kind == WarningKind::SettingsNearName || kind == WarningKind::SettingsElsewhere;
}

// What to do about a Settings.ini that the launcher does not read, where no file near it says more.
std::string SettingsFileStep(const CheckReport& report) {
    const std::vector<SettingsWarning>& warnings = report.Review.Warnings;
    if (!warnings.empty() && NamesSettingsMeant(warnings[0].Kind))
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

// The one thing to do: about a Settings.ini that the launcher does not read, else the first
// warning's fix, else what the outcome needs.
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
        std::string remedy = ProgramRemedy(task.ResolvedName, task.Probe);
        if (!remedy.empty())
            return remedy + " On a display that can show 256 colours the launcher would then start it.";
        std::string name = task.ResolvedName.empty() ? task.Name : task.ResolvedName;
        std::string where = task.NameResolved && task.Probe.State == ProgramState::Missing
                                ? Quoted(task.Name) + " in " + Quoted(report.Folder)
                                : "itself in place of " + Quoted(name);
        return "Put the task program " + where +
               ": on a display that can show 256 colours the launcher would start it.";
    }
    // The person reading this is often the one whose task program does not start.
    if (report.Result == Outcome::Fallback)
        return "Nothing needs fixing in " + Quoted(report.Folder) +
               ": this screen cannot show 640 x 480 in 256 "
               "colours, so the launcher starts \"Morlix.exe\", as it should." +
               (report.Remedy.empty() ? "" : " To run the task program, " + report.Remedy + ".");
    if (report.Result != Outcome::Nothing)
        return "Nothing: all is well when the launcher starts in " + Quoted(report.Folder) + ".";
    if (report.Role == StartedProgram::None)
        return "Name the task program in Settings.ini: #PCTaskName: \"YourProgram\".";
    const ProgramLook& look = report.Started;
    if (!look.NameResolved)
        return "Give the task program a shorter name.";
    if (look.Probe.State == ProgramState::Missing)
        return "Put " + Quoted(look.Name) + " in " + Quoted(report.Folder) + ", or name the program that is there.";
    std::string remedy = ProgramRemedy(look.ResolvedName, look.Probe);
    return remedy.empty() ? "Put the program itself in place of " + Quoted(look.ResolvedName) + "." : remedy;
}

// The task program's own compatibility layers, and where it runs at 640 x 480, what it gets in
// colours there.
void WeighColours(CheckReport& report) {
    ProgramLook& task = report.Task;
    if (!task.NameResolved)
        return;
    task.Compatibility = CompatibilityLayers(task.ResolvedName);
    if (report.Action == DisplayAction::SwitchForRun)
        report.ColourAdvice = ColourAdvice(task.ResolvedName, task.Compatibility);
}

}  // namespace

bool FallbackMissing(const CheckReport& report) {
    return report.Role == StartedProgram::Fallback && report.Started.Probe.State == ProgramState::Missing;
}

CheckReport MakeReport() {
    CheckReport report;
    report.Folder = CurrentFolder();
    report.Review = ReviewSettings();
    if (report.Review.File == SettingsFileState::Missing)
        WarnOfSettingsElsewhere(report.Folder, report.Review.Warnings);
    const LaunchSettings& settings = report.Review.Settings;
    // The launcher's own questions, and below its own decision on them. The guard is freed at once;
    // the display is looked at even where the guard is held elsewhere, and reported as the launcher
    // would find it once free.
    InstanceGuard guardRecord;
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    LaunchAnswers answers = AskLaunchQuestions(settings, GuardUse::Probed, guardRecord, savedMode, targetMode);
    report.Guard = answers.Guard;
    const GuardAnswer& guard = guardRecord.Answer;
    report.GuardFolder = GuardFolder(guard, report.GuardFolderReason);
    if (report.Guard == GuardState::NotCreated && settings.ProjectName[0]) {
        report.GuardReason = GuardRefusal(settings.ProjectName, guard);
        report.GuardCode = GuardRefusalCode(settings.ProjectName, guard);
        report.Review.Warnings.push_back(MakeWarning(
            WarningKind::GuardNotTaken, 0, settings.ProjectName,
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
    // Where a display lease's switched mode is in force, the saved record holds what the launcher
    // puts back: the mode in force is the one the lease set.
    DisplayModeRecord inForce = savedMode;
    report.Lease = LookAtLease(inForce);
    report.Mode = DescribeMode(inForce);
    report.ModeCode = report.Mode.Known ? "" : ReasonCode(savedMode);
    answers.Guard = GuardState::Owned;
    LaunchDecision decision = DecideLaunch(answers);
    report.TargetAccepted = decision.TargetAccepted;
    if (!answers.TargetAccepted) {
        report.Refusal = ExplainRefusal(targetMode);
        report.RefusalCode = ReasonCode(targetMode);
    } else if (!decision.TargetAccepted) {
        report.Refusal =
            "the mode in force could not be recorded, so the launcher could not put it back and "
            "leaves the display alone";
        report.RefusalCode = "mode-not-recorded";
    }
    report.Remedy = report.TargetAccepted ? "" : TargetModeRemedy(report.RefusalCode);
    report.Task = LookAt(settings.TaskProgram);
    report.Role = decision.Program;
    ChooseProgram(report);
    report.Action = ActionOf(report, decision);
    WeighColours(report);
    report.Result = OutcomeOf(report);
    WarnOfPrograms(report);
    report.NextStep = NextStepOf(report);
    return report;
}
