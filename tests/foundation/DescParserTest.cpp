/*
 * Drives the descriptor parser through a small subclass that records every command it is handed.
 * One route parses a single command string and compares the rebuilt element tree or the error
 * text; the other loads whole files, where comments, semicolons and line numbers also matter.
 * Definitions made by a "Define" command land in the parser's own table, and the conversion calls
 * tested afterwards resolve names against it. Most tables use a fresh parser for each case, so
 * errors and definitions do not carry over.
 */
#include "foundation/DescParser.h"

#include "common/TestEnv.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using Lumo::DataElement;
using Lumo::ListDataElement;
using Lumo::SingleDataElement;

// Records every command; "Define name value" fills the define table, "Fail" refuses.
class RecordingParser : public Lumo::DescParser
{
public:
    bool HandleCommand(ListDataElement* params) override
    {
        // The suffix is the parser's line number at the time of the call: 0 for a command passed
        // in directly, the line the command starts on when it comes from a file.
        mCommands.push_back(DataElementToString(params) + "@" + std::to_string(GetCurrentLineNum()));
        mTexts.push_back(GetCurrentCommand());
        const auto& args = params->mElementVector;
        const std::string word = static_cast<SingleDataElement*>(args[0].get())->mString;
        // A Define with any other number of arguments is recorded but defines nothing, and still
        // counts as accepted.
        if (word == "Define" && args.size() == 3) {
            const std::string name = static_cast<SingleDataElement*>(args[1].get())->mString;
            std::string upper;
            // Keys are stored in upper case so that lookups can ignore case: "greeting" is kept as
            // GREETING. The cast to unsigned char is needed because toupper is undefined for
            // negative char values.
            for (char c : name)
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Stores a copy, since the argument itself remains part of params.
            mDefineMap[upper] = args[2]->Duplicate();
        }
        return word != "Fail";
    }

    std::vector<std::string> mCommands;
    std::vector<std::wstring> mTexts;
};

// Returns the last recorded command, an empty string if parsing succeeded without one, or the
// error text after "error: ". Only the command list is cleared, so definitions survive from one
// call to the next.
std::string Parse(const std::wstring& command, RecordingParser& parser)
{
    parser.mCommands.clear();
    if (!parser.ParseDescriptorLine(command))
        return "error: " + parser.GetErrorText();
    return parser.mCommands.empty() ? "" : parser.mCommands.back();
}

TEST(DescParser, TokensAndLists)
{
    // A list may follow "x=" directly and becomes part of that value, but "a(1)" is refused
    // because a plain token needs a separator before a list. In "Cmd\n1\r\n2" the line feeds split
    // the tokens while the carriage return stays with the 1.
    const struct
    {
        const char* name;
        std::wstring command;
        // Null for the deeply nested case, where just the start of the long result is compared.
        const char* expected;
    } cases[] = {
        {"commas and blanks", L"Cmd a,b c", "(Cmd, a, b, c)@0"},
        {"attached value", L"Cmd x=5 y", "(Cmd, x=5, y)@0"},
        {"attached list", L"Cmd x=(1 2)", "(Cmd, x=(1, 2))@0"},
        {"nested", L"Cmd (1 (2 3))", "(Cmd, (1, (2, 3)))@0"},
        {"list after a blank", L"Cmd a (1)", "(Cmd, a, (1))@0"},
        {"quotes keep separators", L"Cmd 'a, b' \"it's (x)\"", "(Cmd, 'a, b', \"it's (x)\")@0"},
        {"escape joins", L"Cmd a\\,b", "(Cmd, a\\,b)@0"},
        {"line feeds separate, a carriage return is data", L"Cmd\n1\r\n2", "(Cmd, 1\r, 2)@0"},
        {"carriage return inside a token", L"Cmd a\rb", "(Cmd, a\rb)@0"},
        {"empty", L"  ", ""},
        {"list glued to a token", L"Cmd a(1)", "error: Unexpected List Start"},
        {"list first", L"(1) x", "error: Missing Command"},
        {"stray close", L"Cmd 1)", "error: Unexpected List End"},
        {"open apostrophe", L"Cmd 'abc", "error: Unterminated Single Quotes"},
        {"open quote", L"Cmd \"abc", "error: Unterminated Double Quotes"},
        {"open list", L"Cmd (1 (2)", "error: Unterminated List"},
        {"hostile nesting", L"Cmd " + std::wstring(100000, L'('), "error: Lists Nested Too Deeply"},
        {"deep but allowed", L"Cmd " + std::wstring(60, L'(') + std::wstring(60, L')'), nullptr},
    };
    for (const auto& c : cases) {
        RecordingParser parser;
        std::string got = Parse(c.command, parser);
        if (c.expected != nullptr)
            EXPECT_EQ(got, c.expected) << c.name;
        else
            EXPECT_EQ(got.rfind("(Cmd, ((((", 0), 0u) << c.name;
    }
}

TEST(DescParser, Unquote)
{
    // Inside single quotes a doubled apostrophe yields one. Inside double quotes a backslash is
    // dropped and the next character kept as it is, so a backslash followed by n gives the letter
    // n, not a line feed.
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"'it''s'", "it's"},
        {"\"a\\nb\"", "anb"},
        {"\"a\\\"b\"", "a\"b"},
        {"plain", "plain"},
        {"'x'", "x"},
        {"''", ""},
        {"'", ""},
        {"", ""},
    };
    RecordingParser parser;
    for (const auto& c : cases)
        EXPECT_EQ(parser.Unquote(c.text), c.expected) << c.text;
    // Numbers and quoted text are immediate values; a bare word is a name to be looked up.
    EXPECT_TRUE(parser.IsImmediate("-1"));
    EXPECT_TRUE(parser.IsImmediate("'a'"));
    EXPECT_FALSE(parser.IsImmediate("name"));
}

