#include "launch/program_name.h"

#include "launch/platform.h"

int CopyText(const char* text, char* out, int at, int capacity) {
    int end = at;
    for (; *text; ++text) {
        if (end >= capacity - 1) {
            if (at < capacity)
                out[at] = '\0';
            return -1;
        }
        out[end++] = *text;
    }
    out[end] = '\0';
    return end;
}

bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]) {
    int at = HasDirectoryPart(programName) ? 0 : CopyText(CurrentDirectoryPrefix, resolved, 0, ResolvedNameCapacity);
    if (at < 0 || CopyText(programName, resolved, at, ResolvedNameCapacity) < 0) {
        resolved[0] = '\0';
        return false;
    }
    for (char* c = resolved + at; ForeignFolderSeparator && *c; ++c) {
        if (*c == ForeignFolderSeparator)
            *c = '/';
    }
    return true;
}
