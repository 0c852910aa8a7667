/*
 * Pins how colors are built from channels and packed ints, and how they pack back with alpha in
 * the top byte, then red, green and blue. FromInt reads zero alpha bits as opaque, so a plain RGB
 * number gives a solid color.
 */
#include "foundation/Color.h"

#include <gtest/gtest.h>

using Lumo::Color;

namespace {

TEST(Color, ConstructorsAndPacking)
{
    struct Case
    {
        const char* name;
        Color color;
        int r, g, b, a;
    };
    // FromInt turns 0x00FF0000 into opaque red, since its alpha byte is 0, but keeps 0x01000000 at
    // alpha 1, the lowest alpha it can give.
    const Case cases[] = {
        {"default", Color(), 0, 0, 0, 255},
        {"packed rgb with alpha", Color(0x123456, 7), 0x12, 0x34, 0x56, 7},
        {"rgb", Color(1, 2, 3), 1, 2, 3, 255},
        {"rgba", Color(1, 2, 3, 4), 1, 2, 3, 4},
        {"made opaque", Color(Color(9, 8, 7, 6), true), 9, 8, 7, 255},
        {"made opaque whatever the flag", Color(Color(9, 8, 7, 6), false), 9, 8, 7, 255},
        {"from int without alpha bits", Color::FromInt(0x00FF0000), 255, 0, 0, 255},
        {"from int zero is opaque black", Color::FromInt(0), 0, 0, 0, 255},
        {"from int with alpha", Color::FromInt(0x80FF0000), 255, 0, 0, 128},
        {"from int alpha 1", Color::FromInt(0x01000000), 0, 0, 0, 1},
        {"from int all bits", Color::FromInt(0xFFFFFFFF), 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.GetRed(), c.r);
        EXPECT_EQ(c.color.GetGreen(), c.g);
        EXPECT_EQ(c.color.GetBlue(), c.b);
        EXPECT_EQ(c.color.GetAlpha(), c.a);
    }
}

TEST(Color, ToIntAndConstants)
{
    EXPECT_EQ(Color(255, 0, 0, 255).ToInt(), 0xFFFF0000u);
    EXPECT_EQ(Color(0x12, 0x34, 0x56, 0x78).ToInt(), 0x78123456u);
    EXPECT_EQ(Color::Black.ToInt(), 0xFF000000u);
    EXPECT_EQ(Color::White.ToInt(), 0xFFFFFFFFu);
    EXPECT_TRUE(Color::White.IsWhite());
    EXPECT_TRUE(Color(255, 255, 255).IsWhite());
    // White needs full alpha as well as full channels.
    EXPECT_FALSE(Color(255, 255, 255, 254).IsWhite());
    EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
    EXPECT_FALSE(Color(1, 2, 3, 4) != Color(1, 2, 3, 4));
}

} // namespace
