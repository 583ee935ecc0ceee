// The probe that --try starts in place of the task program: a copy of this tool in a private
// folder of its own (the runner never starts the running program's own file), started as the
// runner starts a task, with ProbeArgument as its whole command line. It writes what it sees of
// the display to a file beside itself, which the tool reads back. Each platform provides the
// folder and the files in its own file (<platform>/try_probe.cpp).
#pragma once

#include <string>

#include "launch/platform_inspect.h"

// The probe's whole command line; nobody types it: on Windows it is the program's first word, on
// Linux its only one.
extern const char ProbeArgument[];

struct ProbePlace {
    std::string Folder;   // private to the user; empty until made
    std::string Program;  // the copy of this tool, in Folder
};

// Makes the private folder and the copy in it; false, with `problem` in words and nothing left
// behind, where that cannot be done.
bool MakeProbe(ProbePlace& place, std::string& problem);
// What the probe found, read back from beside the copy; false where it wrote nothing that reads.
bool ReadFindings(const ProbePlace& place, ScreenSeen& seen);
// Removes the folder and all the probe put in it.
void RemoveProbe(ProbePlace& place);

// Whether this run is the probe's: ProbeArgument is the command line's one word.
bool IsProbeRun(int argc, char** argv);
// The probe's work: the display as this program sees it, written beside its own file. Its exit
// status: 0 when the findings are written.
int RunProbe();

// The findings as the probe writes them and the tool reads them: the same program on both sides.
std::string FindingsBytes(const ScreenSeen& seen);
bool FindingsFrom(const std::string& bytes, ScreenSeen& seen);
extern const char FindingsFileName[];
// The start of the private folder's name. The probe writes only into a folder so named, so that
// the tool started by hand under the probe's command line leaves no file anywhere else.
extern const char ProbeFolderPrefix[];
// Whether the folder `path` (after its last `separator`) is named as a probe's folder.
bool IsProbeFolder(const std::string& path, char separator);
