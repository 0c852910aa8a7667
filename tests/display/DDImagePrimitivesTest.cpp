// Fills, lines and coverage spans in the surface's own pixel format.
#include "SurfaceFormatFixture.h"

#include <cstring>
#include <iterator>

#include "graphics/Graphics.h"

using namespace Lumo;
using namespace Platform;

namespace {

using Format = LumoTest::SurfaceFormat;
using LumoTest::F555;
using LumoTest::F565;
using LumoTest::F888;

class DDImagePrimitivesTest : public LumoTest::SurfaceFormatFixture
{};

TEST_F(DDImagePrimitivesTest, FillsStoreTheSurfaceFormsOfTheirColour)
{
    struct Case
    {
        const char* name;
        Format format;
        Color color;
        int mode;
        uint32_t before, after;
    } cases[] = {
        {"opaque white 565", F565, Color(255, 255, 255, 255), 0, 0, 0xFFFF},
        {"opaque white 555", F555, Color(255, 255, 255, 255), 0, 0, 0x7FFF},
        {"opaque white 888 stores 254", F888, Color(255, 255, 255, 255), 0, 0, 0xFEFEFE},
        {"alpha 0 on 565", F565, Color(255, 255, 255, 0), 0, 0x1234, 0x1234},
        {"alpha 0 on 555", F555, Color(255, 0, 255, 0), 0, 0x5A5A, 0x5A5A},
        {"alpha 0 on 888", F888, Color(255, 255, 255, 0), 0, 0x123456, 0x123456},
        {"red alpha 128 on 565", F565, Color(255, 0, 0, 128), 0, 0, 0x7800},
        {"red alpha 128 on 888", F888, Color(255, 0, 0, 128), 0, 0, 0x7F0000},
        {"additive white over white 565", F565, Color(255, 255, 255, 255), 1, 0xFFFF, 0xFFFF},
        {"additive white over white 888", F888, Color(255, 255, 255, 255), 1, 0xFFFFFF, 0xFFFFFF},
        {"additive half white over black 565", F565, Color(255, 255, 255, 128), 1, 0, 0x8410},
        {"additive half white over black 888", F888, Color(255, 255, 255, 128), 1, 0, 0x808080},
        {"additive blue saturates 555", F555, Color(0, 0, 255, 255), 1, 0x0010, 0x001F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.format);
        auto image = Surface(4, 3, c.before);
        image->FillRect(Rect(1, 1, 2, 2), c.color, c.mode);
        EXPECT_FALSE(image->mBits) << "the software copy is dropped";
        EXPECT_EQ(Get(*image, 1, 1), c.after);
        EXPECT_EQ(Get(*image, 2, 2), c.after);
        EXPECT_EQ(Get(*image, 0, 0), c.before) << "outside the rectangle";
        EXPECT_EQ(Get(*image, 3, 2), c.before) << "outside the rectangle";
    }
}

TEST_F(DDImagePrimitivesTest, AliasedLinesDrawExactlyTheWalkedPixels)
{
    using Pixels = std::vector<std::pair<int, int>>;
    const Pixels xMajor = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
    const Pixels yMajor = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
    for (Format format : {F565, F555, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto image = Surface(8, 8);
        image->DrawLine(0.0, 0.0, 5.0, 2.0, Color(255, 255, 255, 255), 0);
        EXPECT_EQ(Changed(*image, 0), xMajor);
        if (format == F888) {
            EXPECT_EQ(Get(*image, 3, 1), 0xFEFEFEu);
        }

        // Either end first, either direction: the same pixels.
        image = Surface(8, 8);
        image->DrawLine(2.0, 5.0, 0.0, 0.0, Color(255, 255, 255, 255), 0);
        EXPECT_EQ(Changed(*image, 0), yMajor);
    }

    // The additive line saturates where it crosses white and adds over black.
    Start(F888);
    auto image = Surface(8, 8, 0xFFFFFF);
    image->DrawLine(0.0, 0.0, 5.0, 2.0, Color(255, 255, 255, 255), 1);
    EXPECT_TRUE(Changed(*image, 0xFFFFFF).empty());
    image = Surface(8, 8);
    image->DrawLine(0.0, 0.0, 5.0, 2.0, Color(0, 0, 255, 64), 1);
    EXPECT_EQ(Changed(*image, 0), xMajor);
    EXPECT_EQ(Get(*image, 4, 2), 64u);
}

TEST_F(DDImagePrimitivesTest, SmoothLinesStayInsideTheImage)
{
    Start(F888);
    // Truncated end points that coincide: one pixel, drawn as first and end pixel.
    auto image = Surface(6, 6);
    image->DrawLineSmooth(2.2, 2.3, 2.7, 2.9, Color(255, 255, 255, 255), 0);
    EXPECT_EQ(Changed(*image, 0), (std::vector<std::pair<int, int>>{{2, 2}}));

    // A y-major line running left along the left edge: its neighbours left of column 0 would land at the
    // end of the row above.
    image = Surface(6, 10);
    image->DrawLineSmooth(1.5, 0.5, 0.2, 8.5, Color(255, 255, 255, 255), 0);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(Get(*image, 5, y), 0u) << y;
    EXPECT_NE(Get(*image, 0, 8), 0u);

    // An x-major line along the bottom edge keeps its lower neighbours out of the next row.
    image = Surface(10, 3);
    image->DrawLineSmooth(0.5, 1.5, 8.5, 2.5, Color(255, 255, 255, 255), 0);
    EXPECT_NE(Get(*image, 8, 2), 0u);

    // A smooth 565 line blends with 5-bit weights: red 255 is 0xF000 in surface form, and the full
    // weight 255 keeps 31/32 of it.
    Start(F565);
    image = Surface(8, 4);
    image->DrawLineSmooth(0.0, 0.0, 6.0, 3.0, Color(255, 0, 0, 255), 0);
    EXPECT_EQ(Get(*image, 0, 0), 0xE800u);
    EXPECT_FALSE(Changed(*image, 0).empty());

    // The additive smooth line draws nothing and still drops the software copy.
    image = Surface(8, 4);
    image->GetPixels();
    ASSERT_TRUE(image->mBits);
    image->DrawLineSmooth(0.0, 0.0, 6.0, 3.0, Color(255, 255, 255, 255), 1);
    EXPECT_TRUE(Changed(*image, 0).empty());
    EXPECT_FALSE(image->mBits);
}

TEST_F(DDImagePrimitivesTest, CoverageSpansBlendByTheirCoverageByte)
{
    Start(F888);
    auto image = Surface(6, 4, 0x000040);
    // Coverage for the box from (1, 1), stride 4: full, none, half.
    const unsigned char coverage[8] = {255, 0, 128, 255, 0, 0, 0, 255};
    SpanRecord spans[2] = {{1, 2, 3}, {2, 4, 1}}; // (y, x, width)
    image->FillSpansCoverage(spans, 2, Color(255, 0, 0, 255), 0, coverage, 1, 1, 4, 0);
    EXPECT_EQ(Get(*image, 2, 1), 0x000040u) << "x 2 reads coverage[1]: none";
    EXPECT_EQ(Get(*image, 3, 1), 0x7F0020u) << "half";
    EXPECT_EQ(Get(*image, 4, 1), 0xFD0000u) << "full";
    EXPECT_EQ(Get(*image, 4, 2), 0xFD0000u) << "second row of the coverage";
    EXPECT_EQ(Get(*image, 0, 0), 0x000040u);
    EXPECT_FALSE(image->mBits);
}

TEST_F(DDImagePrimitivesTest, VideoOnlyImagesTakeNoFillsOrLines)
{
    Start(F888);
    auto image = Surface(4, 4);
    image->mVideoOnly = true;
    image->FillRect(Rect(0, 0, 4, 4), Color(255, 255, 255, 255), 0);
    image->DrawLine(0.0, 0.0, 3.0, 2.0, Color(255, 255, 255, 255), 1);
    image->mVideoOnly = false;
    EXPECT_TRUE(Changed(*image, 0).empty());
}

// A run of fills, each with its colour, leaves the pixels of the same fills one by one: overlapping, cut by
// the clip and the image's edge, wholly outside, empty and of alpha 0, in both modes and every layout.
TEST_F(DDImagePrimitivesTest, FillRunsLeaveTheOneByOnePixels)
{
    const Rect RECTS[] = {Rect(0, 0, 2, 2),  Rect(1, 1, 2, 2),   Rect(1, 1, 2, 2),  Rect(-3, 4, 5, 3), Rect(15, 9, 6, 6),
                          Rect(30, 2, 2, 2), Rect(6, 6, 0, 2),   Rect(7, 3, 4, 4),  Rect(8, 4, 2, 2),  Rect(9, 5, 1, 1),
                          Rect(4, -2, 3, 4), Rect(12, 2, 3, 3),  Rect(2, 8, 2, 2)};
    const Color COLORS[] = {Color(255, 40, 10, 255), Color(10, 200, 90, 128), Color(10, 200, 90, 128),
                            Color(255, 255, 255, 200), Color(90, 90, 255, 64), Color(255, 0, 0, 255),
                            Color(255, 255, 0, 255), Color(200, 100, 50, 30), Color(255, 255, 255, 0),
                            Color(255, 255, 255, 255), Color(0, 128, 255, 180), Color(255, 128, 0, 255),
                            Color(60, 60, 60, 100)};
    static_assert(std::size(RECTS) == std::size(COLORS));
    const int count = static_cast<int>(std::size(RECTS));
    for (Format format : {F565, F555, F888}) {
        for (int mode : {0, 1}) {
            SCOPED_TRACE(format);
            SCOPED_TRACE(mode);
            Start(format);
            auto run = Surface(20, 14, 0x2143);
            auto single = Surface(20, 14, 0x2143);
            Graphics runs(run.get()), singles(single.get());
            for (Graphics* g : {&runs, &singles}) {
                g->Translate(1, 1);
                g->ClipRect(0, 0, 17, 11);
                g->SetDrawMode(mode);
            }
            runs.FillRectRun(RECTS, COLORS, count);
            for (int i = 0; i < count; ++i) {
                singles.SetColor(COLORS[i]);
                singles.FillRect(RECTS[i]);
            }
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 20; ++x)
                    ASSERT_EQ(Get(*run, x, y), Get(*single, x, y)) << x << "," << y;
            EXPECT_FALSE(run->mBits);
        }
    }
}

} // namespace
