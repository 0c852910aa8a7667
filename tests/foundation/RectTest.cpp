/*
 * Checks integer and floating-point rectangles against hand-computed results, with intersection
 * tried in both operand orders for the integer type.
 */
#include "foundation/FRect.h"
#include "foundation/Rect.h"

#include <climits>
#include <gtest/gtest.h>

using Lumo::FRect;
using Lumo::Rect;

namespace {

TEST(Rect, Intersection)
{
    struct Case
    {
        const char* name;
        Rect a, b, expected;
    };
    // Each rectangle is x, y, width, height. In the overlap row the right edge is min(10, 15) =
    // 10, so the width is 10 - 5 = 5. In the last row the edges pass INT_MAX: the width 7 is
    // (INT_MAX + 5) - (INT_MAX - 2), which needs sums wider than int.
    const Case cases[] = {
        {"overlap", Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(5, 5, 5, 5)},
        {"shared edge keeps zero width", Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), Rect(10, 0, 0, 5)},
        {"gap gives zeros", Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect(0, 0, 0, 0)},
        {"inside", Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
        {"above gives zeros", Rect(0, 10, 10, 10), Rect(0, 0, 10, 5), Rect(0, 0, 0, 0)},
        {"edges near the int limit", Rect(INT_MAX - 5, 0, 10, 10), Rect(INT_MAX - 2, 0, 100, 10),
         Rect(INT_MAX - 2, 0, 7, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

TEST(Rect, ContainsAndInflate)
{
    Rect r(10, 20, 5, 5);
    EXPECT_TRUE(r.Contains(10, 20));
    // The right and bottom edges are outside: 10 + 5 = 15, so 14 is the last column inside.
    EXPECT_TRUE(r.Contains(14, 24));
    EXPECT_FALSE(r.Contains(15, 24));
    EXPECT_FALSE(r.Contains(14, 25));
    EXPECT_FALSE(r.Contains(9, 20));
    EXPECT_FALSE(Rect(0, 0, 0, 0).Contains(0, 0));
    // Inflate grows both sides and changes the object itself: 10 - 2 = 8 and 5 + 2 * 2 = 9 across.
    EXPECT_EQ(r.Inflate(2, 3), Rect(8, 17, 9, 11));
    EXPECT_EQ(r, Rect(8, 17, 9, 11));
}

TEST(FRect, IntersectionAndContains)
{
    EXPECT_EQ(FRect(0, 0, 10, 10).Intersection(FRect(10, 0, 5, 5)), FRect(10, 0, 0, 5));
    EXPECT_EQ(FRect(0, 0, 10, 10).Intersection(FRect(10.5, 0, 5, 5)), FRect());
    EXPECT_EQ(FRect(0, 0, 1.5, 1.5).Intersection(FRect(0.5, 0.25, 5, 5)), FRect(0.5, 0.25, 1, 1.25));
    EXPECT_TRUE(FRect(0, 0, 1, 1).Contains(0.999, 0));
    EXPECT_FALSE(FRect(0, 0, 1, 1).Contains(1, 0));
}

} // namespace
