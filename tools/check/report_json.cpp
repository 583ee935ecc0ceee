/*
 * Writes the check's report and the --try report each as one line of JSON, by appending text to a
 * string in a fixed order. No tree is built, so commas and braces are kept right by hand: most
 * pieces bring their own leading comma, and the first member of an object goes without. Texts go
 * through the escaping helpers, while fixed words come from the wording tables and are put between
 * quotes as they are. Numbers that are not known become null, so that a script cannot take a 0 for
 * a measured value.
 */
#include "report_json.h"

#include <cstdio>

#include "check_os.h"
#include "report_wording.h"
#include "text_form.h"
#include "try_words.h"

namespace {

// "60" or "59.95": a refresh rate as a JSON number.
std::string RateNumber(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hz);
    std::string number = text;
    // Takes "60.00" to "60." and then to "60", and "50.50" to "50.5". The zeros before the point
    // are not reached, because the point stops the loop: "100.00" ends as "100".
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
    // The field starts with a comma, so it can follow another member but cannot open an object as
    // it is. The name goes in without escaping and has to be plain text.
    std::string field = ",\"" + name + "\":" + JsonString(bytes);
    for (unsigned char byte : bytes) {
        // The first byte from 0x80 up settles it, and the second field is added once. The bytes C3
        // A9 are valid UTF-8 and pass unchanged; a lone E9 is not, and is converted from the
        // native encoding first.
        if (byte >= 0x80)
            return field + ",\"" + name + "_text\":" + JsonUtf8String(IsUtf8(bytes) ? bytes : NativeTextAsUtf8(bytes));
    }
    return field;
}

// Begins with the comma of its first field. JsonReport counts on that: it cuts the comma off for
// "task" and keeps it for "program".
std::string JsonLook(const ProgramLook& look) {
    return JsonBytes("name", look.Name) + JsonBytes("resolved", look.ResolvedName) + ",\"state\":\"" +
           ProgramStateWord(look) + "\",\"detail\":" + JsonString(look.Probe.Detail) +
           ",\"detail_code\":" + JsonString(look.Probe.Code) + JsonBytes("runs_in", look.RunsIn);
}

// A list of texts, each byte for byte like every text of the report.
std::string JsonList(const std::vector<std::string>& texts) {
    std::string out = "[";
    // A size of 1 means that only the bracket is there, so the first text gets no comma. An empty
    // list gives "[]".
    for (const std::string& text : texts)
        out += (out.size() > 1 ? "," : "") + JsonString(text);
    return out + "]";
}

std::string JsonDisplay(const CheckReport& report) {
    const ModeFacts& mode = report.Mode;
    // Width, height and depth turn to null together when the mode is not known.
    auto number = [&](int value) { return mode.Known ? std::to_string(value) : std::string("null"); };
    std::string out = "{\"current\":" + JsonString(mode.Text) + ",\"current_code\":" + JsonString(report.ModeCode);
    out += ",\"known\":" + std::string(mode.Known ? "true" : "false");
    out += ",\"width\":" + number(mode.Width) + ",\"height\":" + number(mode.Height);
    out += ",\"bits_per_pixel\":" + number(mode.BitsPerPixel);
    // A known mode can still have no known rate, so 0 gives null here as well.
    out += ",\"refresh_hz\":" + (mode.Known && mode.RefreshHz > 0 ? RateNumber(mode.RefreshHz) : "null");
    out += ",\"target_accepted\":" + std::string(report.TargetAccepted ? "true" : "false");
    out += ",\"refusal\":" + JsonString(report.Refusal) + ",\"refusal_code\":" + JsonString(report.RefusalCode);
    out += ",\"remedy\":" + JsonString(report.Remedy);
    out += ",\"action\":\"" + std::string(EntryOf(ActionWording, report.Action).Word) + "\"}";
    return out;
}

}  // namespace

