// Scans Settings.ini as a stream of white-space separated tokens and picks out the values of
// "#PCTaskName:" and "#ProjectName:". Nothing else in the file means anything to the launcher.
#include "settings/launch_settings.h"

namespace {

const char TaskKey[] = "#PCTaskName:";
const char ProjectKey[] = "#ProjectName:";
const char TaskSuffix[] = ".exe";
constexpr int TaskSuffixLength = 4;
constexpr int TextLimit = SettingsTextCapacity - 1;
constexpr unsigned char EndOfText = 0x1A;
constexpr int ReadChunk = 64 * 1024;

struct Token {
    char Bytes[SettingsTextCapacity];
    int Length;
};

struct TokenReader {
    ByteSource Source;
    const SettingsObserver* Observer;
    int Length;
    int Position;
    bool Ended;
    unsigned char Buffer[ReadChunk];
};

void Notice(const TokenReader& reader, SettingsEvent event, const char* bytes, int length) {
    if (reader.Observer && reader.Observer->Notice)
        reader.Observer->Notice(reader.Observer->Context, event, bytes, length);
}

void Notice(const TokenReader& reader, SettingsEvent event, const Token& token) {
    Notice(reader, event, token.Bytes, token.Length);
}

// A carriage return, alone or before a line feed, is white space like the line feed itself,
// so reading CR LF as LF changes no token and needs no step of its own.
bool IsWhiteSpace(int byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

// The next byte of the text, or -1 once the text has ended: at the end of the file, at a read
// error, or at the first 0x1A.
int NextByte(TokenReader& reader) {
    if (reader.Ended)
        return -1;
    if (reader.Position == reader.Length) {
        int got = reader.Source.Read(reader.Source.Context, reader.Buffer, ReadChunk);
        if (got <= 0) {
            reader.Ended = true;
            return -1;
        }
        reader.Length = got;
        reader.Position = 0;
    }
    unsigned char byte = reader.Buffer[reader.Position++];
    if (byte == EndOfText) {
        reader.Ended = true;
        return -1;
    }
    return byte;
}

// Reads the next token; false when only white space is left. A token longer than the buffer is
// held as its first 79 bytes; the rest of it is read and dropped.
bool ReadToken(TokenReader& reader, Token& token) {
    int byte = NextByte(reader);
    while (byte >= 0 && IsWhiteSpace(byte))
        byte = NextByte(reader);
    if (byte < 0)
        return false;
    token.Length = 0;
    bool cut = false;
    while (byte >= 0 && !IsWhiteSpace(byte)) {
        if (token.Length < TextLimit)
            token.Bytes[token.Length++] = static_cast<char>(byte);
        else
            cut = true;
        byte = NextByte(reader);
    }
    token.Bytes[token.Length] = '\0';
    if (cut)
        Notice(reader, SettingsEvent::TokenCut, token);
    return true;
}

bool Equals(const Token& token, const char* key) {
    int i = 0;
    while (i < token.Length && key[i] != '\0' && token.Bytes[i] == key[i])
        ++i;
    return i == token.Length && key[i] == '\0';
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
        Notice(reader, SettingsEvent::TaskValueRefused, value);
        return;
    }
    for (int i = 0; i < length; ++i)
        settings.TaskProgram[i] = value.Bytes[1 + i];
    for (int i = 0; i <= TaskSuffixLength; ++i)
        settings.TaskProgram[length + i] = TaskSuffix[i];
    Notice(reader, SettingsEvent::TaskValueTaken, value);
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
// dropped. Returns false when the text ended inside the value.
bool TakeProjectValue(TokenReader& reader, LaunchSettings& settings) {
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
        Notice(reader, SettingsEvent::ProjectNameCut, name.Text, name.Length);
    CutAtQuote(name.Text);
    Notice(reader, SettingsEvent::ProjectValueEnded, name.Text, 0);
    return more;
}

}  // namespace

LaunchSettings ScanSettings(ByteSource source, const SettingsObserver* observer) {
    LaunchSettings settings;
    settings.ProjectName[0] = '\0';
    settings.TaskProgram[0] = '\0';
    TokenReader reader;
    reader.Source = source;
    reader.Observer = observer;
    reader.Length = 0;
    reader.Position = 0;
    reader.Ended = false;

    Token token;
    while (ReadToken(reader, token)) {
        bool isValue = false;
        if (Equals(token, TaskKey)) {
            if (!ReadToken(reader, token)) {
                Notice(reader, SettingsEvent::TaskKeyAtEnd, nullptr, 0);
                break;
            }
            TakeTaskValue(reader, token, settings);
            isValue = true;  // and still compared with the project key below
        }
        if (Equals(token, ProjectKey)) {
            Notice(reader, SettingsEvent::ProjectKeySeen, token);
            if (!TakeProjectValue(reader, settings))
                break;
        } else if (!isValue) {
            Notice(reader, SettingsEvent::TokenSkipped, token);
        }
    }
    return settings;
}
