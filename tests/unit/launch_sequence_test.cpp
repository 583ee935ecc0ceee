// The launch sequence against the recording fake: the exact calls on each path.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "launch/launch_sequence.h"
#include "named_cases.h"

namespace {

// The entry between the two names is one that the expected calls show no trace of. The names
// appear there without their quotes, and the task name with ".exe" added.
const char DemoSettings[] = "#ProjectName: \"Demo Project\"\n#Other: 2\n#PCTaskName: \"Demo\"\n";

// One path: what the fake is to answer, and the complete log expected from it. An unquoted value
// reaches up to the next "#", so "#ProjectName: Demo #x" gives the guard name 'Demo ' with its
// blank.
struct SequenceCase {
    const char* Name;
    std::string Settings;
    bool SettingsMissing;
    GuardState Guard;
    bool TargetAccepted;
    std::vector<std::string> Calls;
    // Last and with a default, so that only the row that needs it has to give it.
    bool SavedModeMissing = false;
};

// clang-format off
const SequenceCase SequenceCases[] = {
    {"Accepted", DemoSettings, false, GuardState::Owned, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo Project'", "SaveCurrentMode",
      "TestTargetMode", "NamesMode saved", "ApplyMode target", "RunProgramAndWait Demo.exe 'arg'", "ApplyMode saved",
      "ReleaseInstanceGuard 42"}},
    {"Refused", DemoSettings, false, GuardState::Owned, false,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo Project'", "SaveCurrentMode",
      "TestTargetMode", "RunProgramAndWait Morlix.exe 'arg'", "ReleaseInstanceGuard 42"}},
    {"GuardTakenElsewhere", DemoSettings, false, GuardState::Taken, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo Project'", "ReleaseInstanceGuard 42"}},
    {"GuardNotCreatedGoesOn", DemoSettings, false, GuardState::NotCreated, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo Project'", "SaveCurrentMode",
      "TestTargetMode", "NamesMode saved", "ApplyMode target", "RunProgramAndWait Demo.exe 'arg'", "ApplyMode saved",
      "ReleaseInstanceGuard 42"}},
    {"EmptyTaskAcceptedChangesNothing", "#ProjectName: \"P\" #x", false, GuardState::Owned, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'P'", "SaveCurrentMode", "TestTargetMode",
      "NamesMode saved", "ReleaseInstanceGuard 42"}},
    {"EmptyTaskRefusedRunsFallback", "#ProjectName: \"P\" #x", false, GuardState::Owned, false,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'P'", "SaveCurrentMode", "TestTargetMode",
      "RunProgramAndWait Morlix.exe 'arg'", "ReleaseInstanceGuard 42"}},
    {"MissingSettingsFile", "", true, GuardState::NotCreated, false,
     {"OpenSettingsFile missing", "CreateInstanceGuard ''", "SaveCurrentMode", "TestTargetMode",
      "RunProgramAndWait Morlix.exe 'arg'", "ReleaseInstanceGuard 42"}},
    {"TrailingBlankOfProjectNameIsPartOfGuardName", "#ProjectName: Demo #x #PCTaskName: \"T\"", false,
     GuardState::Owned, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo '", "SaveCurrentMode", "TestTargetMode",
      "NamesMode saved", "ApplyMode target", "RunProgramAndWait T.exe 'arg'", "ApplyMode saved", "ReleaseInstanceGuard 42"}},
    // A mode that could not be recorded could not be put back: the display is left alone.
    {"UnrecordedModeTakesRefusedPath", DemoSettings, false, GuardState::Owned, true,
     {"OpenSettingsFile", "CloseSettingsFile", "CreateInstanceGuard 'Demo Project'", "SaveCurrentMode",
      "TestTargetMode", "NamesMode saved", "RunProgramAndWait Morlix.exe 'arg'", "ReleaseInstanceGuard 42"},
     true},
};
// clang-format on

class SequenceTable : public ::testing::TestWithParam<SequenceCase> {};

// The logs also fix what is left out. On a refused display "NamesMode saved" is missing, because
// the refusal already settles the choice; with the guard taken, nothing comes between creating and
// releasing it. Where the mode is switched, "ApplyMode saved" must follow the program's end and
// come before the guard is released, so that another launcher cannot start while the display is
// still switched.
TEST_P(SequenceTable, MakesExactlyTheseCalls) {
    const SequenceCase& c = GetParam();
    // Fake is global and outlives each test, so it is replaced as a whole; otherwise the calls of
    // an earlier row would stand in front of this one's.
    Fake = FakePlatform{};
    Fake.SettingsBytes = c.Settings;
    Fake.SettingsMissing = c.SettingsMissing;
    Fake.Guard = c.Guard;
    Fake.TargetAccepted = c.TargetAccepted;
    Fake.SavedModeMissing = c.SavedModeMissing;
    // The result is 0 on each path, even where the fake's program returned 3.
    EXPECT_EQ(LaunchSequence(), 0);
    // Compares the whole list, so a missing, additional or reordered call fails, as does a wrong
    // name inside an entry.
    EXPECT_EQ(Fake.Calls, c.Calls);
}

INSTANTIATE_TEST_SUITE_P(Paths, SequenceTable, ::testing::ValuesIn(SequenceCases), ByCaseName());

}  // namespace
