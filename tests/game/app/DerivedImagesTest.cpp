/*
 * Checks images computed from other images: a peg sheet laid out again with clear space round each
 * cell, and stars scaled to several sizes. Each peg cell carries its own green level, so a single
 * sampled pixel tells which source cell it came from and whether the new layout kept the order.
 */
#include "../../graphics/ImageFixture.h"
#include "game/app/DerivedImages.h"
#include "graphics/MemoryImage.h"
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

class DerivedImagesTest : public LumoTest::ImageFixture
{
protected:
    // Eight 20 x 20 cells, cell k opaque with green 0x10 + 0x20 k.
    void FillPegSheet(MemoryImage& sheet, int width)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * 160);
        // Rows 0 to 19 get green 0x10, rows 20 to 39 get 0x30, and so on up to 0xF0 for cell 7,
        // which still fits the channel.
        for(int y = 0; y < 160; ++y)
            for(int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y * width + x)] = 0xFF000000u | (0x10u + 0x20u * static_cast<uint32_t>(y / 20)) << 8;
        Fill(sheet, width, 160, pixels);
    }
    static uint32_t At(MemoryImage& image, int x, int y) { return image.GetPixels()[y * image.GetWidth() + x]; }
    // The cell a pixel came from, allowing the blend's rounding of one step.
    static int CellOf(uint32_t pixel) { return (static_cast<int>(pixel >> 8 & 0xFF) - 0x10 + 1) / 0x20; }
};

} // namespace

TEST_F(DerivedImagesTest, PegSheetOfTwentyPixelCellsGetsATransparentBorderPerCell)
{
    MemoryImage source(&mApp);
    FillPegSheet(source, 20);
    source.mFilePath = "images/ballpeg";
    std::unique_ptr<MemoryImage> sheet = RelayPegSheet(source, &mApp);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetWidth(), 22);
    EXPECT_EQ(sheet->GetHeight(), 176);
    EXPECT_EQ(sheet->mFilePath, "images/ballpeg");
    for(int k = 0; k < 8; ++k)
    {
        // The stride is 22: 20 pixels of cell plus one clear pixel on either side. Cell 7 fills
        // rows 155 to 174, and row 175 is its lower border, which gives the height of 176.
        const int top = 1 + 22 * k; // 1, 23, 45, ... 155
        EXPECT_EQ(CellOf(At(*sheet, 1, top)), k) << k;
        EXPECT_EQ(CellOf(At(*sheet, 20, top + 19)), k) << k;
        EXPECT_EQ(At(*sheet, 1, top) >> 24, 0xFFu) << k;
        EXPECT_EQ(At(*sheet, 0, top) >> 24, 0u) << k;
        EXPECT_EQ(At(*sheet, 21, top) >> 24, 0u) << k;
        EXPECT_EQ(At(*sheet, 1, top - 1) >> 24, 0u) << k;
        EXPECT_EQ(At(*sheet, 1, top + 20) >> 24, 0u) << k;
    }
}

TEST_F(DerivedImagesTest, PegSheetOfAnotherWidthIsLeftAlone)
{
    MemoryImage source(&mApp);
    // The height still suits eight cells; only the width differs, and null means no new sheet was
    // made.
    FillPegSheet(source, 22);
    EXPECT_EQ(RelayPegSheet(source, &mApp), nullptr);
}

TEST_F(DerivedImagesTest, FeverStarsTakeTheirSquareSizesWithAlpha)
{
    MemoryImage source(&mApp);
    Fill(source, 64, 64, std::vector<uint32_t>(64 * 64, 0x80FFFFFFu));
    for(int size : FEVER_STAR_SIZES)
    {
        std::unique_ptr<MemoryImage> star = MakeFeverStar(source, size, &mApp);
        EXPECT_EQ(star->GetWidth(), size);
        EXPECT_EQ(star->GetHeight(), size);
        EXPECT_TRUE(star->mHasAlpha);
        // The source is half transparent throughout, so the centre has to keep some alpha at every
        // size.
        EXPECT_NE(At(*star, size / 2, size / 2) >> 24, 0u);
    }
}
