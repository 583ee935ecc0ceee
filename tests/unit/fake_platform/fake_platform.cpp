/*
 * Answers the launch code's platform calls from the fields of one global, Fake, and logs them in
 * Fake.Calls in the order they arrive, without touching a real display, guard or program. A test
 * sets the answers, runs the launch code and compares the log. The settings text is handed out
 * from a read position kept outside Fake, which a successful open sets back to zero, so a file
 * must be opened before it is read. Reads and HasDirectoryPart leave no entry in the log.
 */
#include "fake_platform.h"

#include <cstring>

#include "launch/platform.h"

FakePlatform Fake;

namespace {
size_t SettingsPosition = 0;
void Log(const std::string& call) { Fake.Calls.push_back(call); }
}  // namespace

SettingsFileState OpenSettingsFile(SettingsFile& file) {
    file.Id = 7;
    if (Fake.SettingsMissing) {
        Log("OpenSettingsFile missing");
        return SettingsFileState::Missing;
    }
    SettingsPosition = 0;
    Log("OpenSettingsFile");
    return SettingsFileState::Opened;
}

int ReadSettingsFile(void*, unsigned char* buffer, int capacity) {
    // Hands out what is left, up to `capacity`, and 0 at the end: ten bytes read four at a time
    // give 4, 4, 2, 0.
    size_t count = std::min(Fake.SettingsBytes.size() - SettingsPosition, static_cast<size_t>(capacity));
    std::memcpy(buffer, Fake.SettingsBytes.data() + SettingsPosition, count);
    SettingsPosition += count;
    return static_cast<int>(count);
}

void CloseSettingsFile(SettingsFile&) { Log("CloseSettingsFile"); }

GuardState CreateInstanceGuard(const char* name, InstanceGuard& guard) {
    // Set whatever the answer is, so the number logged on release shows that the same record came
    // back, even for a guard that was taken.
    guard.Id = 42;
    Log(std::string("CreateInstanceGuard '") + name + "'");
    return Fake.Guard;
}

void ReleaseInstanceGuard(InstanceGuard& guard) { Log("ReleaseInstanceGuard " + std::to_string(guard.Id)); }
void CloseInstanceGuard(InstanceGuard&) { Log("CloseInstanceGuard"); }

void SaveCurrentMode(DisplayModeRecord& savedMode) {
    // ApplyMode and NamesMode log this name, which tells the saved mode from the target mode.
    std::strcpy(savedMode.Name, "saved");
    Log("SaveCurrentMode");
}

bool TestTargetMode(DisplayModeRecord& targetMode) {
    std::strcpy(targetMode.Name, "target");
    Log("TestTargetMode");
    return Fake.TargetAccepted;
}

bool NamesMode(const DisplayModeRecord& mode) {
    Log(std::string("NamesMode ") + mode.Name);
    return !Fake.SavedModeMissing;
}

void ApplyMode(const DisplayModeRecord& mode) { Log(std::string("ApplyMode ") + mode.Name); }

// No prefix, no directory part and no separator to rewrite: the names reach RunProgramAndWait as the settings give
// them, so that each path's log reads as its settings do.
const char CurrentDirectoryPrefix[] = "";
const char ForeignFolderSeparator = '\0';
bool HasDirectoryPart(const char*) { return false; }

int RunProgramAndWait(const char* programName, const char* commandText) {
    Log(std::string("RunProgramAndWait ") + programName + " '" + commandText + "'");
    // Not 0, so a launch sequence that passed the program's status on would be noticed.
    return 3;
}