TEST(DescParser, DefinesIgnoreCase)
{
    RecordingParser parser;
    ASSERT_TRUE(parser.ParseDescriptorLine(L"Define greeting 'hello'"));
    ASSERT_TRUE(parser.ParseDescriptorLine(L"Define SIZES (1 2 3)"));
    ASSERT_TRUE(parser.ParseDescriptorLine(L"Define mixed (1 'two' greeting)"));

    SingleDataElement upper("GREETING");
    std::string text;
    EXPECT_TRUE(parser.DataToString(&upper, &text));
    EXPECT_EQ(text, "hello");

    SingleDataElement lower("sizes");
    std::vector<int> ints;
    EXPECT_TRUE(parser.DataToIntVector(&lower, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(parser.DataToString(&lower, &text)); // a list definition is no string

    ListDataElement out;
    EXPECT_TRUE(parser.DataToList2(&lower, &out));
    EXPECT_EQ(parser.DataElementToString(&out), "(1, 2, 3)");

    int pos = 0;
    // Empties the list left from the previous check, as DataToList is expected to put the parsed
    // list in as one nested element, hence the double parentheses below.
    out.mElementVector.clear();
    ASSERT_TRUE(parser.DataToList(L"(4 greeting 'x')", &out, false, &pos));
    ListDataElement deref;
    ASSERT_TRUE(parser.Dereference(&out, &deref));
    // The name is replaced by its definition with the quotes still on, while the literal 'x' loses
    // its quotes.
    EXPECT_EQ(parser.DataElementToString(&deref), "((4, 'hello', x))");

    SingleDataElement unknown("nothing");
    std::vector<std::string> strings;
    EXPECT_FALSE(parser.DataToStringVector(&unknown, &strings));
    EXPECT_EQ(parser.GetErrorText(), "Unable to Dereference \"nothing\"");

    SingleDataElement number("12");
    int value = -1;
    EXPECT_TRUE(parser.DataToInt(&number, &value));
    EXPECT_EQ(value, 12);
    SingleDataElement bad("1x5");
    EXPECT_FALSE(parser.DataToInt(&bad, &value));
    // A failed conversion overwrites the output: the 12 read before becomes 0.
    EXPECT_EQ(value, 0);
}

// Binary mode keeps "\r\n" and raw bytes exactly as given. The temporary stream closes at the end
// of its statement, so the file is complete before the path is returned.
std::string WriteFile(const std::string& name, const std::string& bytes)
{
    std::string path = LumoTest::ScratchDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(DescParser, FilesAndCommandLines)
{
    // A line starting with # is dropped even inside an open quote, so 'x\n# c\ny' becomes 'x\ny'.
    // A refused command is still recorded, since the handler runs first, but it ends the load: B
    // is never reached, and the error text stays empty.
    const struct
    {
        const char* name;
        std::string text;
        bool ok;
        std::vector<std::string> commands;
        const char* error;
    } cases[] = {
        {"nothing but comments", "\n# one\n  ;\n\t# two ; three\n;;", true, {}, ""},
        {"command over lines", "Cmd a\n  b;\n", true, {"(Cmd, a, b)@1"}, ""},
        {"comment after a command", "A 1; # note\nB 2;", true, {"(A, 1)@1", "(B, 2)@2"}, ""},
        {"comment line inside a quote", "A 'x\n# c\ny';", true, {"(A, 'x\ny')@1"}, ""},
        {"line after blank lines", "\n\n   Cmd 1;", true, {"(Cmd, 1)@3"}, ""},
        {"CRLF", "A 1;\r\nB 2\r\n;\r\n", true, {"(A, 1)@1", "(B, 2)@2"}, ""},
        {"semicolon in quotes", "A \"x;y\";", true, {"(A, \"x;y\")@1"}, ""},
        {"stops at a refusal", "A 1;\nFail;\nB 2;", false, {"(A, 1)@1", "(Fail)@2"}, ""},
        {"unterminated at the end", "A \"x", false, {}, "Unterminated Double Quotes"},
        {"bad UTF-8",
         "\xEF\xBB\xBF"
         "A \xC0\x80;",
         false,
         {},
         "Invalid Character"},
    };
    int n = 0;
    for (const auto& c : cases) {
        RecordingParser parser;
        std::string path = WriteFile("desc" + std::to_string(n++) + ".txt", c.text);
        EXPECT_EQ(parser.LoadDescriptor(path), c.ok) << c.name;
        EXPECT_EQ(parser.mCommands, c.commands) << c.name;
        EXPECT_EQ(parser.GetErrorText(), c.error) << c.name;
        // The line number is back at 0 after a load, whether it succeeded or failed.
        EXPECT_EQ(parser.GetCurrentLineNum(), 0) << c.name;
    }

    RecordingParser parser;
    ASSERT_TRUE(parser.LoadDescriptor(WriteFile("desctext.txt", "\n  Cmd 'a\\'b' \\x;")));
    // The command text keeps its quotes and escapes, but not the leading blanks or the closing
    // semicolon.
    EXPECT_EQ(parser.mTexts, std::vector<std::wstring>{L"Cmd 'a\\'b' \\x"});
    EXPECT_FALSE(parser.LoadDescriptor(LumoTest::ScratchDir() + "/none.txt"));
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file: " + LumoTest::ScratchDir() + "/none.txt");
}

} // namespace
