// Rotated and fractionally placed blits, smooth stretches and rasterizer draws into a surface.
#include "SurfaceFormatFixture.h"

#include <cmath>
#include <map>
#include <set>

#include "foundation/Matrix3.h"
#include "raster/TriRaster.h"
#include "raster/TriVertex.h"

using namespace Lumo;

namespace {

using LumoTest::F555;
using LumoTest::F565;
using LumoTest::F888;

// Adds two things to the surface fixture: the rasterizer's span table, set up before each test
// because the matrix and triangle draws go through TriRaster, and sources of one colour. With a
// uniform source, a changed pixel value can only come from weights, tint or format, not from which
// texel was sampled.
class DDImageRotateTest : public LumoTest::SurfaceFormatFixture
{
protected:
    void SetUp() override
    {
        SurfaceFormatFixture::SetUp();
        TriRaster::InitSpanTable();
    }
    std::unique_ptr<MemoryImage> Uniform(int width, int height, uint32_t argb)
    {
        return Source(std::vector<uint32_t>(static_cast<size_t>(width * height), argb), width);
    }
};

TEST_F(DDImageRotateTest, AnIntegerPlacementKeepsTheInnerSamples)
{
    Start(F888);
    ASSERT_TRUE(gScreenRGBOrder);
    auto dest = Surface(20, 20);
    auto src = Uniform(10, 10, 0xFFFFFFFF);
    dest->BlitF(src.get(), 5, 5, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color(255, 255, 255), 0);
    // The top-left texel weighs 254 of 256: a full channel over black stores 253.
    std::set<std::pair<int, int>> expected;
    // The picture would cover columns and rows 5 to 14. Columns 5 and 14 and row 14 are not drawn,
    // which leaves 8 x 9 pixels.
    for (int y = 5; y <= 13; ++y)
        for (int x = 6; x <= 13; ++x)
            expected.emplace(x, y);
    auto changed = Changed(*dest, 0);
    std::set<std::pair<int, int>> drawn(changed.begin(), changed.end());
    EXPECT_EQ(drawn, expected);
    // 255 * 254 / 256 is 253.007, stored as 253, or 0xFD.
    EXPECT_EQ(Get(*dest, 6, 5), 0xFDFDFDu);
    EXPECT_TRUE(src->mDrawn);
    EXPECT_FALSE(dest->mBits);
}

// Each case draws a 4 x 4 picture of one colour and reads one pixel inside it and one outside. The
// sampling loss comes first, then the tint: white samples as 253, and a tint of 128 gives 253 *
// 128 / 256 = 126, or 0x7E. Grey 128 samples as 127, whose top bits give 15, 31, 15 in 565 and 15,
// 15, 15 in 555. Additive white is 253 * 255 / 256 = 252, or 0xFC, and over 0x80 the sum 380 is
// held at 255.
TEST_F(DDImageRotateTest, CombiningPerFormatAndMode)
{
    struct Case
    {
        const char* mName;
        LumoTest::SurfaceFormat mFormat;
        uint32_t mSource;
        Color mColor;
        int mMode;
        uint32_t mBefore, mAfter;
    };
    const Color white(255, 255, 255);
    const Case cases[] = {
        {"grey 888", F888, 0xFF808080, white, 0, 0, 0x7F7F7F},
        {"grey 565", F565, 0xFF808080, white, 0, 0, 0x7BEF},
        {"grey 555", F555, 0xFF808080, white, 0, 0, 0x3DEF},
        {"tinted 888", F888, 0xFFFFFFFF, Color(128, 128, 128), 0, 0, 0x7E7E7E},
        {"additive black 888", F888, 0xFF000000, white, 1, 0x123456, 0x123456},
        {"additive black 565", F565, 0xFF000000, white, 1, 0x1234, 0x1234},
        {"additive white scales by 255/256", F888, 0xFFFFFFFF, white, 1, 0, 0xFCFCFC},
        {"additive saturates", F888, 0xFFFFFFFF, white, 1, 0x808080, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Start(c.mFormat);
        auto dest = Surface(8, 8, c.mBefore);
        auto src = Uniform(4, 4, c.mSource);
        dest->BlitF(src.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), c.mColor, c.mMode);
        // One column in from the corner at (2, 2), since the first column of an integer placement
        // is not drawn.
        EXPECT_EQ(Get(*dest, 3, 2), c.mAfter);
        EXPECT_EQ(Get(*dest, 0, 0), c.mBefore);
    }
}

TEST_F(DDImageRotateTest, AQuarterTurnMapsColumnsOntoSourceRows)
{
    Start(F888);
    auto dest = Surface(24, 24);
    std::vector<uint32_t> rows;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rows.push_back(0xFF000000u | static_cast<uint32_t>(40 + 60 * y) << 16);
    // The colour depends on the source row alone: red 40, 100, 160 and 220 from top to bottom.
    // After the quarter turn a destination column must therefore hold a single value, while an
    // unturned picture would show two values in it.
    auto src = Source(rows, 4);
    dest->BlitRotated(src.get(), 10, 10, Rect(0, 0, 4, 4), Rect(0, 0, 24, 24), Color(255, 255, 255), 0,
                      M_PI / 2, 2, 2);
    // du = 0: a destination row keeps one source column while it is below the last (source columns 2
    // and 1 here); dv = 65536: two source rows across, each destination column one source row's colour.
    auto changed = Changed(*dest, 0);
    ASSERT_EQ(changed.size(), 4u);
    std::map<int, std::set<uint32_t>> byColumn;
    std::set<int> rowsSeen;
    for (auto [x, y] : changed) {
        byColumn[x].insert(Get(*dest, x, y));
        rowsSeen.insert(y);
    }
    // An assertion that stops the test, because the last check dereferences the first and last
    // entries of this map.
    ASSERT_EQ(byColumn.size(), 2u);
    EXPECT_EQ(rowsSeen, (std::set<int>{12, 13}));
    for (auto& [x, values] : byColumn)
        EXPECT_EQ(values.size(), 1u) << x;
    EXPECT_NE(*byColumn.begin()->second.begin(), *byColumn.rbegin()->second.begin());
}

TEST_F(DDImageRotateTest, ASourceRectangleOutsideTheImageReadsNothingOutside)
{
    Start(F888);
    auto dest = Surface(32, 32);
    auto src = Uniform(6, 6, 0xFFFFFFFF);
    // The rectangle runs from -4 to 9 on both axes while the source has only 0 to 5, so it
    // overhangs by 4 on every side. All five angles draw into the same surface, so the check below
    // speaks for them together and not for each one.
    for (double angle : {0.0, 0.7, 2.0, -1.2, 3.14159})
        dest->BlitRotated(src.get(), 10.3f, 9.7f, Rect(-4, -4, 14, 14), Rect(0, 0, 32, 32),
                          Color(255, 255, 255), 0, angle, 7, 7);
    EXPECT_FALSE(Changed(*dest, 0).empty());
    // Far-off and non-finite placements draw nothing.
    auto empty = Surface(8, 8);
    // Neither 1e12 nor NaN can be converted to an int with a defined result, so such a placement
    // has to be turned away before pixel positions are computed from it.
    empty->BlitRotated(src.get(), 1e12f, 0, Rect(0, 0, 6, 6), Rect(0, 0, 8, 8), Color(255, 255, 255), 0, 0.5,
                       0, 0);
    empty->BlitRotated(src.get(), NAN, 0, Rect(0, 0, 6, 6), Rect(0, 0, 8, 8), Color(255, 255, 255), 0, 0.5, 0,
                       0);
    EXPECT_TRUE(Changed(*empty, 0).empty());
}

TEST_F(DDImageRotateTest, ADestinationWithTransparencyTakesTheMemoryPath)
{
    Start(F888);
    DDImage dest(mDisplay.get());
    std::vector<uint32_t> pixels(64, 0xFF000000);
    // One pixel of alpha 0 is enough to give the destination transparency; the others are opaque
    // black.
    pixels[0] = 0;
    dest.SetPixels(pixels.data(), 8, 8, true);
    auto src = Uniform(4, 4, 0xFFFFFFFF);
    dest.BlitF(src.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8), Color(255, 255, 255), 0);
    // The image started from pixels and has no surface, and the draw must not create one: the
    // result is looked for in mBits, at column 3 of row 3, inside the picture.
    EXPECT_EQ(dest.mSurface, nullptr);
    ASSERT_TRUE(dest.mBits);
    EXPECT_NE(dest.mBits[3 * 8 + 3], 0xFF000000u);
}

