// The two values the launcher takes from Settings.ini, and the reader that scans them.
#pragma once

constexpr int SettingsTextCapacity = 80;  // 79 bytes and the terminating zero

struct LaunchSettings {
    char ProjectName[SettingsTextCapacity];
    char TaskProgram[SettingsTextCapacity];
};

// Fills up to `capacity` bytes; returns how many, or 0 at the end of the file or on a read error.
typedef int (*ReadBytesFunction)(void* context, unsigned char* buffer, int capacity);

struct ByteSource {
    ReadBytesFunction Read;
    void* Context;
};

// What the scan met, for a tool that explains a settings file; the launcher passes no observer.
enum class SettingsEvent {
    TokenSkipped,        // a token that is no key and no value
    TokenCut,            // a token longer than 79 bytes: only its first 79 are held
    TaskKeyAtEnd,        // "#PCTaskName:" with no value token after it
    TaskValueTaken,      // the value token of "#PCTaskName:"; TaskProgram is now set from it
    TaskValueRefused,    // a task name too long to hold with ".exe": TaskProgram is now empty
    ProjectKeySeen,      // "#ProjectName:" starts a project name
    ProjectPieceTaken,   // a token appended to the project name
    ProjectNameCut,      // the gathered project name reached 79 bytes; the rest is lost
    ProjectEndDropped,   // the token beginning with '#' that ended a project name, dropped unexamined
    ProjectValueEnded,   // the project name is complete (its token, if any, comes with ProjectEndDropped)
};

// `token` is the held token (not terminated), `length` its length in bytes.
typedef void (*SettingsEventFunction)(void* context, SettingsEvent event, const char* token, int length);

struct SettingsObserver {
    SettingsEventFunction Notice;
    void* Context;
};

// Scans the bytes of a settings file in one forward pass. `observer` may be null.
LaunchSettings ScanSettings(ByteSource source, const SettingsObserver* observer);

// Opens "Settings.ini" in the current directory, scans it and closes it. A file that is missing or
// cannot be read gives empty fields.
LaunchSettings ReadLaunchSettings();
