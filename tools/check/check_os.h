// What the check tool needs of the OS part besides the launcher's own operations: a look at a
// program file and the folders, the console it talks through, the platform's help words, why a
// guard could not be made, and how program names are read. Each OS part provides it in its own
// file (os/<part>/check_os.cpp).
#pragma once

#include <string>

#include "launch/platform_inspect.h"
#include "text_form.h"

enum class ProgramState { Startable, Missing, Directory, NotStartable, Launcher };

struct ProgramProbe {
    ProgramState State;
    std::string Detail;  // what kind of file it is, or why it cannot be started
    std::string Code;    // the same as a fixed word for scripts, e.g. "elf"; empty with no detail
};

// Looks at the file that the runner would start by this resolved name, without starting it.
ProgramProbe ProbeProgram(const char* resolvedName);

// The one thing to do, as a sentence, about the program at `resolvedName` that `probe` found
// not startable, where this platform has a way to start such a file (a Windows program on Linux);
// empty where it has none.
std::string ProgramRemedy(const std::string& resolvedName, const ProgramProbe& probe);

// The current folder, where the launcher looks for Settings.ini and its programs.
std::string CurrentFolder();
// The folder that holds the tool's own program file; empty when it cannot be told.
std::string OwnFolder();
// Whether the two names name one file, under whatever names or links (the same device and file
// number; on Windows the same volume and file id, 128 bits where the file system gives them).
bool SameFile(const std::string& one, const std::string& other);

// Called first thing: notes whether the tool has a console of its own that a person reads and
// answers (as when Explorer starts it), so that EndOfRun can keep that console open.
void NoteConsole();
// Where NoteConsole found a console of the tool's own: "Press Enter to close", then waits for a
// line (or the end) of input. Everywhere else (cmd, a pipe, a script) it does nothing.
void EndOfRun();

// Help words of the platform's own beside -h and --help ("/?" and "-?" on Windows), the same for
// --json ("/json" on Windows) and --try ("/try"), and the lines of the help that list them (empty where there are
// none).
bool IsPlatformHelpWord(const char* argument);
bool IsPlatformJsonWord(const char* argument);
bool IsPlatformTryWord(const char* argument);
// The same for --restore ("/restore" on Windows).
bool IsPlatformRestoreWord(const char* argument);
extern const char PlatformHelpLine[];

// The folder the guard's lock files lie in, from the answer that CreateInstanceGuard kept, with why
// there in `reason`; empty where the guard is no file (Windows) or no folder was looked for.
std::string GuardFolder(const GuardAnswer& answer, std::string& reason);
// Why no guard was made for the non-empty project name `name`, in words, from the answer that
// CreateInstanceGuard kept.
std::string GuardRefusal(const char* name, const GuardAnswer& answer);
// The same as a fixed word for scripts, e.g. "folder-wrong-mode".
std::string GuardRefusalCode(const char* name, const GuardAnswer& answer);

// How a person finds the running launcher that holds the guard (the answer of a Taken guard), in
// words; `pid` gets its process id where the platform can tell it, else 0.
std::string FindGuardHolder(const GuardAnswer& answer, const std::string& taskProgram, long& pid);

// The process that holds a lock on the file of this device and inode, where the platform lists
// it; 0 otherwise.
long FileLockHolder(unsigned long long device, unsigned long long inode);

// Empty where the platform finds a program by the bytes of its name; otherwise the reason why a
// name in UTF-8 is not found under that name (the ANSI code page in use on Windows).
std::string Utf8NameProblem();

// The bytes that separate folders in a program name: "\\/:" on Windows, "/\\" on Linux (the first
// is the one the tool writes).
extern const char PathSeparators[];

// The launcher's program file as it ships ("vgalaunch.exe" on Windows, "vgalaunch" on Linux).
extern const char LauncherFileName[];

// Whether file names that differ only in case name different files.
extern const bool NamesDifferInCase;

// Why a program file whose name holds a second ".exe" ("Demo.exe.exe") looks right to a person
// here, and the same for one with no ending at all ("Demo"), in this platform's terms.
extern const char DoubleEndingNote[];
extern const char NoEndingNote[];
// Why a file "Settings.ini.txt" (and the like) looks like Settings.ini to a person here.
extern const char ExtraEndingNote[];
// How to make Settings.ini single bytes again, in this platform's terms: from UTF-16, and without
// a UTF-8 byte-order mark.
extern const char Utf16Fix[];
extern const char ByteOrderMarkFix[];

// How to make the launcher start in `folder`, for a person: "set the shortcut's Start in to ...".
std::string StartInAdvice(const std::string& folder);

// The width of the console the report is written to, in columns; 80 when it is not known.
int ConsoleWidth();

// How the report's characters from 0x80 up are shown, for ShowCharacters: on Linux as UTF-8 where
// the locale's is UTF-8; on Windows in a console, the characters of the ANSI code page (the bytes'
// own), which WriteToConsole hands to the console whatever its code page. Null where none are
// shown (they are escaped).
CharacterShow ConsoleCharacters();
// Writes `text` to standard output where that is a console that takes characters rather than
// bytes (Windows): 1 when written, 0 when the write failed, -1 where standard output is none.
int WriteToConsole(const std::string& text);

// Bytes that are no UTF-8 read as text in the platform's 8-bit encoding (the ANSI code page on
// Windows, Latin-1 on Linux), as UTF-8.
std::string NativeTextAsUtf8(const std::string& bytes);
