/*
 * Checks the XML parser by turning its whole element stream into text and comparing that with a
 * table. An input goes in as a wide string, NextElement is called until it returns false, and a
 * failure adds its message and line number at the end. Separate tests cover the raw, undecoded
 * forms and the state after a clean end or a failed open.
 */
#include "foundation/XMLParser.h"

#include <gtest/gtest.h>

namespace {

using Lumo::XMLElement;

// One line per element: kind letter, section in braces, value, then attributes in order.
std::string Trace(Lumo::XMLParser& parser)
{
    std::string out;
    // One element is reused for all calls, so an end tag traced without attributes also shows that
    // those of the start tag were cleared.
    XMLElement e;
    while (parser.NextElement(&e)) {
        // Indexed by the numeric kind, so the letters must stay in the order of the enumeration.
        static const char kKinds[] = "NSETIC";
        out += kKinds[e.mKind];
        out += "{" + e.mSection + "}" + e.mValue;
        // The order list gives the names as they appeared, and the values are looked up by name.
        for (const std::string& name : e.mAttributeOrder)
            out += " " + name + "=" + e.mAttributes[name];
        if (e.mKind == XMLElement::KindInstruction)
            out += " |" + e.mInstruction + "|";
        out += "\n";
    }
    // NextElement returns false both at the end of input and on an error; only this check tells
    // them apart.
    if (parser.HasFailed())
        out += "error: " + parser.GetErrorText() + " @" + std::to_string(parser.GetCurrentLineNum());
    return out;
}

std::string TraceOf(const std::wstring& text)
{
    Lumo::XMLParser parser;
    parser.SetStringSource(text);
    return Trace(parser);
}

TEST(XMLParser, Table)
{
    // A self-closing tag yields a start and an end. A start shows the section around it, but an
    // end shows a section that includes its own name: in <r><a/></r> they are S{r}a and E{r/a}a. A
    // repeated attribute keeps its first place and takes its last value. A comment needs a blank
    // after its opening dashes, or it is read as a start tag.
    const struct
    {
        const char* name;
        const wchar_t* input;
        const char* expected;
    } cases[] = {
        {"quoted, bare and lone attributes", L"<a b=\"1\" c=2 d></a>", "S{}a b=1 c=2 d=\nE{a}a\n"},
        {"blanks around equals", L"<a b = \"1\" c= 2></a>", "S{}a b=1 c=2\nE{a}a\n"},
        {"self-closing", L"<r><a/></r>", "S{}r\nS{r}a\nE{r/a}a\nE{r}r\n"},
        {"self-closing with blank", L"<r><a /></r>", "S{}r\nS{r}a\nE{r/a}a\nE{r}r\n"},
        {"self-closing by last value", L"<a b=\"x/\">", "S{}a b=x\nE{a}a\n"},
        {"duplicate attribute", L"<a x=\"1\" y=\"2\" x=\"3\"/>", "S{}a x=3 y=2\nE{a}a\n"},
        {"text collapsed", L"<a>  x   y\t\r\n </a>", "S{}a\nT{a}x y\nE{a}a\n"},
        {"quoted text kept whole", L"<a>\"x > <  y\"</a>", "S{}a\nT{a}\"x > <  y\"\nE{a}a\n"},
        {"comment skipped", L"<a><!-- c <b> --></a>", "S{}a\nE{a}a\n"},
        {"comment without blank", L"<!--x-->", "S{}!--x--\n"},
        {"declaration", L"<?xml version=\"1.0\"?><a/>", "I{}xml | version=\"1.0\"|\nS{}a\nE{a}a\n"},
        {"single quotes do not quote", L"<a b='1'/>", "S{}a b='1'\nE{a}a\n"},
        {"entities", L"<a t=\"&lt;&amp;\">&gt;x&#65;</a>", "S{}a t=<&\nT{a}>xA\nE{a}a\n"},
        {"trailing blanks end cleanly", L"<a/>  \r\n ", "S{}a\nE{a}a\n"},
        {"mismatched end", L"<a>\n</b>", "S{}a\nerror: End 'b' Doesn't Match Start 'a' @2"},
        {"unexpected end", L"</a>", "error: Unexpected End @1"},
        {"end of file in text", L"<a>text", "S{}a\nerror: Unexpected End of File @1"},
        {"end of file in tag", L"<a b=\"1", "error: Unexpected End of File @1"},
        {"gt in text", L"<a>x > y</a>", "S{}a\nerror: Unexpected '>' @1"},
        {"lt in tag", L"<a <b>", "error: Unexpected '<' @1"},
        {"control character", L"<a>\x01</a>", "S{}a\nerror: Illegal Character @1"},
        {"CRLF lines counted once", L"<a>\r\n\r\n<b>\r\n</c>",
         "S{}a\nS{a}b\nerror: End 'c' Doesn't Match Start 'b' @4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceOf(c.input), c.expected) << c.name;
}

TEST(XMLParser, RawFormsKeepEntities)
{
    Lumo::XMLParser parser;
    // The tag name and the value both hold entities, so each decoded field can be compared with
    // its raw twin.
    parser.SetStringSource(L"<a&amp;b v=\"&quot;x&quot;\">");
    XMLElement e;
    ASSERT_TRUE(parser.NextElement(&e));
    EXPECT_EQ(e.mValue, "a&b");
    EXPECT_EQ(e.mRawValue, "a&amp;b");
    EXPECT_EQ(e.mAttributes["v"], "\"x\"");
    EXPECT_EQ(e.mRawAttributes["v"], "&quot;x&quot;");
    EXPECT_EQ(e.mRawAttributeOrder, std::vector<std::string>{"v"});
}

TEST(XMLParser, CleanEndAndReset)
{
    Lumo::XMLParser parser;
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
    parser.SetStringSource(L"");
    XMLElement e;
    EXPECT_FALSE(parser.NextElement(&e));
    EXPECT_FALSE(parser.HasFailed());
    // The line number is 0 without a source and 1 once there is one, even an empty one.
    EXPECT_EQ(parser.GetCurrentLineNum(), 1);

    EXPECT_FALSE(parser.OpenFile("/nonexistent/x.xml"));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file /nonexistent/x.xml");
    // A failed open also drops the earlier source, so the line number returns to 0.
    EXPECT_EQ(parser.GetCurrentLineNum(), 0);
}

} // namespace
