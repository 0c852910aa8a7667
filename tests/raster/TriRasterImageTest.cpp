#include "RasterTestUtil.h"
#include "graphics/MemoryImage.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

using namespace Lumo;
using namespace RasterTest;

namespace {

// Draws a 2 x 2 texture over an 8 x 8 square and reads the quadrant of texel (1, 0).
uint32_t DrawQuadrant(MemoryImage* texture, uint32_t dest, bool smooth = false)
{
    TriRaster::InitSpanTable();
    Surface s(TRI_FORMAT_ARGB8888, 8, 8, dest);
    const TriVertex quad[4] = {{0, 0, 0, 0, 0}, {8, 0, 1, 0, 0}, {0, 8, 0, 1, 0}, {8, 8, 1, 1, 0}};
    TriRaster::DrawStrip(Rect(0, 0, 8, 8), Color::White, quad, 4, texture, s.Data(), s.mPitch,
                         TRI_FORMAT_ARGB8888, smooth, false);
    return s.Get(5, 1);
}

TEST(TriRasterImage, BlendFollowsTheTexturesAlphaFlags)
{
    const uint32_t texels[4] = {0xFF102030, 0x00405060, 0xFF708090, 0xFFA0B0C0};
    MemoryImage image(nullptr);
    // Flags are stale after this; the draw rescans them and finds a transparent texel.
    image.SetPixels(texels, 2, 2, false);
    EXPECT_EQ(DrawQuadrant(&image, 0xFF0000FF), 0xFF0000FFu);
    // Flags forced to opaque select the routine that ignores texel alpha.
    image.ForceAlphaFlags(false, false);
    EXPECT_EQ(DrawQuadrant(&image, 0xFF0000FF), 0xFF405060u);
    // Without a texture and without vertex colours nothing is drawn.
    EXPECT_EQ(DrawQuadrant(nullptr, 0xFF0000FF), 0xFF0000FFu);
}

TEST(TriRasterImage, PaletteTextureIsDrawnFromItsPixels)
{
    const uint32_t texels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    MemoryImage image(nullptr);
    image.SetPixels(texels, 2, 2, true);
    ASSERT_TRUE(image.ConvertToPalette());
    EXPECT_EQ(DrawQuadrant(&image, 0), 0xFF405060u);
}

} // namespace
