// The two values the launcher takes from Settings.ini, and the reader that scans them from its
// bytes (the file itself is opened by the launch core: launch/read_launch_settings.h).
#pragma once

constexpr int SettingsTextCapacity = 80;  // 79 bytes and the terminating zero

struct LaunchSettings {
    char ProjectName[SettingsTextCapacity];
    char TaskProgram[SettingsTextCapacity];
};

extern const char TaskKey[];     // "#PCTaskName:"
extern const char ProjectKey[];  // "#ProjectName:"

// The most bytes the reader asks of its source at a time: its read buffer, small enough for the
// launcher to run on a 64 KiB stack.
constexpr int SettingsReadChunk = 4096;

// Fills up to `capacity` bytes; returns how many, or 0 at the end of the file or on a read error.
typedef int (*ReadBytesFunction)(void* context, unsigned char* buffer, int capacity);

struct ByteSource {
    ReadBytesFunction Read;
    void* Context;
};

// What the scan met, for a tool that explains a settings file; the launcher passes no observer.
// Each event comes with the bytes named here; the token events pass the held token, which is not
// terminated.
enum class SettingsEvent {
    TextRead,           // the next piece of the text as the scan reads it, not terminated: the pieces
                        // in order are every byte the scan sees, up to the end or the first 0x1A
    TokenSkipped,       // a token that is no key and no value
    TokenCut,           // a token longer than 79 bytes: its first 79, which are all that is held
    TaskKeyAtEnd,       // "#PCTaskName:" with no value token after it: no bytes (null, 0)
    TaskValueTaken,     // the value token of "#PCTaskName:"; TaskProgram is now set from it
    TaskValueRefused,   // a value token too long to hold with ".exe": TaskProgram is now empty
    ProjectKeySeen,     // the token "#ProjectName:", which starts a project name
    ProjectPieceTaken,  // a token appended to the project name
    ProjectNameCut,     // the gathered project name, 79 bytes: it reached the limit, the rest is lost
    ProjectEndDropped,  // the token beginning with '#' that ended a project name, dropped unexamined
    ProjectValueEnded,  // the finished ProjectName, terminated, and its length
};

struct SettingsNotice {
    SettingsEvent Event;
    const char* Bytes;  // the bytes the event names, as above
    int Length;
    // Where in the text (from 0) it lies: the piece of text's first byte, the token's; for the
    // events about a value as a whole (TaskKeyAtEnd, ProjectNameCut, ProjectValueEnded), its key's.
    long long Offset;
    // The value the reader took from it, terminated: TaskProgram after TaskValueTaken and
    // TaskValueRefused, ProjectName after ProjectValueEnded; null for the other events.
    const char* Value;
};

typedef void (*SettingsEventFunction)(void* context, const SettingsNotice& notice);

struct SettingsObserver {
    SettingsEventFunction Notice;
    void* Context;
};

// The white space that separates tokens: the blank and the bytes 0x09 to 0x0D.
bool IsSettingsWhiteSpace(unsigned char byte);

// Scans the bytes of a settings file in one forward pass. `observer` may be null; it only listens.
LaunchSettings ScanSettings(ByteSource source, const SettingsObserver* observer);
