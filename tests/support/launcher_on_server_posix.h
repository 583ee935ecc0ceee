// A case with an X server of its own, and the real launcher run against it in a folder of its own,
// checked for what every such run promises: it ends within a bound, with status 0, prints nothing,
// runs one program and frees its guard.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_probe_posix.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "test_process.h"
#include "x_server_posix.h"

// Room for the longest fault: a restore retried for its whole window, each attempt bounded.
constexpr int RowLimitMs = 45000;

// The whole text of a file; empty when it cannot be read.
std::string FileText(const std::string& path);

// Each case has a server of its own.
class ServerCase : public ::testing::Test {
protected:
    XServer Server;

    // Starts the server (scripts/xorg-server arguments) and names it in DISPLAY for the probe, until
    // the case ends.
    void StartServer(const std::string& arguments);
    void TearDown() override;

private:
    bool DisplayChanged = false;
    bool HadDisplay = false;  // DISPLAY before the case, which TearDown puts back
    std::string DisplayBefore;
};

// One launcher run in a folder of its own, the fixture as task and fallback program.
struct LauncherRun {
    TestFolder Folder;
    std::string Project;
    TestProcess Launcher;

    explicit LauncherRun(const std::string& taskSteps = "");
    ~LauncherRun();

    // A program that only notes its run: for a display that the fixture, which looks at the
    // display through Xlib, would complain about on the launcher's standard error or wait on.
    void UseQuiet(const std::string& program);
    void UseQuietFallback() { UseQuiet(FallbackFile); }

    // Starts the launcher on `display`, with `more` environment changes (see StartProcess), or
    // `wrapper` with the launcher as its program.
    bool Start(const std::string& display, const std::vector<std::string>& more = {}, const std::string& wrapper = "");

    // Waits for the end, at most `limitMs`.
    LauncherResult Finish(int limitMs = RowLimitMs);

    // Waits for the end and checks everything a row promises but the display.
    void ExpectCleanEnd(const std::string& row) { ExpectClean(Finish(), row); }
    void ExpectClean(const LauncherResult& result, const std::string& row);
};

// Arranges the display as `state` shows it again, where it is not.
void PutBack(const DisplayState& state);
