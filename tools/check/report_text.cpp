/*
 * Puts the check's findings and those of --try into lines for a person, wrapped to the given
 * width. The helpers each make one sentence or line from a filled report, mostly by taking a fixed
 * phrase from a wording table and adding names, reasons or numbers to it. TextReport and TryText
 * then set the order, the labels and which optional lines appear. Some helpers depend on how the
 * table phrases are worded or how they end, so a change to a phrase has to be checked here too.
 */
#include "report_text.h"

#include "launch/program_name.h"
#include "report_wording.h"
#include "text_form.h"
#include "try_words.h"

namespace {

const char TargetModeText[] = "640 x 480 at 8 bits per pixel";

// Where the runner would look for the program and what it finds there.
std::string LookLine(const ProgramLook& look) {
    // An unresolved name has no place where it was looked for, so the line ends here, before
    // ResolvedName and the probe's state are used.
    if (!look.NameResolved)
        return Quoted(look.Name) + ": the name is too long to start";
    std::string line = Quoted(look.Name) + ", looked for as " + Quoted(look.ResolvedName) + ": " +
                       EntryOf(ProgramStateWording, look.Probe.State).Line;
    return look.Probe.Detail.empty() ? line : line + " (" + look.Probe.Detail + ")";
}

std::string TaskLine(const CheckReport& report) {
    if (report.Task.Name.empty())
        return "none named";
    std::string line = LookLine(report.Task);
    // Only a name with a folder in it gets this remark: there a person could expect the program to
    // run in its own folder.
    if (HasDirectoryPart(report.Task.Name.c_str()))
        line += "; it runs with the launcher's folder, " + Quoted(report.Task.RunsIn) +
                ", as its current folder, not with its own";
    return line;
}

// The task program's layers, by what a person knows them by.
std::string CompatibilityLine(const ProgramLook& task) {
    // Meant for a list with at least one layer, as TextReport makes sure; an empty one would leave
    // the sentence ending at its colon.
    std::string line;
    for (const std::string& layer : task.Compatibility)
        line += (line.empty() ? "" : ", ") + LayerText(layer);
    return "set for this program in Windows: " + line;
}

std::string ProgramLine(const CheckReport& report) {
    // For None the table's text is the whole line. For the other roles it is only the beginning,
    // so it has to end with its own space or punctuation before the program's name.
    const char* role = EntryOf(RoleWording, report.Role).Line;
    return report.Role == StartedProgram::None ? role : role + LookLine(report.Started);
}

std::string TargetLine(const CheckReport& report) {
    if (report.TargetAccepted)
        return std::string(TargetModeText) + ": accepted (tested only)";
    std::string line =
        std::string(TargetModeText) + ": refused" + (report.Refusal.empty() ? "" : ": " + report.Refusal);
    if (report.Remedy.empty())
        return line;
    // The remedy follows a full stop, so a copy gets a capital: "set the ..." becomes "Set the
    // ...". Only a to z are changed, and a quoted name or a digit in front stays. The first
    // character exists because an empty remedy has returned already.
    std::string remedy = report.Remedy;
    if (remedy[0] >= 'a' && remedy[0] <= 'z')
        remedy[0] = static_cast<char>(remedy[0] - 'a' + 'A');
    return line + ". " + remedy;
}

std::string OutcomeLine(const CheckReport& report) {
    std::string status = " (exit status " + std::to_string(static_cast<int>(report.Result)) + ")";
    // Tested before the table is used, since the general phrase for Nothing would not tell that
    // the fallback program is missing.
    if (report.Result == Outcome::Nothing && FallbackMissing(report))
        return "Nothing would start: this screen cannot be set to 640 x 480 in 256 colours, and there is no "
               "Morlix.exe here to run instead" +
               status;
    std::string line = EntryOf(OutcomeWording, report.Result).Line + status;
    // Only these two outcomes start a program, and which one is found depends on the folder the
    // launcher starts in.
    if (report.Result == Outcome::Task || report.Result == Outcome::Fallback)
        line += ", when the launcher starts in this folder";
    return line;
}

// Where killed launchers left the display switched, a launcher records the mode their lease
// records as the one to go back to, not the mode in force now: the line says which it is.
std::string SwitchLine(const CheckReport& report) {
    std::string line = EntryOf(ActionWording, report.Action).Line;
    bool switches = report.Action == DisplayAction::SwitchForRun || report.Action == DisplayAction::SwitchAndBack;
    // An action that switches nothing has no mode to go back to, and without a mode in the lease
    // the table's phrase is right as it is.
    if (!switches || report.Lease.PutsBack.empty())
        return line;
    std::string back = report.Lease.PutsBack + ", which the display lease records";
    const std::string now = "the mode in force now";
    // Looks for these exact words in the table's phrase. With a recorded mode of "1024x768", "back
    // to the mode in force now" becomes "back to 1024x768, which the display lease records". Where
    // the words are not found, the mode is added in brackets, so rewording the table does not lose
    // it.
    size_t at = line.find(now);
    return at == std::string::npos ? line + " (back to " + back + ")" : line.replace(at, now.size(), back);
}

void AddLine(std::string& out, const char* label, const std::string& text, int width) {
    out += Wrapped(label, text, width);
}

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// "A program started here gets 640 x 480 at 32 bits per pixel, without a palette."
std::string GetsLine(const ScreenSeen& seen) {
    // Without a display to ask, the sizes and the palette flag mean nothing, so they are not
    // worded.
    if (!seen.Known)
        return "A program started here finds no display to ask.";
    return "A program started here gets " + Size(seen.Width, seen.Height) + " at " + std::to_string(seen.BitsPerPixel) +
           " bits per pixel, " + (seen.Palette ? "with a palette." : "without a palette.");
}

std::string DisplayLine(const TryReport& report) {
    // Restored says something only after a switch, so Switched is tested first. The mode from
    // before is named only if it could be read.
    if (!report.Switched)
        return report.Before.Known ? "Nothing changed: the display shows " + report.Before.Text + "."
                                   : "Nothing changed.";
    if (report.Restored)
        return "Switched to " + std::string(TargetModeText) + " for the probe's run, then back: " + report.After.Text +
               ", as before (restored).";
    return "Switched to " + std::string(TargetModeText) + " for the probe's run, but it did not come back: it was " +
           report.Before.Text + ", and shows " + report.After.Text + ".";
}

std::string StateLine(const TryReport& report) {
    // Each state returns its own sentence, and there is no default. The empty text after the
    // switch is met only by a value outside these five, so a new state needs its own case.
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
               "at once. " +
               report.GuardHolder;
    case TryState::NoProbe:
        // This state covers two moments: before the switch, when no probe could be made, and after
        // it, when the probe ran without telling anything. Switched tells them apart. The full
        // stop is added here, so Problem has to come without one.
        return report.Switched ? "The probe told nothing: " + report.Problem + "."
                               : "Nothing changed: no probe could be made: " + report.Problem + ".";
    }
    return "";
}

}  // namespace

