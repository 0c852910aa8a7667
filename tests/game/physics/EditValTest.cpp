/*
 * Checks that a value holding either a number or a text can be read as both. Whichever form was
 * set last is kept exactly, and the other is worked out from it.
 */
#include "game/physics/EditVal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lumo::EditVal;

TEST(EditValTest, TextReadsAsNumber)
{
    struct Case
    {
        const char* text;
        double number;
    };
    // Leading blanks are skipped and reading stops at the first character that doesn't fit, so
    // "12px" gives 12; with no number at the start the result is 0.
    const Case cases[] = {
        {"abc", 0.0}, {"", 0.0}, {"  2.5", 2.5}, {"-7", -7.0}, {"12px", 12.0}, {"1e3", 1000.0},
    };
    for (const Case& c : cases) {
        EditVal value(std::string(c.text));
        EXPECT_EQ(value.GetNumber(), c.number) << c.text;
        EXPECT_EQ(value.GetString(), c.text) << "the text stays as it was given";
    }
}

TEST(EditValTest, NumberReadsAsShortestText)
{
    struct Case
    {
        double number;
        const char* text;
    };
    const Case cases[] = {{0.1, "0.1"}, {0.25, "0.25"}, {1000000.0, "1e+06"}, {-3.0, "-3"}, {0.0, "0"}};
    for (const Case& c : cases) {
        EditVal value(c.number);
        EXPECT_EQ(value.GetString(), c.text) << c.number;
        EXPECT_EQ(value.GetNumber(), c.number) << "the number is kept, not re-read from the text";
    }
}

TEST(EditValTest, EmptyIsZeroAndLastSetWins)
{
    EditVal value;
    EXPECT_EQ(value.GetNumber(), 0.0);
    EXPECT_EQ(value.GetString(), "0");
    value.SetString("4.5");
    EXPECT_EQ(value.GetNumber(), 4.5);
    value.SetNumber(2.0);
    EXPECT_EQ(value.GetString(), "2");
    // The 2 set before must not survive: a text without a number reads as 0, not as the previous
    // number.
    value.SetString("x");
    EXPECT_EQ(value.GetNumber(), 0.0);
}

} // namespace
