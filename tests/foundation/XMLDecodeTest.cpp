/*
 * Checks entity decoding into narrow and wide strings, including malformed entities.
 */
#include "foundation/XMLDecode.h"

#include <gtest/gtest.h>

using namespace Lumo;

TEST(XMLDecode, Entities)
{
    struct Case
    {
        const char* text;
        std::string want;
    };
    // An unknown or malformed entity closed by a semicolon shrinks to a lone ampersand; without
    // the semicolon the text stays unchanged. For &#321; the result is 321 - 256 = 65, the letter
    // A.
    const Case cases[] = {
        {"a&lt;b", "a<b"},
        {"&amp;&gt;&quot;&apos;", "&>\"'"},
        {"x&nbsp;y&cr;z", "x y\nz"},
        {"&#65;&#x42;", "AB"},
        {"&#321;", "A"}, // low 8 bits
        {"&#X41;", "&"}, // only a lower-case x is hexadecimal
        {"&#zz;", "&"},
        {"&#;", "&"},
        {"&foo;bar", "&bar"},
        {"&LT;", "&"},
        {"a & b", "a & b"},
        {"&;", "&"},
        {"tail&", "tail&"},
        {"&lt", "&lt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLDecodeString(c.text), c.want) << c.text;
}

TEST(XMLDecode, WideKeepsSixteenBits)
{
    EXPECT_EQ(XMLDecodeWString(L"&#x20AC;&lt;&#321;"), (std::wstring{wchar_t(0x20AC), L'<', wchar_t(321)}));
    // Only the low sixteen bits remain, so 0x120AC becomes 0x20AC.
    EXPECT_EQ(XMLDecodeWString(L"&#x120AC;"), std::wstring(1, wchar_t(0x20AC)));
    EXPECT_EQ(XMLDecodeWString(L"&bad;x"), L"&x");
}
