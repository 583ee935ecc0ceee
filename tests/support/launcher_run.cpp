/*
 * Builds the settings text for a test project and runs the real launcher to its end, turning a
 * failed start or a hang into a result.
 */
#include "launcher_run.h"

const char TaskFile[] = "Demo.exe";
const char FallbackFile[] = "Morlix.exe";

std::string SettingsFor(const std::string& project, const std::string& task) {
    return "#ProjectName: \"" + project + "\"\r\n#Version: 2\r\n#PCTaskName: \"" + task + "\"\r\n";
}

LauncherResult FinishLauncher(TestProcess& launcher, int limitMs) {
    // On a timeout WaitProcess leaves ExitStatus alone, so a hang reads -99 with Ended false; a
    // failed start gives -98.
    LauncherResult result = {false, -99};
    result.Ended = WaitProcess(launcher, limitMs, result.ExitStatus);
    if (!result.Ended)
        KillProcess(launcher);
    return result;
}

LauncherResult RunLauncherToEnd(const std::string& folder, const std::vector<std::string>& environment,
                                const std::vector<std::string>& arguments, const ProcessOutput& output) {
    TestProcess launcher;
    if (!StartProcess(LauncherPath(), arguments, folder, environment, launcher, output))
        return {false, -98};
    return FinishLauncher(launcher);
}
