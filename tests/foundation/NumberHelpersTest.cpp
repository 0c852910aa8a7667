/*
 * Checks text-to-number parsing and the grouping of thousands with tables of cases. A parse that
 * fails returns false and also sets the output to 0. Grouping depends on the locale last chosen
 * through InitNumberLocale, which is kept between calls, so tests choose one before they format.
 */
#include "foundation/NumberHelpers.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>

using namespace Lumo;

TEST(NumberHelpers, StringToInt)
{
    struct Case
    {
        const char* text;
        bool ok;
        int value;
    };
    // A sign or prefix without digits counts as 0. Negative hex is written -x1F, while -0x10 is
    // refused. Spaces and a plus sign are refused too. Too large values keep their low 32 bits:
    // 99999999999 - 23 * 4294967296 = 1215752191.
    const Case cases[] = {
        {"", false, 0},
        {"0", true, 0},
        {"123", true, 123},
        {"-45", true, -45},
        {"-", true, 0},
        {"0x", true, 0},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-x1F", true, -31},
        {"0x1g", false, 0},
        {"1x5", false, 0},
        {"-0x10", false, 0},
        {"12 ", false, 0},
        {" 12", false, 0},
        {"+1", false, 0},
        {"2147483647", true, INT_MAX},
        {"2147483648", true, INT_MIN}, // wraps modulo 2^32
        {"-2147483648", true, INT_MIN},
        {"4294967295", true, -1},
        {"4294967296", true, 0},
        {"0xFFFFFFFF", true, -1}, // a stored properties Integer
        {"0x100000001", true, 1},
        {"99999999999", true, 1215752191}, // 99999999999 mod 2^32
    };
    for (const Case& c : cases) {
        // The starting 77 shows that a refused text really writes 0 instead of leaving the
        // variable as it was.
        int value = 77;
        EXPECT_EQ(StringToInt(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';

        std::wstring wide;
        // The cases hold only ASCII, so widening character by character is exact.
        for (const char* p = c.text; *p; ++p)
            wide += wchar_t(*p);
        value = 77;
        EXPECT_EQ(WStringToInt(wide, value), c.ok) << "wide " << c.text;
        EXPECT_EQ(value, c.value) << "wide " << c.text;
    }
    int value = 5;
    EXPECT_FALSE(WStringToInt(std::wstring{wchar_t(0x131)}, value)); // not a digit despite low byte '1'
    EXPECT_EQ(value, 0);
}

TEST(NumberHelpers, StringToDouble)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
    };
    // Digits with at most one point and a leading minus are accepted; a point alone is 0, and
    // exponents are refused.
    const Case cases[] = {
        {"", false, 0.0},      {"1.5", true, 1.5},       {"-.5", true, -0.5}, {"3.", true, 3.0},
        {".", true, 0.0},      {"1e5", false, 0.0},      {"+1", false, 0.0},  {" 1", false, 0.0},
        {"1.2.3", false, 0.0}, {"-12.25", true, -12.25}, {"007", true, 7.0},
    };
    for (const Case& c : cases) {
        double value = 9.0;
        EXPECT_EQ(StringToDouble(c.text, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(NumberHelpers, FormatThousands)
{
    InitNumberLocale("English_United States");
    struct Case
    {
        int value;
        const char* want;
    };
    // The sign must not count as a digit, or -999999 would gain a comma after the minus. INT_MIN
    // has no positive counterpart in an int, so simply negating it would overflow.
    const Case cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {-1000, "-1,000"},
        {1234567, "1,234,567"},
        {-999999, "-999,999"},
        {INT_MAX, "2,147,483,647"},
        {INT_MIN, "-2,147,483,648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatThousands(c.value), c.want) << c.value;
}

TEST(NumberHelpers, LocaleChoiceLeavesTheProcessLocaleAlone)
{
    // A null locale only asks for the current name. It is copied because a later setlocale call
    // may overwrite the returned text.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    InitNumberLocale("C"); // a locale without grouping
    EXPECT_EQ(FormatThousands(-1234567), "-1234567");
    InitNumberLocale("No_Such Place"); // falls back to the default
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    InitNumberLocale("");
    EXPECT_EQ(FormatThousands(1234567), "1,234,567");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    // Puts the grouping locale back for tests that run later in the same process.
    InitNumberLocale("English_United States");
}
