// Name resolution under a double-byte ANSI code page (932, Japanese): a character's second byte
// may be 0x5C, the byte of a backslash, and must not count as one.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "launch/platform.h"
#include "launch/program_name.h"

namespace {

struct ResolveCase {
    const char* what;
    std::string name;
    std::string expected;
};

TEST(ResolveProgramNameDoubleByte, SecondByteOfACharacterIsNoSeparator) {
    ASSERT_EQ(GetACP(), 932u) << "these cases need the Japanese ANSI code page";
    const ResolveCase cases[] = {
        {"0x5C as second byte", "\x95\x5C.exe", ".\\\x95\x5C.exe"},
        {"two such characters", "\x83\x5C\x95\x5C.exe", ".\\\x83\x5C\x95\x5C.exe"},
        {"0x5C as second byte after single-byte text", "Demo\x94\x5C.exe", ".\\Demo\x94\x5C.exe"},
        {"a single-byte katakana is no lead byte", "\xB1\\Demo.exe", "\xB1\\Demo.exe"},
        {"real backslash behind the character", "\x95\x5C\\Demo.exe", "\x95\x5C\\Demo.exe"},
        {"real backslash in front of it", "sub\\\x95\x5C.exe", "sub\\\x95\x5C.exe"},
        {"slash behind the character", "\x95\x5C/Demo.exe", "\x95\x5C/Demo.exe"},
        {"drive letter", "C:\x95\x5C.exe", "C:\x95\x5C.exe"},
        // The bytes behind the end must not be read: a backslash waits there.
        {"lead byte cut off by the end", std::string("Demo.exe\x95\0\\", 11), ".\\Demo.exe\x95"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char resolved[ResolvedNameCapacity];
        ASSERT_TRUE(ResolveProgramName(c.name.c_str(), resolved));
        EXPECT_EQ(std::string(resolved), c.expected);
    }
}

}  // namespace
