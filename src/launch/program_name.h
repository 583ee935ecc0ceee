// Name resolution and bounded copies, shared by the platforms' runners.
#pragma once

constexpr int ResolvedNameCapacity = 260;

// The name a program is looked for and started by: `programName` unchanged when it has a
// directory part (HasDirectoryPart), otherwise CurrentDirectoryPrefix in front, so that a bare
// name is found in the current directory only; either way with a slash for each
// ForeignFolderSeparator, so that "game\Demo.exe" names the same file on every platform. False,
// with `resolved` empty, when it does not fit.
bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]);

// Copies `text` to `out` from `at` on, terminated, into a buffer of `capacity` bytes. Returns the
// length of the whole text in `out`, or -1 when it does not fit; `out` is then terminated at `at`.
int CopyText(const char* text, char* out, int at, int capacity);
