// Bounded copies into fixed buffers, for the core and for any provider: this header depends on
// nothing else of the launcher.
#pragma once

// Copies `text` to `out` from `at` on, terminated, into a buffer of `capacity` bytes. Returns the
// length of the whole text in `out`, or -1 when it does not fit; `out` is then terminated at `at`.
int CopyText(const char* text, char* out, int at, int capacity);
