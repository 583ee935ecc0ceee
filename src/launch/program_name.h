// Name resolution: the name the core hands the runner (RunProgramAndWait).
#pragma once

constexpr int ResolvedNameCapacity = 260;

// The name a program is looked for and started by: `programName` unchanged when it has a
// directory part (HasDirectoryPart), otherwise CurrentDirectoryPrefix in front, so that a bare
// name is found in the current directory only. False, with `resolved` empty, when it does not fit.
bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]);
