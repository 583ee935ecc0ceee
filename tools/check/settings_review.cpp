// Reads Settings.ini with the launcher's own ReadLaunchSettings, and turns what the reader reports
// on the way into warnings for a person. The reader's events are kept and gone through once the
// whole text is known: each event says where its token lies in the text, so that a warning can
// give its line and the words beside it.
#include "settings_review.h"

#include <algorithm>
#include <filesystem>

#include "check_os.h"
#include "text_form.h"
#include "token_advice.h"

namespace {

const size_t NoToken = static_cast<size_t>(-1);
const size_t ExeLength = 4;  // ".exe", which the reader puts behind a task name

struct ScanEvent {
    SettingsEvent Event;
    std::string Bytes;  // what the event names: the token, mostly
    size_t Offset;      // where in the text its token lies (for a value as a whole, its key)
    std::string Value;  // the value the reader took, where the event names one
};

struct ReviewState {
    std::string Text;                // the text as the scan read it
    std::vector<size_t> LineStarts;  // where each line begins in the text
    std::vector<ScanEvent> Events;
    size_t Current = NoToken;  // where the token being gone through lies
    std::vector<SettingsWarning> Warnings;
    bool TaskKeySeen = false;
    bool ProjectKeySeen = false;
    bool ProjectNameCut = false;
    bool ProjectNameEmpty = false;
    int LastTaskWarning = -1;     // the warning about the first byte of the value that stands, if any
    int TaskValues = 0;           // values given to "#PCTaskName:", the last of which stands
    int ProjectValues = 0;        // likewise for "#ProjectName:"
    int TaskValueLine = 0;        // the line of the value that stands
    int ProjectKeyLine = 0;       // the line of the "#ProjectName:" that stands
    std::string OpenTaskValue;    // a quoted task value without its closing quote, until the next token
    std::string OpenTaskProgram;  // the program the launcher makes of it
    int OpenTaskLine = 0;
};

void Warn(ReviewState& state, WarningKind kind, int line, const std::string& token, const std::string& what,
          const std::string& fix = "") {
    state.Warnings.push_back(MakeWarning(kind, line, token, what, fix));
}

// --- where each token stands ------------------------------------------------------------------

bool IsBlankAt(const std::string& text, size_t at) {
    return IsSettingsWhiteSpace(static_cast<unsigned char>(text[at]));
}

size_t WordEnd(const std::string& text, size_t at) {
    while (at < text.size() && !IsBlankAt(text, at))
        ++at;
    return at;
}

void FindLines(ReviewState& state) {
    state.LineStarts.push_back(0);
    for (size_t at = state.Text.find('\n'); at != std::string::npos; at = state.Text.find('\n', at + 1))
        state.LineStarts.push_back(at + 1);
}

// The line of the byte at `at`, from 1.
int LineOf(const ReviewState& state, size_t at) {
    auto next = std::upper_bound(state.LineStarts.begin(), state.LineStarts.end(), at);
    return static_cast<int>(static_cast<size_t>(next - state.LineStarts.begin()));
}

int CurrentLine(const ReviewState& state) { return state.Current == NoToken ? 0 : LineOf(state, state.Current); }

// The word `count` words after the current token, or before it where `count` is negative, when it
// stands on the same line; else empty.
std::string Neighbour(const ReviewState& state, int count) {
    const std::string& text = state.Text;
    if (state.Current == NoToken)
        return "";
    size_t start = state.Current, end = WordEnd(text, start);
    for (; count > 0; --count) {
        for (start = end; start < text.size() && IsBlankAt(text, start) && text[start] != '\n';)
            ++start;
        if (start == text.size() || text[start] == '\n')
            return "";
        end = WordEnd(text, start);
    }
    for (; count < 0; ++count) {
        for (end = start; end > 0 && IsBlankAt(text, end - 1) && text[end - 1] != '\n';)
            --end;
        if (end == 0 || text[end - 1] == '\n')
            return "";
        for (start = end; start > 0 && !IsBlankAt(text, start - 1);)
            --start;
    }
    return text.substr(start, end - start);
}

// The value meant for a key written at the current word: what is glued to it, else the words
// after it on its line (one for a task name, all for a project name).
std::string ValueMeant(const ReviewState& state, const std::string& glued, bool task) {
    std::string value = glued;
    for (int offset = 1; value.empty() || !task; ++offset) {
        std::string next = Neighbour(state, offset);
        if (next.empty())
            break;
        if (offset == 1 && (next[0] == ':' || next[0] == '='))
            next.erase(0, 1);
        value += value.empty() || next.empty() ? next : " " + next;
    }
    return MeantValue(value, task);
}

// --- keys ----------------------------------------------------------------------------------------

const char* PlaceholderFor(const char* key) { return key == TaskKey ? TaskPlaceholder : ProjectPlaceholder; }

void CheckNearKey(ReviewState& state, const std::string& token) {
    KeyShape shape = ShapeOf(token);
    bool hashBefore = Neighbour(state, -1) == "#";
    const char* key = MeantKey(shape, hashBefore);
    if (!key || token == key)
        return;
    int line = CurrentLine(state);
    size_t space = NoBreakSpaceAt(shape.Glued);
    std::string glued = shape.Glued.substr(space);
    std::string right = RightForm(key, ValueMeant(state, glued, key == TaskKey), PlaceholderFor(key));
    if (space && shape.Hash && shape.Separator == ':' && token.compare(0, std::string(key).size(), key) == 0) {
        Warn(state, WarningKind::NoBreakSpace, line, token,
             "After " + Quoted(key) + " stands a no-break space (the bytes " + HexBytes(shape.Glued.substr(0, space)) +
                 "), which looks like a blank but is none to the launcher: " + Quoted(token) +
                 " is one word, which it skips.",
             "Type a plain blank after the colon: " + right + ".");
        return;
    }
    bool colonAfter = !shape.Separator && Neighbour(state, 1).compare(0, 1, ":") == 0;
    Warn(state, WarningKind::KeyMisspelt, line, token,
         Quoted(token) + " is not the key " + Quoted(key) + ": " + HowItMisses(shape, key, hashBefore, colonAfter) +
             ", so the launcher skips it. Keys must match exactly, case included, with a blank after the colon.",
         "Write it as " + right + ".");
}

void OnDroppedEnd(ReviewState& state, const std::string& token) {
    if (token == TaskKey || token == ProjectKey)
        Warn(state, WarningKind::KeyNotSeen, CurrentLine(state), token,
             Quoted(token) + " directly follows the project name's value, which it ends; the launcher drops it unseen.",
             "Put another entry (for instance \"#Version: 1\") between them.");
    else
        CheckNearKey(state, token);
}

// --- the task value ------------------------------------------------------------------------------

// A value whose first byte is not a plain double quote: what the writer used instead. `program` is
// what the launcher starts.
void WarnOfOpening(ReviewState& state, const std::string& token, const std::string& program, int line) {
    std::string right = RightForm(TaskKey, MeantValue(token, true), TaskPlaceholder);
    std::string starts = Quoted(program);
    state.LastTaskWarning = static_cast<int>(state.Warnings.size());
    if (size_t space = NoBreakSpaceAt(token))
        Warn(state, WarningKind::NoBreakSpace, line, token,
             "The task value " + Quoted(token) + " begins with a no-break space (the bytes " +
                 HexBytes(token.substr(0, space)) +
                 "), which looks like a blank but is part of the value: the "
                 "launcher drops its first byte and starts " +
                 starts + ".",
             "Type a plain blank after the colon: " + right + ".");
    else if (token[0] == '\'')
        Warn(state, WarningKind::TaskValueSingleQuoted, line, token,
             "The task value " + Quoted(token) +
                 " is in single quotes: the launcher drops only its first byte and "
                 "starts " +
                 starts + ".",
             "Write it in double quotes, not single: " + right + ".");
    else if (TypographicQuoteAt(token))
        Warn(state, WarningKind::TaskValueTypographicQuotes, line, token,
             "The task value " + Quoted(token) +
                 " is in typographic quotes (curly ones, as a word processor "
                 "writes them), not the plain double quote: the launcher drops only its first byte and starts " +
                 starts + ".",
             "Write it in plain double quotes (in a plain text editor such as Notepad): " + right + ".");
    else
        Warn(state, WarningKind::TaskValueUnquoted, line, token,
             "The task value " + Quoted(token) +
                 " has no opening double quote, so the launcher drops its first "
                 "byte, " +
                 Quoted(token.substr(0, 1)) + ".",
             "Write it in double quotes: " + right + ".");
}

void OnTaskValue(ReviewState& state, const ScanEvent& event) {
    const std::string& token = event.Bytes;
    state.TaskKeySeen = true;
    state.LastTaskWarning = -1;
    ++state.TaskValues;
    int line = state.TaskValueLine = CurrentLine(state);
    std::string name = event.Value.substr(0, event.Value.size() - ExeLength);
    std::string meant = MeantValue(token, true);
    if (token[0] == '"' && name.empty())
        Warn(
            state, WarningKind::TaskNameEmpty, line, token,
            "The task value " + Quoted(token) +
                " gives an empty name: the launcher drops the first double quote "
                "and ends the name at the next one, so it looks for \".exe\".",
            meant.empty()
                ? "Write the program's name between the double quotes: " + RightForm(TaskKey, "", TaskPlaceholder) + "."
                : "Write the name between one pair of double quotes: " + RightForm(TaskKey, meant, "") + ".");
    if (EndsWithIgnoringCase(name, ".exe"))
        Warn(state, WarningKind::TaskValueHasExe, line, token,
             "The task value " + Quoted(token) + " ends in \".exe\", and the launcher appends another: it starts " +
                 Quoted(name + ".exe") + ".",
             "Write the name without \".exe\": #PCTaskName: " + Quoted(name.substr(0, name.size() - 4)) + ".");
    std::string problem = Utf8NameProblem();
    if (!problem.empty() && HoldsUtf8Characters(name))
        Warn(state, WarningKind::TaskNameUtf8, line, token,
             "The task name " + Quoted(name) + " holds UTF-8 characters. " + problem +
                 ", so a program saved under that name is not found.",
             "Save Settings.ini as ANSI (in Notepad: Save As, Encoding \"ANSI\"), or give the program a name of "
             "plain letters.");
    if (token[0] == '"' && token.find('"', 1) == std::string::npos) {
        state.OpenTaskValue = token;
        state.OpenTaskProgram = event.Value;
        state.OpenTaskLine = line;
    }
    if (token[0] != '"')
        WarnOfOpening(state, token, event.Value, line);
}

// A quoted task value whose closing quote stands in the next token: the name held a blank, at
// which the launcher's word ended.
void CheckTaskBlank(ReviewState& state, const std::string& next) {
    std::string open = state.OpenTaskValue;
    state.OpenTaskValue.clear();
    if (open.empty() || next.empty() || next.back() != '"' || next[0] == '#')
        return;
    std::string rest = next.substr(0, next.size() - 1);
    std::string meant = open.substr(1) + " " + rest;
    std::string what = "The task name " + Quoted(meant) +
                       " holds a blank, but the task value is one word: the "
                       "launcher starts " +
                       Quoted(state.OpenTaskProgram) + " and skips " + Quoted(next) + ".";
    size_t folderEnd = meant.find_last_of(PathSeparators);
    if (folderEnd != std::string::npos && folderEnd > open.size() - 1)
        Warn(
            state, WarningKind::TaskNameBlank, state.OpenTaskLine, open + " " + next,
            what + " The blank is in the folder " + Quoted(meant.substr(0, folderEnd)) + ", not in the program's name.",
            "Put the launcher and Settings.ini in that folder, start the launcher there, and write the name alone: " +
                RightForm(TaskKey, meant.substr(folderEnd + 1), TaskPlaceholder) + ".");
    else
        Warn(state, WarningKind::TaskNameBlank, state.OpenTaskLine, open + " " + next, what,
             "Give the program a name without blanks.");
}

// --- the scan's events, in order --------------------------------------------------------------

void Record(void* context, const SettingsNotice& notice) {
    ReviewState& state = *static_cast<ReviewState*>(context);
    std::string bytes = notice.Bytes ? std::string(notice.Bytes, static_cast<size_t>(notice.Length)) : "";
    if (notice.Event == SettingsEvent::TextRead) {
        state.Text += bytes;
        return;
    }
    state.Events.push_back(
        ScanEvent{notice.Event, bytes, static_cast<size_t>(notice.Offset), notice.Value ? notice.Value : ""});
}

void GoThrough(ReviewState& state, const ScanEvent& event) {
    const std::string& token = event.Bytes;
    state.Current = event.Offset;
    if (event.Event != SettingsEvent::TaskValueTaken && event.Event != SettingsEvent::TokenCut)
        CheckTaskBlank(state, event.Event == SettingsEvent::TokenSkipped ? token : "");
    switch (event.Event) {
    case SettingsEvent::TokenSkipped:
        CheckNearKey(state, token);
        break;
    case SettingsEvent::TaskKeyAtEnd:
        state.TaskKeySeen = true;
        Warn(state, WarningKind::TaskValueMissing, CurrentLine(state), "",
             "\"#PCTaskName:\" stands last in the file with no value after it, so it sets nothing.",
             "Write the program's name after it: " + RightForm(TaskKey, "", TaskPlaceholder) + ".");
        break;
    case SettingsEvent::TaskValueTaken:
        OnTaskValue(state, event);
        break;
    case SettingsEvent::TaskValueRefused:
        state.TaskKeySeen = true;
        ++state.TaskValues;
        state.LastTaskWarning = -1;
        state.TaskValueLine = CurrentLine(state);
        Warn(state, WarningKind::TaskValueTooLong, state.TaskValueLine, token,
             "The task value " + Quoted(token) +
                 " is too long: a task name holds at most 75 bytes before \".exe\". "
                 "The launcher refuses it and has no task program.",
             "Give the program a shorter name, or start the launcher in the program's folder and write its name "
             "alone.");
        break;
    case SettingsEvent::ProjectKeySeen:
        state.ProjectKeySeen = true;
        ++state.ProjectValues;
        state.ProjectNameCut = false;
        state.ProjectKeyLine = CurrentLine(state);
        break;
    case SettingsEvent::ProjectNameCut:
        state.ProjectNameCut = true;
        break;
    case SettingsEvent::ProjectEndDropped:
        OnDroppedEnd(state, token);
        break;
    case SettingsEvent::ProjectValueEnded:
        // A cut that falls behind the value's first double quote loses nothing the name keeps.
        if (state.ProjectNameCut && event.Value.size() == SettingsTextCapacity - 1)
            Warn(state, WarningKind::ProjectNameCut, state.ProjectKeyLine, event.Value,
                 "The project name is longer than 79 bytes: the launcher keeps only the first 79.",
                 "Give the project a shorter name.");
        state.ProjectNameEmpty = event.Value.empty();
        break;
    case SettingsEvent::TextRead:
    case SettingsEvent::TokenCut:
    case SettingsEvent::ProjectPieceTaken:
        break;
    }
}

// --- what the text's own bytes show ---------------------------------------------------------------

// What the text's own bytes show that the tokens cannot: the encoding it was saved in, and keys on
// lines that an INI reader would take for comments.
struct FileFacts {
    bool Utf16 = false;       // a zero byte at every other position, or a UTF-16 byte-order mark
    std::string MarkedKey;    // the key that a UTF-8 byte-order mark is glued to, if any
    std::string MarkedToken;  // that first token, mark included
    std::vector<std::pair<int, std::string>> CommentedKeys;  // line number and key
};

bool LooksUtf16(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
        return true;
    size_t sample = bytes.size() < 512 ? bytes.size() & ~size_t(1) : 512;
    if (sample < 4)
        return false;
    bool evenZero = true, oddZero = true;
    for (size_t i = 0; i < sample; i += 2) {
        evenZero = evenZero && bytes[i] == '\0';
        oddZero = oddZero && bytes[i + 1] == '\0';
    }
    return evenZero || oddZero;
}

// The words on the line of number `line` (from 1), each as where it begins and ends in the text.
std::vector<std::pair<size_t, size_t>> WordsOfLine(const ReviewState& state, size_t line) {
    const std::string& text = state.Text;
    size_t end = line < state.LineStarts.size() ? state.LineStarts[line] : text.size();
    std::vector<std::pair<size_t, size_t>> words;
    for (size_t at = state.LineStarts[line - 1]; at < end;) {
        size_t wordEnd = WordEnd(text, at);
        if (wordEnd > at)
            words.push_back({at, wordEnd});
        at = wordEnd > at ? wordEnd : at + 1;
    }
    return words;
}

std::string WordText(const ReviewState& state, const std::pair<size_t, size_t>& word) {
    return state.Text.substr(word.first, word.second - word.first);
}

// Lines whose first word begins with ';' and that hold a key.
void FindCommentedKeys(const ReviewState& state, FileFacts& facts) {
    for (size_t line = 1; line <= state.LineStarts.size(); ++line) {
        std::vector<std::pair<size_t, size_t>> words = WordsOfLine(state, line);
        for (size_t i = 0; i < words.size() && state.Text[words[0].first] == ';'; ++i) {
            std::string word = WordText(state, words[i]);
            if (word == TaskKey || word == ProjectKey)
                facts.CommentedKeys.push_back({static_cast<int>(line), word});
        }
    }
}

FileFacts FactsOf(const ReviewState& state) {
    FileFacts facts;
    const std::string& bytes = state.Text;
    facts.Utf16 = LooksUtf16(bytes);
    // The mark is no white space, so the first word begins with it.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        std::string first = bytes.substr(0, WordEnd(bytes, 0));
        std::string key = first.substr(3);
        if (key == TaskKey || key == ProjectKey) {
            facts.MarkedKey = key;
            facts.MarkedToken = first;
        }
    }
    FindCommentedKeys(state, facts);
    return facts;
}

