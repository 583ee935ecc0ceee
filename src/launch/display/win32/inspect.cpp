// What a tool asks of the Windows display anew, beyond the answers the operations keep: never
// called by the launcher.
#include <windows.h>

#include <string.h>

#include "display_records.h"

int ListedDepths(int width, int height, int (&depths)[MaxListedDepths]) {
    int count = 0;
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = ModeRecordSize;
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        if (width != 0 && (static_cast<int>(mode.dmPelsWidth) != width || static_cast<int>(mode.dmPelsHeight) != height))
            continue;
        int depth = static_cast<int>(mode.dmBitsPerPel);
        int at = 0;
        while (at < count && depths[at] < depth)
            ++at;
        if ((at < count && depths[at] == depth) || count == MaxListedDepths)
            continue;
        for (int i = count++; i > at; --i)
            depths[i] = depths[i - 1];
        depths[at] = depth;
    }
    return count;
}
