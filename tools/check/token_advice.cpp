/*
 * Works out what a miswritten key or value of Settings.ini was meant to be, and words the advice.
 * ShapeOf splits a word into its parts, MeantKey matches that shape to the nearer of two keys by
 * edit distance, and HowItMisses lists where shape and key differ. For values, MeantValue takes
 * off stray marks and RightForm writes the result behind its key. Nothing is kept between calls.
 */
#include "token_advice.h"

#include <algorithm>
#include <vector>

#include "settings/settings_reader.h"
#include "text_form.h"

const char TaskPlaceholder[] = "YourProgram";
const char ProjectPlaceholder[] = "Your Project";

namespace {

// Changes ASCII letters alone, whatever the locale, so bytes from 0x80 on must match exactly
// wherever case is ignored.
char Lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

// The edits (a byte added, dropped, changed, or two neighbours swapped) from one text to the
// other, case aside.
size_t EditDistance(const std::string& from, const std::string& to) {
    // d[i][j] is the number of edits from the first i bytes of `from` to the first j bytes of
    // `to`; row 0 and column 0 are the cost of only adding or only dropping bytes.
    std::vector<std::vector<size_t>> d(from.size() + 1, std::vector<size_t>(to.size() + 1));
    for (size_t i = 0; i <= from.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= to.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= from.size(); ++i) {
        for (size_t j = 1; j <= to.size(); ++j) {
            size_t change = Lower(from[i - 1]) == Lower(to[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours swapped count once: "PCTsakName" is 1 edit from "PCTaskName", not 2.
            if (i > 1 && j > 1 && Lower(from[i - 1]) == Lower(to[j - 2]) && Lower(from[i - 2]) == Lower(to[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[from.size()][to.size()];
}

// "PCTaskName" of "#PCTaskName:".
std::string NameOfKey(const std::string& key) { return key.substr(1, key.size() - 2); }

// Edits that still leave a name plainly meant as a key's: two in a name of ten or more letters.
const size_t NearEdits = 2;

// Three clauses read "a, b and c"; no clauses give an empty text.
std::string JoinedClauses(const std::vector<std::string>& clauses) {
    std::string text;
    for (size_t i = 0; i < clauses.size(); ++i)
        text += (i == 0 ? "" : i + 1 == clauses.size() ? " and " : ", ") + clauses[i];
    return text;
}

bool IsQuoteByte(unsigned char byte) { return byte == '"' || byte == '\''; }

}  // namespace

bool SameIgnoringCase(const std::string& text, const std::string& other) {
    if (text.size() != other.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != Lower(other[i]))
            return false;
    }
    return true;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    // The size test must come first, as the subtraction would wrap round for a text shorter than
    // `end`.
    return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

// "#PCTaskName=Demo" gives Hash, "PCTaskName", '=' and "Demo". Only the first ':' or '=' splits
// the word, so later ones stay in Glued; without one, Name is the whole rest.
KeyShape ShapeOf(const std::string& word) {
    KeyShape shape{!word.empty() && word[0] == '#', "", 0, ""};
    std::string rest = shape.Hash ? word.substr(1) : word;
    size_t separator = rest.find_first_of(":=");
    shape.Name = rest.substr(0, separator);
    if (separator != std::string::npos) {
        shape.Separator = rest[separator];
        shape.Glued = rest.substr(separator + 1);
    }
    return shape;
}

const char* MeantKey(const KeyShape& shape, bool hashBefore) {
    if (!shape.Hash && !shape.Separator && !hashBefore)
        return nullptr;
    const char* meant = nullptr;
    // Starts one above the limit, so that only a name within two edits can win: "TaskName" is two
    // from "PCTaskName" and counts, while "Name" is six away and gives null.
    size_t best = NearEdits + 1;
    for (const char* key : {TaskKey, ProjectKey}) {
        size_t edits = EditDistance(shape.Name, NameOfKey(key));
        if (edits < best) {
            best = edits;
            meant = key;
        } else if (edits == best) {
            meant = nullptr;  // as near to both: meant as neither
        }
    }
    return meant;
}

std::string HowItMisses(const KeyShape& shape, const std::string& key, bool hashBefore, bool colonAfter) {
    // Gathered in the order of the word itself: hash, name, separator, value. "PCTaskname=Demo"
    // with no "#" before it collects all four.
    std::vector<std::string> clauses;
    if (!shape.Hash)
        clauses.push_back(hashBefore ? "it has a blank after its \"#\"" : "it has no \"#\" in front");
    std::string name = NameOfKey(key);
    if (shape.Name != name)
        clauses.push_back(SameIgnoringCase(shape.Name, name) ? "it is written in other case" : "it is misspelt");
    if (shape.Separator == '=')
        clauses.push_back("it has \"=\" where the key has \":\"");
    else if (!shape.Separator)
        clauses.push_back(colonAfter ? "it has a blank before its colon" : "it has no colon");
    if (!shape.Glued.empty())
        clauses.push_back(std::string("its value is written against the ") +
                          (shape.Separator == '=' ? "\"=\"" : "colon"));
    return JoinedClauses(clauses);
}

size_t NoBreakSpaceAt(const std::string& text, size_t at) {
    // `at` may equal the text's size, where there is nothing to match, but must not exceed it:
    // compare would throw.
    if (text.compare(at, 2, "\xC2\xA0") == 0)
        return 2;
    return at < text.size() && text[at] == '\xA0' ? 1 : 0;
}

size_t TypographicQuoteAt(const std::string& text, size_t at) {
    // U+2018, U+2019, U+201C, U+201D in UTF-8; 0x91 to 0x94 in Windows-1252.
    if (text.compare(at, 2, "\xE2\x80") == 0 && at + 2 < text.size()) {
        unsigned char last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0x98 || last == 0x99 || last == 0x9C || last == 0x9D)
            return 3;
    }
    unsigned char byte = at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    return byte >= 0x91 && byte <= 0x94 ? 1 : 0;
}

std::string MeantValue(const std::string& value, bool taskName) {
    std::string meant = value;
    // Each pass takes one mark off the front until none is left, so quotes and no-break spaces go
    // in whatever order they are mixed.
    for (bool trimmed = true; trimmed && !meant.empty();) {
        trimmed = false;
        if (size_t length = TypographicQuoteAt(meant); length || IsQuoteByte(meant[0])) {
            meant.erase(0, length ? length : 1);
            trimmed = true;
        } else if (size_t space = NoBreakSpaceAt(meant)) {
            meant.erase(0, space);
            trimmed = true;
        }
    }
    for (bool trimmed = true; trimmed && !meant.empty();) {
        trimmed = false;
        size_t last = meant.size() - 1;
        if (IsQuoteByte(static_cast<unsigned char>(meant[last]))) {
            meant.pop_back();
            trimmed = true;
        } else if (meant.size() >= 3 && TypographicQuoteAt(meant, meant.size() - 3) == 3) {
            // The UTF-8 form of a curly quote takes three bytes, so it is looked for three from
            // the end, once the size allows that.
            meant.resize(meant.size() - 3);
            trimmed = true;
        } else if (TypographicQuoteAt(meant, last) == 1) {
            meant.pop_back();
            trimmed = true;
        }
    }
    // Comes after the quotes, since a closing quote would hide the ending. A value of just ".exe"
    // becomes empty, for which RightForm writes its placeholder.
    if (taskName && EndsWithIgnoringCase(meant, ".exe"))
        meant.resize(meant.size() - 4);
    return meant;
}

std::string RightForm(const std::string& key, const std::string& value, const char* placeholder) {
    return key + " \"" + (value.empty() ? std::string(placeholder) : Shown(value)) + "\"";
}
