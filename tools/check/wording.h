// The words for each value of an enum, held in one table per enum: the word that scripts read in
// the JSON, and the line or phrase that a person reads.
#pragma once

#include <cstddef>

template <typename Enum>
struct Wording {
    Enum Value;
    const char* Word;
    const char* Line;
};

// The entry of `table` for `value`. Each kind of entry has the enum value it is about as `Value`;
// a value missing from the table gets its first entry.
template <typename Entry, size_t Count, typename Enum>
const Entry& EntryOf(const Entry (&table)[Count], Enum value) {
    for (const Entry& entry : table) {
        if (entry.Value == value)
            return entry;
    }
    return table[0];
}
