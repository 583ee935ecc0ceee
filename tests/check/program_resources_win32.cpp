// The version resource and the manifest of both Windows programs, read the way Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string WindowsPath(std::string path) {
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

struct Program {
    const char* Path;
    const char* FileName;
};

const Program Programs[] = {
    {VGALAUNCH_LAUNCHER_FILE, "vgalaunch.exe"},
    {VGALAUNCH_CHECK_FILE, "vgalaunch-check.exe"},
};

std::string VersionString(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return "";
    return std::string(value);
}

std::string Manifest(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return "";
    std::string text;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return text;
}

}  // namespace

TEST(ProgramResources, CarryTheBuildVersion) {
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(sscanf(VGALAUNCH_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.FileName);
        std::string path = WindowsPath(program.Path);
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
        ASSERT_GT(size, 0u);
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, major << 16 | minor);
        EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
        EXPECT_EQ(fixed->dwProductVersionMS, major << 16 | minor);
        EXPECT_EQ(VersionString(info, "ProductVersion"), VGALAUNCH_VERSION);
        EXPECT_EQ(VersionString(info, "FileVersion"), VGALAUNCH_VERSION);
        EXPECT_EQ(VersionString(info, "OriginalFilename"), program.FileName);
        EXPECT_EQ(VersionString(info, "ProductName"), "vgalaunch");
    }
}

// asInvoker: Windows asks for no elevation, whatever the program's name (a name with "setup" or
// "install" in it would otherwise trigger the installer heuristics). supportedOS: Vista and 7, and
// none of Windows 8, 8.1 or 10/11, which would deny the program every mode below 32 bits per pixel.
// PackageContents checks the whole manifest of the packaged files; this is what Windows' own
// resource lookup finds in the built ones.
TEST(ProgramResources, ManifestRunsAsInvokerWithoutWindows8OrLater) {
    const char* required[] = {
        "level=\"asInvoker\"",
        "uiAccess=\"false\"",
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, "
        "PerMonitor</dpiAwareness>",
    };
    const char* forbidden[] = {
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
    };
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.FileName);
        std::string manifest = Manifest(WindowsPath(program.Path));
        ASSERT_FALSE(manifest.empty()) << "no manifest resource";
        for (const char* text : required)
            EXPECT_NE(manifest.find(text), std::string::npos) << text;
        for (const char* text : forbidden)
            EXPECT_EQ(manifest.find(text), std::string::npos) << text;
    }
}
