// The check tool's console, help words, guard refusal and name code page on Linux.
#include "check_system.h"

// A terminal stays open after a program ends: nothing to keep open.
void NoteConsole() {}
void EndOfRun() {}

bool IsPlatformHelpWord(const char*) { return false; }
const char PlatformHelpLine[] = "";

std::string GuardRefusal(const char*) {
    return "a socket of this name belongs to another user, or no socket could be made";
}

// File names are bytes: a UTF-8 name in Settings.ini finds a file saved under that name.
std::string Utf8NameProblem() { return ""; }
