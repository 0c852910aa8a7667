/*
 * Checks how bytes or strings become wide characters, one GetChar call at a time. Files are
 * decoded by their leading byte order mark, or by an encoding chosen before opening, and malformed
 * sequences must end in a failure. Text pushed back is read before the rest of the source, even
 * once a file has reached its end.
 */
#include "foundation/EncodingParser.h"

#include "common/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using Lumo::EncodingParser;
using Result = EncodingParser::GetCharResult;

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    std::string path = LumoTest::ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Reads until the end or the first failure; a failure shows as '!' followed by the result number.
std::wstring ReadAll(EncodingParser& parser)
{
    std::wstring out;
    // The limit turns a parser that never reports the end into a "!loop" result instead of a
    // hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        wchar_t c = 0;
        Result r = parser.GetChar(&c);
        if (r == Result::EndOfFile)
            return out;
        if (r != Result::Ok)
            return out + L"!" + std::to_wstring(static_cast<int>(r));
        out += c;
    }
    return out + L"!loop";
}

TEST(EncodingParser, FilesByMark)
{
    // Strings containing zero bytes are built with an explicit length, since they would otherwise
    // stop at the first zero. Without a mark each byte maps to the character of the same value, so
    // E9 gives U+00E9. The pair 3D D8 00 DE is read as D83D DE00 and collapses into a single
    // U+FFFD, while a high half followed by a plain A is a failure.
    const struct
    {
        const char* name;
        std::string bytes;
        int forced; // -1: chosen by the mark
        std::wstring expected;
    } cases[] = {
        {"plain bytes", "a\xE9z", -1, L"a\u00E9z"},
        {"one byte", "\xFF", -1, L"\u00FF"},
        {"only a UTF-8 mark", "\xEF\xBB\xBF", -1, L""},
        {"UTF-8 with mark",
         "\xEF\xBB\xBF"
         "a\xC3\xA9",
         -1, L"a\u00E9"},
        {"UTF-16 big-endian mark", std::string("\xFE\xFF\0A\x00\xE9", 6), -1, L"A\u00E9"},
        {"UTF-16 little-endian mark",
         std::string("\xFF\xFE"
                     "A\0",
                     4),
         -1, L"A"},
        {"UTF-16 chosen, no mark", std::string("A\0B\0", 4), EncodingParser::UTF16, L"AB"},
        {"UTF-16 BE chosen", std::string("\0A", 2), EncodingParser::UTF16_BE, L"A"},
        {"UTF-16 pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), -1, L"\uFFFD"},
        {"UTF-16 lone high half",
         std::string("\xFF\xFE\x3D\xD8"
                     "A\0",
                     6),
         -1, L"!1"},
        {"UTF-8 overlong",
         "\xEF\xBB\xBF"
         "a\xC0\x80",
         -1, L"a!1"},
        {"UTF-8 lone continuation", "\xEF\xBB\xBF\x80", -1, L"!1"},
        {"UTF-8 overlong three bytes", "\xEF\xBB\xBF\xE0\x80\x80", -1, L"!1"},
        {"UTF-8 surrogate value", "\xEF\xBB\xBF\xED\xA0\x80", -1, L"!1"},
        {"UTF-8 cut short", "\xEF\xBB\xBF\xC3", -1, L"!1"},
        {"UTF-8 chosen, later mark kept", "a\xEF\xBB\xBF", EncodingParser::UTF8, L"a\uFEFF"},
    };
    int n = 0;
    for (const auto& c : cases) {
        EncodingParser parser;
        // With -1 the parser keeps its default and lets the mark decide.
        if (c.forced >= 0)
            parser.SetEncodingType(c.forced);
        ASSERT_TRUE(parser.OpenFile(WriteFile("enc" + std::to_string(n++), c.bytes))) << c.name;
        EXPECT_EQ(ReadAll(parser), c.expected) << c.name;
    }
}

TEST(EncodingParser, StringSourceAndPutBack)
{
    EncodingParser parser;
    wchar_t c = 0;
    // A parser without a source counts as being at its end, yet a null output pointer is reported
    // as Failure rather than EndOfFile.
    EXPECT_TRUE(parser.EndOfFile());
    EXPECT_EQ(parser.GetChar(&c), Result::EndOfFile);
    EXPECT_EQ(parser.GetChar(nullptr), Result::Failure);

    parser.SetStringSource(L"world");
    // Pushed-back text goes in front of the source, so reading gives "hello " and then "world".
    parser.PutString(L"hello ");
    EXPECT_EQ(parser.GetChar(&c), Result::Ok);
    EXPECT_EQ(c, L'h');
    // Takes the place of the h just read, ahead of the remaining "ello world".
    parser.PutChar(L'H');
    EXPECT_EQ(ReadAll(parser), L"Hello world");
}

TEST(EncodingParser, PutBackWaitsBeforeFileEnd)
{
    EncodingParser parser;
    ASSERT_TRUE(parser.OpenFile(WriteFile("short", "x")));
    EXPECT_EQ(ReadAll(parser), L"x");
    EXPECT_TRUE(parser.EndOfFile());
    // A pushed-back character ends the end-of-file state until it has been read.
    parser.PutChar(L'y');
    EXPECT_FALSE(parser.EndOfFile());
    EXPECT_EQ(ReadAll(parser), L"y");
    EXPECT_TRUE(parser.CloseFile());
    // Closing again returns false because no file is open any more.
    EXPECT_FALSE(parser.CloseFile());
    EXPECT_FALSE(parser.OpenFile(LumoTest::ScratchDir() + "/missing"));
}

} // namespace
