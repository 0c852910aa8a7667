/*
 * Checks that BlendedImage draws at fractional positions through copies of its source shifted by
 * quarter pixels, held in a 4 x 4 table. A draw makes the copy it needs, and a changed source
 * rectangle discards what was made.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../graphics/ImageFixture.h"
#include "game/look/BlendedImage.h"
#include "graphics/Graphics.h"

using namespace Lumo;

namespace {

class BlendedImageTest : public LumoTest::ImageFixture
{
};

// The copy for a fraction holds the source shifted by -(1 - (n + 1) / 4) pixels.
TEST_F(BlendedImageTest, DrawPicksTheQuarterPixelCopy)
{
    // One opaque pixel at (1, 1); shifted by (-0.75, -0.25) it covers x 0.25..1.25 and y 0.75..1.75.
    std::vector<uint32_t> pixels(16, 0);
    pixels[1 * 4 + 1] = 0xFFFFFFFF;
    MemoryImage source(&mApp);
    Fill(source, 4, 4, pixels);
    BlendedImage blended;
    blended.SetImage(&source);
    EXPECT_EQ(blended.mSrcRect, Rect(0, 0, 4, 4));

    MemoryImage canvas(&mApp);
    canvas.Allocate(20, 20);
    Graphics g(&canvas);
    // x has fraction 0 and picks index 0, a shift of -0.75; y has fraction 0.6 and picks 2, as 0.6
    // * 4 = 2.4, a shift of -0.25.
    blended.Draw(&g, 10.0f, 5.6f);

    int made = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            made += blended.mCopies[i][j] != nullptr;
    EXPECT_EQ(made, 1);
    ASSERT_NE(blended.mCopies[0][2], nullptr);

    const uint32_t* copy = blended.mCopies[0][2]->GetPixels();
    auto alpha = [&](int x, int y) { return static_cast<int>(copy[y * 4 + x] >> 24); };
    // Columns 0 and 1 share the pixel 0.75 to 0.25, rows 0 and 1 share it 0.25 to 0.75. So (0, 1)
    // holds about 0.56 of it, and (1, 1) and (0, 0) about 0.19 each.
    EXPECT_GT(alpha(0, 1), alpha(1, 1)) << "mostly left of its place";
    EXPECT_GT(alpha(0, 1), alpha(0, 0)) << "mostly on its own row";
    EXPECT_EQ(alpha(2, 1), 0);
    EXPECT_EQ(alpha(0, 2), 0);

    // Drawn whole at the truncated point (10, 5).
    const uint32_t* bits = canvas.GetPixels();
    EXPECT_NE(bits[(5 + 1) * 20 + 10], 0u);
    EXPECT_EQ(bits[(5 + 1) * 20 + 9], 0u);
    EXPECT_EQ(bits[(5 + 2) * 20 + 10], 0u);
}

TEST_F(BlendedImageTest, NewSourceDropsCopies)
{
    MemoryImage source(&mApp);
    Fill(source, 4, 2, std::vector<uint32_t>(8, 0xFF00FF00));
    BlendedImage blended;
    blended.SetImage(&source);
    MemoryImage canvas(&mApp);
    canvas.Allocate(8, 8);
    Graphics g(&canvas);
    blended.Draw(&g, 1.5f, 1.0f);
    ASSERT_NE(blended.mCopies[2][0], nullptr);

    // Same image, other rectangle: the old copies show the wrong cut. The next copy is as wide as
    // the rectangle, 2, not the image, 4.
    blended.SetImageRect(&source, Rect(1, 0, 2, 2));
    EXPECT_EQ(blended.mCopies[2][0], nullptr);
    blended.Draw(&g, 0.0f, 0.0f);
    ASSERT_NE(blended.mCopies[0][0], nullptr);
    EXPECT_EQ(blended.mCopies[0][0]->mWidth, 2);
}

} // namespace
