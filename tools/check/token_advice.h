// How a token of Settings.ini misses what its writer meant: a key misspelt or written the INI way,
// a value in the wrong quotes, and the form that is right.
#pragma once

#include <string>

bool SameIgnoringCase(const std::string& text, const std::string& other);
bool EndsWithIgnoringCase(const std::string& text, const std::string& end);

// A word as a key is written: "#", the name, ":" or "=", and what is glued on behind.
struct KeyShape {
    bool Hash;          // it begins with '#'
    std::string Name;   // up to the first ':' or '=' (without the '#')
    char Separator;     // ':' or '=', or 0 when there is none
    std::string Glued;  // the bytes after the separator
};
KeyShape ShapeOf(const std::string& word);

// The key ("#PCTaskName:" or "#ProjectName:") that `shape` plainly means, or null. A word that
// has neither a '#' nor a separator is taken for a key only where `hashBefore` says that a lone
// "#" stands before it.
const char* MeantKey(const KeyShape& shape, bool hashBefore);

// How `shape` differs from `key`, in words ("it is misspelt and has \"=\" where the key has \":\"");
// `hashBefore`: a lone "#" stands before it; `colonAfter`: the next word begins with ':'.
std::string HowItMisses(const KeyShape& shape, const std::string& key, bool hashBefore, bool colonAfter);

// The bytes of a no-break space in UTF-8 or in an ANSI code page, when `text` begins with one.
size_t NoBreakSpaceAt(const std::string& text, size_t at = 0);
// A typographic (curly) quote in UTF-8 or in the Windows-1252 code page at `at`: its length, or 0.
size_t TypographicQuoteAt(const std::string& text, size_t at = 0);

// A value with the quotes of every kind around it taken off, and for a task name also a trailing
// ".exe": what the writer meant it to say.
std::string MeantValue(const std::string& value, bool taskName);

// The form that is right: `key` "value", with `placeholder` for an empty value.
std::string RightForm(const std::string& key, const std::string& value, const char* placeholder);
extern const char TaskPlaceholder[];     // "YourProgram"
extern const char ProjectPlaceholder[];  // "Your Project"
