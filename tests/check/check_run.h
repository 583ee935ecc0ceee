// Runs the real vgalaunch-check and gives what a platform needs for its cases; one file per
// platform (check_run_posix.cpp, check_run_win32.cpp).
#pragma once

#include <string>
#include <vector>

#include "fixture_files.h"
#include "test_process.h"
#include "warning_kinds.h"

struct CheckRun {
    bool Ended = false;  // false: it did not end within the time-out and was killed
    int Status = -1;
    std::string Out;  // standard output, line ends as LF
    std::string Err;  // standard error, likewise
};

// Runs vgalaunch-check with `arguments` in `folder`, with `environment` changes ("NAME=value"
// sets, a bare "NAME" removes), capturing its output.
CheckRun RunCheck(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment = {});
// The same with a copy of the tool at `program` instead of the built one.
CheckRun RunCheckAt(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
// The built tool as this platform's programs name it.
std::string CheckPath();
// The same with standard output sent to the file `outputPath`; Out stays empty.
CheckRun RunCheckInto(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::string& outputPath);

// A file that every write fails on, as the platform's programs name it (/dev/full).
std::string FullDevice();

// The words of the platform's own that give the help ("/?" and "-?" on Windows).
std::vector<std::string> PlatformHelpWords();

// Whether a warning that the table of kinds gives for `platforms` can arise on this platform.
bool ArisesHere(WarningPlatforms platforms);
// Whether program names are read in an ANSI code page that is not UTF-8, so that a task name in
// UTF-8 is not found (Windows).
bool NamesReadInAnsi();
// Whether the guard refuses a project name with a backslash (a mutex name, on Windows).
bool GuardRefusesBackslash();

// Whether file names that differ only in case name different files.
bool NamesDifferByCase();

// The folder separator of the platform's program names, and the launcher's file name.
extern const char Separator[];
extern const char LauncherFile[];
// An absolute path from the platform's root folder to `parts` joined by Separator.
std::string FromRoot(const std::string& parts);

// Adds to `environment` what makes the tool's console show UTF-8 characters; false where the
// test cannot give it such a console (its output goes to a file, which on Windows is no console).
bool ShowsCharacters(std::vector<std::string>& environment);

// The refusal's fixed word where RefusingEnvironment() is in force.
std::string RefusalCodeHere();

// The words that say how to find the running `launcher` in `folder` that holds the guard, and
// its process id as the check gives it (0 where the platform cannot tell it).
std::string HolderWords(const TestProcess& launcher, const TestFolder& folder);
long long HolderPid(const TestProcess& launcher);

// An MS-DOS or 16-bit Windows program ("ms-dos", "win16") as the check names it in detail_code,
// and the words that say what can run such a program.
std::string OldProgramCode(const std::string& kind);
std::string OldProgramWords();
// The words of the one thing to do about such a program named Demo.exe, where the platform has a
// way to start it (Linux: a script that runs it with Wine); empty where it has none.
std::vector<std::string> OldProgramStepWords();

// The platform's own words of the advice about `what`: "utf16" (a UTF-16 Settings.ini made single
// bytes), "byte-order-mark" (the mark removed), "extra-ending" (why "Settings.ini.txt" looks like
// Settings.ini): Linux commands and terms on Linux, Notepad and Explorer on Windows.
std::string AdviceWords(const std::string& what);

// Words that say how to get a display that accepts 640x480x8 where RefusingEnvironment() is in
// force: on Linux the 8-bit Xorg recipe, under Wine its virtual desktop.
std::string RemedyWords();
// Makes the file one the platform would try to start (execute permission on Linux).
void MakeStartable(const TestFolder& folder, const std::string& name);

// The words of the platform's own beside --json ("/json" on Windows).
std::vector<std::string> PlatformJsonWords();
// The same beside --try ("/try" on Windows).
std::vector<std::string> PlatformTryWords();
// The same beside --restore ("/restore" on Windows).
std::vector<std::string> PlatformRestoreWords();

// Words that the tool's reason for a refused test holds on this platform; empty where another
// test program checks them.
std::string RefusalWords();

// Environment changes under which no display accepts 640x480x8.
std::vector<std::string> RefusingEnvironment();

// Makes a display that accepts 640x480x8 ready, for the rest of the test program's run;
// `environment` gets what the tool and the launcher need to reach it. False, with `problem`,
// when none can be had.
bool AcceptingDisplay(std::vector<std::string>& environment, std::string& problem);

// The mode in force on the display that `environment` names, as the test sees it.
std::string DisplayNow(const std::vector<std::string>& environment);

// A file of that name that is no program the platform could start.
void WriteNonProgram(const TestFolder& folder, const std::string& name);

// Keeps Settings.ini in `folder` from being opened for reading until ReleaseSettings.
void MakeSettingsUnreadable(const TestFolder& folder);
void ReleaseSettings(const TestFolder& folder);

// Every display that refuses 640x480x8 that the tests can have here, as environment changes
// with a name for each (Linux: no DISPLAY, and a depth-24 Xorg started for the rest of the test
// program; Windows: headless Wine). `problem` tells why one could not be had.
struct RefusingCase {
    std::string Name;
    std::vector<std::string> Environment;
};
std::vector<RefusingCase> RefusingDisplays(std::string& problem);

// The environment changes that give the tool `folder` as its temporary folder.
std::vector<std::string> TemporaryFolderIn(const std::string& folder);

// The JSON fields of the platform's own figures beside --try's width, height, bits_per_pixel and
// palette, in the order the fixture's "screen" record lists them.
std::vector<std::string> ScreenDetailFields();

// What the fixture's "screen" record holds when the launcher starts it on the accepting display,
// where the platform fixes it (Linux: depth 8, PseudoColor); empty where the test takes what the
// launcher's task saw.
std::string ScreenOnAcceptingDisplay();
// Words of --try's step where a program started here gets no palette.
std::string PaletteStepWords();
