/*
 * Gives a case a temporary folder, fills it with files and fixture copies and reads back what the
 * fixture noted. Test and fixture talk through files beside the copy: .do holds its steps, .ran
 * its runs, and .release lets it go on.
 */
#include "fixture_files.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_process.h"

namespace fs = std::filesystem;

TestFolder::TestFolder() : Path(MakeTempFolder()) {}

TestFolder::~TestFolder() { RemoveTree(Path); }

std::string TestFolder::At(const std::string& relative) const { return (fs::path(Path) / relative).string(); }

void TestFolder::Write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(fs::path(At(relative)).parent_path());
    // Binary, so that line ends are written exactly as given.
    std::ofstream out(At(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool TestFolder::Exists(const std::string& relative) const { return fs::exists(At(relative)); }

// A missing file reads as empty, which is why Runs finds no records before the first run.
std::string TestFolder::Read(const std::string& relative) const {
    std::ifstream in(At(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TestFolder::AddFixture(const std::string& relative, const std::string& steps) const {
    fs::path target = At(relative);
    fs::create_directories(target.parent_path());
    fs::copy_file(FixturePath(), target, fs::copy_options::overwrite_existing);
    // Without steps, a .do from an earlier call stays as it is.
    if (!steps.empty())
        Write(relative + ".do", steps);
}

std::vector<FixtureRecord> TestFolder::Runs(const std::string& relative) const {
    std::vector<FixtureRecord> runs;
    std::istringstream lines(Read(relative + ".ran"));
    std::string line;
    while (std::getline(lines, line)) {
        FixtureRecord record;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            // Splits at the first equals sign, so "a=b=c" becomes a with value "b=c"; a field
            // without one is dropped.
            size_t equals = field.find('=');
            if (equals != std::string::npos)
                record[field.substr(0, equals)] = field.substr(equals + 1);
        }
        runs.push_back(record);
    }
    return runs;
}

bool TestFolder::WaitForRuns(const std::string& relative, size_t count, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The file is read before the clock is checked, so even a timeout of 0 gets one look.
    while (Runs(relative).size() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TestFolder::Release(const std::string& relative) const { Write(relative + ".release", "go\n"); }
