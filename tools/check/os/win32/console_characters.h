// How the Windows console shows the report's characters from 0x80 up.
#pragma once

#include <string>

// The character of code page `codePage` that begins at `at`, appended to `out` as its bytes where
// a person sees it as what it is; the bytes it takes, or 0 where it is none (it is then escaped).
size_t ShowCodePageCharacter(unsigned codePage, const std::string& bytes, size_t at, std::string& out);
