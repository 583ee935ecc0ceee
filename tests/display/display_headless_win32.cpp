// The Windows display provider under headless Wine, which has no X server: its display runs
// 1024x768x32, refuses 640x480x8, and takes other 32-bit sizes. The display is shared by every
// program in the prefix, so each case puts back the prefix's default mode.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "display_support_win32.h"
#include "fixture_files.h"
#include "launcher_run.h"
#include "launch/platform.h"
#include "named_cases.h"
#include "test_process.h"

namespace {

const char HeadlessMode[] = "1024x768x32";

class Headless : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDisplay();
        ASSERT_EQ(ModeSeenHere(), HeadlessMode) << "not a headless Wine prefix";
    }
    void TearDown() override { ResetDisplay(); }
};

DisplayModeRecord Scribbled() {
    DisplayModeRecord record;
    memset(record.Bytes, 0xA5, sizeof(record.Bytes));
    return record;
}

// The 148 bytes of 640 x 480 at 8 bits per pixel, written out byte by byte.
std::vector<unsigned char> ExpectedTargetBytes() {
    std::vector<unsigned char> bytes(ModeOffset::RecordEnd, 0);
    bytes[ModeOffset::Size] = 148;
    bytes[ModeOffset::Fields + 2] = 0x1C;  // DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT
    bytes[ModeOffset::BitsPerPel] = 8;
    bytes[ModeOffset::PelsWidth] = 0x80;  // 640
    bytes[ModeOffset::PelsWidth + 1] = 0x02;
    bytes[ModeOffset::PelsHeight] = 0xE0;  // 480
    bytes[ModeOffset::PelsHeight + 1] = 0x01;
    return bytes;
}

TEST_F(Headless, TargetRecordIsExactlyTheFixedModeAndIsRefused) {
    DisplayModeRecord target = Scribbled();
    EXPECT_FALSE(TestTargetMode(target)) << "headless Wine answers DISP_CHANGE_BADMODE";
    std::vector<unsigned char> bytes(target.Bytes, target.Bytes + ModeOffset::RecordEnd);
    EXPECT_EQ(bytes, ExpectedTargetBytes());
    EXPECT_EQ(ModeSeenHere(), HeadlessMode) << "the test changed the display";
}

// DEVMODE display fields with the dmFields bit that names each: a field the platform did not
// name must hold zero, not what the storage held before.
struct NamedField {
    const char* Name;
    unsigned Bit;
    size_t Offset;
    size_t Width;
};

const NamedField DisplayFields[] = {
    {"dmPosition", 0x00000020, 44, 8},           {"dmDisplayOrientation", 0x00000080, 52, 4},
    {"dmDisplayFixedOutput", 0x20000000, 56, 4}, {"dmBitsPerPel", 0x00040000, 104, 4},
    {"dmPelsWidth", 0x00080000, 108, 4},         {"dmPelsHeight", 0x00100000, 112, 4},
    {"dmDisplayFlags", 0x00200000, 116, 4},      {"dmDisplayFrequency", 0x00400000, 120, 4},
};

TEST_F(Headless, SavedRecordHoldsThePlatformsAnswerAndZerosElsewhere) {
    DisplayModeRecord saved = Scribbled();
    SaveCurrentMode(saved);
    unsigned fields = ReadLittleEndian(saved, ModeOffset::Fields, 4);
    EXPECT_EQ(fields & 0x001C0000u, 0x001C0000u) << std::hex << fields;
    EXPECT_EQ(ReadLittleEndian(saved, ModeOffset::PelsWidth, 4), 1024u);
    EXPECT_EQ(ReadLittleEndian(saved, ModeOffset::PelsHeight, 4), 768u);
    EXPECT_EQ(ReadLittleEndian(saved, ModeOffset::BitsPerPel, 4), 32u);
    EXPECT_EQ(ReadLittleEndian(saved, ModeOffset::DriverExtra, 2), 0u) << "no driver bytes follow";

    std::vector<bool> named(ModeOffset::RecordEnd, false);
    for (size_t i = 0; i < ModeOffset::Fields + 4; ++i)
        named[i] = true;  // device name, versions, sizes and dmFields are the platform's to fill
    for (const auto& field : DisplayFields) {
        if (fields & field.Bit) {
            for (size_t i = 0; i < field.Width; ++i)
                named[field.Offset + i] = true;
        }
    }
    for (size_t i = 0; i < ModeOffset::RecordEnd; ++i) {
        if (!named[i]) {
            EXPECT_EQ(saved.Bytes[i], 0) << "byte " << i << " is neither zeroed nor filled";
        }
    }
}

TEST_F(Headless, RestoreHandsBackTheRecordedMode) {
    DisplayModeRecord saved;
    SaveCurrentMode(saved);
    ASSERT_TRUE(SwitchDisplay(800, 600));
    ASSERT_EQ(ModeSeenHere(), "800x600x32");
    ApplyMode(saved);
    EXPECT_EQ(ModeSeenHere(), HeadlessMode);
    EXPECT_EQ(ModeSeenByAnotherProcess(), HeadlessMode);
}

TEST_F(Headless, RestoreOfAnUnfilledRecordLeavesTheDisplayAlone) {
    ASSERT_TRUE(SwitchDisplay(800, 600));
    ApplyMode(UnfilledRecord());
    EXPECT_EQ(ModeSeenHere(), "800x600x32");

    // What the call would have done: the platform takes a record that names no field as "back to
    // the stored default".
    DisplayModeRecord unfilled = UnfilledRecord();
    DEVMODEA mode;
    memcpy(&mode, unfilled.Bytes, sizeof(mode));
    ChangeDisplaySettingsA(&mode, 0);
    EXPECT_EQ(ModeSeenHere(), HeadlessMode) << "the case above would not have shown a call";
}

// The real launcher with the fixture as task and fallback program.
struct RefusedCase {
    const char* Name;
    const char* FallbackSteps;
    const char* ModeAfter;  // the launcher leaves whatever the fallback left
};

class HeadlessLauncher : public Headless, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(HeadlessLauncher, FallbackRunsAndTheLauncherNeverTouchesTheDisplay) {
    TestFolder folder;
    folder.Write("Settings.ini", SettingsFor("Headless Display"));
    folder.AddFixture(TaskFile);
    folder.AddFixture(FallbackFile, GetParam().FallbackSteps);

    LauncherResult result = RunLauncherToEnd(folder.Path);
    ASSERT_TRUE(result.Ended) << "the launcher did not end";
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(folder.Runs(TaskFile).empty()) << "the task program must not run";
    auto runs = folder.Runs(FallbackFile);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].at("mode"), HeadlessMode) << "the display changed before the fallback ran";
    EXPECT_EQ(ModeSeenHere(), GetParam().ModeAfter);
}

INSTANTIATE_TEST_SUITE_P(Refused, HeadlessLauncher,
                         ::testing::Values(RefusedCase{"FallbackLeavesTheMode", "", HeadlessMode},
                                           RefusedCase{"FallbackChangesTheMode", "mode 800 600\n", "800x600x32"}),
                         ByCaseName());

}  // namespace
