// A strict reader for the tool's JSON: objects, arrays, strings, true/false/null and integers.
// Strings may hold only printable ASCII and the escape \u00XX (read back as the byte XX), which is
// exactly what the tool promises; anything else fails the read.
#pragma once

#include <map>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object } Type = Kind::Null;
    bool Flag = false;
    long long Number = 0;
    std::string Text;  // a string's bytes
    std::vector<JsonValue> Items;
    std::map<std::string, JsonValue> Fields;

    // The field `name` of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& name) const;
};

// Reads `text` as one JSON value and a line end; false, with `problem`, when it is not that.
bool ReadJson(const std::string& text, JsonValue& value, std::string& problem);
