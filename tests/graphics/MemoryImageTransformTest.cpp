/*
 * Checks the transformed blits of MemoryImage, namely float-positioned, rotated, stretched, matrix
 * and triangle draws, and the rectangle arithmetic behind them. The blit tests fill a small
 * source, prepare a destination, draw and compare exact pixels, so the expected numbers pin down
 * weights and rounding. Unscaled float and rotated draws mix each sample with its right and lower
 * neighbours, which is why pixels at the source's edge stay undrawn. The raster tests draw the
 * same vertices through TriRaster::DrawStrip and expect equal pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageFixture.h"
#include "foundation/FRect.h"
#include "foundation/Matrix3.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "raster/TriRaster.h"

using namespace Lumo;

namespace {

using TransformTest = LumoTest::ImageFixture;

const Color WHITE(255, 255, 255, 255);
// Angles are in radians; this is a quarter of a full turn.
constexpr double QUARTER = 1.5707963267948966;

uint32_t Grey(uint32_t v)
{
    // The value must not exceed 255, or it would spill into the next channel.
    return 0xFF000000u | v << 16 | v << 8 | v;
}

TEST_F(TransformTest, RotateSetupBoundsAQuarterTurn)
{
    FRect box;
    // A square turned by a quarter about its own centre covers itself again, so the box must equal
    // the unrotated rectangle. The tolerance absorbs the rounding of sine and cosine.
    ASSERT_TRUE(
        MemoryImage::RotateSetup(0, 0, Rect(0, 0, 10, 10), Rect(-100, -100, 200, 200), 5, 5, QUARTER, box));
    EXPECT_NEAR(box.mX, 0, 1e-9);
    EXPECT_NEAR(box.mY, 0, 1e-9);
    EXPECT_NEAR(box.mWidth, 10, 1e-9);
    EXPECT_NEAR(box.mHeight, 10, 1e-9);
    // Turned about (55, 55), the square reaches at most about 7.1 from that point, far from a clip
    // that ends at 20, so there is nothing to draw.
    EXPECT_FALSE(MemoryImage::RotateSetup(50, 50, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), 5, 5, 0.3, box));
}

TEST_F(TransformTest, StretchSourceRectMapsTheClipBack)
{
    Rect clipped;
    FRect source;
    // The clip leaves destination columns 50 to 99. At half a source pixel per destination pixel
    // they come from source columns 25 to 49.
    ASSERT_TRUE(MemoryImage::StretchSourceRect(Rect(0, 0, 100, 100), Rect(0, 0, 50, 50),
                                               Rect(50, 0, 100, 100), clipped, source));
    EXPECT_EQ(clipped, Rect(50, 0, 50, 100));
    EXPECT_EQ(source, FRect(25, 0, 25, 50));
    // Mirrored, the right half of the destination shows the left half of the source, so the source
    // starts at 0 and not at 25.
    ASSERT_TRUE(MemoryImage::StretchSourceRectMirrored(Rect(0, 0, 100, 100), Rect(0, 0, 50, 50),
                                                       Rect(50, 0, 100, 100), clipped, source));
    EXPECT_EQ(source, FRect(0, 0, 25, 50));
    EXPECT_FALSE(MemoryImage::StretchSourceRect(Rect(0, 0, 10, 10), Rect(0, 0, 5, 5), Rect(20, 20, 5, 5),
                                                clipped, source));
}

TEST_F(TransformTest, FloatBlitAtAnIntegerPositionDrawsTheInnerTexels)
{
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 4, 3, std::vector<uint32_t>(12, 0xFFFFFFFF));
    dest.Allocate(8, 6);
    dest.ClearPixels();
    // A whole-number position still goes through the weighted path: the weights add up to 254 of
    // 256, so white becomes 255 x 254 / 256 = 253 while the alpha stays 255.
    dest.BlitF(&src, 2, 1, Rect(0, 0, 4, 3), Rect(0, 0, 8, 6), WHITE, DRAWMODE_NORMAL);
    EXPECT_TRUE(src.mDrawn);
    std::vector<uint32_t> got = Pixels(dest);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            bool drawn = x >= 3 && x <= 4 && y >= 1 && y <= 2; // source columns 1..2, rows 0..1
            EXPECT_EQ(got[size_t(y * 8 + x)], drawn ? 0xFFFDFDFDu : 0u) << x << "," << y;
        }
}

TEST_F(TransformTest, HalfPixelPositionMixesNeighbours)
{
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 3, 2, {Grey(200), Grey(100), Grey(50), Grey(200), Grey(100), Grey(50)});
    dest.Allocate(16, 2);
    dest.ClearPixels();
    // Destination x samples source x - 10.5. Pixel 11 falls between columns 0 and 1, and pixel 12
    // between 1 and 2. Pixels 10 and 13 would need columns -1 and 3, so they stay empty.
    dest.BlitF(&src, 10.5f, 0, Rect(0, 0, 3, 2), Rect(0, 0, 16, 2), WHITE, DRAWMODE_NORMAL);
    std::vector<uint32_t> got = Pixels(dest);
    // Weights 127 and 127: (200 + 100) x 127 / 256 and (100 + 50) x 127 / 256.
    EXPECT_EQ(got[11], Grey(148));
    EXPECT_EQ(got[12], Grey(74));
    for (int x : {10, 13})
        EXPECT_EQ(got[size_t(x)], 0u) << x;
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(got[size_t(16 + x)], 0u) << "row 1 needs a texel row below it";
}

TEST_F(TransformTest, QuarterTurnIsCounterClockwise)
{
    MemoryImage src(&mApp), dest(&mApp);
    std::vector<uint32_t> pixels;
    // Each texel has its own grey, so a destination value tells which source pixel it came from.
    for (uint32_t i = 0; i < 16; ++i)
        pixels.push_back(Grey(i * 16));
    Fill(src, 4, 4, pixels);
    dest.Allocate(4, 4);
    dest.ClearPixels();
    dest.BlitRotated(&src, 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), WHITE, DRAWMODE_NORMAL, QUARTER, 2, 2);
    std::vector<uint32_t> got = Pixels(dest);
    // The value of one source texel after the weight of 254: texel (2, 1) is number 6, so 96 x 254
    // / 256 = 95.
    auto scaled = [&](int sx, int sy) { return Grey((uint32_t(sx + sy * 4) * 16) * 254 / 256); };
    // Destination (x, y) shows source (4 - y, x): the top of the picture turns to the left.
    EXPECT_EQ(got[1 + 2 * 4], scaled(2, 1));
    EXPECT_EQ(got[2 + 2 * 4], scaled(2, 2));
    EXPECT_EQ(got[1 + 3 * 4], scaled(1, 1));
    EXPECT_EQ(got[2 + 3 * 4], scaled(1, 2));
    // This corner maps to source column 4, one past the last, so it is left alone.
    EXPECT_EQ(got[0], 0u);
}

TEST_F(TransformTest, HalfTurnWalksTheSourceBackwards)
{
    MemoryImage src(&mApp), dest(&mApp);
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 16; ++i)
        pixels.push_back(Grey(i * 16));
    Fill(src, 4, 4, pixels);
    dest.Allocate(4, 4);
    dest.ClearPixels();
    // The doubled constant is only close to half a turn, so the sine is a tiny value and not zero.
    dest.BlitRotated(&src, 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), WHITE, DRAWMODE_NORMAL, 2 * QUARTER, 2,
                     2);
    std::vector<uint32_t> got = Pixels(dest);
    auto scaled = [&](int sx, int sy) { return Grey((uint32_t(sx + sy * 4) * 16) * 254 / 256); };
    // Destination (x, y) shows source (4 - x, 4 - y); only samples with both neighbours inside are drawn, and
    // the box's width comes out a hair under 4, so its last column is not walked.
    EXPECT_EQ(got[2 + 2 * 4], scaled(2, 2));
    EXPECT_EQ(got[2 + 3 * 4], scaled(2, 1));
    for (int i = 0; i < 16; ++i) {
        // 10 is (2, 2) and 14 is (2, 3), the two pixels checked above.
        if (i != 10 && i != 14) {
            EXPECT_EQ(got[size_t(i)], 0u) << i;
        }
    }
}

TEST_F(TransformTest, RotatedBlitModesAndTints)
{
    struct Case
    {
        const char* name;
        uint32_t dest;
        Color color;
        int mode;
        uint32_t expect;
    } cases[] = {
        // Coverage 254 is written without blending.
        {"opaque over anything", 0xFF00FF00, WHITE, DRAWMODE_NORMAL, Grey(99)},
        // Tint alpha 128: weights 254 x 128 >> 8 = 127; S = 100 x 127 x 256 / 65536 = 49.
        {"half tint over black", 0xFF000000, Color(255, 255, 255, 128), DRAWMODE_NORMAL,
         0xFF000000u | 49u << 16 | 49u << 8 | 49u},
        // Adds 100 x 254 / 256 = 99; the alpha stays.
        {"additive", 0x80101010, WHITE, DRAWMODE_ADDITIVE, 0x80000000u | 115u << 16 | 115u << 8 | 115u},
        {"additive saturates", 0xFFF0F0F0, WHITE, DRAWMODE_ADDITIVE, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        MemoryImage src(&mApp), dest(&mApp);
        // Two source rows are needed to draw one, because each sample also reads the row below it.
        Fill(src, 3, 2, std::vector<uint32_t>(6, Grey(100)));
        Fill(dest, 3, 1, std::vector<uint32_t>(3, c.dest));
        dest.BlitF(&src, 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 3, 1), c.color, c.mode);
        // Only the middle pixel has all its neighbours inside the source. Pixel 0 must keep the
        // destination value in every mode.
        EXPECT_EQ(Pixels(dest)[1], c.expect) << c.name;
        EXPECT_EQ(Pixels(dest)[0], c.dest) << c.name;
    }
}

TEST_F(TransformTest, RotatedBlitReadsPaletteSources)
{
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 3, 2, std::vector<uint32_t>(6, Grey(100)));
    ASSERT_TRUE(src.ConvertToPalette());
    dest.Allocate(3, 1);
    dest.ClearPixels();
    dest.BlitF(&src, 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 3, 1), WHITE, DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(dest)[1], Grey(99));
    // Checked directly, since reading the source through Pixels would turn it back into 32-bit
    // form.
    EXPECT_TRUE(src.mColorTable) << "the source keeps its palette form";
}

TEST_F(TransformTest, QuickStretchRepeatsPixelsAndIgnoresTints)
{
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 2, 1, {0xFF102030, 0xFF405060});
    dest.Allocate(4, 1);
    dest.ClearPixels();
    // With a tint, the quick stretch draws nothing at all, so the cleared destination stays zero.
    dest.BlitStretched(&src, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Color(255, 0, 0),
                       DRAWMODE_NORMAL, true);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(4, 0u));
    Fill(dest, 4, 1, std::vector<uint32_t>(4, 0xFF000000));
    dest.BlitStretched(&src, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), WHITE, DRAWMODE_NORMAL,
                       true);
    std::vector<uint32_t> got = Pixels(dest);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[2], got[3]);
    // Over-blended at alpha 255 onto opaque black: each channel c x 255 / 256.
    EXPECT_EQ(got[0], 0xFF0F1F2Fu);
    EXPECT_EQ(got[2], 0xFF3F4F5Fu);

    // Blue is rounded in two halves, as in the untinted normal blit; red and green once.
    struct Case
    {
        uint32_t dest, src, expected;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE},
        {0xFF3377BB, 0x80FF99FF, 0xFF9988DC},
    };
    for (const Case& c : cases) {
        Fill(src, 1, 1, {c.src});
        // Refilled for every case, because the blend reads what is already there.
        Fill(dest, 1, 1, {c.dest});
        dest.BlitStretched(&src, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), WHITE, DRAWMODE_NORMAL,
                           true);
        EXPECT_EQ(Pixels(dest)[0], c.expected) << std::hex << c.src << " over " << c.dest;
    }
}

// Two source pixels spread over three destination pixels put the outer ones exactly on the source
// pixels, and only the middle one is a mixture.
TEST_F(TransformTest, FilteredEnlargementPutsSourcePixelsAtTheEnds)
{
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 2, 1, {Grey(200), Grey(100)});
    dest.Allocate(3, 1);
    dest.ClearPixels();
    dest.BlitStretched(&src, Rect(0, 0, 3, 1), Rect(0, 0, 2, 1), Rect(0, 0, 3, 1), WHITE, DRAWMODE_NORMAL,
                       false);
    // Accumulated 200, (200 x 128 + 100 x 129) / 257 = 150 and 100, then over-blended at alpha 255 (x 255 /
    // 256).
    EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{Grey(199), Grey(149), Grey(99)}));
}

TEST_F(TransformTest, FilteredShrinkAveragesByArea)
{
    MemoryImage src(&mApp), dest(&mApp);
    // The two rows are equal, so only the horizontal averages matter: (0 + 100) / 2 = 50 and (200
    // + 40) / 2 = 120.
    Fill(src, 4, 2, {Grey(0), Grey(100), Grey(200), Grey(40), Grey(0), Grey(100), Grey(200), Grey(40)});
    dest.Allocate(2, 1);
    dest.ClearPixels();
    dest.BlitStretched(&src, Rect(0, 0, 2, 1), Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), WHITE, DRAWMODE_NORMAL,
                       false);
    std::vector<uint32_t> got = Pixels(dest);
    // Halves of 257 per source column and of 256 per source row: the plain averages, give or take one.
    EXPECT_NEAR(int(got[0] & 0xFF), 50 * 255 / 256, 1);
    EXPECT_NEAR(int(got[1] & 0xFF), 120 * 255 / 256, 1);
    EXPECT_NEAR(int(got[0] >> 24), 255, 1);
}

TEST_F(TransformTest, SourceRectanglesOutsideTheImageStayInside)
{
    // Under the address sanitizer: every blit must read only the source's own pixels.
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 5, 4, std::vector<uint32_t>(20, 0xFF808080));
    dest.Allocate(20, 20);
    // In turn: overlapping the top left corner and beyond, running past the right and bottom
    // edges, lying wholly to the left, and empty.
    const Rect rects[] = {Rect(-3, -2, 12, 12), Rect(3, 2, 40, 40), Rect(-100, 0, 50, 4), Rect(0, 0, 0, 0)};
    for (const Rect& s : rects) {
        dest.ClearPixels();
        for (double angle : {0.0, 0.4, QUARTER, 3.0, -2.2})
            dest.BlitRotated(&src, 4.25f, 3.75f, s, Rect(-5, -5, 40, 40), WHITE, DRAWMODE_NORMAL, angle, 2.5f,
                             2.0f);
        // Positions this far out leave nothing to draw, but the clipping still has to cope with
        // them.
        dest.BlitF(&src, -1e9f, 1e9f, s, Rect(0, 0, 20, 20), WHITE, DRAWMODE_ADDITIVE);
        for (bool quick : {true, false}) {
            // The two destinations make the same source rectangles go through different scales,
            // one starting left of the clip and one only 3 x 2 pixels large.
            dest.BlitStretched(&src, Rect(-3, 1, 27, 13), s, Rect(0, 0, 20, 20), WHITE, DRAWMODE_NORMAL,
                               quick);
            dest.BlitStretched(&src, Rect(2, 2, 3, 2), s, Rect(-10, -10, 100, 100), WHITE, DRAWMODE_NORMAL,
                               quick);
        }
    }
    // A whole-image enlargement keeps its last column and row within the source.
    dest.ClearPixels();
    dest.BlitStretched(&src, Rect(0, 0, 17, 19), Rect(0, 0, 5, 4), Rect(0, 0, 20, 20), WHITE, DRAWMODE_NORMAL,
                       false);
    // (16, 18) is the last pixel of the 17 x 19 result. It must hold the source grey, 128 x 255 /
    // 256 = 127, and nothing from beyond the source.
    EXPECT_EQ(Pixels(dest)[16 + 18 * 20] & 0xFFFFFF, 0x7F7F7Fu);
}

// The stretch keeps what it worked out for a shape between calls: a cell of a strip must come out
// as the same cell stretched from a picture of its own, whichever cell came before it.
TEST_F(TransformTest, StretchedCellsOfAStripMatchTheCellAlone)
{
    const int cell = 12, cells = 4;
    std::vector<uint32_t> strip(size_t(cell) * cells * cell);
    // A fixed seed with wrapping 32-bit arithmetic gives the same noise on every run, alpha
    // included, so a texel taken from the wrong place is likely to show.
    uint32_t seed = 1;
    for (uint32_t& p : strip)
        p = seed = seed * 1664525u + 1013904223u;
    // The second is clipped to the first's size, its source cut at a fraction of a pixel.
    const Rect sizes[][2] = {{Rect(1, 2, 6, 6), Rect(0, 0, 20, 20)},
                             {Rect(0, 0, 7, 8), Rect(1, 2, 19, 18)},
                             {Rect(0, 0, 15, 13), Rect(0, 0, 20, 20)},
                             {Rect(3, 1, 5, 9), Rect(0, 0, 20, 20)}};
    for (const auto& [to, clip] : sizes)
        for (int k : {2, 0, 3, 1}) {
            MemoryImage whole(&mApp), alone(&mApp), fromStrip(&mApp), fromAlone(&mApp);
            Fill(whole, cell * cells, cell, strip);
            std::vector<uint32_t> own;
            // Cuts cell k out of the strip. Strip rows are 48 pixels long, so pixel (3, 1) of cell
            // 2 is at 48 + 24 + 3 = 75.
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x)
                    own.push_back(strip[size_t(y) * cell * cells + size_t(k * cell + x)]);
            Fill(alone, cell, cell, own);
            for (MemoryImage* d : {&fromStrip, &fromAlone}) {
                d->Allocate(20, 20);
                d->ClearPixels();
            }
            fromStrip.BlitStretched(&whole, to, Rect(k * cell, 0, cell, cell), clip, WHITE, DRAWMODE_NORMAL,
                                    false);
            fromAlone.BlitStretched(&alone, to, Rect(0, 0, cell, cell), clip, WHITE, DRAWMODE_NORMAL, false);
            // Equality also requires that the filter never mixes in a column from the neighbouring
            // cell.
            EXPECT_EQ(Pixels(fromStrip), Pixels(fromAlone))
                << "cell " << k << " to " << to.mWidth << "x" << to.mHeight;
        }
}

TEST_F(TransformTest, NonMemorySourcesDrawNothingButMarkTheSource)
{
    Image plain;
    MemoryImage dest(&mApp);
    Fill(dest, 2, 2, std::vector<uint32_t>(4, 0xFF123456));
    int changes = dest.mBitsChangedCount;
    dest.BlitRotated(&plain, 0, 0, Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), WHITE, DRAWMODE_NORMAL, 0.5, 1, 1);
    dest.BlitStretched(&plain, Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2), WHITE, DRAWMODE_NORMAL,
                       false);
    EXPECT_TRUE(plain.mDrawn);
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(4, 0xFF123456));
    // Each call counts as a change to the destination even though no pixel was drawn.
    EXPECT_EQ(dest.mBitsChangedCount, changes + 2);
}

class RasterBlitTest : public TransformTest
{
protected:
    // Runs before each test of this class, so the span table is set up for the blits and for the
    // direct DrawStrip calls alike.
    void SetUp() override { TriRaster::InitSpanTable(); }

    // A 4 x 4 texture with partial alpha, a destination of transparent and opaque pixels.
    void Prepare(MemoryImage& src, MemoryImage& dest)
    {
        std::vector<uint32_t> texels;
        // Alpha runs from 64 to 64 + 15 x 10 = 214, so no texel is fully opaque or fully
        // transparent and each one has to blend.
        for (uint32_t i = 0; i < 16; ++i)
            texels.push_back((0x40u + i * 10) << 24 | (i * 15) << 16 | 0x8040);
        Fill(src, 4, 4, texels);
        std::vector<uint32_t> under;
        // A row has 12 pixels, a multiple of 3, so the transparent pixels form whole columns: 0,
        // 3, 6 and 9.
        for (uint32_t i = 0; i < 12 * 12; ++i)
            under.push_back(i % 3 == 0 ? 0x00000000 : 0xFF204060);
        Fill(dest, 12, 12, under);
    }
};

TEST_F(RasterBlitTest, MatrixBlitDrawsTheCentredQuadAsOneStrip)
{
    Matrix3 m;
    m.Rotate(0.3f);
    m.Scale(1.5f, 1.25f);
    for (bool forced : {false, true}) {
        MemoryImage src(&mApp), dest(&mApp), expect(&mApp);
        Prepare(src, dest);
        Prepare(src, expect);
        // With both flags forced off, the destination counts as opaque and the blit must choose
        // format 0x888; otherwise it uses 0x8888.
        if (forced) {
            dest.ForceAlphaFlags(false, false);
            expect.ForceAlphaFlags(false, false);
        }
        dest.BlitMatrix(&src, 6, 5, m, Rect(0, 0, 12, 12), WHITE, DRAWMODE_NORMAL, Rect(0, 0, 4, 4), true);
        EXPECT_TRUE(src.mDrawn);

        // The corners of the 4 x 4 source relative to its centre, in strip order: top left, top
        // right, bottom left, bottom right.
        TriVertex v[4] = {{-2, -2, 0, 0, 0xFFFFFFFF},
                          {2, -2, 1, 0, 0xFFFFFFFF},
                          {-2, 2, 0, 1, 0xFFFFFFFF},
                          {2, 2, 1, 1, 0xFFFFFFFF}};
        for (TriVertex& p : v) {
            // Both coordinates are saved first, because the second row of the matrix still needs
            // the old x after mX has been overwritten.
            float x = p.mX, y = p.mY;
            // The blit position (6, 5) minus half a pixel on each axis gives 5.5 and 4.5.
            p.mX = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] + 5.5f;
            p.mY = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] + 4.5f;
        }
        // The row length is given in bytes: 12 pixels x 4 = 48.
        TriRaster::DrawStrip(Rect(0, 0, 12, 12), WHITE, v, 4, &src, expect.GetPixels(), 48,
                             forced ? 0x888 : 0x8888, true, false);
        EXPECT_EQ(Pixels(dest), Pixels(expect)) << (forced ? "forced opaque: 0x888" : "0x8888");
        // Without this comparison, two images that both drew nothing would also pass.
        MemoryImage untouched(&mApp);
        Prepare(src, untouched);
        EXPECT_NE(Pixels(dest), Pixels(untouched)) << "something was drawn";
    }
}

TEST_F(RasterBlitTest, TrianglesTakeTheOffsetAndTheirOwnColours)
{
    MemoryImage src(&mApp), dest(&mApp), expect(&mApp);
    Prepare(src, dest);
    Prepare(src, expect);
    // Only the fifth vertex has a colour of its own, so the first triangle uses the tint alone and
    // the second must use its vertex colours.
    TriVertex tris[6] = {{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0},          {0, 8, 0, 1, 0},
                         {8, 0, 1, 0, 0}, {8, 8, 1, 1, 0xFF00FF00}, {0, 8, 0, 1, 0}};
    dest.BlitTriangles(&src, tris, 2, Rect(0, 0, 12, 12), Color(200, 200, 255), DRAWMODE_NORMAL, 2, 1, false);
    for (int t = 0; t < 2; ++t) {
        TriVertex v[3];
        for (int k = 0; k < 3; ++k) {
            v[k] = tris[t * 3 + k];
            // The blit's offset (2, 1) is added by hand here, since DrawStrip gets no offset.
            v[k].mX += 2;
            v[k].mY += 1;
        }
        // Each triangle is drawn as a strip of three vertices. The last argument is true only for
        // the second, the one with a coloured vertex.
        TriRaster::DrawStrip(Rect(0, 0, 12, 12), Color(200, 200, 255), v, 3, &src, expect.GetPixels(), 48,
                             0x8888, false, t == 1);
    }
    EXPECT_EQ(Pixels(dest), Pixels(expect));
    MemoryImage untouched(&mApp);
    Prepare(src, untouched);
    EXPECT_NE(Pixels(dest), Pixels(untouched));
}

TEST_F(RasterBlitTest, MatrixSourceRectOutsideTheImageIsCut)
{
    MemoryImage src(&mApp), dest(&mApp);
    Prepare(src, dest);
    Matrix3 m;
    m.Scale(3, 3);
    // Both rectangles are larger than their images: the source is 4 x 4 and the destination 12 x
    // 12, so each has to be cut before any pixel is touched.
    dest.BlitMatrix(&src, 6, 6, m, Rect(-4, -4, 40, 40), WHITE, DRAWMODE_NORMAL, Rect(-10, -10, 30, 30),
                    true);
    // A null vertex array must be turned away before the count of 3 is used to read from it.
    dest.BlitTriangles(&src, nullptr, 3, Rect(0, 0, 12, 12), WHITE, DRAWMODE_NORMAL, 0, 0, true);
    Image plain;
    dest.BlitMatrix(&plain, 6, 6, m, Rect(0, 0, 12, 12), WHITE, DRAWMODE_NORMAL, Rect(0, 0, 4, 4), true);
    EXPECT_TRUE(plain.mDrawn);
}

} // namespace
