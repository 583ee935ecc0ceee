// Reads Settings.ini with the launcher's own ReadLaunchSettings, and turns what the reader reports
// on the way into warnings for a person.
#include "settings_review.h"

#include <filesystem>

#include "check_system.h"
#include "text_form.h"

namespace {

struct ReviewState {
    std::vector<SettingsWarning> Warnings;
    bool TaskKeySeen = false;
    bool ProjectKeySeen = false;
    bool ProjectNameCut = false;
    bool ProjectNameEmpty = false;
    int LastTaskWarning = -1;  // the unquoted-value warning of the value that stands, if any
    int TaskValues = 0;        // values given to "#PCTaskName:", the last of which stands
    int ProjectValues = 0;     // likewise for "#ProjectName:"
    std::string OpenTaskValue; // a quoted task value without its closing quote, until the next token
    std::string Text;          // the text as the scan read it, for what its bytes show beside the tokens
};

void Warn(ReviewState& state, const char* kind, const std::string& token, const std::string& message) {
    state.Warnings.push_back(SettingsWarning{kind, token, message});
}

char Lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

bool SameIgnoringCase(const std::string& text, const std::string& key) {
    if (text.size() != key.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != Lower(key[i]))
            return false;
    }
    return true;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

// Whether `text` holds a multi-byte UTF-8 character and nothing that is not UTF-8.
bool HoldsUtf8Characters(const std::string& text) {
    bool multiByte = false;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        multiByte = multiByte || length > 1;
        i += length;
    }
    return multiByte;
}

// How `token` misses `key`, when it is plainly meant as that key; empty when it is not.
std::string NearMiss(const std::string& token, const std::string& key) {
    if (token == key)
        return "";
    if (SameIgnoringCase(token, key))
        return "it is written in other case";
    if (token.size() > key.size() && SameIgnoringCase(token.substr(0, key.size()), key))
        return "its value is written against the colon";
    if (SameIgnoringCase(token, key.substr(0, key.size() - 1)))
        return "it has no colon, or a blank before its colon";
    return "";
}

void CheckNearKey(ReviewState& state, const std::string& token) {
    for (const char* key : {TaskKey, ProjectKey}) {
        std::string how = NearMiss(token, key);
        if (!how.empty())
            Warn(state, "key-misspelt", token,
                 Quoted(token) + " is not the key " + Quoted(key) + ": " + how +
                     ", so the launcher skips it. Keys must match exactly, case included, with a blank "
                     "after the colon.");
    }
}

void OnDroppedEnd(ReviewState& state, const std::string& token) {
    if (token == TaskKey || token == ProjectKey)
        Warn(state, "key-not-seen", token,
             Quoted(token) + " directly follows the project name's value, which it ends; the launcher "
                             "drops it unseen. Put another entry (for instance \"#Version: 1\") between them.");
    else
        CheckNearKey(state, token);
}

// The task name the launcher makes of a value token: without its first byte, up to a double quote.
std::string TaskNameOf(const std::string& token) {
    std::string name = token.substr(1);
    return name.substr(0, name.find('"'));
}

void OnTaskValue(ReviewState& state, const std::string& token) {
    state.TaskKeySeen = true;
    state.LastTaskWarning = -1;
    ++state.TaskValues;
    std::string name = TaskNameOf(token);
    if (EndsWithIgnoringCase(name, ".exe"))
        Warn(state, "task-value-has-exe", token,
             "The task value " + Quoted(token) + " ends in \".exe\", and the launcher appends another: it starts " +
                 Quoted(name + ".exe") + ". Write the name without \".exe\": #PCTaskName: " +
                 Quoted(name.substr(0, name.size() - 4)) + ".");
    std::string problem = Utf8NameProblem();
    if (!problem.empty() && HoldsUtf8Characters(name))
        Warn(state, "task-name-utf8", token,
             "The task name " + Quoted(name) + " holds UTF-8 characters. " + problem +
                 ", so a program saved under that name is not found. Give the program a name of plain letters.");
    if (token[0] == '"' && token.find('"', 1) == std::string::npos)
        state.OpenTaskValue = token;
    if (token[0] == '"')
        return;
    state.LastTaskWarning = static_cast<int>(state.Warnings.size());
    Warn(state, "task-value-unquoted", token,
         "The task value " + Quoted(token) + " has no opening double quote, so the launcher drops its first byte, " +
             Quoted(token.substr(0, 1)) + ". Write it in double quotes: #PCTaskName: " + Quoted(token) + ".");
}

