// How the tool writes a text: for a person, and inside JSON.
#pragma once

#include <string>

// The text between double quotes. A double quote shows as \", bytes below 0x20 and from 0x7F on
// as \xHH, so that a trailing blank or an odd byte is plain to see; a backslash stands as it is.
std::string Quoted(const std::string& bytes);

// A JSON string whose code points are the text's bytes: 0x00-0x1F, 0x22, 0x5C and 0x7F-0xFF are
// written as \u00XX, so every byte can be recovered exactly.
std::string JsonString(const std::string& bytes);
