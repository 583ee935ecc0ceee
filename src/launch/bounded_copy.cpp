/*
 * Appends byte by byte, cutting the text back to its old end on overflow.
 */
#include "launch/bounded_copy.h"

int CopyText(const char* text, char* out, int at, int capacity) {
    int end = at;
    for (; *text; ++text) {
        // With `at` 0 and capacity 4, three bytes fit beside the terminator.
        if (end >= capacity - 1) {
            if (at < capacity)
                out[at] = '\0';
            return -1;
        }
        out[end++] = *text;
    }
    out[end] = '\0';
    return end;
}
