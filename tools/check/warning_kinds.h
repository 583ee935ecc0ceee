// Every kind of warning the check tool gives: the one table that the review, the report and the
// tests read, and that the README's table of kinds quotes (a test holds it to this one). A new
// warning is a value here and a row in the table, in the same place.
#pragma once

#include <cstddef>

#include "wording.h"

enum class WarningKind {
    TaskValueUnquoted,
    TaskValueHasExe,
    TaskNameBlank,
    TaskNameUtf8,
    KeyNotSeen,
    KeyMisspelt,
    IniStyleFile,
    NoBreakSpace,
    TaskValueSingleQuoted,
    TaskValueTypographicQuotes,
    TaskNameEmpty,
    KeyInComment,
    KeyRepeated,
    TaskValueTooLong,
    ProjectNameCut,
    ProjectNameTrailingBlank,
    GuardNotTaken,
    ByteOrderMark,
    Utf16File,
    SettingsNearName,
    SettingsElsewhere,
    ProgramNearName,
    DisplayRefusedNoFallback,
    TaskKeyMissing,
    ProjectKeyMissing,
    TaskValueMissing,
    ProjectNameEmpty,
    ProjectNameUtf8,
};

// Where a kind of warning can arise: on every platform, or only where the platform's own rules
// make it (program names read in the ANSI code page).
enum class WarningPlatforms { All, Windows };

struct WarningKindRow {
    WarningKind Value;
    const char* Word;  // for scripts, in the JSON's "kind"
    bool HasLine;      // about a place in Settings.ini, whose line it gives
    WarningPlatforms Platforms;
};

inline constexpr WarningKindRow WarningKindRows[] = {
    {WarningKind::TaskValueUnquoted, "task-value-unquoted", true, WarningPlatforms::All},
    {WarningKind::TaskValueHasExe, "task-value-has-exe", true, WarningPlatforms::All},
    {WarningKind::TaskNameBlank, "task-name-blank", true, WarningPlatforms::All},
    {WarningKind::TaskNameUtf8, "task-name-utf8", true, WarningPlatforms::Windows},
    {WarningKind::KeyNotSeen, "key-not-seen", true, WarningPlatforms::All},
    {WarningKind::KeyMisspelt, "key-misspelt", true, WarningPlatforms::All},
    {WarningKind::IniStyleFile, "ini-style-file", true, WarningPlatforms::All},
    {WarningKind::NoBreakSpace, "no-break-space", true, WarningPlatforms::All},
    {WarningKind::TaskValueSingleQuoted, "task-value-single-quoted", true, WarningPlatforms::All},
    {WarningKind::TaskValueTypographicQuotes, "task-value-typographic-quotes", true, WarningPlatforms::All},
    {WarningKind::TaskNameEmpty, "task-name-empty", true, WarningPlatforms::All},
    {WarningKind::KeyInComment, "key-in-comment", true, WarningPlatforms::All},
    {WarningKind::KeyRepeated, "key-repeated", true, WarningPlatforms::All},
    {WarningKind::TaskValueTooLong, "task-value-too-long", true, WarningPlatforms::All},
    {WarningKind::ProjectNameCut, "project-name-cut", true, WarningPlatforms::All},
    {WarningKind::ProjectNameTrailingBlank, "project-name-trailing-blank", true, WarningPlatforms::All},
    {WarningKind::GuardNotTaken, "guard-not-taken", false, WarningPlatforms::All},
    {WarningKind::ByteOrderMark, "byte-order-mark", true, WarningPlatforms::All},
    {WarningKind::Utf16File, "utf16-file", false, WarningPlatforms::All},
    {WarningKind::SettingsNearName, "settings-near-name", false, WarningPlatforms::All},
    {WarningKind::SettingsElsewhere, "settings-elsewhere", false, WarningPlatforms::All},
    {WarningKind::ProgramNearName, "program-near-name", false, WarningPlatforms::All},
    {WarningKind::DisplayRefusedNoFallback, "display-refused-no-fallback", false, WarningPlatforms::All},
    {WarningKind::TaskKeyMissing, "task-key-missing", false, WarningPlatforms::All},
    {WarningKind::ProjectKeyMissing, "project-key-missing", false, WarningPlatforms::All},
    {WarningKind::TaskValueMissing, "task-value-missing", true, WarningPlatforms::All},
    {WarningKind::ProjectNameEmpty, "project-name-empty", true, WarningPlatforms::All},
    {WarningKind::ProjectNameUtf8, "project-name-utf8", true, WarningPlatforms::Windows},
};

// The table holds each kind once, in the enum's order.
constexpr bool RowsInKindOrder() {
    size_t index = 0;
    for (const WarningKindRow& row : WarningKindRows) {
        if (static_cast<size_t>(row.Value) != index++)
            return false;
    }
    return true;
}
static_assert(RowsInKindOrder(), "the rows of the warnings' table follow the enum, one row for each kind");

inline const char* WordOf(WarningKind kind) { return EntryOf(WarningKindRows, kind).Word; }
