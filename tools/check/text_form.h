// How the tool writes a text: for a person, and inside JSON.
#pragma once

#include <string>

// The text between double quotes. A double quote shows as \", bytes below 0x20 and from 0x7F on
// as \xHH, so that a trailing blank or an odd byte is plain to see; a backslash stands as it is.
std::string Quoted(const std::string& bytes);
// The same bytes without the quotes around them and with a double quote as it is: for a line the
// reader is to write into Settings.ini.
std::string Shown(const std::string& bytes);

// A JSON string whose code points are the text's bytes: 0x00-0x1F, 0x22, 0x5C and 0x7F-0xFF are
// written as \u00XX, so every byte can be recovered exactly.
std::string JsonString(const std::string& bytes);

// The bytes in hexadecimal, e.g. "C2 A0".
std::string HexBytes(const std::string& bytes);

// Whether `text` is UTF-8 throughout, and whether it holds a character of more than one byte.
bool IsUtf8(const std::string& text);
bool HoldsUtf8Characters(const std::string& text);

// `label` and `text` as lines of at most `width` - 1 columns, broken at blanks outside quoted
// texts, each line after the first indented by the label's width; a word longer than a line
// stands alone. Ends in a line end.
std::string Wrapped(const std::string& label, const std::string& text, int width);
