// Name resolution: the name the core hands the runner (RunProgramAndWait).
#pragma once

constexpr int ResolvedNameCapacity = 260;

// The name a program is looked for and started by: `programName` unchanged when it has a
// directory part (HasDirectoryPart), otherwise CurrentDirectoryPrefix in front, so that a bare
// name is found in the current directory only; either way with a slash for each
// ForeignFolderSeparator, so that "game\Demo.exe" names the same file on every platform. False,
// with `resolved` empty, when it does not fit.
bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]);
