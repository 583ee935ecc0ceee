/*
 * Runs the launcher against an X server belonging to one case and checks how it ended. ServerCase
 * points the test program's own DISPLAY at that server, so that the display probe sees what the
 * launcher changes. A LauncherRun prepares its folder on construction; Start must come before
 * Finish or ExpectCleanEnd.
 */
#include "launcher_on_server_posix.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "guard_probe.h"

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ServerCase::StartServer(const std::string& arguments) {
    Server = StartXServer(arguments);
    REQUIRE_X_SERVER(Server);
    // Copied into a string before setenv, which may invalidate the pointer. HadDisplay tells an
    // unset variable from an empty one.
    const char* before = getenv("DISPLAY");
    HadDisplay = before != nullptr;
    DisplayBefore = before ? before : "";
    DisplayChanged = true;
    setenv("DISPLAY", Server.Display.c_str(), 1);  // for the probe
}

void ServerCase::TearDown() {
    StopXServer(Server);
    // The program's other cases may look at a display of their own through DISPLAY.
    if (DisplayChanged && HadDisplay)
        setenv("DISPLAY", DisplayBefore.c_str(), 1);
    else if (DisplayChanged)
        unsetenv("DISPLAY");
}

LauncherRun::LauncherRun(const std::string& taskSteps) {
    // One project for the whole test program: its runs follow one another, each asserting that
    // it left the guard free.
    Project = "On server " + std::to_string(getpid());
    Folder.Write("Settings.ini", SettingsFor(Project));
    Folder.AddFixture(TaskFile, taskSteps);
    Folder.AddFixture(FallbackFile);
}

// For a test that left early. This runs before Folder is destroyed, so a blocked task gets its
// release file first.
LauncherRun::~LauncherRun() {
    KillProcess(Launcher);
    Folder.Release(TaskFile);
}

void LauncherRun::UseQuiet(const std::string& program) {
    // Appends a line such as "program=task" in the form that Runs parses.
    Folder.Write(program, "#!/bin/sh\nprintf 'program=" + program + "\\n' >>" + program + ".ran\n");
    chmod(Folder.At(program).c_str(), 0755);
}

bool LauncherRun::Start(const std::string& display, const std::vector<std::string>& more, const std::string& wrapper) {
    std::vector<std::string> environment = {"DISPLAY=" + display};
    environment.insert(environment.end(), more.begin(), more.end());
    std::vector<std::string> arguments;
    // The wrapper gets the launcher's path as its argument.
    if (!wrapper.empty())
        arguments.push_back(LauncherPath());
    return StartProcess(wrapper.empty() ? LauncherPath() : wrapper, arguments, Folder.Path, environment, Launcher,
                        {Folder.At("launcher.out"), Folder.At("launcher.err")});
}

LauncherResult LauncherRun::Finish(int limitMs) {
    LauncherResult result = FinishLauncher(Launcher, limitMs);
    // Forgets the process, so that the destructor does not act on it again.
    Launcher = TestProcess{};
    return result;
}

void LauncherRun::ExpectClean(const LauncherResult& result, const std::string& row) {
    // ASSERT leaves the function: the checks below mean nothing while the launcher still runs.
    ASSERT_TRUE(result.Ended) << row << ": the launcher did not end";
    EXPECT_EQ(result.ExitStatus, 0) << row;
    EXPECT_EQ(FileText(Folder.At("launcher.out")), "") << row << ": on standard output";
    EXPECT_EQ(FileText(Folder.At("launcher.err")), "") << row << ": on standard error";
    EXPECT_EQ(Folder.Runs(TaskFile).size() + Folder.Runs(FallbackFile).size(), 1u)
        << row << ": one program runs, the task or the fallback";
    EXPECT_EQ(ProbeGuard(Project), GuardState::Owned) << row << ": the guard is still held";
}

void PutBack(const DisplayState& state) {
    // Compares first, since a needless switch would move LastConfigurationSet.
    if (ReadDisplayState() != state)
        ArrangeDisplay({state.Width, state.Height, state.Refresh, state.X, state.Y, state.ScreenWidth,
                        state.ScreenHeight, state.ScreenWidthMm, state.ScreenHeightMm});
}
