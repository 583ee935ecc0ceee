#include "try_run.h"

#include "check_system.h"
#include "launch/launch_decision.h"
#include "launch/platform.h"
#include "launch/read_launch_settings.h"
#include "text_form.h"
#include "try_probe.h"
#include "try_words.h"

namespace {

const char TargetModeText[] = "640 x 480 at 8 bits per pixel";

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

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// "A program started here gets 640 x 480 at 32 bits per pixel, without a palette."
std::string GetsLine(const ScreenSeen& seen) {
    if (!seen.Known)
        return "A program started here finds no display to ask.";
    return "A program started here gets " + Size(seen.Width, seen.Height) + " at " +
           std::to_string(seen.BitsPerPixel) + " bits per pixel, " +
           (seen.Palette ? "with a palette." : "without a palette.");
}

std::string DisplayLine(const TryReport& report) {
    if (!report.Switched)
        return "Nothing changed: the display shows " + report.Before.Text + ".";
    if (report.Restored)
        return "Switched to " + std::string(TargetModeText) + " for the probe's run, then back: " + report.After.Text +
               ", as before (restored).";
    return "Switched to " + std::string(TargetModeText) + " for the probe's run, but it did not come back: it was " +
           report.Before.Text + ", and shows " + report.After.Text + ".";
}

std::string StateLine(const TryReport& report) {
    switch (report.State) {
    case TryState::Ran:
        return GetsLine(report.Seen);
    case TryState::Refused:
        return "Nothing changed: this display refuses " + std::string(TargetModeText) +
               (report.Refusal.empty() ? "" : " (" + report.Refusal + ")") +
               ", so the launcher would start the fallback program \"Morlix.exe\" here, with the display as it is.";
    case TryState::Nothing:
        return "Nothing changed: Settings.ini names no task program, so the launcher would switch nothing and start "
               "nothing here.";
    case TryState::Held:
        return "Nothing done: another launcher for this project holds the guard, so a launcher started now would end "
               "at once. " + report.GuardHolder;
    case TryState::NoProbe:
        return report.Switched ? "The probe told nothing: " + report.Problem + "."
                               : "Nothing changed: no probe could be made: " + report.Problem + ".";
    }
    return "";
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

const char* StateWord(TryState state) {
    switch (state) {
    case TryState::Ran: return "ran";
    case TryState::Refused: return "refused";
    case TryState::Nothing: return "nothing";
    case TryState::Held: return "held";
    case TryState::NoProbe: break;
    }
    return "no-probe";
}

std::string Flag(bool value) { return value ? "true" : "false"; }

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

std::string TryText(const TryReport& report, int width) {
    std::string out = Wrapped("", StateLine(report), width);
    if (report.State == TryState::Ran) {
        out += Wrapped("", SeenWords(report.Seen), width);
        out += Wrapped("", PaletteWords(report.Seen), width);
    }
    out += Wrapped("Display: ", DisplayLine(report), width);
    out += Wrapped("To do:   ", report.NextStep, width);
    return out;
}

std::string TryJson(const TryReport& report) {
    const ScreenSeen& seen = report.Seen;
    bool ran = report.State == TryState::Ran && seen.Known;
    auto number = [&](int value) { return ran ? std::to_string(value) : std::string("null"); };
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
    out += ",\"folder\":" + JsonString(report.Folder);
    out += ",\"try\":{\"state\":\"" + std::string(StateWord(report.State)) + "\"";
    out += ",\"width\":" + number(seen.Width) + ",\"height\":" + number(seen.Height);
    out += ",\"bits_per_pixel\":" + number(seen.BitsPerPixel) + ",\"palette\":" + Flag(ran && seen.Palette);
    out += ran ? SeenFields(seen) : "";
    out += ",\"switched\":" + Flag(report.Switched) + ",\"restored\":" + Flag(report.Restored);
    out += ",\"before\":" + JsonString(report.Before.Text) + ",\"after\":" + JsonString(report.After.Text);
    out += ",\"refusal\":" + JsonString(report.Refusal) + ",\"refusal_code\":" + JsonString(report.RefusalCode);
    out += ",\"guard_holder\":" + JsonString(report.GuardHolder) + ",\"problem\":" + JsonString(report.Problem) + "}";
    out += ",\"exit_status\":" + std::to_string(report.Status);
    out += ",\"next_step\":" + JsonString(report.NextStep) + "}\n";
    return out;
}