std::string JsonReport(const CheckReport& report) {
    const LaunchSettings& settings = report.Review.Settings;
    // The version is joined to its neighbours as adjacent string literals, so the macro has to be
    // a quoted literal, and one that needs no JSON escaping.
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
    out += ",\"format_version\":" + std::to_string(JsonFormatVersion);
    out += JsonBytes("folder", report.Folder);
    out += ",\"settings_file\":\"" + std::string(EntryOf(SettingsFileWording, report.Review.File).Word) + "\"";
    out += JsonBytes("project_name", settings.ProjectName);
    out += JsonBytes("task_program", settings.TaskProgram);
    out += ",\"warnings\":[";
    for (size_t i = 0; i < report.Review.Warnings.size(); ++i) {
        const SettingsWarning& warning = report.Review.Warnings[i];
        out += i ? ",{" : "{";
        // A line number of 0 or less means that the warning belongs to no line, and is written as
        // null.
        out += "\"kind\":" + JsonString(WordOf(warning.Kind)) + JsonBytes("token", warning.Token) +
               ",\"message\":" + JsonString(warning.Message) +
               ",\"line\":" + (warning.Line > 0 ? std::to_string(warning.Line) : "null") + "}";
    }
    out += "],\"guard\":\"" + std::string(EntryOf(GuardWording, report.Guard).Word) + "\"";
    out += ",\"guard_reason\":" + JsonString(report.GuardReason);
    out += ",\"guard_folder\":" + JsonString(report.GuardFolder);
    out += ",\"guard_folder_reason\":" + JsonString(report.GuardFolderReason);
    out += ",\"guard_reason_code\":" + JsonString(report.GuardCode);
    out += ",\"guard_holder\":" + JsonString(report.GuardHolder);
    out += ",\"guard_holder_pid\":" + (report.GuardHolderPid ? std::to_string(report.GuardHolderPid) : "null");
    out += ",\"display\":" + JsonDisplay(report);
    // Goes in as it is, so Lease.Json has to be a complete JSON value in each case; an empty
    // string would break the whole report.
    out += ",\"lease\":" + report.Lease.Json;
    // substr(1) drops the leading comma: ",\"name\":..." becomes the first member after the brace.
    // In "program" the role comes first, so the comma is needed there.
    out += ",\"task\":{" + JsonLook(report.Task).substr(1) +
           ",\"compatibility\":" + JsonList(report.Task.Compatibility) + "}";
    out += ",\"program\":{\"role\":\"" + std::string(EntryOf(RoleWording, report.Role).Word) + "\"" +
           JsonLook(report.Started) + "}";
    out += ",\"outcome\":\"" + std::string(EntryOf(OutcomeWording, report.Result).Word) + "\"";
    // The number is the enumerator's own value, so renumbering Outcome changes what scripts read
    // here.
    out += ",\"exit_status\":" + std::to_string(static_cast<int>(report.Result));
    out += ",\"next_step\":" + JsonString(report.NextStep) + "}\n";
    return out;
}

std::string TryJson(const TryReport& report) {
    const ScreenSeen& seen = report.Seen;
    // The probe's run alone is not enough: it may have found no display to ask, and then the sizes
    // are null too.
    bool ran = report.State == TryState::Ran && seen.Known;
    auto number = [&](int value) { return ran ? std::to_string(value) : std::string("null"); };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    std::string out = "{\"tool\":\"vgalaunch-check\",\"version\":\"" VGALAUNCH_VERSION "\"";
    out += ",\"format_version\":" + std::to_string(JsonFormatVersion);
    out += JsonBytes("folder", report.Folder);
    out += ",\"try\":{\"state\":\"" + std::string(EntryOf(TryStateWording, report.State).Word) + "\"";
    out += ",\"width\":" + number(seen.Width) + ",\"height\":" + number(seen.Height);
    // Unlike the numbers, "palette" has no null: false also covers a probe that did not run, so it
    // has to be read together with "state".
    out += ",\"bits_per_pixel\":" + number(seen.BitsPerPixel) + ",\"palette\":" + flag(ran && seen.Palette);
    // The text before this ends without a comma and the next piece brings one, so SeenFields has
    // to start with a comma and end without.
    out += ran ? SeenFields(seen) : "";
    out += ",\"switched\":" + flag(report.Switched) + ",\"restored\":" + flag(report.Restored);
    out += ",\"before\":" + JsonString(report.Before.Text) + ",\"after\":" + JsonString(report.After.Text);
    out += ",\"refusal\":" + JsonString(report.Refusal) + ",\"refusal_code\":" + JsonString(report.RefusalCode);
    out += ",\"guard_holder\":" + JsonString(report.GuardHolder) + ",\"problem\":" + JsonString(report.Problem) + "}";
    out += ",\"exit_status\":" + std::to_string(report.Status);
    out += ",\"next_step\":" + JsonString(report.NextStep) + "}\n";
    return out;
}
