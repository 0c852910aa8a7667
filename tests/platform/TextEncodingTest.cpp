/*
 * Checks the conversions to UTF-8 from single-byte Windows-1252 text and from wide strings holding
 * UTF-16 units.
 */
#include "platform/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncoding, Cp1252ToUtf8)
{
    // 0x81 has no character in Windows-1252 and passes as U+0081. The embedded zero needs an
    // explicit length, or the string would end at it.
    struct Case
    {
        const char* mName;
        std::string mIn;
        std::string mOut;
    } cases[] = {
        {"ascii", "Hello\r\n", "Hello\r\n"},
        {"euro and quotes", "\x80\x93x\x94", "\xe2\x82\xac\xe2\x80\x9cx\xe2\x80\x9d"},
        {"latin-1 half", "caf\xe9 \xff", "caf\xc3\xa9 \xc3\xbf"},
        {"unassigned byte", "\x81", "\xc2\x81"},
        {"embedded zero", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::Cp1252ToUtf8(c.mIn), c.mOut) << c.mName;
}

TEST(TextEncoding, WideToUtf8)
{
    // 0xD83D and 0xDE00 join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; a half alone becomes
    // U+FFFD.
    struct Case
    {
        const char* mName;
        std::wstring mIn;
        std::string mOut;
    } cases[] = {
        {"ascii", L"OK", "OK"},
        {"bmp", std::wstring{0x20AC, 0xE9}, "\xe2\x82\xac\xc3\xa9"},
        {"surrogate pair", std::wstring{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},
        {"lone high half", std::wstring{0xD83D, L'x'}, "\xef\xbf\xbdx"},
        {"lone low half", std::wstring{0xDE00}, "\xef\xbf\xbd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::WideToUtf8(c.mIn), c.mOut) << c.mName;
}

} // namespace
