/*
 * Checks how one config value is read as an integer, number, boolean, string or running text. A
 * parser holds the text, a position and an error: reads move the position, a failed one leaves an
 * error, and SetText starts afresh but keeps the throw flag. GetIntOr and GetFloatOr give back a
 * default instead of an error. The tables compare results with error texts and, for strings and
 * numbers, with what is left unread.
 */
#include "foundation/ConfigValueParser.h"
#include "foundation/ParserException.h"

#include <gtest/gtest.h>

namespace {

using Lumo::ConfigValueParser;

struct IntCase
{
    const char* name;
    const char* text;
    int value;
    const char* error;
};

TEST(ConfigValueParser, IntegerTable)
{
    // Values keep their low 32 bits: 4294967297 is 2^32 + 1 and gives 1, and 0x1FFFFFFFF gives -1.
    // A lone minus counts as 0, but 0x without digits is an error. The lowest int is written as
    // -2147483647 - 1, since 2147483648 does not fit an int.
    const IntCase cases[] = {
        {"decimal", "42", 42, ""},
        {"negative", " -12", -12, ""},
        {"hex", "0x1F", 31, ""},
        {"upper hex", "0X1f", 31, ""},
        {"negative hex", "-0x10", -16, ""},
        {"hex without digits", "0x", 0, "Expecting Integer"},
        {"letters", "abc", 0, "Expecting Integer"},
        {"lone minus", "-", 0, ""},
        {"plus is not a sign", "+5", 0, "Expecting Integer"},
        {"hex wraps at 32 bits", "0x1FFFFFFFF", -1, ""},
        {"hex high bit", "0xFFFFFFFF", -1, ""},
        {"decimal wraps at 32 bits", "4294967297", 1, ""},
        {"most negative", "-2147483648", -2147483647 - 1, ""},
        {"past the most positive", "2147483648", -2147483647 - 1, ""},
        {"empty", "", 0, "Expecting Integer"},
    };
    for (const IntCase& c : cases) {
        ConfigValueParser parser(c.text);
        EXPECT_EQ(parser.GetInt(), c.value) << c.name;
        EXPECT_EQ(parser.GetError(), c.error) << c.name;
    }
}

TEST(ConfigValueParser, IntegersBetweenSeparators)
{
    ConfigValueParser parser(" -12, 5");
    EXPECT_EQ(parser.GetInt(), -12);
    // GetInt stops on the comma without taking it; ExpectChar moves past it.
    EXPECT_EQ(parser.PeekAt(0), ',');
    EXPECT_TRUE(parser.ExpectChar(','));
    EXPECT_EQ(parser.GetInt(), 5);
    EXPECT_FALSE(parser.InText());
    EXPECT_FALSE(parser.HasError());
    EXPECT_FALSE(parser.ExpectChar(';'));
    EXPECT_EQ(parser.GetError(), "Expecting ;");
    // A place outside the text reads as 0.
    EXPECT_EQ(parser.PeekAt(-100), 0);
}

TEST(ConfigValueParser, IntOrDefault)
{
    ConfigValueParser parser("abc");
    EXPECT_EQ(parser.GetIntOr(7), 7);
    EXPECT_FALSE(parser.HasError());

    parser.SetText("x 5");
    parser.GetInt();
    ASSERT_TRUE(parser.HasError());
    parser.SkipWhite();
    EXPECT_EQ(parser.GetIntOr(7), 7); // an error already held: nothing is read
    EXPECT_EQ(parser.GetError(), "Expecting Integer");
    // New text clears the held error, so reading works again.
    parser.SetText("9");
    EXPECT_EQ(parser.GetIntOr(7), 9);
}

struct StringCase
{
    const char* name;
    const char* text;
    bool stopAtBlank;
    bool trim;
    const char* expected;
    const char* error;
    // Text still unread after the call, which shows where the position stopped.
    const char* rest;
};

TEST(ConfigValueParser, StringTable)
{
    // A plus joins two quoted parts when it follows the closing quote directly; with a blank
    // before it, the string ends at the quote. Trimming affects bare and unclosed text, not what
    // closed quotes hold. After a bad escape or a line feed, the text read so far is returned and
    // the position stands behind the offending characters.
    const StringCase cases[] = {
        {"bare to comma, trimmed", "one two , three", false, true, "one two", "", ", three"},
        {"bare stop at blank", "one two, three", true, true, "one", "", " two, three"},
        {"bare untrimmed", " a b \t", false, false, "a b \t", "", ""},
        {"quoted keeps blanks", "\" a b \" rest", false, true, " a b ", "", " rest"},
        {"joined parts", "\"ab\"+ \"cd\"", false, true, "abcd", "", ""},
        {"plus without quote", "\"ab\"+cd", false, true, "ab", "Missing continued quote", "cd"},
        {"blank before plus ends", "\"ab\" +\"cd\"", false, true, "ab", "", " +\"cd\""},
        {"escapes", "\"q\\\" b\\\\ n\\n t\\t\"", false, true, "q\" b\\ n\n t\t", "", ""},
        {"bad escape", "\"a\\qb\"", false, true, "a", "Invalid escape char: \\q", "b\""},
        {"line feed in quotes", "\"ab\ncd\"", false, true, "ab", "Missing end quote", "cd\""},
        {"unclosed quote accepted, trimmed", "\"ab  ", false, true, "ab", "", ""},
        {"comma inside quotes", "\"a,b\",c", false, true, "a,b", "", ",c"},
    };
    for (const StringCase& c : cases) {
        ConfigValueParser parser(c.text);
        std::string out = parser.GetString(c.stopAtBlank, c.trim);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(parser.GetError(), c.error) << c.name;
        EXPECT_EQ(parser.GetValueText().substr(parser.GetPos()), c.rest) << c.name;
    }
}

TEST(ConfigValueParser, BooleanWords)
{
    // A refused word also gives false, so HasError is what tells "no" from "FALSE". Y and y both
    // pass, but yes and no do not.
    const struct
    {
        const char* text;
        bool value;
        bool ok;
    } cases[] = {
        {"True", true, true},  {"Y", true, true},      {"y", true, true},
        {"N", false, true},    {"FALSE", false, true}, {"no", false, false},
        {"yes", false, false}, {"", false, false},     {"\"true\"", true, true},
    };
    for (const auto& c : cases) {
        ConfigValueParser parser(c.text);
        EXPECT_EQ(parser.GetBool(), c.value) << c.text;
        EXPECT_EQ(parser.HasError(), !c.ok) << c.text;
        EXPECT_EQ(parser.GetError(), c.ok ? "" : "Expecting Boolean") << c.text;
    }
}

TEST(ConfigValueParser, RunningText)
{
    // Runs of blanks shrink to one, or to two after a full stop. A backslash at the end of a line
    // makes a real line break and swallows the blanks around it, so the first row loses those
    // after World and before next.
    const struct
    {
        const char* name;
        const char* text;
        const char* expected;
        const char* error;
    } cases[] = {
        {"hard break and sentence gap", "Hello.   World  \\\n  next", "Hello.  World\nnext", ""},
        {"commas are plain", "a,  b , c", "a, b , c", ""},
        {"backslash pair", "a \\\\ b", "a \\ b", ""},
        {"bad escape", "a \\x", "a", "Invalid escape char: \\x"},
        {"quoted", "  \" kept  as is \"", " kept  as is ", ""},
        {"trailing blanks dropped", "end. \r\n\t", "end.", ""},
        {"carriage returns are blanks", "a\r\nb", "a b", ""},
        {"hard break before CR LF", "one \\\r\n  two", "one\ntwo", ""},
    };
    for (const auto& c : cases) {
        ConfigValueParser parser(c.text);
        std::string out;
        parser.GetText(out);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(parser.GetError(), c.error) << c.name;
    }
}

TEST(ConfigValueParser, Numbers)
{
    // Reading stops at the first character that cannot continue the number: 1.2.3 leaves .3, and
    // 1.5e3 leaves e3 because exponents are not read. isDecimal is set by a point and is false for
    // 7 and 0x10.
    const struct
    {
        const char* text;
        bool ok;
        double value;
        bool isDecimal;
        const char* rest;
    } cases[] = {
        {"2.5", true, 2.5, true, ""},     {"7", true, 7, false, ""},     {".", false, 0, false, ""},
        {"1.2.3", true, 1.2, true, ".3"}, {"-.5", true, -0.5, true, ""}, {"0x10", true, 16, false, ""},
        {"1.5e3", true, 1.5, true, "e3"}, {"-", true, 0, false, ""},     {"x", false, 0, false, "x"},
    };
    for (const auto& c : cases) {
        ConfigValueParser parser(c.text);
        // Start values that differ from the 0 and false of a failed read, so the checks prove that
        // both outputs are written.
        double value = -1;
        bool isDecimal = true;
        EXPECT_EQ(parser.ReadNumber(value, isDecimal, true), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(isDecimal, c.isDecimal) << c.text;
        EXPECT_EQ(parser.GetValueText().substr(parser.GetPos()), c.rest) << c.text;
    }
    ConfigValueParser parser(".");
    double value;
    bool isDecimal;
    parser.ReadNumber(value, isDecimal, true);
    EXPECT_EQ(parser.GetError(), "Expecting Number");
    parser.SetText("abc");
    EXPECT_FLOAT_EQ(parser.GetFloatOr(1.5f), 1.5f);
    EXPECT_FALSE(parser.HasError());
    parser.SetText(" 0.25");
    EXPECT_FLOAT_EQ(parser.GetFloatOr(1.5f), 0.25f);
}

TEST(ConfigValueParser, ThrowsOnlyFatalErrorsWhenAsked)
{
    ConfigValueParser parser("abc");
    parser.SetThrow(true);
    EXPECT_EQ(parser.GetIntOr(3), 3); // not reporting: no throw
    // Passing false keeps the error without throwing it, even with the throw flag on.
    EXPECT_EQ(parser.ReadInt(false), 0);
    EXPECT_EQ(parser.GetError(), "Expecting Integer");
    parser.SetText("abc");
    try {
        parser.GetInt();
        // Reached only if GetInt returns normally; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (const Lumo::ParserException& e) {
        EXPECT_EQ(e.mText, "Expecting Integer");
    }
    parser.SetText("maybe");
    EXPECT_THROW(parser.GetBool(), Lumo::ParserException);
    EXPECT_TRUE(parser.GetThrow()); // SetText keeps the flag
}

} // namespace
