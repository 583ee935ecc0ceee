// Test folders for the launcher: a Settings.ini, fixture copies under the names a case needs, and
// the records the fixture leaves behind (see tests/fixtures/README.md).
#pragma once

#include <map>
#include <string>
#include <vector>

// The paths the build gives the tests, as this platform's programs take them.
std::string LauncherPath();
std::string FixturePath();

// One line of "<name>.ran": field name to value.
using FixtureRecord = std::map<std::string, std::string>;

struct TestFolder {
    std::string Path;

    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string At(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& bytes) const;
    bool Exists(const std::string& relative) const;
    std::string Read(const std::string& relative) const;
    // Copies the fixture program to `relative` (folders created as needed), with `steps` as its
    // "<name>.do" beside it when not empty.
    void AddFixture(const std::string& relative, const std::string& steps = "") const;
    // The records of every run of the fixture at `relative`, oldest first.
    std::vector<FixtureRecord> Runs(const std::string& relative) const;
    // Waits until the fixture at `relative` has recorded `count` runs; false after `timeoutMs`.
    bool WaitForRuns(const std::string& relative, size_t count, int timeoutMs) const;
    // Lets a blocking fixture at `relative` go on.
    void Release(const std::string& relative) const;
};