// The encoding first: it explains what the scan found.
void WarnOfFile(ReviewState& state, const FileFacts& facts) {
    std::vector<SettingsWarning> scanned;
    scanned.swap(state.Warnings);
    if (facts.Utf16)
        Warn(state, WarningKind::Utf16File, 0, "",
             "The file is saved as UTF-16 (a zero byte at every other position), but the launcher reads single "
             "bytes and finds no key in it.",
             std::string(Utf16Fix) + ".");
    if (!facts.MarkedKey.empty())
        Warn(state, WarningKind::ByteOrderMark, 1, facts.MarkedToken,
             "The file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the launcher reads as part of "
             "the first word: " +
                 Quoted(facts.MarkedToken) + " is not the key " + Quoted(facts.MarkedKey) + ".",
             std::string(ByteOrderMarkFix) + ".");
    if (state.LastTaskWarning >= 0)
        state.LastTaskWarning += static_cast<int>(state.Warnings.size());
    state.Warnings.insert(state.Warnings.end(), scanned.begin(), scanned.end());
    for (const auto& [line, key] : facts.CommentedKeys)
        Warn(state, WarningKind::KeyInComment, line, key,
             "The line starts with \";\", which an INI reader takes for a comment, but the launcher knows no "
             "comments and reads " +
                 Quoted(key) + " on it all the same.",
             "Delete the line if it is not meant to count.");
}

