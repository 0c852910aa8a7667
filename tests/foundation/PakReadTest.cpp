/*
 * Reads the same bytes from an archive entry and from a real file opened as binary or text, and
 * pins down where the three agree and where they differ. Prepare writes both copies and mounts the
 * archive, Open picks one by Source, and the test then reads, seeks or ungets through the handle
 * and closes it. Entries clamp seeks and hide carriage returns from character reads, while real
 * files behave like C stdio. The last test swaps the interface in the global slot while handles
 * are open.
 */
#include "PakFixture.h"
#include "foundation/PakHandle.h"

#include <cstring>

using PakTest::PakFixture;

namespace {

const std::string CRLF_TEXT = "ab\r\ncd\r\nxyz";
const std::string DIGITS = "0123456789";

enum class Source
{
    Entry,
    RealBinary,
    RealText,
};

// Label for SCOPED_TRACE, so a failure inside a loop over sources tells which one failed.
const char* SourceName(Source source)
{
    switch (source) {
    case Source::Entry:
        return "archive entry";
    case Source::RealBinary:
        return "real file, rb";
    default:
        return "real file, r";
    }
}

// The same content as an archive entry and as a real file; each test reads it through the pak functions.
class PakReadTest : public PakFixture
{
protected:
    void Prepare(const std::string& content)
    {
        // The entry and the disk file get different names, so the name given to PakOpen alone
        // decides which source is read.
        WriteBytes("read.pak", Build({{"entry.txt", content}}));
        ASSERT_TRUE(mPak.AddPakFile("read.pak"));
        WriteDisk("real.txt", content);
    }
    Lumo::PakHandle* Open(Source source)
    {
        Lumo::PakHandle* h = source == Source::Entry        ? Lumo::PakOpen("entry.txt", "r")
                             : source == Source::RealBinary ? Lumo::PakOpen("real.txt", "rb")
                                                            : Lumo::PakOpen("real.txt", "r");
        EXPECT_NE(h, nullptr);
        // Without this check a test could pass against the wrong source.
        EXPECT_EQ(h->IsEntry(), source == Source::Entry);
        return h;
    }
    static std::vector<Source> All() { return {Source::Entry, Source::RealBinary, Source::RealText}; }
};

TEST_F(PakReadTest, ElementReadAtTheEndCountsWholeElements)
{
    Prepare(DIGITS);
    for (Source source : All()) {
        SCOPED_TRACE(SourceName(source));
        Lumo::PakHandle* h = Open(source);
        ASSERT_EQ(Lumo::PakSeek(h, 4, SEEK_SET), 0);
        // Ten elements of 4 bytes need all 40 bytes. After the seek to 4 only 6 bytes remain, so 6
        // / 4 gives 1 whole element, yet the position moves by all 6 to 10.
        char buffer[40] = {};
        EXPECT_EQ(Lumo::PakRead(buffer, 4, 10, h), 1u) << "6 bytes left hold one 4-byte element";
        EXPECT_EQ(std::string(buffer, 6), "456789") << "the partial element is copied too";
        EXPECT_EQ(Lumo::PakTell(h), 10);
        EXPECT_TRUE(Lumo::PakAtEnd(h));
        EXPECT_EQ(Lumo::PakRead(buffer, 4, 1, h), 0u);
        EXPECT_EQ(Lumo::PakRead(buffer, 0, 10, h), 0u);
        Lumo::PakClose(h);
    }
}

TEST_F(PakReadTest, EntrySeeksClampToBothEnds)
{
    Prepare(DIGITS);
    Lumo::PakHandle* h = Open(Source::Entry);
    struct Step
    {
        int64_t offset;
        int origin;
        int64_t position;
    };
    // Each step starts where the one before it ended: from 6, SEEK_CUR 3 gives 9, and 100 more
    // stops at the size, 10. Origin 99 is none of the three constants and leaves the position at 7
    // while still returning 0. INT64_MAX from the end would overflow if simply added to 10, so the
    // clamp must not depend on a wrapped sum.
    const Step steps[] = {
        {-5, SEEK_SET, 0},     {100, SEEK_END, 10}, {-4, SEEK_END, 6}, {3, SEEK_CUR, 9},
        {100, SEEK_CUR, 10},   {-1000, SEEK_CUR, 0}, {7, SEEK_SET, 7},  {2, 99, 7},
        {INT64_MAX, SEEK_END, 10}, {INT64_MIN, SEEK_END, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Lumo::PakSeek(h, step.offset, step.origin), 0);
        EXPECT_EQ(Lumo::PakTell(h), step.position) << step.offset << " from " << step.origin;
    }
    Lumo::PakClose(h);
}

TEST_F(PakReadTest, RealFileSeeksActAsTheStandardFunctions)
{
    Prepare(DIGITS);
    Lumo::PakHandle* h = Open(Source::RealBinary);
    EXPECT_NE(Lumo::PakSeek(h, -5, SEEK_SET), 0) << "before the start fails";
    EXPECT_EQ(Lumo::PakTell(h), 0);
    EXPECT_EQ(Lumo::PakSeek(h, -4, SEEK_END), 0);
    EXPECT_EQ(Lumo::PakTell(h), 6);
    EXPECT_EQ(Lumo::PakSeek(h, 100, SEEK_END), 0) << "past the end is allowed";
    EXPECT_EQ(Lumo::PakTell(h), 110);
    // Position 110 in a 10-byte file does not raise the end flag by itself. A successful seek
    // clears the flag, and the failing read below sets it.
    EXPECT_FALSE(Lumo::PakAtEnd(h));
    EXPECT_EQ(Lumo::PakGetChar(h), -1);
    EXPECT_TRUE(Lumo::PakAtEnd(h));
    Lumo::PakClose(h);
}

TEST_F(PakReadTest, GetLineAndGetCharWithCrLf)
{
    Prepare(CRLF_TEXT);
    struct Case
    {
        Source source;
        std::vector<std::string> lines;
        std::string chars;
    };
    // The last line has no newline and still has to come back as a line. Only binary mode shows
    // the two CRs; the entry hides them although it was opened with the same "r" as the text file.
    const Case cases[] = {
        {Source::Entry, {"ab\n", "cd\n", "xyz"}, "ab\ncd\nxyz"},
        {Source::RealText, {"ab\n", "cd\n", "xyz"}, "ab\ncd\nxyz"},
        {Source::RealBinary, {"ab\r\n", "cd\r\n", "xyz"}, CRLF_TEXT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SourceName(c.source));
        Lumo::PakHandle* h = Open(c.source);
        char line[64];
        for (const std::string& expected : c.lines) {
            // On success GetLine returns the buffer it was given, as fgets does, so the pointer
            // tells a line from the null at the end.
            ASSERT_EQ(mPak.GetLine(line, sizeof line, h), line);
            EXPECT_EQ(std::string(line), expected);
        }
        EXPECT_EQ(mPak.GetLine(line, sizeof line, h), nullptr) << "at the end nothing is copied";
        EXPECT_TRUE(Lumo::PakAtEnd(h));

        Lumo::PakSeek(h, 0, SEEK_SET);
        ASSERT_EQ(mPak.GetLine(line, 2, h), line);
        EXPECT_STREQ(line, "a") << "count - 1 characters";

        Lumo::PakSeek(h, 0, SEEK_SET);
        std::string chars;
        // The result stays an int until it has been compared with -1, because a byte 0xFF narrowed
        // to char first could look like the end.
        for (int ch; (ch = Lumo::PakGetChar(h)) != -1;)
            chars += static_cast<char>(ch);
        EXPECT_EQ(chars, c.chars);
        Lumo::PakClose(h);
    }
}

TEST_F(PakReadTest, EntryDropsEveryCarriageReturnButReadKeepsThem)
{
    // Six bytes are stored: a, CR, b, CR, CR, LF. Character reads skip all three CRs, including
    // those with no LF behind them, while PakRead copies the stored bytes unchanged.
    Prepare("a\rb\r\r\n");
    Lumo::PakHandle* h = Open(Source::Entry);
    std::string chars;
    for (int ch; (ch = Lumo::PakGetChar(h)) != -1;)
        chars += static_cast<char>(ch);
    EXPECT_EQ(chars, "ab\n");
    Lumo::PakSeek(h, 0, SEEK_SET);
    char raw[16];
    ASSERT_EQ(Lumo::PakRead(raw, 1, sizeof raw, h), 6u);
    EXPECT_EQ(std::string(raw, 6), "a\rb\r\r\n");
    Lumo::PakClose(h);
}

TEST_F(PakReadTest, EntryEndingInCarriageReturnsGivesOneEmptyLastLine)
{
    // After the first line the position is 3 of 5, so the next call still succeeds: it skips both
    // CRs, finds no other character and returns an empty string. Only the call that starts at 5
    // returns null. A caller looping until null therefore sees one extra, empty line.
    Prepare("ab\n\r\r");
    Lumo::PakHandle* h = Open(Source::Entry);
    char line[16];
    ASSERT_EQ(mPak.GetLine(line, sizeof line, h), line);
    EXPECT_STREQ(line, "ab\n");
    ASSERT_EQ(mPak.GetLine(line, sizeof line, h), line) << "the entry was not at its end yet";
    EXPECT_STREQ(line, "");
    EXPECT_EQ(mPak.GetLine(line, sizeof line, h), nullptr);
    Lumo::PakClose(h);
}

TEST_F(PakReadTest, RealTextModeDropsOnlyTheCrOfCrLf)
{
    // Of the two CRs before the LF only the second one goes, so 8 bytes become 7. The final CR has
    // no byte after it; looking ahead for an LF meets the end there, and the CR must still be
    // delivered.
    Prepare("a\rb\r\r\nc\r");
    Lumo::PakHandle* h = Open(Source::RealText);
    char text[16];
    size_t got = Lumo::PakRead(text, 1, sizeof text, h);
    EXPECT_EQ(std::string(text, got), "a\rb\r\nc\r");
    EXPECT_TRUE(Lumo::PakAtEnd(h));
    Lumo::PakClose(h);
}

TEST_F(PakReadTest, UngetAtTheStart)
{
    Prepare(DIGITS);
    // An entry steps back (not below 0) and delivers its stored byte; a real file delivers the pushed one.
    const std::pair<Source, std::string> cases[] = {{Source::Entry, "01"}, {Source::RealBinary, "Q0"}};
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(SourceName(source));
        Lumo::PakHandle* h = Open(source);
        EXPECT_EQ(Lumo::PakUngetChar('Q', h), 'Q');
        // The position stays at 0 for both sources, even though the real file now holds a pushed
        // character that comes out ahead of its first byte.
        EXPECT_EQ(Lumo::PakTell(h), 0);
        std::string got;
        got += static_cast<char>(Lumo::PakGetChar(h));
        got += static_cast<char>(Lumo::PakGetChar(h));
        EXPECT_EQ(got, expected);
        Lumo::PakClose(h);
    }
}

