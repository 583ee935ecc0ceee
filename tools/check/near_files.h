// Files near the ones the launcher would not find: a program under another name or in a folder
// below, Settings.ini beside this tool, and a program that is the launcher itself.
#pragma once

#include <string>
#include <vector>

#include "settings_review.h"

// The most files near missing programs that a report names, all its programs together.
constexpr size_t MostNearPrograms = 2;

// Warns of files beside the missing program `resolvedName` (or, for a name without a folder, in a
// folder below) that were plainly meant as it; `task` tells the task program from "Morlix.exe".
// It adds none beyond MostNearPrograms in `warnings`.
void WarnOfNearPrograms(const std::string& resolvedName, bool task, std::vector<SettingsWarning>& warnings);

// The launcher's file that the program at `resolvedName` is a copy of (or is): the launcher in the
// current folder or beside this tool. Empty when it is none. `sameFile` tells whether it is that
// very file (under another name or a link) rather than a copy.
std::string LauncherCopied(const std::string& resolvedName, bool& sameFile);

// Warns where Settings.ini is missing in the current folder `folder` but lies beside this tool, or
// beside the launcher that a link named like it in this folder leads to.
void WarnOfSettingsElsewhere(const std::string& folder, std::vector<SettingsWarning>& warnings);