// A quoted task value whose closing quote stands in the next token: the name held a blank, at
// which the launcher's word ended.
void CheckTaskBlank(ReviewState& state, const std::string& next) {
    std::string open = state.OpenTaskValue;
    state.OpenTaskValue.clear();
    if (open.empty() || next.empty() || next.back() != '"' || next[0] == '#')
        return;
    std::string meant = open.substr(1) + " " + next.substr(0, next.size() - 1);
    Warn(state, "task-name-blank", open + " " + next,
         "The task name " + Quoted(meant) + " holds a blank, but the task value is one word: the launcher starts " +
             Quoted(TaskNameOf(open) + ".exe") + " and skips " + Quoted(next) +
             ". Give the program a name without blanks.");
}

void Notice(void* context, SettingsEvent event, const char* bytes, int length) {
    ReviewState& state = *static_cast<ReviewState*>(context);
    if (event == SettingsEvent::TextRead) {
        state.Text.append(bytes, static_cast<size_t>(length));
        return;
    }
    std::string token = bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    if (event != SettingsEvent::TaskValueTaken && event != SettingsEvent::TokenCut)
        CheckTaskBlank(state, event == SettingsEvent::TokenSkipped ? token : "");
    switch (event) {
    case SettingsEvent::TokenSkipped:
        CheckNearKey(state, token);
        break;
    case SettingsEvent::TaskKeyAtEnd:
        state.TaskKeySeen = true;
        Warn(state, "task-value-missing", "",
             "\"#PCTaskName:\" stands last in the file with no value after it, so it sets nothing.");
        break;
    case SettingsEvent::TaskValueTaken:
        OnTaskValue(state, token);
        break;
    case SettingsEvent::TaskValueRefused:
        state.TaskKeySeen = true;
        ++state.TaskValues;
        state.LastTaskWarning = -1;
        Warn(state, "task-value-too-long", token,
             "The task value " + Quoted(token) +
                 " is too long: a task name holds at most 75 bytes before \".exe\". The launcher refuses it "
                 "and has no task program.");
        break;
    case SettingsEvent::ProjectKeySeen:
        state.ProjectKeySeen = true;
        ++state.ProjectValues;
        state.ProjectNameCut = false;
        break;
    case SettingsEvent::ProjectNameCut:
        state.ProjectNameCut = true;
        break;
    case SettingsEvent::ProjectEndDropped:
        OnDroppedEnd(state, token);
        break;
    case SettingsEvent::ProjectValueEnded: {
        size_t kept = static_cast<size_t>(length);
        // A cut that falls behind the value's first double quote loses nothing the name keeps.
        if (state.ProjectNameCut && kept == SettingsTextCapacity - 1)
            Warn(state, "project-name-cut", token,
                 "The project name is longer than 79 bytes: the launcher keeps only the first 79.");
        state.ProjectNameEmpty = kept == 0;
        break;
    }
    case SettingsEvent::TextRead:
    case SettingsEvent::TokenCut:
    case SettingsEvent::ProjectPieceTaken:
        break;
    }
}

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

// Lines whose first word begins with ';' and that hold a key, as the scan splits words.
void FindCommentedKeys(const std::string& text, FileFacts& facts) {
    int line = 1;
    bool comment = false, first = true;
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        unsigned char byte = i < text.size() ? static_cast<unsigned char>(text[i]) : '\n';
        if (!IsSettingsWhiteSpace(byte)) {
            word += static_cast<char>(byte);
            continue;
        }
        if (!word.empty()) {
            comment = first ? word[0] == ';' : comment;
            first = false;
            if (comment && (word == TaskKey || word == ProjectKey))
                facts.CommentedKeys.push_back({line, word});
            word.clear();
        }
        if (byte == '\n') {
            ++line;
            comment = false;
            first = true;
        }
    }
}

// `bytes`: the text exactly as the launcher's scan read it.
FileFacts FactsOf(const std::string& bytes) {
    FileFacts facts;
    facts.Utf16 = LooksUtf16(bytes);
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        size_t end = 3;
        while (end < bytes.size() && !IsSettingsWhiteSpace(static_cast<unsigned char>(bytes[end])))
            ++end;
        std::string key = bytes.substr(3, end - 3);
        if (key == TaskKey || key == ProjectKey) {
            facts.MarkedKey = key;
            facts.MarkedToken = bytes.substr(0, end);
        }
    }
    FindCommentedKeys(bytes, facts);
    return facts;
}