TEST_F(PakReadTest, UngetAfterTheEnd)
{
    Prepare(DIGITS);
    const std::pair<Source, int> cases[] = {{Source::Entry, '9'}, {Source::RealBinary, 'Q'}};
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(SourceName(source));
        Lumo::PakHandle* h = Open(source);
        while (Lumo::PakGetChar(h) != -1) {
        }
        EXPECT_TRUE(Lumo::PakAtEnd(h));
        EXPECT_EQ(Lumo::PakUngetChar('Q', h), 'Q');
        // Unget ends the end state for both sources: the entry's position drops from 10 to 9, and
        // a pushed character clears the flag of a real file. One read uses that character up, and
        // the next one must report the end again.
        EXPECT_FALSE(Lumo::PakAtEnd(h));
        EXPECT_EQ(Lumo::PakGetChar(h), expected);
        EXPECT_EQ(Lumo::PakGetChar(h), -1);
        EXPECT_TRUE(Lumo::PakAtEnd(h));
        Lumo::PakClose(h);
    }
}

TEST_F(PakReadTest, EndFlagTimingBySource)
{
    Prepare(DIGITS);
    char buffer[10];
    // An entry is at its end once the position reaches the size.
    Lumo::PakHandle* entry = Open(Source::Entry);
    ASSERT_EQ(Lumo::PakRead(buffer, 1, 10, entry), 10u);
    EXPECT_TRUE(Lumo::PakAtEnd(entry));
    Lumo::PakClose(entry);
    // A real file only after a read met the end.
    Lumo::PakHandle* real = Open(Source::RealBinary);
    // Ten of ten bytes satisfy the request, so nothing was read beyond the last byte yet. A loop
    // that tests PakAtEnd before each read thus goes round once more for a real file than for an
    // entry.
    ASSERT_EQ(Lumo::PakRead(buffer, 1, 10, real), 10u);
    EXPECT_FALSE(Lumo::PakAtEnd(real));
    EXPECT_EQ(Lumo::PakGetChar(real), -1);
    EXPECT_TRUE(Lumo::PakAtEnd(real));
    Lumo::PakClose(real);
}

TEST_F(PakReadTest, WithoutAnInterfaceTheStandardFunctionsServe)
{
    WriteDisk("plain.txt", "p\r\nq");
    *LumoPakInterfaceSlot() = nullptr;
    EXPECT_EQ(Lumo::FindPakInterface(), nullptr);
    EXPECT_EQ(Lumo::PakOpen("missing.txt", "rb"), nullptr);
    EXPECT_EQ(ReadAll("PLAIN.TXT", "r"), "p\nq") << "any letter case, text mode drops the CR";
    Lumo::PakHandle* h = Lumo::PakOpen("plain.txt", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Lumo::PakGetChar(h), 'p');
    // A handle made without an interface closes through one, and the other way round.
    *LumoPakInterfaceSlot() = &mPak;
    EXPECT_EQ(Lumo::PakClose(h), 0);
    h = Lumo::PakOpen("plain.txt", "rb");
    *LumoPakInterfaceSlot() = nullptr;
    EXPECT_EQ(Lumo::PakClose(h), 0);
    // Null is an accepted argument here and reports failure through EOF; fclose itself makes no
    // such promise.
    EXPECT_EQ(Lumo::PakClose(nullptr), EOF);
}

} // namespace
