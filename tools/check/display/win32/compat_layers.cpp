// The compatibility layers that Windows keeps for a program (its Compatibility tab), read only,
// and what a program at 640 x 480 gets in colours without the 256-colour one.
#include <windows.h>

#include <string>
#include <vector>

#include "check_display.h"
#include "text_form.h"
#include "token_advice.h"
#include "windows_facts.h"

namespace {

const wchar_t LayersKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// Where Windows keeps them: for this user, and for all users (in both registry views, since a
// 32-bit tool on 64-bit Windows would otherwise see only the 32-bit one).
struct LayersPlace {
    HKEY Root;
    REGSAM View;
};

const LayersPlace LayersPlaces[] = {
    {HKEY_CURRENT_USER, 0},
    {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
};

// What a person knows the layers by, from the Compatibility tab.
struct LayerName {
    const char* Layer;
    const char* Meaning;
};

const LayerName LayerNames[] = {
    {"256COLOR", "reduced colour mode, 8-bit (256) colour"},
    {"16BITCOLOR", "reduced colour mode, 16-bit (65536) colour"},
    {"640X480", "run in 640 x 480 screen resolution"},
};

const char ColourLayer[] = "256COLOR";

// The value as text, read as wide characters and handed on in UTF-8; empty where there is none.
std::string ReadLayers(const LayersPlace& place, const std::wstring& program) {
    HKEY key;
    if (RegOpenKeyExW(place.Root, LayersKey, 0, KEY_QUERY_VALUE | place.View, &key) != ERROR_SUCCESS)
        return "";
    wchar_t data[2048];
    DWORD type = 0;
    DWORD size = sizeof data - sizeof(wchar_t);
    LONG read = RegQueryValueExW(key, program.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return "";
    int units = static_cast<int>(size / sizeof(wchar_t));
    while (units > 0 && data[units - 1] == L'\0')
        --units;
    char text[4 * 2048];
    int length = WideCharToMultiByte(CP_UTF8, 0, data, units, text, sizeof text, nullptr, nullptr);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// The full name the Compatibility tab writes the value under, from the name the launcher starts.
std::wstring FullName(const std::string& resolvedName) {
    wchar_t name[MAX_PATH * 4];
    wchar_t full[MAX_PATH * 4];
    if (MultiByteToWideChar(CP_ACP, 0, resolvedName.c_str(), -1, name, MAX_PATH * 4) == 0)
        return L"";
    DWORD length = GetFullPathNameW(name, MAX_PATH * 4, full, nullptr);
    return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : std::wstring();
}

bool HasLayer(const std::vector<std::string>& layers, const char* layer) {
    for (const std::string& each : layers) {
        if (SameIgnoringCase(each, layer))
            return true;
    }
    return false;
}

// Tokens apart by blanks, each without its leading markers ("~", "$", "!", "#"), each once.
void AddTokens(const std::string& value, std::vector<std::string>& layers) {
    size_t at = 0;
    while (at < value.size()) {
        size_t end = value.find_first_of(" \t", at);
        std::string token = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? value.size() : end + 1;
        size_t start = token.find_first_not_of("~$!#");
        if (start == std::string::npos)
            continue;
        token = token.substr(start);
        if (!HasLayer(layers, token.c_str()))
            layers.push_back(token);
    }
}

}  // namespace

std::vector<std::string> CompatibilityLayers(const std::string& resolvedName) {
    std::vector<std::string> layers;
    std::wstring program = FullName(resolvedName);
    if (program.empty())
        return layers;
    for (const LayersPlace& place : LayersPlaces)
        AddTokens(ReadLayers(place, program), layers);
    return layers;
}

std::string LayerText(const std::string& layer) {
    for (const LayerName& name : LayerNames) {
        if (SameIgnoringCase(layer, name.Layer))
            return layer + " (" + name.Meaning + ")";
    }
    return layer;
}

std::string ColourAdvice(const std::string& resolvedName, const std::vector<std::string>& layers) {
    if (HasLayer(layers, ColourLayer) || !IsWindows8OrLater())
        return "";
    char full[MAX_PATH + 1];
    DWORD length = GetFullPathNameA(resolvedName.c_str(), sizeof full, full, nullptr);
    std::string shown = length > 0 && length < sizeof full ? std::string(full, length) : resolvedName;
    return "On Windows 8 and later the task program gets 640 x 480, but the screen itself stays at 32 bits per "
           "pixel: Windows gives 256 colours only to a program that asks for them itself. If the program shows "
           "wrong colours, or says that it needs 256 colours, give it its own reduced colour mode: right-click " +
           Quoted(shown) +
           " in Explorer, choose Properties, and on the Compatibility tab tick \"Reduced color mode\", choose "
           "\"8-bit (256) color\", then OK.";
}
