/*
 * Builds the name in the caller's buffer: an optional prefix, the copied name, then separators
 * rewritten in place.
 */
#include "launch/program_name.h"

#include "launch/bounded_copy.h"
#include "launch/platform.h"

bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]) {
    int at = HasDirectoryPart(programName) ? 0 : CopyText(CurrentDirectoryPrefix, resolved, 0, ResolvedNameCapacity);
    if (at < 0 || CopyText(programName, resolved, at, ResolvedNameCapacity) < 0) {
        resolved[0] = '\0';
        return false;
    }
    // Starts behind any prefix; a zero ForeignFolderSeparator ends the loop at once.
    for (char* c = resolved + at; ForeignFolderSeparator && *c; ++c) {
        if (*c == ForeignFolderSeparator)
            *c = '/';
    }
    return true;
}
