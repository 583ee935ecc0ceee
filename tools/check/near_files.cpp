#include "near_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "check_os.h"
#include "launch/platform.h"
#include "text_form.h"
#include "token_advice.h"

namespace {

struct Ending {
    const char* Text;
    const char* Kind;  // what a file of that ending is
};

// Files that a person takes for the program, but that the launcher does not start.
const Ending NearEndings[] = {
    {".bat", "a batch file"}, {".cmd", "a batch file"},  {".com", "an MS-DOS program"},
    {".lnk", "a shortcut"},   {".sh", "a shell script"},
};

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "." ? name : folder + PathSeparators[0] + name;
}

// The folder part and the file name of a resolved name ("./Demo.exe": "." and "Demo.exe").
void Split(const std::string& resolved, std::string& folder, std::string& file) {
    size_t at = resolved.find_last_of(PathSeparators);
    // A root ("/") or a drive ("C:") keeps its last byte.
    bool keepLast = at != std::string::npos && (at == 0 || resolved[at] == ':');
    folder = at == std::string::npos ? "." : resolved.substr(0, keepLast ? at + 1 : at);
    file = at == std::string::npos ? resolved : resolved.substr(at + 1);
}

std::string ProgramWord(bool task) { return task ? "task program" : "fallback program"; }

void Near(std::vector<SettingsWarning>& warnings, const std::string& file, const std::string& near,
          const std::string& what, const std::string& fix) {
    warnings.push_back(MakeWarning(WarningKind::ProgramNearName, 0, near,
                                   "There is no " + Quoted(file) + " here, but there is " + Quoted(near) + ": " + what,
                                   fix));
}

// A file of another ending, or in other case, beside the missing one.
void WarnOfNearEntry(const std::string& folder, const std::string& file, const std::string& entry, bool task,
                     std::vector<SettingsWarning>& warnings) {
    std::string base = file.substr(0, file.size() - (EndsWithIgnoringCase(file, ".exe") ? 4 : 0));
    std::string shown = Joined(folder, entry);
    std::string rename = "Rename " + Quoted(shown) + " to " + Quoted(Joined(folder, file)) + ".";
    if (NamesDifferInCase && entry != file && SameIgnoringCase(entry, file)) {
        // The launcher appends ".exe" in lower case: a name in other case can be written in the
        // settings only where that ending is the file's own and the rest differs.
        bool writable = task && entry.compare(entry.size() - 4, 4, ".exe") == 0 && entry != base + ".exe";
        Near(warnings, file, shown, "names that differ in case are different files here.",
             writable ? rename.substr(0, rename.size() - 1) + ", or write the name as it is: " +
                            RightForm(TaskKey, Joined(folder, entry.substr(0, entry.size() - 4)), "") + "."
                      : rename);
        return;
    }
    // A second ".exe", or none at all: the ending a person does not see, or does not expect.
    if (SameIgnoringCase(entry, file + ".exe")) {
        Near(warnings, file, shown, std::string(DoubleEndingNote) + ": the launcher looks for " + Quoted(file) + ".",
             rename);
        return;
    }
    if (base != file && SameIgnoringCase(entry, base)) {
        Near(warnings, file, shown, std::string(NoEndingNote) + ", and the launcher looks for " + Quoted(file) + ".",
             rename);
        return;
    }
    for (const Ending& ending : NearEndings) {
        if (SameIgnoringCase(entry, base + ending.Text) || SameIgnoringCase(entry, file + ending.Text))
            Near(warnings, file, shown,
                 std::string(ending.Kind) + ", which the launcher does not start: it starts only " + Quoted(file) +
                     ", a program.",
                 task ? "Name the program itself in #PCTaskName: (with its folder, if it is elsewhere)."
                      : "Put the fallback program itself here as \"Morlix.exe\".");
    }
}

// The same file name one folder below the current one.
void WarnOfSubfolders(const std::string& file, bool task, std::vector<SettingsWarning>& warnings) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
        std::error_code kindError;
        if (!entry.is_directory(kindError))
            continue;
        std::string folder = entry.path().filename().string();
        std::string candidate = Joined(folder, file);
        if (ProbeProgram(candidate.c_str()).State == ProgramState::Missing)
            continue;
        std::string what = "the launcher looks for the " + ProgramWord(task) + " in the folder it starts in only.";
        Near(warnings, file, candidate, what,
             task ? "Write " + RightForm(TaskKey, Joined(folder, file.substr(0, file.size() - 4)), "") +
                        " (it then runs with this folder as its current folder), or start the launcher in " +
                        Quoted(folder) + "."
                  : "Move " + Quoted(candidate) + " here.");
    }
}

bool SameBytes(const std::string& one, const std::string& other) {
    std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
    if (!a || !b)
        return false;
    std::istreambuf_iterator<char> end;
    std::istreambuf_iterator<char> left(a), right(b);
    for (; left != end && right != end; ++left, ++right) {
        if (*left != *right)
            return false;
    }
    return left == end && right == end;
}

}  // namespace

void WarnOfNearPrograms(const std::string& resolvedName, bool task, std::vector<SettingsWarning>& warnings) {
    std::string folder, file;
    Split(resolvedName, folder, file);
    std::vector<SettingsWarning> near;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        WarnOfNearEntry(folder, file, entry.path().filename().string(), task, near);
    if (folder == ".")
        WarnOfSubfolders(file, task, near);
    // A few near files help; a list of every folder below (a launcher started in their parent)
    // buries the one warning that matters.
    size_t listed = 0;
    for (const SettingsWarning& warning : warnings)
        listed += warning.Kind == WarningKind::ProgramNearName;
    for (size_t i = 0; i < near.size() && listed < MostNearPrograms; ++i, ++listed)
        warnings.push_back(near[i]);
}

std::string LauncherCopied(const std::string& resolvedName, bool& sameFile) {
    std::string own = OwnFolder();
    for (const std::string& launcher :
         {std::string(CurrentDirectoryPrefix) + LauncherFileName, own.empty() ? "" : Joined(own, LauncherFileName)}) {
        sameFile = !launcher.empty() && SameFile(resolvedName, launcher);
        if (sameFile || (!launcher.empty() && SameBytes(resolvedName, launcher)))
            return launcher;
    }
    return "";
}

namespace {

// Folders whose Settings.ini tells that the launcher was meant to start there: the tool's own, and
// the one that a link named like the launcher in the current folder leads to.
std::vector<std::string> LauncherFolders() {
    std::vector<std::string> folders;
    std::string own = OwnFolder();
    if (!own.empty())
        folders.push_back(own);
    std::error_code error;
    std::filesystem::path linked =
        std::filesystem::canonical(std::string(CurrentDirectoryPrefix) + LauncherFileName, error);
    if (!error)
        folders.push_back(linked.parent_path().string());
    return folders;
}

}  // namespace

void WarnOfSettingsElsewhere(const std::string& folder, std::vector<SettingsWarning>& warnings) {
    for (const std::string& place : LauncherFolders()) {
        std::error_code error;
        if (std::filesystem::equivalent(place, ".", error) ||
            !std::filesystem::is_regular_file(Joined(place, SettingsFileName), error))
            continue;
        warnings.insert(warnings.begin(), MakeWarning(WarningKind::SettingsElsewhere, 0, place,
                                                      "Settings.ini is in " + Quoted(place) +
                                                          ", but the launcher reads it from the folder it starts in, " +
                                                          Quoted(folder) + ".",
                                                      "To start it there, " + StartInAdvice(place) + "."));
        return;
    }
}
