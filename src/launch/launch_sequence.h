#pragma once

extern const char FallbackProgram[];  // "Morlix.exe"
extern const char ChildArgument[];    // "arg"

// The launcher's whole run: settings, guard, mode decision, start, restore, release. Returns 0.
int LaunchSequence();
