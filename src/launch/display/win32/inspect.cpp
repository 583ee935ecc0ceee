// What a tool asks of the Windows display anew, beyond the answers the operations keep: never
// called by the launcher.
#include <windows.h>

#include <string.h>

#include "display_records.h"
#include "launch/platform_inspect.h"

int ListedDepths(int width, int height, int (&depths)[MaxListedDepths]) {
    int count = 0;
    DEVMODEA mode;
    memset(&mode, 0, sizeof mode);
    mode.dmSize = ModeRecordSize;
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        if (width != 0 &&
            (static_cast<int>(mode.dmPelsWidth) != width || static_cast<int>(mode.dmPelsHeight) != height))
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

namespace {

// A program built before DPI scaling knows nothing of it, and Windows gives it scaled figures on a
// display scaled above 100 %; asked here from a thread that Windows treats as such a program.
// Windows before 10 1607 has no such switch, and gives every program the same figures as this one.
bool AskAsUnawareProgram() {
    using SetContext = HANDLE(WINAPI*)(HANDLE);
    HMODULE user = GetModuleHandleA("user32.dll");
    auto set = user ? reinterpret_cast<SetContext>(
                          reinterpret_cast<void*>(GetProcAddress(user, "SetThreadDpiAwarenessContext")))
                    : nullptr;
    const intptr_t unawareContext = -1;  // DPI_AWARENESS_CONTEXT_UNAWARE
    return set && set(reinterpret_cast<HANDLE>(unawareContext)) != nullptr;
}

}  // namespace

void SeeScreen(ScreenSeen& seen) {
    seen = ScreenSeen{};
    seen.Detail.Unaware = AskAsUnawareProgram();
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    seen.Known = true;
    seen.Width = GetSystemMetrics(SM_CXSCREEN);
    seen.Height = GetSystemMetrics(SM_CYSCREEN);
    seen.Detail.BitsPixel = GetDeviceCaps(screen, BITSPIXEL);
    seen.Detail.Planes = GetDeviceCaps(screen, PLANES);
    seen.Detail.PaletteSize = GetDeviceCaps(screen, SIZEPALETTE);
    seen.BitsPerPixel = seen.Detail.BitsPixel * seen.Detail.Planes;
    seen.Palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
    ReleaseDC(nullptr, screen);
}

bool SameMode(const DisplayModeRecord& recorded, const DisplayModeRecord& current) {
    DEVMODEA was, now;
    memcpy(&was, recorded.Bytes, ModeRecordSize);
    memcpy(&now, current.Bytes, ModeRecordSize);
    if (was.dmFields == 0 || (was.dmFields & ~now.dmFields & (DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL)))
        return false;
    struct Field {
        DWORD Flag;
        DWORD Was, Now;
    };
    const Field fields[] = {
        {DM_PELSWIDTH, was.dmPelsWidth, now.dmPelsWidth},
        {DM_PELSHEIGHT, was.dmPelsHeight, now.dmPelsHeight},
        {DM_BITSPERPEL, was.dmBitsPerPel, now.dmBitsPerPel},
        {DM_DISPLAYFREQUENCY, was.dmDisplayFrequency, now.dmDisplayFrequency},
        {DM_DISPLAYFLAGS, was.dmDisplayFlags, now.dmDisplayFlags},
        {DM_POSITION, static_cast<DWORD>(was.dmPosition.x), static_cast<DWORD>(now.dmPosition.x)},
        {DM_POSITION, static_cast<DWORD>(was.dmPosition.y), static_cast<DWORD>(now.dmPosition.y)},
    };
    for (const Field& field : fields) {
        if ((was.dmFields & now.dmFields & field.Flag) && field.Was != field.Now)
            return false;
    }
    return true;
}
