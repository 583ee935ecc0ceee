// The settings reader on byte inputs: each case is the bytes of a file and the record they give.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "named_cases.h"
#include "settings/settings_reader.h"

namespace {

// Hands out the bytes in chunks of `Chunk`, so that tokens straddle the reader's refills.
struct MemorySource {
    // The whole text is held here; a std::string, so zero bytes can be part of it.
    std::string Bytes;
    size_t Position = 0;
    // An upper limit for one read. The default of 1048576 hands over the rest of a shorter text in
    // one call unless the caller's capacity is smaller; 1 and 7 cut a 12-byte key such as
    // #PCTaskName: into pieces.
    int Chunk = 1 << 20;
    bool FailAfterFirst = false;
    // Counted only while FailAfterFirst is set, because the condition in ReadMemory stops before
    // the increment otherwise.
    int Calls = 0;
};

// The read callback given to ByteSource; `context` must point to a MemorySource that outlives the
// scan. It returns the number of bytes copied, 0 once Position has reached the end of Bytes, and
// -1 for a read error.
int ReadMemory(void* context, unsigned char* buffer, int capacity) {
    auto& source = *static_cast<MemorySource*>(context);
    // The first call sees Calls at 0 and goes on, leaving it at 1; the second and later calls
    // fail. The increment is part of the test, so reordering the two operands would change what is
    // counted.
    if (source.FailAfterFirst && source.Calls++ > 0)
        return -1;
    size_t left = source.Bytes.size() - source.Position;
    // The smallest of three limits: what is left, what the buffer holds and Chunk. As `count`
    // cannot exceed `left`, Position never passes the size of Bytes and the subtraction above
    // cannot wrap round.
    size_t count = std::min<size_t>({left, static_cast<size_t>(capacity), static_cast<size_t>(source.Chunk)});
    std::memcpy(buffer, source.Bytes.data() + source.Position, count);
    source.Position += count;
    return static_cast<int>(count);
}

// Runs the reader over `bytes` without an observer. The source lives on this function's stack,
// which is enough because the record comes back by value once the scan is over.
LaunchSettings Scan(const std::string& bytes, int chunk = 1 << 20) {
    MemorySource source;
    source.Bytes = bytes;
    source.Chunk = chunk;
    return ScanSettings(ByteSource{ReadMemory, &source}, nullptr);
}

// One row of the table. Bytes is a std::string because some rows are put together with Repeat and
// one holds a zero byte, for which the length must be given: 20 for the row
// ZeroByteEndsTaskNameBeforeSuffix. An empty expected name means that the field must come out as
// an empty string.
struct ReaderCase {
    const char* Name;
    std::string Bytes;
    std::string ProjectName;
    std::string TaskProgram;
};

// Builds tokens and runs of blanks of an exact length, for the rows that sit just at or just over
// a limit, such as 75 bytes that fit and 76 that are refused.
std::string Repeat(char byte, size_t count) { return std::string(count, byte); }

// clang-format off
const ReaderCase ReaderCases[] = {
    {"WorkedExample", "#ProjectName: \"Demo Project\"\r\n#Other: 2\r\n#PCTaskName: \"Demo\"\r\n", "Demo Project",
     "Demo.exe"},
    {"WorkedExampleWithoutOtherLine", "#ProjectName: \"Demo Project\"\n#PCTaskName: \"Demo\"\n", "Demo Project", ""},
    {"EmptyFile", "", "", ""},
    {"WhiteSpaceOnly", " \t\r\n\v\f  \n", "", ""},
    {"UnquotedTaskLosesFirstCharacter", "#PCTaskName: Demo", "", "emo.exe"},
    {"QuotedPhraseGivesFirstWord", "#PCTaskName: \"Demo Game\"", "", "Demo.exe"},
    {"TaskCutAtFirstQuote", "#PCTaskName: \"De\"mo\"", "", "De.exe"},
    {"TaskOfOneByteIsSuffixOnly", "#PCTaskName: \"", "", ".exe"},
    {"ZeroByteEndsTaskNameBeforeSuffix", std::string("#PCTaskName: \"De\0mo\"", 20), "", "De.exe"},
    {"TaskKeyLastLeavesEarlierValue", "#PCTaskName: \"First\" #PCTaskName:", "", "First.exe"},
    {"TaskKeyAloneSetsNothing", "#PCTaskName:", "", ""},
    {"LaterTaskWins", "#PCTaskName: \"One\" #PCTaskName: \"Two\"", "", "Two.exe"},
    {"TaskValueAgainstColonIsNoKey", "#PCTaskName:\"Demo\"", "", ""},
    {"KeyInOtherCaseIsNoKey", "#pctaskname: \"Demo\" #projectname: \"P\"", "", ""},
    {"KeyWithBlankBeforeColonIsNoKey", "#PCTaskName : \"Demo\" #ProjectName : x", "", ""},
    {"KeyWithoutColonIsNoKey", "#PCTaskName \"Demo\"", "", ""},
    {"ProjectOverLinesAndTabsJoinedByOneBlank", "#ProjectName: \"Demo\n\t  Big   Project\" #End", "Demo Big Project",
     ""},
    {"UnquotedProjectKeepsTrailingBlank", "#ProjectName: Demo #End", "Demo ", ""},
    {"QuoteInsideTokenEndsProject", "#ProjectName: \"Alpha Be\"ta Gamma #End", "Alpha Be", ""},
    {"LoneQuoteGivesEmptyPiece", "#ProjectName: A \" B #End", "A  B ", ""},
    {"ProjectDirectlyBeforeHashIsEmpty", "#ProjectName: #Next \"Demo\"", "", ""},
    {"ProjectKeyLastIsEmpty", "#PCTaskName: \"T\" #ProjectName:", "", "T.exe"},
    {"ProjectRunsToEndOfText", "#ProjectName: Last Words", "Last Words ", ""},
    {"TaskDirectlyAfterProjectValueIsDropped", "#ProjectName: \"P\" #PCTaskName: \"Demo\"", "P", ""},
    {"SecondProjectRightAfterFirstIsDropped", "#ProjectName: \"One\" #ProjectName: \"Two\" #x", "One", ""},
    {"LaterProjectWins", "#ProjectName: \"One\" #x #ProjectName: \"Two\" #y", "Two", ""},
    {"ProjectStartsAgainFromEmpty", "#ProjectName: Long Name #x #ProjectName: B #y", "B ", ""},
    {"TaskValueEqualToProjectKeyStartsProject", "#PCTaskName: #ProjectName: Name #end", "Name ", "ProjectName:.exe"},
    {"EndOfTextByteEndsEverything", "#PCTaskName: \"Demo\"\x1A #ProjectName: \"P\" #x", "", "Demo.exe"},
    {"EndOfTextByteEndsToken", "#PCTaskName: \"Demo\x1A" "Rest\"", "", "Demo.exe"},
    {"EndOfTextByteBeforeValue", "#PCTaskName:\x1A\"Demo\"", "", ""},
    {"EndOfTextByteAfterWhiteSpace", "#ProjectName: A \x1A" "B #x #PCTaskName: \"Demo\"", "A ", ""},
    {"CarriageReturnAloneSeparates", "#ProjectName:\r\"A\"\r#x\r#PCTaskName:\r\"B\"", "A", "B.exe"},
    {"LineFeedAloneSeparates", "#ProjectName:\n\"A\"\n#x\n#PCTaskName:\n\"B\"", "A", "B.exe"},
    {"HighBytesAreTokenBytes", "#ProjectName: \"\xE4\xF6\xFC\x80\" #x #PCTaskName: \"\xFF\xFE\"", "\xE4\xF6\xFC\x80",
     "\xFF\xFE.exe"},
    {"OtherTokensSkipped", "[Section] key=value #PCTaskName= \"No\" ; #PCTaskName: \"Yes\"", "", "Yes.exe"},
    // Over capacity: tokens are held as their first 79 bytes, the rest of the token dropped.
    {"LongTokenDoesNotHideKeyAfterIt", Repeat('x', 300) + " #PCTaskName: \"Demo\"", "", "Demo.exe"},
    {"LongKeyLikeTokenIsNoKey", "#PCTaskName:" + Repeat('x', 100) + " \"Demo\"", "", ""},
    {"TaskOfSeventyFiveBytesFits", "#PCTaskName: \"" + Repeat('t', 75) + "\"", "", Repeat('t', 75) + ".exe"},
    {"TaskOfSeventySixBytesRefused", "#PCTaskName: \"" + Repeat('t', 76) + "\"", "", ""},
    {"RefusedTaskClearsEarlierValue", "#PCTaskName: \"Good\" #PCTaskName: \"" + Repeat('t', 90) + "\"", "", ""},
    {"LongTaskTokenCutBeforeItsQuote", "#PCTaskName: \"Short\"" + Repeat('z', 200), "", "Short.exe"},
    {"ProjectKeepsFirstSeventyNineBytes", "#ProjectName: " + Repeat('p', 50) + " " + Repeat('q', 50) + " #x",
     Repeat('p', 50) + " " + Repeat('q', 28), ""},
    {"ProjectCutThenEndedAtQuote", "#ProjectName: \"" + Repeat('p', 60) + " ab\"c " + Repeat('q', 40) + " #x",
     Repeat('p', 60) + " ab", ""},
    {"ProjectPieceOfLongTokenHeldBytes", "#ProjectName: \"" + Repeat('p', 120) + " #x", Repeat('p', 78) + " ", ""},
};
// clang-format on

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

// Runs each row three times, with reads as large as the reader asks for, of one byte and of seven,
// and expects the same record each time: where a read happens to end must not show in the result.
TEST_P(ReaderTable, GivesExpectedRecord) {
    const ReaderCase& c = GetParam();
    for (int chunk : {1 << 20, 1, 7}) {
        LaunchSettings settings = Scan(c.Bytes, chunk);
        // A length below the field's size shows that its terminating zero byte lies inside the
        // field. ASSERT rather than EXPECT leaves the test here, so the comparisons below are not
        // made on a field without an end.
        ASSERT_LT(std::strlen(settings.ProjectName), sizeof(settings.ProjectName));
        ASSERT_LT(std::strlen(settings.TaskProgram), sizeof(settings.TaskProgram));
        EXPECT_EQ(settings.ProjectName, c.ProjectName) << "chunk " << chunk;
        EXPECT_EQ(settings.TaskProgram, c.TaskProgram) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Scan, ReaderTable, ::testing::ValuesIn(ReaderCases), ByCaseName());

// The blanks, 131072 of them, are there to keep the second key out of the first read, since the
// next read fails. If the reader got past the error, "Later" would replace "Demo", as the row
// LaterTaskWins shows. What was read before the error still counts.
TEST(Reader, ReadErrorEndsTheText) {
    MemorySource source;
    source.Bytes = "#PCTaskName: \"Demo\" " + Repeat(' ', 1 << 17) + "#PCTaskName: \"Later\"";
    source.FailAfterFirst = true;
    LaunchSettings settings = ScanSettings(ByteSource{ReadMemory, &source}, nullptr);
    EXPECT_STREQ(settings.TaskProgram, "Demo.exe");
}

TEST(Reader, TokenAcrossRefillBoundaryIsWhole) {
    // The reader refills its buffer every SettingsReadChunk bytes; a key straddling that point is
    // still one token.
    std::string bytes = Repeat(' ', SettingsReadChunk - 5) + "#PCTaskName: \"Demo\"";
    // The key starts five bytes before the refill point, so "#PCTa" ends one buffer and "skName:"
    // begins the next. The default chunk is kept so that the buffer's size, not the source,
    // decides where the cut falls.
    LaunchSettings settings = Scan(bytes);
    EXPECT_STREQ(settings.TaskProgram, "Demo.exe");
}

TEST(Reader, KeysAroundTheRefillPointAreFoundOnlyAtTokenStarts) {
    // Each offset puts a key, or a '#' inside a longer token, at another place across the refill point.
    const std::string value = " \"Demo\" #x #ProjectName: P #y";
    // With 0 the key begins right at the refill point, with 12 it ends there, and with 20 the key,
    // its blank, the quoted value and the blank after it all lie before it. The steps between move
    // the point through each byte of them.
    for (int before = 0; before <= 20; ++before) {
        std::string lead = Repeat(' ', SettingsReadChunk - before);
        // The plain key, found at each offset. The token #x then stands between the two values,
        // and #y ends the project name, which keeps its blank because no quote closes it.
        LaunchSettings key = Scan(lead + "#PCTaskName:" + value);
        EXPECT_STREQ(key.TaskProgram, "Demo.exe") << before;
        EXPECT_STREQ(key.ProjectName, "P ") << before;
        // One blank is taken from the lead to make room for the x, so '#' stays at the same offset
        // as in the case above. Only the byte before it differs, and that makes it part of a
        // longer token rather than the start of a key.
        LaunchSettings inside = Scan(lead.substr(1) + "x#PCTaskName:" + value);
        EXPECT_STREQ(inside.TaskProgram, "") << before;
        EXPECT_STREQ(inside.ProjectName, "P ") << before;
        // Here the token starts as the key does but has one byte more, 13 instead of 12, so a
        // comparison that stopped at the key's length would wrongly accept it.
        LaunchSettings longer = Scan(lead + "#PCTaskName:x" + value);
        EXPECT_STREQ(longer.TaskProgram, "") << before;
    }
}

// The names used in the expected logs below, so a renamed string here must be changed there too.
// The switch has no default, which lets a compiler warn when an enumerator is added without a
// name.
const char* EventName(SettingsEvent event) {
    switch (event) {
    case SettingsEvent::TextRead:
        return "TextRead";
    case SettingsEvent::TokenSkipped:
        return "TokenSkipped";
    case SettingsEvent::TokenCut:
        return "TokenCut";
    case SettingsEvent::TaskKeyAtEnd:
        return "TaskKeyAtEnd";
    case SettingsEvent::TaskValueTaken:
        return "TaskValueTaken";
    case SettingsEvent::TaskValueRefused:
        return "TaskValueRefused";
    case SettingsEvent::ProjectKeySeen:
        return "ProjectKeySeen";
    case SettingsEvent::ProjectPieceTaken:
        return "ProjectPieceTaken";
    case SettingsEvent::ProjectNameCut:
        return "ProjectNameCut";
    case SettingsEvent::ProjectEndDropped:
        return "ProjectEndDropped";
    case SettingsEvent::ProjectValueEnded:
        return "ProjectValueEnded";
    }
    // Reached by a value that matches none of the cases; the "?" then makes the log differ from
    // what a test expects.
    return "?";
}

// Each token event as "Name:bytes|"; a text passed as terminated must end where its length says.
// The pieces of text read come at refills, between tokens: TextIsEveryByteTheScanSees has them.
void Record(void* context, const SettingsNotice& notice) {
    if (notice.Event == SettingsEvent::TextRead)
        return;
    auto& log = *static_cast<std::string*>(context);
    // Bytes may be null, and a std::string must not be built from a null pointer, so the empty
    // literal stands in. That relies on Length being 0 then, as a larger count would read past the
    // literal.
    log += std::string(EventName(notice.Event)) + ":" +
           std::string(notice.Bytes ? notice.Bytes : "", static_cast<size_t>(notice.Length)) + "|";
    if (notice.Event == SettingsEvent::ProjectValueEnded) {
        // Looks one byte past the counted text, which is valid only for an event whose text is
        // passed as terminated; the other events are not held to that.
        EXPECT_EQ(notice.Bytes[notice.Length], '\0');
    }
}

// Scans `bytes` in reads as large as the reader asks for and returns the events as one string, in
// the order they came. The record itself is dropped. The observer holds a pointer to `log`, so
// `log` must stay in place until the scan has returned.
std::string EventsOf(const std::string& bytes) {
    MemorySource source;
    source.Bytes = bytes;
    std::string log;
    SettingsObserver observer{Record, &log};
    ScanSettings(ByteSource{ReadMemory, &source}, &observer);
    return log;
}

TEST(Reader, ObserverSeesDroppedEndTokenAndSkippedTokens) {
    // The second key ends the project value and is used up by that, so "T" is no task value but a
    // skipped token. The dropped token is reported before the ended value, and the value is "P "
    // with the blank that follows each piece.
    EXPECT_EQ(EventsOf("x #ProjectName: P #PCTaskName: \"T\""),
              "TokenSkipped:x|ProjectKeySeen:#ProjectName:|ProjectPieceTaken:P|ProjectEndDropped:#PCTaskName:|"
              "ProjectValueEnded:P |TokenSkipped:\"T\"|");
}

// The counterpart of Record: it keeps the pieces of text and ignores the token events. The length
// is passed along, so zero bytes would be kept as well.
void CollectText(void* context, const SettingsNotice& notice) {
    if (notice.Event == SettingsEvent::TextRead)
        static_cast<std::string*>(context)->append(notice.Bytes, static_cast<size_t>(notice.Length));
}

// The pieces of text, in order, are the file up to its end or its first 0x1A, however it is read.
TEST(Reader, TextIsEveryByteTheScanSees) {
    const std::string tail = "#ProjectName: \"P\" #x\r\n#PCTaskName: \"T\"\r\n";
    // An empty file, a short one, one whose first key starts three bytes before the refill point,
    // one with a key after 0x1A that must not be seen, and one that needs more than two refills
    // before its 0x1A.
    const std::string texts[] = {"", tail, Repeat(' ', SettingsReadChunk - 3) + tail,
                                 tail +
                                     "\x1A"
                                     "#PCTaskName: \"U\"",
                                 Repeat('a', 2 * SettingsReadChunk + 5) + "\x1A"};
    for (const std::string& text : texts) {
        for (int chunk : {1, 7, 1 << 20}) {
            MemorySource source;
            source.Bytes = text;
            source.Chunk = chunk;
            std::string seen;
            SettingsObserver observer{CollectText, &seen};
            ScanSettings(ByteSource{ReadMemory, &source}, &observer);
            // Without a 0x1A, find gives npos and substr returns the whole text. With one, the
            // expected text stops just before it, so the byte itself must not be reported.
            EXPECT_EQ(seen, text.substr(0, text.find('\x1A'))) << "chunk " << chunk;
        }
    }
}

TEST(Reader, ObserverEventsCarryWhatTheyName) {
    struct EventCase {
        std::string Bytes;
        std::string Events;
    };
    // The token of 85 bytes is reported as cut and then as skipped, both times with its 79 held
    // bytes. In the quoted project name the pieces come as whole tokens, quotes included, while
    // the value ends at the inner quote: "Demo Pro". In the last row 40 bytes, a blank and 38
    // bytes fill the 79 the name can hold, and the token that ends the value is reported before
    // the cut.
    const EventCase cases[] = {
        {"#PCTaskName:", "TaskKeyAtEnd:|"},
        {"#PCTaskName: \"Demo\"", "TaskValueTaken:\"Demo\"|"},
        {"#PCTaskName: \"" + Repeat('a', 76), "TaskValueRefused:\"" + Repeat('a', 76) + "|"},
        {Repeat('b', 85), "TokenCut:" + Repeat('b', 79) + "|TokenSkipped:" + Repeat('b', 79) + "|"},
        {"#ProjectName: \"Demo Pro\"ject\" more",
         "ProjectKeySeen:#ProjectName:|ProjectPieceTaken:\"Demo|"
         "ProjectPieceTaken:Pro\"ject\"|ProjectPieceTaken:more|"
         "ProjectValueEnded:Demo Pro|"},
        {"#ProjectName: " + Repeat('c', 40) + " " + Repeat('d', 40) + " #",
         "ProjectKeySeen:#ProjectName:|ProjectPieceTaken:" + Repeat('c', 40) + "|ProjectPieceTaken:" + Repeat('d', 40) +
             "|ProjectEndDropped:#|ProjectNameCut:" + Repeat('c', 40) + " " + Repeat('d', 38) +
             "|ProjectValueEnded:" + Repeat('c', 40) + " " + Repeat('d', 38) + "|"},
    };
    for (const EventCase& c : cases)
        EXPECT_EQ(EventsOf(c.Bytes), c.Events) << c.Bytes;
}

// Each event as "Name@offset" and, where it carries the value the reader took, "=value"; the
// pieces of text as "@offset" alone.
void RecordPlaces(void* context, const SettingsNotice& notice) {
    auto& log = *static_cast<std::string*>(context);
    // A piece of text gets no name, so its entry begins with '@'. The test below tells the two
    // kinds apart by that first character.
    log += notice.Event == SettingsEvent::TextRead ? "" : EventName(notice.Event);
    // A null Value leaves out the "=", while an empty one still writes it. That is how a refused
    // task, "TaskValueRefused@14=", differs from an event that carries no value.
    log += "@" + std::to_string(notice.Offset) + (notice.Value ? "=" + std::string(notice.Value) : "") + "|";
}

// A token's offset is where its first byte lies in the text, also where it straddles refills or is
// cut; an event about a value as a whole gives its key's. The task value gives the name the reader
// made of it (ended at a zero byte as at a double quote), a refused one the empty field.
TEST(Reader, EventsGiveTheirTokensOffsetAndTheValueTaken) {
    struct PlaceCase {
        std::string Bytes;
        std::string Events;  // without the pieces of text
    };
    // Puts the next token three bytes before the refill point, so that its offset must be
    // remembered across the refill.
    const std::string lead = Repeat(' ', SettingsReadChunk - 3);
    const long long after = SettingsReadChunk - 3;
    const std::string at = "@" + std::to_string(after);
    // In the first row x, the line end and a blank take offsets 0 to 3, the key 4 to 15 and the
    // tab 16, so the value starts at 17. In the fifth the value of the task key is itself the
    // project key at 15: it loses its first byte as a task name and then starts a project, whose
    // cut and end are both reported at 15.
    const PlaceCase cases[] = {
        {"x\r\n #PCTaskName:\t\"De" + std::string(1, '\0') + "mo\"", "TokenSkipped@0|TaskValueTaken@17=De.exe|"},
        {" #PCTaskName: \"" + Repeat('a', 76), "TaskValueRefused@14=|"},
        {"\n\n#PCTaskName:", "TaskKeyAtEnd@2|"},
        {"#ProjectName: A \"B #x C",
         "ProjectKeySeen@0|ProjectPieceTaken@14|ProjectPieceTaken@16|"
         "ProjectEndDropped@19|ProjectValueEnded@0=A B |TokenSkipped@22|"},
        {"  #PCTaskName: #ProjectName: " + Repeat('p', 85),
         "TaskValueTaken@15=ProjectName:.exe|ProjectKeySeen@15|"
         "TokenCut@29|ProjectPieceTaken@29|ProjectNameCut@15|"
         "ProjectValueEnded@15=" +
             Repeat('p', 79) + "|"},
        {lead + "#PCTaskName: \"T\"", "TaskValueTaken@" + std::to_string(after + 13) + "=T.exe|"},
        {lead + Repeat('z', 90) + " y",
         "TokenCut" + at + "|TokenSkipped" + at + "|TokenSkipped@" + std::to_string(after + 91) + "|"},
    };
    for (const PlaceCase& c : cases) {
        for (int chunk : {1, 7, 1 << 20}) {
            MemorySource source;
            source.Bytes = c.Bytes;
            source.Chunk = chunk;
            std::string log;
            SettingsObserver observer{RecordPlaces, &log};
            ScanSettings(ByteSource{ReadMemory, &source}, &observer);
            std::string events;
            // Each entry ends with '|' and no value in these cases holds one, so find succeeds for
            // each `begin` inside the log. From "@0|TokenSkipped@0|" the first entry is dropped
            // and the second, starting at 3, is kept.
            for (size_t begin = 0, end; begin < log.size(); begin = end + 1) {
                end = log.find('|', begin);
                if (log[begin] != '@')
                    events += log.substr(begin, end + 1 - begin);
            }
            // The pieces of text had to go first: how many there are depends on the chunk, while
            // the token events must be the same for all three.
            EXPECT_EQ(events, c.Events) << "chunk " << chunk;
        }
    }
}

}  // namespace