std::string TextReport(const CheckReport& report, int width) {
    const LaunchSettings& settings = report.Review.Settings;
    std::string out;
    // The labels that carry text are padded to 15 characters so that the texts start in one
    // column; a new label has to keep to that width.
    AddLine(out, "Folder:        ", Quoted(report.Folder), width);
    AddLine(out, "Settings file: ", EntryOf(SettingsFileWording, report.Review.File).Line, width);
    AddLine(out, "ProjectName:   ", Quoted(settings.ProjectName), width);
    AddLine(out, "TaskProgram:   ", Quoted(settings.TaskProgram), width);
    // With warnings, the label stands alone on its line and each warning follows as an item of its
    // own.
    if (report.Review.Warnings.empty())
        AddLine(out, "Warnings:      ", "none", width);
    else
        AddLine(out, "Warnings:", "", width);
    for (const SettingsWarning& warning : report.Review.Warnings)
        AddLine(out, "  - ", warning.Message, width);
    std::string guard = EntryOf(GuardWording, report.Guard).Line;
    // The holder's text is set after a full stop as a separate sentence, so the table's guard
    // phrase has to come without one.
    AddLine(out, "Guard:         ", report.GuardHolder.empty() ? guard : guard + ". " + report.GuardHolder, width);
    // Here, as with the lease, the compatibility layers and the colours, an empty value drops the
    // whole line, label included.
    if (!report.GuardFolder.empty())
        AddLine(out, "Guard folder:  ", Quoted(report.GuardFolder) + ": " + report.GuardFolderReason, width);
    AddLine(out, "Display:       ", report.Mode.Text, width);
    if (!report.Lease.Line.empty())
        AddLine(out, "Display lease: ", report.Lease.Line, width);
    AddLine(out, "Target mode:   ", TargetLine(report), width);
    AddLine(out, "Switch:        ", SwitchLine(report), width);
    AddLine(out, "Task program:  ", TaskLine(report), width);
    if (!report.Task.Compatibility.empty())
        AddLine(out, "Compatibility: ", CompatibilityLine(report.Task), width);
    if (!report.ColourAdvice.empty())
        AddLine(out, "Colours:       ", report.ColourAdvice, width);
    AddLine(out, "Program:       ", ProgramLine(report), width);
    AddLine(out, "Outcome:       ", OutcomeLine(report), width);
    AddLine(out, "To do:         ", report.NextStep, width);
    return out;
}

std::string TryText(const TryReport& report, int width) {
    std::string out = Wrapped("", StateLine(report), width);
    // Ran does not promise that the probe found a display, so SeenWords and PaletteWords also get
    // findings whose Known is false and have to word those too. In the other states there are no
    // findings to put into words.
    if (report.State == TryState::Ran) {
        out += Wrapped("", SeenWords(report.Seen), width);
        out += Wrapped("", PaletteWords(report.Seen), width);
    }
    out += Wrapped("Display: ", DisplayLine(report), width);
    out += Wrapped("To do:   ", report.NextStep, width);
    return out;
}
