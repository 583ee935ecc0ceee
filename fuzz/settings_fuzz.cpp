// libFuzzer target for the settings reader. Beyond not crashing, each input must give terminated
// texts within capacity and a task name that ends in ".exe" when set, the same record however the
// bytes are split into reads, and the record of a plain model of the token rules below.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_reader.h"

namespace {

constexpr size_t Capacity = SettingsTextCapacity;
constexpr size_t Limit = Capacity - 1;

struct Source {
    const uint8_t* Data;
    size_t Size;
    size_t Position;
    uint32_t Seed;  // 0: hand out as much as asked for; otherwise reads of varying small sizes
};

int ReadSource(void* context, unsigned char* buffer, int capacity) {
    auto& source = *static_cast<Source*>(context);
    size_t count = source.Size - source.Position;
    if (count > static_cast<size_t>(capacity))
        count = static_cast<size_t>(capacity);
    if (source.Seed != 0) {
        source.Seed = source.Seed * 1103515245u + 12345u;
        size_t chunk = 1 + (source.Seed >> 16) % 97;
        if (count > chunk)
            count = chunk;
    }
    std::memcpy(buffer, source.Data + source.Position, count);
    source.Position += count;
    return static_cast<int>(count);
}

LaunchSettings Scan(const uint8_t* data, size_t size, uint32_t seed, const SettingsObserver* observer) {
    Source source{data, size, 0, seed};
    return ScanSettings(ByteSource{ReadSource, &source}, observer);
}

bool IsWhiteSpace(uint8_t byte) { return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D); }

// Whether the event names a token of the text, which then lies at its offset.
bool NamesToken(SettingsEvent event) {
    return event != SettingsEvent::TextRead && event != SettingsEvent::TaskKeyAtEnd &&
           event != SettingsEvent::ProjectNameCut && event != SettingsEvent::ProjectValueEnded;
}

// Every event's token is a held token: at most 79 bytes, present when it has a length, and the
// first bytes of a token that starts at the event's offset in the text; the pieces of text read, at
// most a read buffer each, follow one another and are gathered into `context`.
void CheckEvent(void* context, const SettingsNotice& notice) {
    std::string& text = *static_cast<std::string*>(context);
    size_t limit = notice.Event == SettingsEvent::TextRead ? SettingsReadChunk : Limit;
    size_t length = static_cast<size_t>(notice.Length);
    if (notice.Length < 0 || length > limit || (length > 0 && notice.Bytes == nullptr) || notice.Offset < 0)
        std::abort();
    size_t offset = static_cast<size_t>(notice.Offset);
    if (notice.Event == SettingsEvent::TextRead) {
        if (offset != text.size())
            std::abort();
        text.append(notice.Bytes, length);
    }
    bool tokenStart = offset < text.size() && (offset == 0 || IsWhiteSpace(static_cast<uint8_t>(text[offset - 1])));
    if (NamesToken(notice.Event) && (!tokenStart || text.compare(offset, length, notice.Bytes, length) != 0))
        std::abort();
}

std::string HeldToken(const std::string& token) { return token.substr(0, Limit); }

std::string UpTo(const std::string& text, const std::string& ends) { return text.substr(0, text.find_first_of(ends)); }

// The token rules as plainly as they can be written: the text ends at the first 0x1A, tokens are
// held as their first 79 bytes, a task name ends at its first double quote or zero byte and, too
// long for ".exe", leaves the field empty, and a project name keeps its first 79 bytes before it is
// ended at its first double quote. Texts compare as the C strings the launcher hands on.
struct Model {
    std::string ProjectName;
    std::string TaskProgram;
};

Model ModelOf(const uint8_t* data, size_t size) {
    std::vector<std::string> tokens;
    std::string token;
    for (size_t i = 0; i <= size; ++i) {
        bool end = i == size || data[i] == 0x1A;
        if (end || IsWhiteSpace(data[i])) {
            if (!token.empty())
                tokens.push_back(HeldToken(token));
            token.clear();
            if (end)
                break;
        } else {
            token += static_cast<char>(data[i]);
        }
    }

    Model model;
    size_t next = 0;
    while (next < tokens.size()) {
        std::string current = tokens[next++];
        if (current == "#PCTaskName:") {
            if (next == tokens.size())
                break;
            current = tokens[next++];
            std::string name = UpTo(current.substr(1), std::string("\"\0", 2));
            model.TaskProgram = name.size() + 4 > Limit ? "" : name + ".exe";
        }
        if (current != "#ProjectName:")
            continue;
        std::string gathered;
        bool textEnded = true;
        while (next < tokens.size()) {
            const std::string& piece = tokens[next++];
            if (piece[0] == '#') {
                textEnded = false;
                break;
            }
            gathered += (piece[0] == '"' ? piece.substr(1) : piece) + " ";
        }
        model.ProjectName = UpTo(gathered.substr(0, Limit), "\"");
        if (textEnded)
            break;
    }
    return model;
}

bool Terminated(const char (&text)[Capacity]) { return std::memchr(text, '\0', Capacity) != nullptr; }

bool EndsInExe(const char* text) {
    size_t length = std::strlen(text);
    return length >= 4 && std::memcmp(text + length - 4, ".exe", 4) == 0;
}

bool Same(const LaunchSettings& a, const LaunchSettings& b) {
    return std::strcmp(a.ProjectName, b.ProjectName) == 0 && std::strcmp(a.TaskProgram, b.TaskProgram) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LaunchSettings whole = Scan(data, size, 0, nullptr);
    if (!Terminated(whole.ProjectName) || !Terminated(whole.TaskProgram))
        std::abort();
    if (whole.TaskProgram[0] != '\0' && !EndsInExe(whole.TaskProgram))
        std::abort();

    // Fed in small reads of varying sizes, with and without an observer, the record is the same;
    // the observer is told the text up to the first 0x1A, every byte once.
    uint32_t seed = static_cast<uint32_t>(size) * 2654435761u | 1u;
    std::string text;
    SettingsObserver observer{CheckEvent, &text};
    if (!Same(whole, Scan(data, size, seed, nullptr)) || !Same(whole, Scan(data, size, seed, &observer)))
        std::abort();
    std::string input(reinterpret_cast<const char*>(data), size);
    if (text != input.substr(0, input.find('\x1A')))
        std::abort();

    Model model = ModelOf(data, size);
    if (std::strcmp(model.ProjectName.c_str(), whole.ProjectName) != 0 ||
        std::strcmp(model.TaskProgram.c_str(), whole.TaskProgram) != 0)
        std::abort();
    return 0;
}
