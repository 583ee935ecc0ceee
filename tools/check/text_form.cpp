/*
 * Turns raw bytes into text for a person or for a JSON reader. Quoted and Shown share Escaped,
 * which offers bytes from 0x80 on to the function set by ShowCharacters and writes what it
 * declines as \xHH; the JSON writers never consult that setting. Utf8Length finds where a
 * character ends, and the other UTF-8 functions build on its answer. Wrapped breaks finished
 * sentences into lines and must recognise the quotes that Quoted puts in them.
 */
#include "text_form.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

bool IsNotPrintable(unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }

// One setting for the whole program: a change affects later calls of Quoted and Shown, not text
// already built.
CharacterShow Show = nullptr;

void AppendHex(std::string& out, unsigned char byte) {
    out += HexDigits[byte >> 4];
    out += HexDigits[byte & 0x0F];
}

std::string Escaped(const std::string& bytes, bool quoteEscaped) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // Show appends the character to `out` itself, so only the index moves on afterwards: by 2
        // for three bytes, as the loop's ++i takes the last. A 0 sends the byte on to the escapes.
        size_t shown = byte >= 0x80 && Show ? Show(bytes, i, out) : 0;
        if (shown) {
            i += shown - 1;
        } else if (byte == '"' && quoteEscaped) {
            out += "\\\"";
        } else if (IsNotPrintable(byte)) {
            out += "\\x";
            AppendHex(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

}  // namespace

void ShowCharacters(CharacterShow show) { Show = show; }

std::string Quoted(const std::string& bytes) {
    // A text such as say "hi" goes between single quotes unescaped; it's "hi" holds both kinds, so
    // it gets double quotes with \" inside.
    if (bytes.find('"') != std::string::npos && bytes.find('\'') == std::string::npos)
        return "'" + Escaped(bytes, false) + "'";
    return "\"" + Escaped(bytes, true) + "\"";
}

std::string Shown(const std::string& bytes) { return Escaped(bytes, false); }

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char byte : bytes) {
        if (IsNotPrintable(byte) || byte == '"' || byte == '\\') {
            out += "\\u00";
            AppendHex(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

std::string HexBytes(const std::string& bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        if (!out.empty())
            out += ' ';
        AppendHex(out, byte);
    }
    return out;
}

size_t Utf8Length(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80             ? 1
                    : (lead & 0xE0) == 0xC0 ? 2
                    : (lead & 0xF0) == 0xE0 ? 3
                    : (lead & 0xF8) == 0xF0 ? 4
                                            : 0;
    // C0 and C1 could only begin a two-byte spelling of a code that one byte already writes. The
    // end test keeps the loop below from reading past a character cut short.
    if (length == 0 || (length == 2 && lead < 0xC2) || at + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// `length` must be a nonzero answer of Utf8Length for the same place, as it indexes LeadBits,
// whose mask strips the length marks from the lead byte. C2 A0 gives 0x02, then (0x02 << 6) | 0x20
// = 0xA0.
unsigned long Utf8CodePoint(const std::string& text, size_t at, size_t length) {
    static const unsigned char LeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    unsigned long code = static_cast<unsigned char>(text[at]) & LeadBits[length];
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return code;
}

bool IsVisibleCharacter(unsigned long code) {
    bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    bool blankLike = code == 0xA0 || code == 0xAD || (code >= 0x2000 && code <= 0x200F) ||
                     (code >= 0x2028 && code <= 0x202F) || (code >= 0x205F && code <= 0x206F) || code == 0x3000 ||
                     code == 0xFEFF;
    bool notText = (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF;
    return !control && !blankLike && !notText;
}

std::string JsonUtf8String(const std::string& utf8) {
    std::string out = "\"";
    char escape[24];
    for (size_t i = 0; i < utf8.size();) {
        size_t length = Utf8Length(utf8, i);
        // A byte that begins no UTF-8 character becomes U+FFFD and is stepped over alone, so the
        // loop always advances and the next character is still found.
        unsigned long code = length ? Utf8CodePoint(utf8, i, length) : 0xFFFD;
        i += length ? length : 1;
        if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\') {
            out += static_cast<char>(code);
            continue;
        }
        if (code > 0xFFFF) {
            code -= 0x10000;
            std::snprintf(escape, sizeof escape, "\\u%04lX", 0xD800 + (code >> 10));
            out += escape;
            code = 0xDC00 + (code & 0x3FF);
        }
        std::snprintf(escape, sizeof escape, "\\u%04lX", code);
        out += escape;
    }
    return out + "\"";
}

bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t length = Utf8Length(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool HoldsUtf8Characters(const std::string& text) {
    if (!IsUtf8(text))
        return false;
    for (unsigned char byte : text) {
        if (byte >= 0x80)
            return true;
    }
    return false;
}

namespace {

// Columns taken by `text`: one for each byte but UTF-8 continuation bytes.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    for (unsigned char byte : text)
        columns += (byte & 0xC0) != 0x80;
    return columns;
}

bool EndsQuote(const std::string& text, size_t at) {
    return at + 1 >= text.size() || std::string(" .,:;)").find(text[at + 1]) != std::string::npos;
}

// The text cut at the blanks where a line may break: not inside a quoted text, where "\"" is a
// quote that the text holds (unless a blank or a mark of the sentence follows it, as after a
// folder that ends in a backslash).
std::vector<std::string> BreakableWords(const std::string& text) {
    // Starts with one empty word so that words.back() exists. Two blanks in a row leave an empty
    // word between them, which lets Wrapped write both blanks again.
    std::vector<std::string> words(1);
    bool quoted = false;
    bool singleQuoted = false;  // a text that Quoted put between single quotes, which holds a '"'
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' && !quoted && !singleQuoted) {
            words.emplace_back();
            continue;
        }
        bool wordEnd = i + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 1]));
        if (c == '\'' && !quoted && !singleQuoted && (i == 0 || text[i - 1] == ' '))
            singleQuoted = true;
        else if (c == '\'' && singleQuoted && wordEnd)
            singleQuoted = false;
        // In "a\"b" the middle quote follows a backslash and has a letter behind it, so it toggles
        // nothing; in "C:\Tasks\" before a blank, EndsQuote lets the last quote close the text.
        if (c == '"' && !singleQuoted && (i == 0 || text[i - 1] != '\\' || EndsQuote(text, i)))
            quoted = !quoted;
        words.back() += c;
    }
    return words;
}

}  // namespace

std::string Wrapped(const std::string& label, const std::string& text, int width) {
    // A width of 80 gives 79 columns; 21 or less, negative too, gives 20, so the cast never meets
    // a negative number.
    size_t limit = width > 21 ? static_cast<size_t>(width) - 1 : 20;
    std::string out, line = label;
    bool empty = true;  // nothing of the text on the line yet
    for (const std::string& word : BreakableWords(text)) {
        // A line that holds nothing of the text yet takes the word whatever its length, so an
        // overlong word causes no run of empty lines.
        if (!empty && Columns(line) + 1 + Columns(word) > limit) {
            out += line + "\n";
            line = std::string(label.size(), ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + "\n";
}
