#include "try_run.h"

#include "check_system.h"
#include "launch/launch_decision.h"
#include "launch/platform.h"
#include "launch/read_launch_settings.h"
#include "text_form.h"
#include "try_probe.h"
#include "try_words.h"

namespace {

// The probe in place of the task program: made before the switch, so that a probe that cannot be
// had changes nothing; the display is put back whatever came of its run.
void RunProbeSwitched(TryReport& report, DisplayModeRecord& savedMode, DisplayModeRecord& targetMode) {
    ProbePlace place;
    if (!MakeProbe(place, report.Problem)) {
        report.State = TryState::NoProbe;
        return;
    }
    report.Switched = true;
    ApplyMode(targetMode);
    int status = RunProgramAndWait(place.Program.c_str(), ProbeArgument);
    ApplyMode(savedMode);
    DisplayModeRecord after;
    SaveCurrentMode(after);
    report.After = DescribeMode(after);
    report.Restored = SameMode(savedMode, after);
    if (ReadFindings(place, report.Seen)) {
        report.State = TryState::Ran;
    } else {
        report.State = TryState::NoProbe;
        report.Problem = status == -1 ? "the probe " + Quoted(place.Program) + " could not be started"
                                      : "the probe ended with status " + std::to_string(status) +
                                            " without telling what it saw";
    }
    RemoveProbe(place);
}

int StatusOf(const TryReport& report) {
    if (!report.Restored)
        return ExitRestoreFailed;
    switch (report.State) {
    case TryState::Ran: return ExitTask;
    case TryState::Refused: return ExitFallback;
    case TryState::Nothing: return ExitNothing;
    case TryState::Held: return ExitEndsAtOnce;
    case TryState::NoProbe: break;
    }
    return ExitTryNoProbe;
}

std::string NextStepOf(const TryReport& report) {
    if (!report.Restored)
        return "Put the display back to " + report.Before.Text + " in the system's display settings" +
               RestoreAdvice() + ".";
    switch (report.State) {
    case TryState::Ran: return PaletteStep(report.Seen, report.TaskProgram);
    case TryState::Refused: return "Nothing here can give a program 256 colours: run it on a display that offers them.";
    case TryState::Nothing: return "Name the task program in Settings.ini: #PCTaskName: \"YourProgram\".";
    case TryState::Held: return "End the other launcher for this project, then try again.";
    case TryState::NoProbe: break;
    }
    return "Try again; where it keeps failing, the reason above says what to change.";
}

}  // namespace

TryReport TryHere() {
    TryReport report;
    report.Folder = CurrentFolder();
    LaunchSettings settings = ReadLaunchSettings();
    report.TaskProgram = settings.TaskProgram;
    PrepareLaunchRun();

    LaunchAnswers answers = {};
    answers.TaskNamed = settings.TaskProgram[0] != '\0';
    InstanceGuard guard;
    answers.Guard = CreateInstanceGuard(settings.ProjectName, guard);
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    if (!EndsAtOnce(answers.Guard)) {
        SaveCurrentMode(savedMode);
        answers.TargetAccepted = TestTargetMode(targetMode);
        answers.ModeRecorded = answers.TargetAccepted && NamesMode(savedMode);
        report.Before = DescribeMode(savedMode);
    }
    LaunchDecision decision = DecideLaunch(answers);
    if (decision.EndsAtOnce) {
        report.State = TryState::Held;
        long pid = 0;
        report.GuardHolder = FindGuardHolder(guard.Answer, settings.TaskProgram, pid);
    } else if (!decision.TargetAccepted) {
        report.State = TryState::Refused;
        report.Refusal = answers.TargetAccepted ? "the mode in force could not be recorded, so the launcher could not "
                                                  "put it back and leaves the display alone"
                                                : ExplainRefusal(targetMode);
        report.RefusalCode = answers.TargetAccepted ? "mode-not-recorded" : ReasonCode(targetMode);
    } else if (!decision.SwitchDisplay) {
        report.State = TryState::Nothing;
    } else {
        RunProbeSwitched(report, savedMode, targetMode);
    }
    ReleaseInstanceGuard(guard);
    CloseInstanceGuard(guard);
    report.Status = StatusOf(report);
    report.NextStep = NextStepOf(report);
    return report;
}
