// Program names as the runners resolve them, on each platform with its own directory-part rule and
// prefix, and the one bounded copy under them: a text either fits whole, or the output stays
// terminated where the copy began.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launch/bounded_copy.h"
#include "launch/platform.h"
#include "launch/program_name.h"
#include "program_name_platform.h"

namespace {

struct CopyCase {
    const char* Before;  // what `out` holds from 0 to `at`
    const char* Text;
    int Capacity;
    int Result;
    const char* After;
};

const CopyCase CopyCases[] = {
    {"", "abc", 4, 3, "abc"},    // fills the buffer with its terminator
    {"", "abcd", 4, -1, ""},     // one byte too many
    {"ab", "cd", 5, 4, "abcd"},  // appended behind `at`
    {"ab", "cde", 5, -1, "ab"},  // too long behind `at`: the front stays, terminated
    {"", "", 1, 0, ""},          // nothing into the smallest buffer
};

TEST(CopyText, CopiesWholeOrLeavesTheFrontTerminated) {
    for (const CopyCase& c : CopyCases) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        std::memcpy(out, c.Before, std::strlen(c.Before));
        int at = static_cast<int>(std::strlen(c.Before));
        EXPECT_EQ(CopyText(c.Text, out, at, c.Capacity), c.Result) << c.Before << "+" << c.Text;
        ASSERT_NE(std::memchr(out, '\0', static_cast<size_t>(c.Capacity)), nullptr) << "unterminated";
        EXPECT_EQ(std::string(out), c.After);
    }
}

struct ResolveCase {
    const char* what;
    std::string name;
    bool directoryPart;  // used as it stands; otherwise found in the current folder only
    bool fits;
};

TEST(ResolveProgramName, PrefixesOnlyNamesWithoutDirectoryPart) {
    ASSERT_EQ(CodePageProblem(), "");
    const std::string here = BareNamePrefix;
    const std::string longest(ResolvedNameCapacity - 3, 'a');  // with the prefix and the zero: full
    const std::string longestWithFolder = "d\\" + std::string(ResolvedNameCapacity - 3, 'a');
    const ResolveCase cases[] = {
        {"bare name", "Demo.exe", false, true},
        {"fallback name", "Morlix.exe", false, true},
        {"blank inside", "My Task.exe", false, true},
        {"backslash", "sub\\Demo.exe", true, true},
        {"slash", "sub/Demo.exe", true, true},
        {"drive letter, no slash", "C:Demo.exe", true, true},
        {"absolute", "C:\\Games\\Demo.exe", true, true},
        {"UNC", "\\\\server\\share\\Demo.exe", true, true},
        {"already relative", ".\\Demo.exe", true, true},
        {"already relative with a slash", "./Demo.exe", true, true},
        {"colon at the end", "Demo.exe:", true, true},
        {"single-byte 0x95 0x5C is a backslash", "\x95\x5C.exe", true, true},
        {"high bytes, no separator", "\xC4\xE9mo.exe", false, true},
        {"empty", "", false, true},
        {"longest bare name", longest, false, true},
        {"bare name one too long", longest + "a", false, false},
        {"longest name with folder", longestWithFolder, true, true},
        {"name with folder one too long", longestWithFolder + "a", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HasDirectoryPart(c.name.c_str()), c.directoryPart);
        char resolved[ResolvedNameCapacity];
        EXPECT_EQ(ResolveProgramName(c.name.c_str(), resolved), c.fits);
        std::string name = c.name;
        for (char& byte : name)
            byte = byte == '\\' ? BackslashResolvesTo : byte;
        EXPECT_EQ(std::string(resolved), c.fits ? (c.directoryPart ? "" : here) + name : "");
    }
}

}  // namespace
