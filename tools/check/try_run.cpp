/*
 * Carries out a launch in the current folder with a probe as the task and reports what came of it.
 * TryHere reads the settings, asks the launcher's questions under the guard and lets the decision
 * pick one of four branches, of which only RunProbeSwitched applies a display mode. The branches
 * fill one TryReport; StatusOf and NextStepOf read it last, so State and Restored must be settled
 * by then.
 */
#include "try_run.h"

#include "check_os.h"
#include "launch/launch_decision.h"
#include "launch/launch_questions.h"
#include "launch/platform.h"
#include "launch/program_name.h"
#include "launch/read_launch_settings.h"
#include "text_form.h"
#include "try_probe.h"
#include "try_words.h"

namespace {

// The probe in place of the task program: made before the switch, so that a probe that cannot be
// had changes nothing; the display is put back whatever came of its run.
void RunProbeSwitched(TryReport& report, DisplayModeRecord& savedMode, DisplayModeRecord& targetMode) {
    ProbePlace place;
    // Holds for each early way out; only findings that can be read back turn it into Ran.
    report.State = TryState::NoProbe;
    if (!MakeProbe(place, report.Problem))
        return;
    // Resolved as the launcher resolves the task program's name.
    char resolved[ResolvedNameCapacity];
    // Settled before the switch, so a name that is too long leaves the display alone; the folder
    // exists by now and has to be removed.
    if (!ResolveProgramName(place.Program.c_str(), resolved)) {
        report.Problem = "the probe's name " + Quoted(place.Program) + " is too long to start";
        RemoveProbe(place);
        return;
    }
    report.Switched = true;
    ApplyMode(targetMode);
    int status = RunProgramAndWait(resolved, ProbeArgument);
    // Put back before the findings are read, so that trouble with the files cannot prolong the
    // target mode.
    ApplyMode(savedMode);
    DisplayModeRecord after;
    // Restored comes from reading the mode afresh and comparing it with the recorded one, not from
    // the call that applied it.
    SaveCurrentMode(after);
    report.After = DescribeMode(after);
    report.Restored = SameMode(savedMode, after);
    // The findings decide the state; the exit status only picks the words for the problem. They
    // lie in the probe's folder, so they must be read before RemoveProbe.
    if (ReadFindings(place, report.Seen)) {
        report.State = TryState::Ran;
    } else {
        report.Problem = status == -1
                             ? "the probe " + Quoted(place.Program) + " could not be started"
                             : "the probe ended with status " + std::to_string(status) + " without telling what it saw";
    }
    RemoveProbe(place);
}

int StatusOf(const TryReport& report) {
    // A display left changed outranks the state: even a probe that ran and told what it saw ends
    // in ExitRestoreFailed.
    if (!report.Restored)
        return ExitRestoreFailed;
    switch (report.State) {
    case TryState::Ran:
        return ExitTask;
    case TryState::Refused:
        return ExitFallback;
    case TryState::Nothing:
        return ExitNothing;
    case TryState::Held:
        return ExitEndsAtOnce;
    case TryState::NoProbe:
        break;
    }
    return ExitTryNoProbe;
}

std::string NextStepOf(const TryReport& report) {
    if (!report.Restored)
        return "Put the display back to " + report.Before.Text + " in the system's display settings" + RestoreAdvice() +
               ".";
    switch (report.State) {
    case TryState::Ran:
        return PaletteStep(report.Seen, report.TaskProgram);
    case TryState::Refused:
        return "Nothing here can give a program 256 colours: run it on a display that offers them.";
    case TryState::Nothing:
        return "Name the task program in Settings.ini: #PCTaskName: \"YourProgram\".";
    case TryState::Held:
        return "End the other launcher for this project, then try again.";
    case TryState::NoProbe:
        break;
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

    // The launcher's own questions, with the guard held as a launcher holds it, and its decision.
    InstanceGuard guard;
    DisplayModeRecord savedMode;
    DisplayModeRecord targetMode;
    LaunchAnswers answers = AskLaunchQuestions(settings, GuardUse::Held, guard, savedMode, targetMode);
    LaunchDecision decision = DecideLaunch(answers);
    if (!decision.EndsAtOnce)
        report.Before = DescribeMode(savedMode);
    if (decision.EndsAtOnce) {
        report.State = TryState::Held;
        long pid = 0;
        report.GuardHolder = FindGuardHolder(guard.Answer, settings.TaskProgram, pid);
    } else if (!decision.TargetAccepted) {
        report.State = TryState::Refused;
        // There are two ways to get here: the display turns the target mode down, or it accepts
        // the mode and the decision still says no.
        report.Refusal = answers.TargetAccepted ? "the mode in force could not be recorded, so the launcher could not "
                                                  "put it back and leaves the display alone"
                                                : ExplainRefusal(targetMode);
        report.RefusalCode = answers.TargetAccepted ? "mode-not-recorded" : ReasonCode(targetMode);
    } else if (!decision.SwitchDisplay) {
        report.State = TryState::Nothing;
    } else {
        RunProbeSwitched(report, savedMode, targetMode);
    }
    // All four branches come through here. The guard is let go only after RunProbeSwitched has
    // applied the saved mode again, so it covers the whole switch.
    ReleaseInstanceGuard(guard);
    CloseInstanceGuard(guard);
    report.Status = StatusOf(report);
    report.NextStep = NextStepOf(report);
    return report;
}
