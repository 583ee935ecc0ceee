// Scans Settings.ini as a stream of white-space separated tokens and picks out the values of
// "#PCTaskName:" and "#ProjectName:". Nothing else in the file means anything to the launcher.
#include "settings/settings_reader.h"

#include <cstring>

const char TaskKey[] = "#PCTaskName:";
const char ProjectKey[] = "#ProjectName:";

namespace {

const char TaskSuffix[] = ".exe";
constexpr int TaskSuffixLength = 4;
constexpr int TextLimit = SettingsTextCapacity - 1;
constexpr unsigned char EndOfText = 0x1A;

// A token as held: at most 79 bytes, not terminated. Its bytes lie in the read buffer where the token
// ends inside it, otherwise in the reader's spill buffer; valid until the next token is read.
struct Token {
    const char* Bytes;
    int Length;
    long long Offset;  // where its first byte lies in the text
};

struct TokenReader {
    ByteSource Source;
    const SettingsObserver* Observer;
    int Length;
    int Position;
    long long Base;  // where the buffer's first byte lies in the text
    bool Ended;
    unsigned char Buffer[SettingsReadChunk];
    char Spill[SettingsTextCapacity];  // a token that runs on past the end of the buffer
};

void Notice(const TokenReader& reader, SettingsEvent event, const char* bytes, int length, long long offset,
            const char* value = nullptr) {
    if (!reader.Observer || !reader.Observer->Notice)
        return;
    SettingsNotice notice = {event, bytes, length, offset, value};
    reader.Observer->Notice(reader.Observer->Context, notice);
}

void Notice(const TokenReader& reader, SettingsEvent event, const Token& token, const char* value = nullptr) {
    Notice(reader, event, token.Bytes, token.Length, token.Offset, value);
}

// A carriage return, alone or before a line feed, is white space like the line feed itself,
// so reading CR LF as LF changes no token and needs no step of its own.
bool IsWhiteSpace(unsigned char byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

// Refills an empty buffer; false once the text has ended: at the end of the file, at a read error,
// or at the first 0x1A. The buffer is cut before a 0x1A, so the scan never meets one; it holds at
// least one byte whenever this returns true.
bool Refill(TokenReader& reader) {
    if (reader.Ended)
        return false;
    int got = reader.Source.Read(reader.Source.Context, reader.Buffer, SettingsReadChunk);
    if (got <= 0) {
        reader.Ended = true;
        return false;
    }
    reader.Base += reader.Length;
    reader.Length = got;
    reader.Position = 0;
    if (const void* end = std::memchr(reader.Buffer, EndOfText, static_cast<size_t>(got))) {
        // Below `got`, so it fits; no cast, since on 32-bit targets the difference is an int already.
        reader.Length = static_cast<const unsigned char*>(end) - reader.Buffer;
        reader.Ended = true;
    }
    if (reader.Length > 0)
        Notice(reader, SettingsEvent::TextRead, reinterpret_cast<const char*>(reader.Buffer), reader.Length,
               reader.Base);
    return reader.Length > 0;
}

// Moves to the first byte of the next token; false when the text ends first.
bool SkipWhiteSpace(TokenReader& reader) {
    for (;;) {
        if (reader.Position == reader.Length && !Refill(reader))
            return false;
        if (!IsWhiteSpace(reader.Buffer[reader.Position]))
            return true;
        ++reader.Position;
    }
}

// The position of the first white space byte from `at` on, or `length`.
int TokenEnd(const unsigned char* bytes, int at, int length) {
    while (at < length && !IsWhiteSpace(bytes[at]))
        ++at;
    return at;
}

// Appends the bytes from..to to the spill buffer, as far as it holds them.
void Spill(char* spill, int& length, const unsigned char* from, const unsigned char* to) {
    for (; from < to && length < TextLimit; ++from)
        spill[length++] = static_cast<char>(*from);
}

// Reads the next token; false when only white space is left. A token longer than the buffer is
// held as its first 79 bytes; the rest of it is read and dropped.
bool ReadToken(TokenReader& reader, Token& token) {
    if (!SkipWhiteSpace(reader))
        return false;
    int start = reader.Position;
    token.Offset = reader.Base + start;
    reader.Position = TokenEnd(reader.Buffer, start, reader.Length);
    int length = reader.Position - start;
    bool cut = length > TextLimit;
    if (reader.Position < reader.Length) {
        token.Bytes = reinterpret_cast<const char*>(reader.Buffer + start);
        token.Length = cut ? TextLimit : length;
    } else {
        // The token runs up to the end of the buffer and maybe on behind the next refill.
        int held = 0;
        Spill(reader.Spill, held, reader.Buffer + start, reader.Buffer + reader.Position);
        while (Refill(reader)) {
            reader.Position = TokenEnd(reader.Buffer, 0, reader.Length);
            cut = cut || held + reader.Position > TextLimit;
            Spill(reader.Spill, held, reader.Buffer, reader.Buffer + reader.Position);
            if (reader.Position < reader.Length)
                break;
        }
        token.Bytes = reader.Spill;
        token.Length = held;
    }
    if (cut)
        Notice(reader, SettingsEvent::TokenCut, token);
    return true;
}

template <int Size>
bool Equals(const Token& token, const char (&key)[Size]) {
    return token.Length == Size - 1 && std::memcmp(token.Bytes, key, Size - 1) == 0;
}

// Ends a text just before its first double quote, if it holds one.
void CutAtQuote(char* text) {
    for (; *text; ++text) {
        if (*text == '"') {
            *text = '\0';
            return;
        }
    }
}

// The value token less its first byte, ended before its first double quote, with ".exe" behind.
// A zero byte ends the name as well: behind it, ".exe" would be invisible to every caller of the
// text. A name too long to hold with its suffix is refused and leaves the field empty, so that a
// program of a cut name is never started.
void TakeTaskValue(const TokenReader& reader, const Token& value, LaunchSettings& settings) {
    int length = 0;
    while (1 + length < value.Length && value.Bytes[1 + length] != '"' && value.Bytes[1 + length] != '\0')
        ++length;
    if (length > TextLimit - TaskSuffixLength) {
        settings.TaskProgram[0] = '\0';
        Notice(reader, SettingsEvent::TaskValueRefused, value, settings.TaskProgram);
        return;
    }
    for (int i = 0; i < length; ++i)
        settings.TaskProgram[i] = value.Bytes[1 + i];
    for (int i = 0; i <= TaskSuffixLength; ++i)
        settings.TaskProgram[length + i] = TaskSuffix[i];
    Notice(reader, SettingsEvent::TaskValueTaken, value, settings.TaskProgram);
}

struct ProjectText {
    char* Text;
    int Length;
    bool Cut;
};

void AppendByte(ProjectText& name, char byte) {
    if (name.Length < TextLimit)
        name.Text[name.Length++] = byte;
    else
        name.Cut = true;
}

// Gathers a project name from the tokens up to the next one that begins with '#', which is
// dropped; `key` is the key's token. Returns false when the text ended inside the value.
bool TakeProjectValue(TokenReader& reader, const Token& key, LaunchSettings& settings) {
    ProjectText name = {settings.ProjectName, 0, false};
    Token piece;
    bool more = true;
    for (;;) {
        if (!ReadToken(reader, piece)) {
            more = false;
            break;
        }
        if (piece.Bytes[0] == '#') {
            Notice(reader, SettingsEvent::ProjectEndDropped, piece);
            break;
        }
        for (int i = piece.Bytes[0] == '"' ? 1 : 0; i < piece.Length; ++i)
            AppendByte(name, piece.Bytes[i]);
        AppendByte(name, ' ');
        Notice(reader, SettingsEvent::ProjectPieceTaken, piece);
    }
    name.Text[name.Length] = '\0';
    if (name.Cut)
        Notice(reader, SettingsEvent::ProjectNameCut, name.Text, name.Length, key.Offset);
    CutAtQuote(name.Text);
    Notice(reader, SettingsEvent::ProjectValueEnded, name.Text, static_cast<int>(std::strlen(name.Text)), key.Offset,
           name.Text);
    return more;
}

}  // namespace

bool IsSettingsWhiteSpace(unsigned char byte) { return IsWhiteSpace(byte); }

LaunchSettings ScanSettings(ByteSource source, const SettingsObserver* observer) {
    LaunchSettings settings;
    settings.ProjectName[0] = '\0';
    settings.TaskProgram[0] = '\0';
    TokenReader reader;
    reader.Source = source;
    reader.Observer = observer;
    reader.Length = 0;
    reader.Position = 0;
    reader.Base = 0;
    reader.Ended = false;

    Token token;
    while (ReadToken(reader, token)) {
        bool isValue = false;
        if (Equals(token, TaskKey)) {
            long long key = token.Offset;
            if (!ReadToken(reader, token)) {
                Notice(reader, SettingsEvent::TaskKeyAtEnd, nullptr, 0, key);
                break;
            }
            TakeTaskValue(reader, token, settings);
            isValue = true;  // and still compared with the project key below
        }
        if (Equals(token, ProjectKey)) {
            Notice(reader, SettingsEvent::ProjectKeySeen, token);
            if (!TakeProjectValue(reader, token, settings))
                break;
        } else if (!isValue) {
            Notice(reader, SettingsEvent::TokenSkipped, token);
        }
    }
    return settings;
}
