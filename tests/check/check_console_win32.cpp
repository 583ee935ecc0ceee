// How vgalaunch-check's Windows console shows a byte from 0x80 up, by the ANSI code page: as the
// character it makes (its bytes, which the console gets as UTF-16), or escaped where it makes none
// that a person sees as what it is. Under the UTF-8 code page (65001) a character takes up to four
// bytes.
#include <gtest/gtest.h>

#include <string>

#include "console_characters.h"

TEST(CheckConsole, ShowsTheCharactersOfEachCodePage) {
    struct Case {
        const char* Name;
        unsigned CodePage;
        std::string Bytes;
        size_t Shown;  // bytes taken as one character; 0: escaped
    };
    const Case cases[] = {
        {"UTF-8, two bytes", 65001, "\xC3\xA9z", 2},
        {"UTF-8, three bytes", 65001, "\xE2\x82\xAC", 3},
        {"UTF-8, four bytes", 65001, "\xF0\x9F\x98\x80", 4},
        {"UTF-8, no-break space", 65001, "\xC2\xA0", 0},
        {"UTF-8, cut short", 65001, "\xC3", 0},
        {"UTF-8, a Latin-1 byte", 65001, "\xE9z", 0},
        {"Western, one byte", 1252, "\xE9z", 1},
        {"Western, no-break space", 1252, "\xA0", 0},
        {"Japanese, two bytes", 932, "\x82\xA0", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out = "<";
        EXPECT_EQ(ShowCodePageCharacter(c.CodePage, c.Bytes, 0, out), c.Shown);
        EXPECT_EQ(out, "<" + c.Bytes.substr(0, c.Shown));
    }
}
