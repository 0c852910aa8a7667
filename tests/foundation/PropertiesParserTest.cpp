/*
 * Feeds property XML from strings through the parser and checks the tables it fills or the error
 * text it leaves. ParseText copies the text into a Buffer, points the parser at the sink inside
 * its result and returns flag, error and tables together. The tests cover value conversion, keys
 * that are already present, and the wording and line number of errors.
 */
#include "foundation/PropertiesParser.h"
#include "foundation/Buffer.h"
#include "foundation/PropertiesSink.h"

#include <gtest/gtest.h>

namespace {

struct Parsed
{
    bool ok;
    std::string error;
    Lumo::PropertiesSink tables;
};

// Entries in start are there before parsing begins, which lets a test parse on top of existing
// values. It is taken by value, so the caller's own sink is not changed.
Parsed ParseText(const std::string& text, Lumo::PropertiesSink start = {})
{
    Lumo::Buffer buffer;
    buffer.SetData(text.data(), text.size());
    Parsed result{false, "", std::move(start)};
    // The parser writes through this pointer, so the starting tables must already be in result.
    // The error text is copied out below because the parser ends with this function.
    Lumo::PropertiesParser parser(&result.tables);
    result.ok = parser.ParsePropertiesBuffer(buffer);
    result.error = parser.GetErrorText();
    return result;
}

TEST(PropertiesParser, ValuesReachTheirTables)
{
    // Each value exercises one conversion rule: a run of spaces shrinks to one, Boolean words
    // match in any letter case, 0xFFFFFFFF wraps to -1 in 32 bits, and -.5 needs no digit before
    // the point. A String without an id is stored under the empty key.
    Parsed p = ParseText("<?xml version=\"1.0\"?>\n<!-- partner -->\n<Properties>\n"
                         "<String id=\"Title\">Hello   World</String>\n"
                         "<String id=\"Empty\"></String>\n"
                         "<String id=\"Wide\">\xC3\xA9t\xC3\xA9</String>\n"
                         "<Boolean id=\"a\">yes</Boolean><Boolean id=\"b\">On</Boolean>"
                         "<Boolean id=\"c\">1</Boolean><Boolean id=\"d\">off</Boolean>\n"
                         "<Integer id=\"hex\">0x10</Integer><Integer id=\"wrap\">0xFFFFFFFF</Integer>\n"
                         "<Double id=\"half\">-.5</Double>\n"
                         "<StringArray id=\"list\"><String>one</String><String>two</String></StringArray>\n"
                         "<String>no id</String>\n"
                         "</Properties>\n");
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.tables.mStringProperties["Title"], L"Hello World");
    EXPECT_EQ(p.tables.mStringProperties["Empty"], L"");
    // UTF-8 is decoded, then each character narrowed to a byte and widened again.
    EXPECT_EQ(p.tables.mStringProperties["Wide"], L"\u00E9t\u00E9");
    EXPECT_EQ(p.tables.mStringProperties[""], L"no id");
    EXPECT_TRUE(p.tables.mBoolProperties["a"]);
    EXPECT_TRUE(p.tables.mBoolProperties["b"]);
    EXPECT_TRUE(p.tables.mBoolProperties["c"]);
    EXPECT_FALSE(p.tables.mBoolProperties["d"]);
    EXPECT_EQ(p.tables.mIntProperties["hex"], 16);
    EXPECT_EQ(p.tables.mIntProperties["wrap"], -1);
    EXPECT_DOUBLE_EQ(p.tables.mDoubleProperties["half"], -0.5);
    EXPECT_EQ(p.tables.mStringListProperties["list"], (std::vector<std::string>{"one", "two"}));
}

TEST(PropertiesParser, InsertionRules)
{
    // An existing key is treated by kind. A list that is already present wins over the file, while
    // a string or integer takes the last value: s goes from old to first to second.
    Lumo::PropertiesSink start;
    start.InsertStringList("list", {"old"});
    start.SetString("s", L"old");
    Parsed p = ParseText("<Properties><StringArray id=\"list\"><String>new</String></StringArray>"
                         "<String id=\"s\">first</String><String id=\"s\">second</String>"
                         "<Integer id=\"i\">1</Integer><Integer id=\"i\">2</Integer></Properties>",
                         start);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.tables.mStringListProperties["list"], std::vector<std::string>{"old"});
    EXPECT_EQ(p.tables.mStringProperties["s"], L"second");
    EXPECT_EQ(p.tables.mIntProperties["i"], 2);
}

TEST(PropertiesParser, ErrorTexts)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"misspelt element", "<Properties>\n\n<Strin id=\"x\">a</Strin>",
         "Invalid Section 'Strin' on Line 3"},
        {"wrong top level", "<Props/>", "Invalid Section 'Props' on Line 1"},
        {"boolean", "<Properties><Boolean>Maybe</Boolean>", "Invalid Boolean Value: 'MAYBE' on Line 1"},
        {"integer", "<Properties><Integer>1.5</Integer>", "Invalid Integer Value: '1.5' on Line 1"},
        {"double", "<Properties>\r\n<Double>1e3</Double>", "Invalid Double Value: '1e3' on Line 2"},
        {"text after the end", "<Properties></Properties>\nstray<x/>",
         "Element Not Expected 'stray' on Line 2"},
        {"text inside", "<Properties>loose</Properties>", "Element Not Expected 'loose' on Line 1"},
        {"element in a value", "<Properties><String><b/></String>", "Unexpected Section: 'b' on Line 1"},
        {"non-string in an array", "<Properties><StringArray><Integer/>",
         "Invalid Section 'Integer' on Line 1"},
        {"XML error", "<Properties><String>x</Strng>", "End 'Strng' Doesn't Match Start 'String' on Line 1"},
        {"cut off", "<Properties><String>x", "Unexpected End of File on Line 1"},
    };
    for (const auto& c : cases) {
        Parsed p = ParseText(c.text);
        EXPECT_FALSE(p.ok) << c.name;
        EXPECT_EQ(p.error, c.error) << c.name;
    }
    // A declaration with no Properties element after it is accepted and adds no strings.
    Parsed empty = ParseText("<?xml version=\"1.0\"?>\n");
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.tables.mStringProperties.empty());
}

} // namespace
