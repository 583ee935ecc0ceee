// Reads Settings.ini with the launcher's own ReadLaunchSettings, and turns what the reader reports
// on the way into warnings for a person. The reader's events are kept and gone through once the
// whole text is known, so that each token is found among the text's words with its line and its
// neighbours.
#include "settings_review.h"

#include <filesystem>

#include "check_os.h"
#include "text_form.h"
#include "token_advice.h"

namespace {

const size_t NoWord = static_cast<size_t>(-1);

struct Word {
    size_t Start, End;  // in the text
    int Line;           // from 1
};

struct ScanEvent {
    SettingsEvent Event;
    bool HasBytes;
    std::string Bytes;
};

struct ReviewState {
    std::string Text;  // the text as the scan read it
    std::vector<ScanEvent> Events;
    std::vector<Word> Words;
    size_t NextWord = 0;          // the first word not yet matched to a token
    size_t CurrentWord = NoWord;  // the word of the token being gone through
    std::vector<SettingsWarning> Warnings;
    bool TaskKeySeen = false;
    bool ProjectKeySeen = false;
    bool ProjectNameCut = false;
    bool ProjectNameEmpty = false;
    int LastTaskWarning = -1;  // the warning about the first byte of the value that stands, if any
    int TaskValues = 0;        // values given to "#PCTaskName:", the last of which stands
    int ProjectValues = 0;     // likewise for "#ProjectName:"
    int TaskValueLine = 0;     // the line of the value that stands
    int ProjectKeyLine = 0;    // the line of the "#ProjectName:" that stands
    std::string OpenTaskValue; // a quoted task value without its closing quote, until the next token
    int OpenTaskLine = 0;
};

void Warn(ReviewState& state, WarningKind kind, int line, const std::string& token, const std::string& what,
          const std::string& fix = "") {
    state.Warnings.push_back(MakeWarning(kind, line, token, what, fix));
}

// --- where each token stands ------------------------------------------------------------------

void SplitWords(ReviewState& state) {
    int line = 1;
    const std::string& text = state.Text;
    for (size_t i = 0; i < text.size();) {
        if (IsSettingsWhiteSpace(static_cast<unsigned char>(text[i]))) {
            line += text[i++] == '\n';
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsSettingsWhiteSpace(static_cast<unsigned char>(text[end])))
            ++end;
        state.Words.push_back(Word{i, end, line});
        i = end;
    }
}

std::string WordAt(const ReviewState& state, size_t index) {
    if (index >= state.Words.size())
        return "";
    const Word& word = state.Words[index];
    return state.Text.substr(word.Start, word.End - word.Start);
}

// The word of a token: the token is the word, or the first 79 bytes of a longer one.
void Locate(ReviewState& state, const std::string& token) {
    for (size_t i = state.NextWord; i < state.Words.size(); ++i) {
        const Word& word = state.Words[i];
        size_t length = word.End - word.Start;
        bool cut = token.size() == SettingsTextCapacity - 1 && length > token.size();
        if ((length == token.size() || cut) && state.Text.compare(word.Start, token.size(), token) == 0) {
            state.CurrentWord = i;
            state.NextWord = i + 1;
            return;
        }
    }
}

int CurrentLine(const ReviewState& state) {
    return state.CurrentWord < state.Words.size() ? state.Words[state.CurrentWord].Line : 0;
}

// The word `offset` words from the current one, when it stands on the same line; else empty.
std::string Neighbour(const ReviewState& state, int offset) {
    size_t index = state.CurrentWord + static_cast<size_t>(offset);
    if (state.CurrentWord == NoWord || index >= state.Words.size() ||
        state.Words[index].Line != state.Words[state.CurrentWord].Line)
        return "";
    return WordAt(state, index);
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

// The task name the launcher makes of a value token: without its first byte, up to a double quote.
std::string TaskNameOf(const std::string& token) {
    std::string name = token.substr(1);
    return name.substr(0, name.find('"'));
}

// A value whose first byte is not a plain double quote: what the writer used instead.
void WarnOfOpening(ReviewState& state, const std::string& token, int line) {
    std::string right = RightForm(TaskKey, MeantValue(token, true), TaskPlaceholder);
    std::string starts = Quoted(TaskNameOf(token) + ".exe");
    state.LastTaskWarning = static_cast<int>(state.Warnings.size());
    if (size_t space = NoBreakSpaceAt(token))
        Warn(state, WarningKind::NoBreakSpace, line, token,
             "The task value " + Quoted(token) + " begins with a no-break space (the bytes " +
                 HexBytes(token.substr(0, space)) + "), which looks like a blank but is part of the value: the "
                 "launcher drops its first byte and starts " + starts + ".",
             "Type a plain blank after the colon: " + right + ".");
    else if (token[0] == '\'')
        Warn(state, WarningKind::TaskValueSingleQuoted, line, token,
             "The task value " + Quoted(token) + " is in single quotes: the launcher drops only its first byte and "
                 "starts " + starts + ".",
             "Write it in double quotes, not single: " + right + ".");
    else if (TypographicQuoteAt(token))
        Warn(state, WarningKind::TaskValueTypographicQuotes, line, token,
             "The task value " + Quoted(token) + " is in typographic quotes (curly ones, as a word processor "
                 "writes them), not the plain double quote: the launcher drops only its first byte and starts " +
                 starts + ".",
             "Write it in plain double quotes (in a plain text editor such as Notepad): " + right + ".");
    else
        Warn(state, WarningKind::TaskValueUnquoted, line, token,
             "The task value " + Quoted(token) + " has no opening double quote, so the launcher drops its first "
                 "byte, " + Quoted(token.substr(0, 1)) + ".",
             "Write it in double quotes: " + right + ".");
}

void OnTaskValue(ReviewState& state, const std::string& token) {
    state.TaskKeySeen = true;
    state.LastTaskWarning = -1;
    ++state.TaskValues;
    int line = state.TaskValueLine = CurrentLine(state);
    std::string name = TaskNameOf(token);
    std::string meant = MeantValue(token, true);
    if (token[0] == '"' && name.empty())
        Warn(state, WarningKind::TaskNameEmpty, line, token,
             "The task value " + Quoted(token) + " gives an empty name: the launcher drops the first double quote "
                 "and ends the name at the next one, so it looks for \".exe\".",
             meant.empty()
                 ? "Write the program's name between the double quotes: " + RightForm(TaskKey, "", TaskPlaceholder) +
                       "."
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
        state.OpenTaskLine = line;
    }
    if (token[0] != '"')
        WarnOfOpening(state, token, line);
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
    std::string what = "The task name " + Quoted(meant) + " holds a blank, but the task value is one word: the "
                       "launcher starts " + Quoted(TaskNameOf(open) + ".exe") + " and skips " + Quoted(next) + ".";
    size_t folderEnd = meant.find_last_of(PathSeparators);
    if (folderEnd != std::string::npos && folderEnd > open.size() - 1)
        Warn(state, WarningKind::TaskNameBlank, state.OpenTaskLine, open + " " + next,
             what + " The blank is in the folder " + Quoted(meant.substr(0, folderEnd)) +
                 ", not in the program's name.",
             "Put the launcher and Settings.ini in that folder, start the launcher there, and write the name alone: " +
                 RightForm(TaskKey, meant.substr(folderEnd + 1), TaskPlaceholder) + ".");
    else
        Warn(state, WarningKind::TaskNameBlank, state.OpenTaskLine, open + " " + next, what,
             "Give the program a name without blanks.");
}

// --- the scan's events, in order --------------------------------------------------------------

void Record(void* context, SettingsEvent event, const char* bytes, int length) {
    ReviewState& state = *static_cast<ReviewState*>(context);
    if (event == SettingsEvent::TextRead) {
        state.Text.append(bytes, static_cast<size_t>(length));
        return;
    }
    std::string token = bytes ? std::string(bytes, static_cast<size_t>(length)) : "";
    state.Events.push_back(ScanEvent{event, bytes != nullptr, token});
}

// Finds the word of the event's token: a new token, except where the event is the second about
// the same one (after TokenCut; a task value that is itself "#ProjectName:").
void Place(ReviewState& state, const ScanEvent& event, SettingsEvent previous) {
    bool sameToken = previous == SettingsEvent::TokenCut ||
                     (event.Event == SettingsEvent::ProjectKeySeen && previous == SettingsEvent::TaskValueTaken);
    bool taskValue = event.Event == SettingsEvent::TaskValueTaken || event.Event == SettingsEvent::TaskValueRefused;
    if (sameToken || event.Event == SettingsEvent::ProjectNameCut || event.Event == SettingsEvent::ProjectValueEnded)
        return;
    if (taskValue || event.Event == SettingsEvent::TaskKeyAtEnd)
        Locate(state, TaskKey);
    if (event.HasBytes)
        Locate(state, event.Bytes);
}

void GoThrough(ReviewState& state, const ScanEvent& event) {
    const std::string& token = event.Bytes;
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
        OnTaskValue(state, token);
        break;
    case SettingsEvent::TaskValueRefused:
        state.TaskKeySeen = true;
        ++state.TaskValues;
        state.LastTaskWarning = -1;
        state.TaskValueLine = CurrentLine(state);
        Warn(state, WarningKind::TaskValueTooLong, state.TaskValueLine, token,
             "The task value " + Quoted(token) + " is too long: a task name holds at most 75 bytes before \".exe\". "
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
    case SettingsEvent::ProjectValueEnded: {
        // A cut that falls behind the value's first double quote loses nothing the name keeps.
        if (state.ProjectNameCut && token.size() == SettingsTextCapacity - 1)
            Warn(state, WarningKind::ProjectNameCut, state.ProjectKeyLine, token,
                 "The project name is longer than 79 bytes: the launcher keeps only the first 79.",
                 "Give the project a shorter name.");
        state.ProjectNameEmpty = token.empty();
        break;
    }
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
    bool Utf16 = false;      // a zero byte at every other position, or a UTF-16 byte-order mark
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

// Lines whose first word begins with ';' and that hold a key.
void FindCommentedKeys(const ReviewState& state, FileFacts& facts) {
    int commentLine = 0;
    for (size_t i = 0; i < state.Words.size(); ++i) {
        std::string word = WordAt(state, i);
        int line = state.Words[i].Line;
        if (i == 0 || state.Words[i - 1].Line != line)
            commentLine = word[0] == ';' ? line : 0;
        if (commentLine == line && (word == TaskKey || word == ProjectKey))
            facts.CommentedKeys.push_back({line, word});
    }
}

FileFacts FactsOf(const ReviewState& state) {
    FileFacts facts;
    const std::string& bytes = state.Text;
    facts.Utf16 = LooksUtf16(bytes);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && !state.Words.empty()) {
        std::string first = WordAt(state, 0);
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
             "the first word: " + Quoted(facts.MarkedToken) + " is not the key " + Quoted(facts.MarkedKey) + ".",
             std::string(ByteOrderMarkFix) + ".");
    if (state.LastTaskWarning >= 0)
        state.LastTaskWarning += static_cast<int>(state.Warnings.size());
    state.Warnings.insert(state.Warnings.end(), scanned.begin(), scanned.end());
    for (const auto& [line, key] : facts.CommentedKeys)
        Warn(state, WarningKind::KeyInComment, line, key,
             "The line starts with \";\", which an INI reader takes for a comment, but the launcher knows no "
             "comments and reads " + Quoted(key) + " on it all the same.",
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
    if (!project.empty() && project.back() == ' ')
        Warn(state, WarningKind::ProjectNameTrailingBlank, state.ProjectKeyLine, project,
             "The project name " + Quoted(project) + " ends in a blank: its value is not closed by a double quote, "
             "so the blank that follows every word stays part of the name, and of the guard's. A launcher whose "
             "project name is " + Quoted(project.substr(0, project.size() - 1)) + " does not exclude this one.",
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

// The words of one line, from `first` on, as one text.
std::string LineText(const ReviewState& state, size_t first, size_t& next) {
    next = first;
    while (next < state.Words.size() && state.Words[next].Line == state.Words[first].Line)
        ++next;
    return state.Text.substr(state.Words[first].Start, state.Words[next - 1].End - state.Words[first].Start);
}

// Lines "[Section]" and "Key=value" (a key without '#', with '=').
std::vector<IniLine> FindIniLines(const ReviewState& state) {
    std::vector<IniLine> lines;
    for (size_t first = 0, next = 0; first < state.Words.size(); first = next) {
        std::string text = LineText(state, first, next);
        int line = state.Words[first].Line;
        if (text[0] == '[' && text.back() == ']') {
            lines.push_back(IniLine{line, text, "", nullptr});
            continue;
        }
        KeyShape shape = ShapeOf(WordAt(state, first));
        bool equalsNext = next > first + 1 && WordAt(state, first + 1)[0] == '=';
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
    SplitWords(state);
    SettingsEvent previous = SettingsEvent::TextRead;
    for (const ScanEvent& event : state.Events) {
        Place(state, event, previous);
        GoThrough(state, event);
        previous = event.Event;
    }
    FileFacts facts = FactsOf(state);
    WarnOfFile(state, facts);
    WarnAfterScan(state, review.Settings, facts);
    WarnOfIniForm(state);
    review.Warnings = state.Warnings;
    return review;
}
