/*
 * Checks the image helpers on tiny pictures whose results can be worked out by hand: the search
 * for translucent areas, masked compositing, grey conversion, and drawing of rings, scaled images
 * and screen frame pieces. Most tests build a source with Make, run one helper and read pixels
 * back. The last one compares a log of blit calls instead, because there the positions and order
 * matter rather than pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "../../graphics/ImageFixture.h"
#include "../../graphics/RecordingImage.h"
#include "game/data/ResourceBindings.h"
#include "game/look/ImageUtils.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;

namespace {

class ImageUtilsTest : public LumoTest::ImageFixture
{
protected:
    // A w x h image of opaque grey with the listed pixels set.
    struct Dot
    {
        int x, y;
        uint32_t pixel;
    };
    // Later dots overwrite earlier ones. Dots are not range-checked, so each must lie inside w x
    // h.
    static void Make(MemoryImage& image, int w, int h, const std::vector<Dot>& dots, uint32_t fill = 0xFF808080)
    {
        std::vector<uint32_t> pixels(w * h, fill);
        for (const Dot& d : dots)
            pixels[d.y * w + d.x] = d.pixel;
        Fill(image, w, h, pixels);
    }
    static uint32_t At(MemoryImage& image, int x, int y) { return image.GetPixels()[y * image.mWidth + x]; }
};

TEST_F(ImageUtilsTest, FindTranslucentBounds)
{
    // With no translucent pixel the result has negative sizes, not zero ones. For the area (2, 1,
    // 12, 8) the minimum stays at the far corner (14, 9) and the maximum at (2, 1), so the width
    // is 2 - 14 + 1 = -11 and the height 1 - 9 + 1 = -7. In the band case, opaque rows 3 and 4 end
    // the search: the dot at (0, 5) would otherwise move the left edge from 3 to 0.
    struct Case
    {
        const char* name;
        std::vector<Dot> dots;
        Rect area;
        Rect expected;
    } cases[] = {
        {"single pixel", {{2 + 7, 1 + 3, 0x80000000}}, Rect(2, 1, 12, 8), Rect(9, 4, 1, 1)},
        {"opaque area", {}, Rect(2, 1, 12, 8), Rect(14, 9, 1 - 12, 1 - 8)},
        {"first band only",
         {{3, 1, 0}, {6, 2, 0x10FFFFFF}, {0, 5, 0}, {11, 6, 0}},
         Rect(0, 0, 12, 8),
         Rect(3, 1, 4, 2)},
        {"area past the image edge", {{13, 9, 0}}, Rect(10, 8, 10, 10), Rect(13, 9, 1, 1)},
    };
    for (const Case& c : cases) {
        MemoryImage image(&mApp);
        Make(image, 16, 10, c.dots);
        EXPECT_EQ(FindTranslucentBounds(c.area, &image), c.expected) << c.name;
    }
}

TEST_F(ImageUtilsTest, CompositeMaskedAlphaRules)
{
    // Opaque colour takes the shape's alpha as it is; otherwise the two multiply, 128 * 128 / 255
    // being about 64, or 0x40. If either alpha is 0, the target keeps its old pixel instead of
    // being cleared.
    struct Case
    {
        const char* name;
        uint32_t shape, colour, expected;
    } cases[] = {
        {"opaque colour takes shape alpha", 0x80FFFFFF, 0xFF123456, 0x80123456},
        {"translucent colour multiplies", 0x80FFFFFF, 0x80123456, 0x40123456},
        {"shape alpha 0 leaves target", 0x00FFFFFF, 0xFF123456, 0x11111111},
        {"colour alpha 0 leaves target", 0xFFFFFFFF, 0x00123456, 0x11111111},
    };
    for (const Case& c : cases) {
        MemoryImage shape(&mApp), colour(&mApp), target(&mApp);
        Make(shape, 3, 3, {{2, 1, c.shape}});
        Make(colour, 4, 4, {{3, 2, c.colour}});
        Make(target, 2, 4, {}, 0x11111111);
        // Area pixel (1, 1) reads shape (2, 1) and colour (3, 2) and writes target (1, 2).
        CompositeMasked(&target, Rect(2, 1, 2, 2), &shape, &colour, 1, 0, 1);
        // The area is placed on the colour image: its corner (2, 1) plus the local (1, 1) gives
        // (3, 2).
        EXPECT_EQ(At(target, 1, 2), c.expected) << c.name;
        // Above the written rows, so it has to keep its fill.
        EXPECT_EQ(At(target, 0, 0), 0x11111111u) << c.name;
    }
}

TEST_F(ImageUtilsTest, CompositeMaskedClippedReallocatesToShape)
{
    MemoryImage shape(&mApp), colour(&mApp), target(&mApp);
    Make(shape, 4, 4, {}, 0xFFFFFFFF);
    Make(colour, 6, 6, {{5, 5, 0xFFABCDEF}}, 0xFF010203);
    // Starts too small and grey, so the 4 x 4 size and the clear corner checked below can come
    // only from a new allocation.
    Make(target, 1, 1, {});
    // Cut at (3, 3): only 3 x 3 of the shape lies on the colour image.
    CompositeMaskedClipped(3, &colour, &shape, &target, 3);
    ASSERT_EQ(target.mWidth, 4);
    ASSERT_EQ(target.mHeight, 4);
    EXPECT_EQ(At(target, 0, 0), 0xFF010203u);
    // Target (2, 2) reads colour (3 + 2, 3 + 2) = (5, 5), the last pixel of the 6 x 6 image and
    // the one with its own value.
    EXPECT_EQ(At(target, 2, 2), 0xFFABCDEFu);
    EXPECT_EQ(At(target, 3, 3), 0u); // outside the colour image: left as allocated
}

TEST_F(ImageUtilsTest, MakeGrayscale)
{
    // The result is not fully grey: pure red keeps a tint, with 146 in red against 46 in the other
    // two channels.
    struct Case
    {
        const char* name;
        uint32_t in, out;
    } cases[] = {
        {"white", 0xFFFFFFFF, 0xFFFFFFFF},
        {"black keeps alpha", 0x40000000, 0x40000000},
        {"red", 0xFFFF0000, 0xFF922E2E}, // (146, 46, 46)
    };
    for (const Case& c : cases) {
        MemoryImage image(&mApp);
        Make(image, 1, 1, {{0, 0, c.in}});
        // The pixels are changed in place, so the image's change counter has to rise as well; the
        // test accepts any increase.
        int changes = image.mBitsChangedCount;
        MakeGrayscale(&image);
        EXPECT_EQ(At(image, 0, 0), c.out) << c.name;
        EXPECT_GT(image.mBitsChangedCount, changes) << c.name;
    }
}

TEST_F(ImageUtilsTest, RingsStayOnTheirRadii)
{
    MemoryImage canvas(&mApp);
    canvas.Allocate(60, 40);
    Graphics g(&canvas);
    g.SetColor(Color(255, 255, 255));
    DrawCircleRings(&g, 20, 20);
    DrawEllipseRings(6, &g, 45, 20, 10);
    const uint32_t* bits = canvas.GetPixels();
    // Point 0 lies straight below the centre, not to its right, so the radius is added to y.
    EXPECT_NE(bits[(20 + 10) * 60 + 20], 0u); // k = 0 point of the radius-10 circle
    EXPECT_EQ(bits[20 * 60 + 20], 0u);        // the centre stays clear
    // The offset of 6 is the first argument of DrawEllipseRings, which makes that the vertical
    // radius.
    EXPECT_NE(bits[(20 + 6) * 60 + 45], 0u);  // k = 0 point of the middle ellipse
    EXPECT_EQ(bits[20 * 60 + 45], 0u);
}

TEST_F(ImageUtilsTest, DrawImageAtRadiusCentresOrStretches)
{
    MemoryImage dot(&mApp);
    Make(dot, 4, 4, {}, 0xFFFF0000);
    // The image is 4 wide, so radius 2 fits it exactly and radius 3 needs a 6 x 6 stretch. The
    // corner is the centre minus the radius, cut down: 10.4 - 2 = 8.4 gives 8, and 10.4 - 3 = 7.4
    // gives 7.
    struct Case
    {
        const char* name;
        float radius;
        Rect covered;
    } cases[] = {
        {"exact size drawn whole", 2.0f, Rect(8, 8, 4, 4)},
        {"other size stretched", 3.0f, Rect(7, 7, 6, 6)},
    };
    for (const Case& c : cases) {
        MemoryImage canvas(&mApp);
        canvas.Allocate(20, 20);
        Graphics g(&canvas);
        DrawImageAtRadius(&dot, &g, 10.4f, 10.4f, c.radius);
        const uint32_t* bits = canvas.GetPixels();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(bits[y * 20 + x] != 0, c.covered.Contains(x, y)) << c.name << " " << x << "," << y;
    }
}

// An effect's place and radius come from game state a file carried: one with no whole pixel draws nothing.
TEST_F(ImageUtilsTest, DrawImageAtRadiusWithNoWholePixelDrawsNothing)
{
    MemoryImage dot(&mApp);
    Make(dot, 4, 4, {}, 0xFFFF0000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a NaN or out-of-range float to int is undefined in C++, so such values have to be
    // caught before the conversion. 2.2e9 lies just above the largest 32-bit int, 2147483647.
    // Radius 2 matches the image size and 3 does not, so bad positions are tried with both.
    const struct
    {
        float x, y, radius;
    } cases[] = {{nan, 10, 2}, {10, nan, 3}, {10, 10, nan}, {1e30f, 10, 3}, {10, -1e37f, 2},
                 {10, 10, 2.2e9f}, {10, 10, -std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases) {
        for (bool is3D : {false, true}) {
            MemoryImage canvas(&mApp);
            canvas.Allocate(20, 20);
            Graphics g(&canvas);
            // Both drawing modes are tried, since each must turn down the same values.
            g.mIs3D = is3D;
            DrawImageAtRadius(&dot, &g, c.x, c.y, c.radius);
            const uint32_t* bits = canvas.GetPixels();
            EXPECT_TRUE(std::all_of(bits, bits + 400, [](uint32_t p) { return p == 0; }))
                << c.x << "," << c.y << " r " << c.radius << (is3D ? " 3D" : "");
        }
    }
}

TEST_F(ImageUtilsTest, CircleImageStretchesTintedAndFramePiecesSurroundTheScreen)
{
    MemoryImage circle(&mApp), left(&mApp), right(&mApp), top(&mApp), bottom(&mApp);
    Make(circle, 64, 64, {});
    Make(left, 10, 600, {});
    Make(right, 10, 600, {});
    Make(top, 780, 10, {});
    Make(bottom, 780, 12, {});
    // These globals point at images on this test's stack, so they must be set back to null before
    // the test ends, or later users would follow dangling pointers.
    IMAGE_CIRCLE = &circle;
    IMAGE_SCREENFRAMELEFT = &left;
    IMAGE_SCREENFRAMERIGHT = &right;
    IMAGE_SCREENFRAMETOP = &top;
    IMAGE_SCREENFRAMEBOTTOM = &bottom;

    LumoTest::RecordingImage target(800, 600);
    Graphics g(&target);
    g.SetColor(Color(10, 20, 30, 255));
    DrawCircleImage(&g, 100, 50, 20, 8);
    EXPECT_FALSE(g.GetTintImages()) << "tinting is put back";
    DrawFramePieces(&g);
    // The circle spans the centre minus and plus its radii: 100 - 20 = 80, 50 - 8 = 42, size 40 x
    // 16. The top and bottom pieces start at x = 10, just past the left piece. The right one sits
    // at 800 - 10 = 790 and the bottom one at 600 - 12 = 588. The list also fixes the drawing
    // order: left, top, bottom, right.
    EXPECT_EQ(target.mCalls, std::vector<std::string>({"BlitStretched (80,42,40,16) (0,0,64,64) quick",
                                                       "Blit 0,0 (0,0,10,600) ffffffff m0",
                                                       "Blit 10,0 (0,0,780,10) ffffffff m0",
                                                       "Blit 10,588 (0,0,780,12) ffffffff m0",
                                                       "Blit 790,0 (0,0,10,600) ffffffff m0"}));
    IMAGE_CIRCLE = IMAGE_SCREENFRAMELEFT = IMAGE_SCREENFRAMERIGHT = IMAGE_SCREENFRAMETOP =
        IMAGE_SCREENFRAMEBOTTOM = nullptr;
}

} // namespace