void WarnAfterScan(ReviewState& state, const LaunchSettings& settings, const FileFacts& facts) {
    CheckTaskBlank(state, "");
    if (state.LastTaskWarning >= 0)
        state.Warnings[static_cast<size_t>(state.LastTaskWarning)].Message +=
            " As it stands, the task program is " + Quoted(settings.TaskProgram) + ".";
    if (state.TaskValues > 1)
        Warn(state, WarningKind::KeyRepeated, state.TaskValueLine, TaskKey,
             "\"#PCTaskName:\" is given " + std::to_string(state.TaskValues) +
                 " times; the last one wins, so the task program is " + Quoted(settings.TaskProgram) + ".",
             "Delete the lines that are not meant to count.");
    if (state.ProjectValues > 1)
        Warn(state, WarningKind::KeyRepeated, state.ProjectKeyLine, ProjectKey,
             "\"#ProjectName:\" is given " + std::to_string(state.ProjectValues) +
                 " times; the last one wins, so the project name is " + Quoted(settings.ProjectName) + ".",
             "Delete the lines that are not meant to count.");
    std::string project = settings.ProjectName;
    // As for the task name; but the guard is named by the same bytes whatever they show, so this
    // is a note with no fix of its own that would come first.
    std::string problem = Utf8NameProblem();
    if (!problem.empty() && HoldsUtf8Characters(project))
        Warn(state, WarningKind::ProjectNameUtf8, state.ProjectKeyLine, project,
             "The project name " + Quoted(project) + " holds UTF-8 characters. " + problem +
                 ", so it shows here as other characters. The guard is named by the same bytes, so launchers for "
                 "this project exclude one another all the same; to see the name as written, save Settings.ini as "
                 "ANSI (in Notepad: Save As, Encoding \"ANSI\").");
    if (!project.empty() && project.back() == ' ')
        Warn(state, WarningKind::ProjectNameTrailingBlank, state.ProjectKeyLine, project,
             "The project name " + Quoted(project) +
                 " ends in a blank: its value is not closed by a double quote, "
                 "so the blank that follows every word stays part of the name, and of the guard's. A launcher whose "
                 "project name is " +
                 Quoted(project.substr(0, project.size() - 1)) + " does not exclude this one.",
             "Write it in double quotes: " +
                 RightForm(ProjectKey, MeantValue(project.substr(0, project.size() - 1), false), "") + ".");
    // Where the encoding hides a key, that is the one thing to say about it.
    bool taskHidden = facts.Utf16 || facts.MarkedKey == TaskKey;
    bool projectHidden = facts.Utf16 || facts.MarkedKey == ProjectKey;
    if (!state.TaskKeySeen && !taskHidden)
        Warn(state, WarningKind::TaskKeyMissing, 0, "",
             "The file has no \"#PCTaskName:\" that the launcher sees, so it names no task program.",
             "Add the line " + RightForm(TaskKey, "", TaskPlaceholder) + ".");
    if (!state.ProjectKeySeen) {
        if (!projectHidden)
            Warn(state, WarningKind::ProjectKeyMissing, 0, "",
                 "The file has no \"#ProjectName:\" that the launcher sees, so the project name is empty.",
                 "Add the line " + RightForm(ProjectKey, "", ProjectPlaceholder) + ".");
    } else if (state.ProjectNameEmpty) {
        Warn(state, WarningKind::ProjectNameEmpty, state.ProjectKeyLine, "",
             "\"#ProjectName:\" has no value, so the project name is empty.",
             "Write the project's name after it: " + RightForm(ProjectKey, "", ProjectPlaceholder) + ".");
    }
}

