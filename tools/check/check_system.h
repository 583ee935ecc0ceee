// What the check tool needs of the system it runs on besides the display and the programs: the
// console it talks through, the platform's help words, why a guard could not be made, and how
// program names are read. Each platform provides it in its own file (<platform>/check_system.cpp).
#pragma once

#include <string>

#include "launch/platform_inspect.h"

// Called first thing: notes whether the tool has a console of its own that a person reads and
// answers (as when Explorer starts it), so that EndOfRun can keep that console open.
void NoteConsole();
// Where NoteConsole found a console of the tool's own: "Press Enter to close", then waits for a
// line (or the end) of input. Everywhere else (cmd, a pipe, a script) it does nothing.
void EndOfRun();

// Help words of the platform's own beside -h and --help ("/?" and "-?" on Windows), the same for
// --json ("/json" on Windows), and the lines of the help that list them (empty where there are none).
bool IsPlatformHelpWord(const char* argument);
bool IsPlatformJsonWord(const char* argument);
extern const char PlatformHelpLine[];

// Why no guard was made for the non-empty project name `name`, in words, from the answer that
// CreateInstanceGuard kept.
std::string GuardRefusal(const char* name, const GuardAnswer& answer);

// Empty where the platform finds a program by the bytes of its name; otherwise the reason why a
// name in UTF-8 is not found under that name (the ANSI code page in use on Windows).
std::string Utf8NameProblem();

// The bytes that separate folders in a program name: "\\/:" on Windows, "/" on Linux.
extern const char PathSeparators[];

// The launcher's program file as it ships ("vgalaunch.exe" on Windows, "vgalaunch" on Linux).
extern const char LauncherFileName[];

// Whether file names that differ only in case name different files.
extern const bool NamesDifferInCase;

// How to make the launcher start in `folder`, for a person: "set the shortcut's Start in to ...".
std::string StartInAdvice(const std::string& folder);

// The width of the console the report is written to, in columns; 80 when it is not known.
int ConsoleWidth();
