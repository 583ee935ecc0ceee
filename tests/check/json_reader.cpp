/*
 * Parses JSON text by recursive descent into a tree of JsonValue. ReadJson sets up one Reader,
 * whose position and problem text all the parse functions share, and ReadValue picks the function
 * for a value from its first byte. ReadObject and ReadArray call ReadValue again for what they
 * hold. A false return passes straight up through the callers, so parsing stops at the first
 * mismatch. Nothing skips white space, so a space between tokens fails the read.
 */
#include "json_reader.h"

#include <cctype>

namespace {

struct Reader {
    const std::string& Text;
    size_t At;
    std::string Problem;

    bool Fail(const std::string& what) {
        // Always returns false, so a caller can record the problem and give up in one statement.
        if (Problem.empty())
            Problem = what + " at byte " + std::to_string(At);
        return false;
    }
    bool Take(char c) {
        if (At < Text.size() && Text[At] == c) {
            ++At;
            return true;
        }
        return Fail(std::string("expected '") + c + "'");
    }
    bool TakeWord(const std::string& word) {
        // compare stops at the end of the text, so a cut-off "tr" is a mismatch and not an
        // overrun. It needs At to be no greater than the size.
        if (Text.compare(At, word.size(), word) != 0)
            return Fail("expected " + word);
        At += word.size();
        return true;
    }
};

bool ReadValue(Reader& reader, JsonValue& value);

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ReadString(Reader& reader, std::string& out) {
    if (!reader.Take('"'))
        return false;
    while (reader.At < reader.Text.size()) {
        // Unsigned, so that byte 0xC3 is reported as 195 and not as a negative number.
        unsigned char c = static_cast<unsigned char>(reader.Text[reader.At]);
        if (c == '"') {
            ++reader.At;
            return true;
        }
        if (c < 0x20 || c >= 0x7F)
            return reader.Fail("raw byte " + std::to_string(c) + " in a string");
        if (c == '\\') {
            // The length check makes both hex digits readable before they are indexed.
            if (reader.Text.compare(reader.At, 4, "\\u00") != 0 || reader.At + 6 > reader.Text.size())
                return reader.Fail("an escape other than \\u00XX");
            int high = HexValue(reader.Text[reader.At + 4]), low = HexValue(reader.Text[reader.At + 5]);
            if (high < 0 || low < 0)
                return reader.Fail("a bad \\u00XX escape");
            out += static_cast<char>(high * 16 + low);
            reader.At += 6;
        } else {
            out += static_cast<char>(c);
            ++reader.At;
        }
    }
    return reader.Fail("an unended string");
}

bool ReadObject(Reader& reader, JsonValue& value) {
    value.Type = JsonValue::Kind::Object;
    if (!reader.Take('{'))
        return false;
    // The loop below demands a name first, so the empty object is handled here; for the same
    // reason a comma before the closing brace fails.
    if (reader.At < reader.Text.size() && reader.Text[reader.At] == '}')
        return reader.Take('}');
    for (;;) {
        std::string name;
        JsonValue field;
        if (!ReadString(reader, name) || !reader.Take(':') || !ReadValue(reader, field))
            return false;
        // Checked once the field's value is read, so the reported position lies after that value.
        if (value.Fields.count(name))
            return reader.Fail("field " + name + " twice");
        value.Fields[name] = field;
        if (reader.At < reader.Text.size() && reader.Text[reader.At] == ',') {
            ++reader.At;
            continue;
        }
        return reader.Take('}');
    }
}

bool ReadArray(Reader& reader, JsonValue& value) {
    value.Type = JsonValue::Kind::Array;
    if (!reader.Take('['))
        return false;
    if (reader.At < reader.Text.size() && reader.Text[reader.At] == ']')
        return reader.Take(']');
    for (;;) {
        // Filled in place; nested reads grow only the new element's own Items, so the reference
        // stays valid.
        value.Items.emplace_back();
        if (!ReadValue(reader, value.Items.back()))
            return false;
        if (reader.At < reader.Text.size() && reader.Text[reader.At] == ',') {
            ++reader.At;
            continue;
        }
        return reader.Take(']');
    }
}

bool ReadValue(Reader& reader, JsonValue& value) {
    if (reader.At >= reader.Text.size())
        return reader.Fail("the end");
    char c = reader.Text[reader.At];
    if (c == '{')
        return ReadObject(reader, value);
    if (c == '[')
        return ReadArray(reader, value);
    if (c == '"') {
        value.Type = JsonValue::Kind::String;
        return ReadString(reader, value.Text);
    }
    if (c == 't' || c == 'f') {
        value.Type = JsonValue::Kind::Bool;
        value.Flag = c == 't';
        return reader.TakeWord(value.Flag ? "true" : "false");
    }
    // Type is left untouched, which relies on callers passing a fresh value.
    if (c == 'n')
        return reader.TakeWord("null");
    size_t start = reader.At;
    if (c == '-')
        ++reader.At;
    while (reader.At < reader.Text.size() && std::isdigit(static_cast<unsigned char>(reader.Text[reader.At])))
        ++reader.At;
    // No digits were read, or only a minus sign. For 1.5 the number ends before the point, which
    // the caller then refuses.
    if (reader.At == start || (c == '-' && reader.At == start + 1))
        return reader.Fail("an unexpected byte");
    value.Type = JsonValue::Kind::Number;
    value.Number = std::stoll(reader.Text.substr(start, reader.At - start));
    return true;
}

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
    // Shared by all failed lookups, so chained ones such as value["a"]["b"] work when "a" is
    // absent.
    static const JsonValue None;
    auto field = Fields.find(name);
    return field == Fields.end() ? None : field->second;
}

bool ReadJson(const std::string& text, JsonValue& value, std::string& problem) {
    Reader reader{text, 0, ""};
    // Drops the results of an earlier read; after a failure, value may hold a partly read tree.
    value = JsonValue{};
    bool read = ReadValue(reader, value) && reader.Take('\n');
    if (read && reader.At != text.size())
        read = reader.Fail("bytes after the value");
    problem = reader.Problem;
    return read;
}
