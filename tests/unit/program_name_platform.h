// What the name cases expect of the platform they run on, one file per platform.
#pragma once

#include <string>

// What a bare name gets in front so that it is found in the current folder only.
extern const char BareNamePrefix[];
// What a backslash in a name becomes in the resolved name: a slash on Linux, where a name written
// for Windows ("sub\Demo") names a folder as it does there; itself on Windows.
extern const char BackslashResolvesTo;

// Why the cases cannot hold here, or empty: on Windows they need a single-byte ANSI code page, in
// which 0x95 0x5C is a character and a backslash.
std::string CodePageProblem();
