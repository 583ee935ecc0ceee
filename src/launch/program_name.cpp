#include "launch/program_name.h"

#include "launch/launch_operations.h"

bool CopyText(const char* text, char* out, int at, int capacity) {
    for (; *text; ++text) {
        if (at == capacity - 1)
            return false;
        out[at++] = *text;
    }
    out[at] = '\0';
    return true;
}

bool ResolveProgramName(const char* programName, char (&resolved)[ResolvedNameCapacity]) {
    resolved[0] = '\0';
    int at = 0;
    if (!HasDirectoryPart(programName)) {
        CopyText(CurrentDirectoryPrefix, resolved, 0, ResolvedNameCapacity);
        while (resolved[at])
            ++at;
    }
    if (CopyText(programName, resolved, at, ResolvedNameCapacity))
        return true;
    resolved[0] = '\0';
    return false;
}
