// Reads Settings.ini with the launcher's own ReadLaunchSettings, and turns what the reader reports
// on the way into warnings for a person.
#include "settings_review.h"

#include "text_form.h"

namespace {

struct ReviewState {
    std::vector<SettingsWarning> Warnings;
    bool TaskKeySeen = false;
    bool ProjectKeySeen = false;
    bool ProjectNameCut = false;
    bool ProjectNameEmpty = false;
    int LastTaskWarning = -1;  // the unquoted-value warning of the value that stands, if any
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

void OnTaskValue(ReviewState& state, const std::string& token) {
    state.TaskKeySeen = true;
    state.LastTaskWarning = -1;
    if (token[0] == '"')
        return;
    state.LastTaskWarning = static_cast<int>(state.Warnings.size());
    Warn(state, "task-value-unquoted", token,
         "The task value " + Quoted(token) + " has no opening double quote, so the launcher drops its first byte, " +
             Quoted(token.substr(0, 1)) + ". Write it in double quotes: #PCTaskName: " + Quoted(token) + ".");
}

void Notice(void* context, SettingsEvent event, const char* bytes, int length) {
    ReviewState& state = *static_cast<ReviewState*>(context);
    std::string token = bytes ? std::string(bytes, static_cast<size_t>(length)) : std::string();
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
        state.LastTaskWarning = -1;
        Warn(state, "task-value-too-long", token,
             "The task value " + Quoted(token) +
                 " is too long: a task name holds at most 75 bytes before \".exe\". The launcher refuses it "
                 "and has no task program.");
        break;
    case SettingsEvent::ProjectKeySeen:
        state.ProjectKeySeen = true;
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
    case SettingsEvent::TokenCut:
    case SettingsEvent::ProjectPieceTaken:
        break;
    }
}

void WarnAfterScan(ReviewState& state, const LaunchSettings& settings) {
    if (state.LastTaskWarning >= 0)
        state.Warnings[static_cast<size_t>(state.LastTaskWarning)].Message +=
            " As it stands, the task program is " + Quoted(settings.TaskProgram) + ".";
    if (!state.TaskKeySeen)
        Warn(state, "task-key-missing", "",
             "The file has no \"#PCTaskName:\" that the launcher sees, so it names no task program.");
    if (!state.ProjectKeySeen)
        Warn(state, "project-key-missing", "",
             "The file has no \"#ProjectName:\" that the launcher sees, so the project name is empty.");
    else if (state.ProjectNameEmpty)
        Warn(state, "project-name-empty", "",
             "\"#ProjectName:\" has no value, so the project name is empty.");
}

}  // namespace

SettingsReview ReviewSettings() {
    SettingsReview review;
    ReviewState state;
    SettingsObserver observer = {Notice, &state};
    review.Settings = ReadLaunchSettings(&observer, &review.File);
    if (review.File != SettingsFileState::Opened)
        return review;
    WarnAfterScan(state, review.Settings);
    review.Warnings = state.Warnings;
    return review;
}