// --- a file written as an INI file ----------------------------------------------------------------

struct IniLine {
    int Line;
    std::string Text;   // the line as written
    std::string Right;  // the right form for a key line; empty for a section line
    const char* Key;    // the key a key line means
};

// Lines "[Section]" and "Key=value" (a key without '#', with '='), each from its first word to its
// last.
std::vector<IniLine> FindIniLines(const ReviewState& state) {
    std::vector<IniLine> lines;
    for (size_t number = 1; number <= state.LineStarts.size(); ++number) {
        std::vector<std::pair<size_t, size_t>> words = WordsOfLine(state, number);
        if (words.empty())
            continue;
        std::string text = state.Text.substr(words.front().first, words.back().second - words.front().first);
        int line = static_cast<int>(number);
        if (text[0] == '[' && text.back() == ']') {
            lines.push_back(IniLine{line, text, "", nullptr});
            continue;
        }
        KeyShape shape = ShapeOf(WordText(state, words[0]));
        bool equalsNext = words.size() > 1 && state.Text[words[1].first] == '=';
        bool assigned = shape.Separator == '=' || (!shape.Separator && equalsNext);
        const char* key = shape.Hash || !assigned ? nullptr : MeantKey(shape, true);
        if (!key)
            continue;
        std::string value = text.substr(text.find('=') + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        std::string right = RightForm(key, MeantValue(value, key == TaskKey), PlaceholderFor(key));
        lines.push_back(IniLine{line, text, right, key});
    }
    return lines;
}

void WarnOfIniForm(ReviewState& state) {
    std::vector<IniLine> lines = FindIniLines(state);
    std::string rewrite, sections;
    const IniLine* firstKey = nullptr;
    bool projectBeforeTask = false;
    for (const IniLine& line : lines) {
        if (!line.Key) {
            sections += (sections.empty() ? "" : ", ") + std::to_string(line.Line) + " (" + Quoted(line.Text) + ")";
            continue;
        }
        projectBeforeTask = projectBeforeTask || (line.Key == TaskKey && rewrite.find(ProjectKey) != std::string::npos);
        rewrite += std::string(rewrite.empty() ? "" : "; ") + "line " + std::to_string(line.Line) + " as " + line.Right;
        firstKey = firstKey ? firstKey : &line;
    }
    if (!firstKey)
        return;
    // The key lines' own warnings, and those of the keys they mean, say the same in less.
    std::vector<SettingsWarning> kept;
    for (const SettingsWarning& warning : state.Warnings) {
        bool covered = false;
        for (const IniLine& line : lines) {
            covered = covered || (line.Key && warning.Line == line.Line && warning.Kind == WarningKind::KeyMisspelt) ||
                      (line.Key == TaskKey && warning.Kind == WarningKind::TaskKeyMissing) ||
                      (line.Key == ProjectKey && warning.Kind == WarningKind::ProjectKeyMissing);
        }
        if (!covered)
            kept.push_back(warning);
    }
    state.Warnings.clear();
    Warn(state, WarningKind::IniStyleFile, lines[0].Line, firstKey->Text,
         "The file is written as an INI file (\"Key=value\" lines" +
             std::string(sections.empty() ? "" : ", sections in brackets") +
             "), but the launcher reads only words of the form #Key: \"value\" and skips these lines." +
             (sections.empty() ? "" : " Line " + sections + " means nothing to it and may stay."),
         "Write " + rewrite +
             (projectBeforeTask ? ", with a line such as #Version: 1 between the #ProjectName: line and the "
                                  "#PCTaskName: line (a key right after a project name is not seen)"
                                : "") +
             ".");
    state.Warnings.insert(state.Warnings.end(), kept.begin(), kept.end());
}

// --- a missing file ---------------------------------------------------------------------------

// Files beside a missing Settings.ini that were plainly meant as it.
void WarnOfNearNames(std::vector<SettingsWarning>& warnings) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        std::string name = entry.path().filename().string();
        std::string why;
        if (SameIgnoringCase(name, SettingsFileName))
            why = "it differs in case, and names that differ in case are different files here";
        else if (SameIgnoringCase(name, "Settings.ini.txt") || SameIgnoringCase(name, "Settings.txt") ||
                 SameIgnoringCase(name, "Settings.ini.ini"))
            why = ExtraEndingNote;
        if (!why.empty())
            warnings.push_back(MakeWarning(WarningKind::SettingsNearName, 0, name,
                                           "There is no \"Settings.ini\" here, but there is " + Quoted(name) + ": " +
                                               why + ". The launcher opens only \"Settings.ini\".",
                                           "Rename " + Quoted(name) + " to \"Settings.ini\"."));
    }
}

}  // namespace

SettingsWarning MakeWarning(WarningKind kind, int line, const std::string& token, const std::string& what,
                            const std::string& fix) {
    std::string message = line > 0 ? "Line " + std::to_string(line) + ": " + what : what;
    return SettingsWarning{kind, token, fix.empty() ? message : message + " " + fix, line, fix};
}

SettingsReview ReviewSettings() {
    SettingsReview review;
    ReviewState state;
    SettingsObserver observer = {Record, &state};
    review.Settings = ReadLaunchSettings(&observer, &review.File);
    if (review.File == SettingsFileState::Missing)
        WarnOfNearNames(review.Warnings);
    if (review.File != SettingsFileState::Opened)
        return review;
    FindLines(state);
    for (const ScanEvent& event : state.Events)
        GoThrough(state, event);
    FileFacts facts = FactsOf(state);
    WarnOfFile(state, facts);
    WarnAfterScan(state, review.Settings, facts);
    WarnOfIniForm(state);
    review.Warnings = state.Warnings;
    return review;
}
