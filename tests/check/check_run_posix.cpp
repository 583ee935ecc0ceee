/*
 * Supplies the Linux side of the shared test cases: display environments, files with a chosen
 * defect, and the wording expected from the tool. The two X servers are started on first request
 * and kept in globals, so later cases reuse them. DisplayNow changes the environment of the test
 * process itself, whereas the other display functions return changes for the caller to pass on.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "check_run.h"
#include "fixture_display.h"
#include "test_process.h"
#include "x_server_posix.h"

namespace {

void ApplyEnvironment(const std::vector<std::string>& changes) {
    for (const auto& change : changes) {
        // The split is at the first '=', so a value may contain more of them; a bare "DISPLAY" has
        // none and is removed.
        size_t equals = change.find('=');
        if (equals == std::string::npos)
            unsetenv(change.c_str());
        else
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
    }
}

XServer AcceptingServer;
XServer DeepServer;

}  // namespace

std::vector<std::string> RefusingEnvironment() { return {"DISPLAY"}; }

bool AcceptingDisplay(std::vector<std::string>& environment, std::string& problem) {
    // While Display is empty, each call tries to start the server again.
    if (AcceptingServer.Display.empty())
        AcceptingServer = StartXServer("8");
    problem = AcceptingServer.Problem;
    // Replaces what the caller had in the list, even on failure, so check the result before using
    // it.
    environment = {"DISPLAY=" + AcceptingServer.Display};
    return problem.empty();
}

std::string DisplayNow(const std::vector<std::string>& environment) {
    ApplyEnvironment(environment);
    std::string mode = CurrentDisplayMode();
    // DISPLAY is removed, not put back: a program started later needs it among its own environment
    // changes.
    unsetenv("DISPLAY");
    return mode;
}

void WriteNonProgram(const TestFolder& folder, const std::string& name) {
    folder.Write(name, "this is a text, not a program\n");
    // Execute permission makes a start fail on the content, not on the mode.
    chmod(folder.At(name).c_str(), 0755);
}

// Root reads any file whatever its mode, so the file is a link that loops onto itself.
void MakeSettingsUnreadable(const TestFolder& folder) {
    // The relative target resolves within the same folder, back to the link. Settings.ini must not
    // exist yet, or create_symlink throws.
    std::filesystem::create_symlink("Settings.ini", folder.At("Settings.ini"));
}

// Removes the link itself, which leaves the folder with no Settings.ini.
void ReleaseSettings(const TestFolder& folder) { std::filesystem::remove(folder.At("Settings.ini")); }

std::string FullDevice() { return "/dev/full"; }

std::vector<std::string> PlatformHelpWords() { return {}; }

bool ArisesHere(WarningPlatforms platforms) { return platforms == WarningPlatforms::All; }
bool NamesReadInAnsi() { return false; }
bool GuardRefusesBackslash() { return false; }

bool NamesDifferByCase() { return true; }

const char Separator[] = "/";
const char LauncherFile[] = "vgalaunch";

std::string FromRoot(const std::string& parts) { return "/" + parts; }

std::vector<std::string> PlatformTryWords() { return {}; }

std::vector<std::string> PlatformJsonWords() { return {}; }
std::vector<std::string> PlatformRestoreWords() { return {}; }

// The Linux reasons have a test program of their own beside the display code.
std::string RefusalWords() { return ""; }

std::string RefusalCodeHere() { return "no-display-name"; }

std::string HolderWords(const TestProcess& launcher, const TestFolder& folder) {
    // canonical resolves symbolic links in the folder's path, so the expected text holds the real
    // path.
    return "It is process " + std::to_string(launcher.Handle) + ", started in \"" +
           std::filesystem::canonical(folder.Path).string() + "\"";
}

long long HolderPid(const TestProcess& launcher) { return launcher.Handle; }

// The kind is ignored: "ms-dos" and "win16" give the same code.
std::string OldProgramCode(const std::string&) { return "windows-program"; }
std::string OldProgramWords() {
    return "Linux does not start by itself: give it another name and put in its place a #!/bin/sh script";
}
std::vector<std::string> OldProgramStepWords() {
    return {"Rename the Windows program \"Demo.exe\" to \"Demo-windows.exe\"", "#!/bin/sh",
            "exec wine Demo-windows.exe arg", "chmod +x Demo.exe", "wine-binfmt"};
}

std::string AdviceWords(const std::string& what) {
    if (what == "utf16")
        return "iconv -f UTF-16 -t UTF-8 Settings.ini > Settings.new && mv Settings.new Settings.ini";
    if (what == "byte-order-mark")
        return "sed -i '1s/^\\xEF\\xBB\\xBF//' Settings.ini";
    return "an ending more than \"Settings.ini\"";
}

std::string RemedyWords() { return "xinit \"$(command -v vgalaunch)\" -- :2 vt$XDG_VTNR -depth 8"; }

void MakeStartable(const TestFolder& folder, const std::string& name) { chmod(folder.At(name).c_str(), 0755); }

bool ShowsCharacters(std::vector<std::string>& environment) {
    // Appends, so call it after AcceptingDisplay, which would overwrite the entry.
    environment.push_back("LC_ALL=C.UTF-8");
    return true;
}

std::vector<RefusingCase> RefusingDisplays(std::string& problem) {
    if (DeepServer.Display.empty())
        DeepServer = StartXServer("24");
    problem = DeepServer.Problem;
    // The case without DISPLAY needs no server, so the list holds at least that one even when
    // `problem` is set.
    std::vector<RefusingCase> cases = {{"no DISPLAY", {"DISPLAY"}}};
    if (problem.empty())
        cases.push_back({"depth 24", {"DISPLAY=" + DeepServer.Display}});
    return cases;
}

std::vector<std::string> TemporaryFolderIn(const std::string& folder) { return {"TMPDIR=" + folder}; }

std::vector<std::string> ScreenDetailFields() { return {"visual_class"}; }

std::string ScreenOnAcceptingDisplay() { return "640x480 bits_per_pixel=8 palette=true visual_class=PseudoColor"; }

std::string PaletteStepWords() { return "PseudoColor default visual"; }