// The encoding first: it explains what the scan found.
void WarnOfFile(ReviewState& state, const FileFacts& facts) {
    std::vector<SettingsWarning> scanned;
    scanned.swap(state.Warnings);
    if (facts.Utf16)
        Warn(state, "utf16-file", "",
             "The file is saved as UTF-16 (a zero byte at every other position), but the launcher reads single "
             "bytes and finds no key in it. Save it as ANSI, or as UTF-8 without a byte-order mark.");
    if (!facts.MarkedKey.empty())
        Warn(state, "byte-order-mark", facts.MarkedToken,
             "The file starts with a UTF-8 byte-order mark (the bytes EF BB BF), which the launcher reads as part of "
             "the first word: " + Quoted(facts.MarkedToken) + " is not the key " + Quoted(facts.MarkedKey) +
                 ". Save the file without a byte-order mark (ANSI, or "
                 "\"UTF-8\" rather than \"UTF-8 with BOM\").");
    if (state.LastTaskWarning >= 0)
        state.LastTaskWarning += static_cast<int>(state.Warnings.size());
    state.Warnings.insert(state.Warnings.end(), scanned.begin(), scanned.end());
    for (const auto& [line, key] : facts.CommentedKeys)
        Warn(state, "key-in-comment", key,
             "Line " + std::to_string(line) + " starts with \";\", which an INI reader takes for a comment, but the "
             "launcher knows no comments and reads " + Quoted(key) + " on it all the same.");
}

void WarnAfterScan(ReviewState& state, const LaunchSettings& settings, const FileFacts& facts) {
    CheckTaskBlank(state, "");
    if (state.LastTaskWarning >= 0)
        state.Warnings[static_cast<size_t>(state.LastTaskWarning)].Message +=
            " As it stands, the task program is " + Quoted(settings.TaskProgram) + ".";
    if (state.TaskValues > 1)
        Warn(state, "key-repeated", TaskKey,
             "\"#PCTaskName:\" is given " + std::to_string(state.TaskValues) +
                 " times; the last one wins, so the task program is " + Quoted(settings.TaskProgram) + ".");
    if (state.ProjectValues > 1)
        Warn(state, "key-repeated", ProjectKey,
             "\"#ProjectName:\" is given " + std::to_string(state.ProjectValues) +
                 " times; the last one wins, so the project name is " + Quoted(settings.ProjectName) + ".");
    std::string project = settings.ProjectName;
    if (!project.empty() && project.back() == ' ')
        Warn(state, "project-name-trailing-blank", project,
             "The project name " + Quoted(project) + " ends in a blank: its value is not closed by a double quote, "
             "so the blank that follows every word stays part of the name, and of the guard's. A launcher whose "
             "project name is " + Quoted(project.substr(0, project.size() - 1)) +
                 " does not exclude this one. Write it in double quotes: #ProjectName: " +
                 Quoted(project.substr(0, project.size() - 1)) + ".");
    // Where the encoding hides a key, that is the one thing to say about it.
    bool taskHidden = facts.Utf16 || facts.MarkedKey == TaskKey;
    bool projectHidden = facts.Utf16 || facts.MarkedKey == ProjectKey;
    if (!state.TaskKeySeen && !taskHidden)
        Warn(state, "task-key-missing", "",
             "The file has no \"#PCTaskName:\" that the launcher sees, so it names no task program.");
    if (!state.ProjectKeySeen) {
        if (!projectHidden)
            Warn(state, "project-key-missing", "",
                 "The file has no \"#ProjectName:\" that the launcher sees, so the project name is empty.");
    } else if (state.ProjectNameEmpty) {
        Warn(state, "project-name-empty", "", "\"#ProjectName:\" has no value, so the project name is empty.");
    }
}

// Files beside a missing Settings.ini that were plainly meant as it.
void WarnOfNearNames(std::vector<SettingsWarning>& warnings) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        std::string name = entry.path().filename().string();
        std::string why;
        if (SameIgnoringCase(name, SettingsFileName))
            why = "it differs in case, and names that differ in case are different files here";
        else if (SameIgnoringCase(name, "Settings.ini.txt") || SameIgnoringCase(name, "Settings.txt"))
            why = "Windows hides known extensions such as \".txt\", so a file saved as \"Settings.ini\" by an "
                  "editor can really be named so";
        if (!why.empty())
            warnings.push_back(SettingsWarning{
                "settings-near-name", name,
                "There is no \"Settings.ini\" here, but there is " + Quoted(name) + ": " + why +
                    ". The launcher opens only \"Settings.ini\": rename it."});
    }
}

}  // namespace

SettingsReview ReviewSettings() {
    SettingsReview review;
    ReviewState state;
    SettingsObserver observer = {Notice, &state};
    review.Settings = ReadLaunchSettings(&observer, &review.File);
    if (review.File == SettingsFileState::Missing)
        WarnOfNearNames(review.Warnings);
    if (review.File != SettingsFileState::Opened)
        return review;
    FileFacts facts = FactsOf(state.Text);
    WarnOfFile(state, facts);
    WarnAfterScan(state, review.Settings, facts);
    review.Warnings = state.Warnings;
    return review;
}
