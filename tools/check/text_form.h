// How the tool writes a text: for a person, and inside JSON.
#pragma once

#include <string>

// The text between double quotes, or between single quotes where it holds a double quote and no
// single one, so that a person reads it as written. A double quote inside double quotes shows as
// \", bytes below 0x20 and from 0x7F on as \xHH, so that a trailing blank or an odd byte is plain
// to see; a backslash stands as it is.
// Where ShowCharacters has named a way to show characters, bytes from 0x80 on that make a
// character the console shows are written as that character instead.
std::string Quoted(const std::string& bytes);

// Writes the character that begins at `at` to `out` as the console shows it and returns how many
// bytes it takes; 0 where the bytes make no character the console shows (they are then escaped).
typedef size_t (*CharacterShow)(const std::string& bytes, size_t at, std::string& out);
// From now on, Quoted and Shown write characters with `show`; null: every byte from 0x80 escaped.
void ShowCharacters(CharacterShow show);

// The length of the UTF-8 character at `at`, or 0 where the bytes there are no UTF-8; and the
// code point of such a character.
size_t Utf8Length(const std::string& text, size_t at);
unsigned long Utf8CodePoint(const std::string& text, size_t at, size_t length);
// Whether a person sees the character as what it is: not a control character, and no space or
// mark that looks like a blank, or like nothing at all.
bool IsVisibleCharacter(unsigned long codePoint);
// The same bytes without the quotes around them and with a double quote as it is: for a line the
// reader is to write into Settings.ini.
std::string Shown(const std::string& bytes);

// A JSON string whose code points are the text's bytes: 0x00-0x1F, 0x22, 0x5C and 0x7F-0xFF are
// written as \u00XX, so every byte can be recovered exactly.
std::string JsonString(const std::string& bytes);
// A JSON string of the characters of a UTF-8 text, all but printable ASCII written as \uXXXX
// (a pair of them above U+FFFF), so that the JSON stays one line of ASCII.
std::string JsonUtf8String(const std::string& utf8);

// The bytes in hexadecimal, e.g. "C2 A0".
std::string HexBytes(const std::string& bytes);

// Whether `text` is UTF-8 throughout, and whether it holds a character of more than one byte.
bool IsUtf8(const std::string& text);
bool HoldsUtf8Characters(const std::string& text);

// `label` and `text` as lines of at most `width` - 1 columns, broken at blanks outside quoted
// texts, each line after the first indented by the label's width; a word longer than a line
// stands alone. Ends in a line end.
std::string Wrapped(const std::string& label, const std::string& text, int width);
