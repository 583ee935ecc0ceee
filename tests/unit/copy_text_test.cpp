// The one bounded copy of the core: a text either fits whole, or the output stays terminated
// where the copy began.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launch/program_name.h"

namespace {

struct CopyCase {
    const char* Before;  // what `out` holds from 0 to `at`
    const char* Text;
    int Capacity;
    int Result;
    const char* After;
};

const CopyCase CopyCases[] = {
    {"", "abc", 4, 3, "abc"},     // fills the buffer with its terminator
    {"", "abcd", 4, -1, ""},      // one byte too many
    {"ab", "cd", 5, 4, "abcd"},   // appended behind `at`
    {"ab", "cde", 5, -1, "ab"},   // too long behind `at`: the front stays, terminated
    {"", "", 1, 0, ""},           // nothing into the smallest buffer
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

}  // namespace
