// Name resolution shared by the runners. Each platform gives its own separator search and prefix.
#pragma once

// True when `name` holds a backslash, a slash or a colon.
bool HasDirectoryPart(const char* name);
// What a bare name gets in front so that it is found in the current directory only.
extern const char CurrentDirectoryPrefix[];

// Copies `text` to `out` from `at` on, terminated; false when it does not fit in `capacity`.
bool CopyText(const char* text, char* out, int at, int capacity);
