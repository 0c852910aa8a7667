/*
 * Checks the printf-style FormatString by building a table of results and comparing each with the
 * expected text, mainly around length limits.
 */
#include "foundation/FormatString.h"

#include <gtest/gtest.h>

using namespace Lumo;

TEST(FormatString, Table)
{
    struct Case
    {
        const char* name;
        std::string got;
        std::string want;
    };
    // The width sets the length: 1310720 gives 1310719 spaces and the digit 7, while one character
    // more yields an empty string instead of a shortened one.
    const Case cases[] = {
        {"plain", FormatString("abc"), "abc"},
        {"empty", FormatString("%s", ""), ""},
        {"mixed", FormatString("%d-%s-%.2f-%x", -5, "x", 1.5, 255u), "-5-x-1.50-ff"},
        {"exactly 160", FormatString("%s", std::string(160, 'a').c_str()), std::string(160, 'a')},
        {"161 needs the heap", FormatString("%s", std::string(161, 'b').c_str()), std::string(161, 'b')},
        {"long with args after", FormatString("%s|%d", std::string(5000, 'c').c_str(), 42),
         std::string(5000, 'c') + "|42"},
        {"largest allowed", FormatString("%1310720d", 7), std::string(1310719, ' ') + "7"},
        {"one past the limit", FormatString("%1310721d", 7), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}