TEST_F(DDImageRotateTest, SmoothStretchesStayOnTheSurface)
{
    Start(F565);
    auto dest = Surface(16, 16);
    auto src = Uniform(4, 4, 0xFFFF0000);
    // The stretched picture covers 2 to 9 on both axes, so (1, 1) and (10, 10) are the nearest
    // diagonal neighbours outside it.
    dest->BlitStretched(src.get(), Rect(2, 2, 8, 8), Rect(0, 0, 4, 4), Rect(0, 0, 16, 16),
                        Color(255, 255, 255), 0, false);
    EXPECT_EQ(Get(*dest, 5, 5), 0xF800u);
    EXPECT_EQ(Get(*dest, 1, 1), 0u);
    EXPECT_EQ(Get(*dest, 10, 10), 0u);
    EXPECT_FALSE(dest->mBits);
}

TEST_F(DDImageRotateTest, MatrixAndTriangleDrawsUseTheRasterizer)
{
    for (auto format : {F565, F555, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto dest = Surface(16, 16);
        auto src = Uniform(4, 4, 0xFFFF0000);
        Matrix3 identity;
        // The position is the picture's centre here, not its top-left corner as in BlitF: a 4 x 4
        // picture at (6, 6) covers 4 to 7. Placed by its corner it would cover 6 to 9 and fail
        // both checks below.
        dest->BlitMatrix(src.get(), 6, 6, identity, Rect(0, 0, 16, 16), Color(255, 255, 255), 0,
                         Rect(0, 0, 4, 4), false);
        uint32_t red = format == F565 ? 0xF800 : format == F555 ? 0x7C00 : 0xFF0000;
        EXPECT_EQ(Get(*dest, 5, 5), red);
        EXPECT_EQ(Get(*dest, 9, 9), 0u);
        // The triangle lies in rows 12 to 15, clear of the matrix draw above, so its red pixel
        // cannot be left over from that.
        TriVertex triangle[3] = {{0, 12, 0, 0, 0}, {4, 12, 1, 0, 0}, {0, 16, 0, 1, 0}};
        dest->BlitTriangles(src.get(), triangle, 1, Rect(0, 0, 16, 16), Color(255, 255, 255), 0, 0, 0, false);
        EXPECT_EQ(Get(*dest, 0, 12), red);
        EXPECT_FALSE(dest->mBits);
    }
}

// A lost surface refuses its lock: the draw leaves it as it was, and once it is back the next draw lands.
TEST_F(DDImageRotateTest, MatrixDrawsWaitForALostSurface)
{
    Start(F565);
    auto dest = Surface(16, 16);
    auto src = Uniform(4, 4, 0xFFFF0000);
    Matrix3 identity;
    auto draw = [&] {
        dest->BlitMatrix(src.get(), 6, 6, identity, Rect(0, 0, 16, 16), Color(255, 255, 255), 0,
                         Rect(0, 0, 4, 4), false);
    };
    // The fault switch is reached through a free function and not through this surface, so it has
    // to be cleared again before the test ends. The checks in between are EXPECTs, which do not
    // return early and skip that.
    Platform::GetDirectDrawFaults().mSurfacesLost = true;
    draw();
    // A refused lock must leave no count and no surface in the descriptor, or the later draw would
    // take the surface for locked already.
    EXPECT_EQ(dest->mLockCount, 0);
    EXPECT_EQ(dest->mLockDesc.mSurface, nullptr);
    Platform::GetDirectDrawFaults().mSurfacesLost = false;
    EXPECT_EQ(Get(*dest, 5, 5), 0u);
    draw();
    EXPECT_EQ(Get(*dest, 5, 5), 0xF800u);
    EXPECT_EQ(dest->mLockCount, 0);
}

TEST_F(DDImageRotateTest, AnUnknownSixteenBitLayoutIsLeftAlone)
{
    Start(F565);
    Platform::DDSurfaceDesc desc;
    desc.mSize = Platform::DDSURFACEDESC2_SIZE;
    desc.mFlags =
        Platform::DDSD_CAPS | Platform::DDSD_WIDTH | Platform::DDSD_HEIGHT | Platform::DDSD_PIXELFORMAT;
    desc.mWidth = desc.mHeight = 8;
    desc.mCaps.mCaps = Platform::DDSCAPS_OFFSCREENPLAIN | Platform::DDSCAPS_SYSTEMMEMORY;
    // Four bits a channel (0x0F00, 0x00F0, 0x000F) is neither 565 nor 555, though the depth is 16
    // bits like theirs. The surface is made by hand for that reason.
    desc.mPixelFormat = Platform::DDPixelFormat{32, Platform::DDPF_RGB, 0, 16, 0x0F00, 0x00F0, 0x000F, 0};
    Platform::DirectDrawSurface* surface = nullptr;
    ASSERT_EQ(mDisplay->CreateSurface(&desc, &surface), Platform::DD_OK);
    DDImage dest(mDisplay.get());
    dest.AdoptSurface(surface);
    // States that the adopted surface has neither transparency nor alpha, since a destination with
    // transparency is drawn in memory and would not test the surface's layout.
    dest.ForceAlphaFlags(false, false);
    auto src = Uniform(4, 4, 0xFFFF0000);
    Matrix3 identity;
    dest.BlitMatrix(src.get(), 4, 4, identity, Rect(0, 0, 8, 8), Color(255, 255, 255), 0, Rect(0, 0, 4, 4),
                    false);
    // Nothing here fills the new surface, so the check counts on its pixels starting at 0.
    EXPECT_TRUE(Changed(dest, 0).empty());
    // Gives back the reference that CreateSurface handed out; dest is destroyed only after this.
    surface->Release();
}

} // namespace
