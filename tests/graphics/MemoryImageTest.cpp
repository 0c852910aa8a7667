/*
 * Checks how a MemoryImage moves between its three pixel forms: 32-bit words in mBits, a palette
 * in mColorTable and mColorIndices, and premultiplied native words in mNativeAlphaData. Run-length
 * tables, alpha flags and caches have to agree with the pixels whichever form holds them. The
 * tests look at the members directly to see which form is present, because reading a palette image
 * through Pixels turns it back into 32-bit words. Checks of the palette form therefore come before
 * the pixel comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageFixture.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

using namespace Lumo;

namespace {

using MemoryImageTest = LumoTest::ImageFixture;

// One sample for each alpha class the run tables tell apart: 255, 0 and everything in between.
constexpr uint32_t OPAQUE = 0xFF102030;
constexpr uint32_t CLEAR = 0x00000000;
constexpr uint32_t HALF = 0x80FFFFFF;

std::vector<uint8_t> Bytes(const uint8_t* data, size_t count)
{
    // Copies exactly count bytes, so the table passed in must hold one byte for every pixel.
    return std::vector<uint8_t>(data, data + count);
}

struct RunCase
{
    const char* name;
    int width;
    int height;
    std::vector<uint32_t> pixels;
    // One byte per pixel: how many pixels of the same alpha class follow in its row, itself
    // included, capped at 255.
    std::vector<uint8_t> runs;
};

std::vector<RunCase> RunCases()
{
    std::vector<RunCase> cases;
    // The three opaque pixels count down 3, 2, 1, the two clear ones 2, 1, and the single partial
    // one is 1.
    cases.push_back({"mixed row", 6, 1, {OPAQUE, OPAQUE, OPAQUE, CLEAR, CLEAR, HALF}, {3, 2, 1, 2, 1, 1}});
    // Each row holds one pixel, so the two opaque neighbours give 1 and 1 instead of 2 and 1.
    cases.push_back({"one pixel wide", 1, 4, {OPAQUE, OPAQUE, CLEAR, HALF}, {1, 1, 1, 1}});
    // The fourth pixel is opaque like the three before it but begins the second row, so the first
    // run starts at 3, not 4.
    cases.push_back(
        {"runs stop at row end", 3, 2, {OPAQUE, OPAQUE, OPAQUE, OPAQUE, HALF, HALF}, {3, 2, 1, 1, 2, 1}});
    RunCase wide{"300 opaque", 300, 1, std::vector<uint32_t>(300, OPAQUE), {}};
    // Pixel i has 300 - i pixels left, and 300 - 45 = 255 is the first count a byte can hold.
    // Pixels 0 to 45 therefore store 255, and the remaining 254 pixels count down from 254 to 1.
    for (int i = 0; i < 46; ++i)
        wide.runs.push_back(255);
    for (int v = 254; v >= 1; --v)
        wide.runs.push_back(static_cast<uint8_t>(v));
    cases.push_back(wide);
    return cases;
}

TEST_F(MemoryImageTest, AlphaRunLengthsFromEveryForm)
{
    for (const RunCase& c : RunCases()) {
        SCOPED_TRACE(c.name);
        size_t count = c.pixels.size();
        MemoryImage direct(&mApp);
        Fill(direct, c.width, c.height, c.pixels);
        EXPECT_EQ(Bytes(direct.GetRLAlphaData(), count), c.runs);

        MemoryImage palette(&mApp);
        Fill(palette, c.width, c.height, c.pixels);
        ASSERT_TRUE(palette.ConvertToPalette());
        EXPECT_EQ(Bytes(palette.GetRLAlphaData(), count), c.runs);
        EXPECT_FALSE(palette.mBits) << "building the table must not unpack the palette";

        MemoryImage native(&mApp);
        Fill(native, c.width, c.height, c.pixels);
        // From here the image has only its native words, so the alpha classes must be read from
        // those.
        native.DropPixels();
        ASSERT_FALSE(native.mBits);
        EXPECT_EQ(Bytes(native.GetRLAlphaData(), count), c.runs);
    }
}

TEST_F(MemoryImageTest, AdditiveRunLengthsSplitBlackFromColour)
{
    // A transparent coloured pixel is black once premultiplied.
    MemoryImage image(&mApp);
    // Red 1 at full alpha premultiplies to 1 x 256 / 256 = 1, which already counts as coloured.
    // The row is black, black, colour, colour, black, which gives runs of 2, 2 and 1.
    Fill(image, 5, 1, {0xFF000000, 0x00FFFFFF, 0xFF010000, 0x80808080, 0xFF000000});
    EXPECT_EQ(Bytes(image.GetRLAdditiveData(&mDisplay), 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));

    MemoryImage palette(&mApp);
    Fill(palette, 5, 1, {0xFF000000, 0x00FFFFFF, 0xFF010000, 0x80808080, 0xFF000000});
    ASSERT_TRUE(palette.ConvertToPalette());
    EXPECT_EQ(Bytes(palette.GetRLAdditiveData(&mDisplay), 5), (std::vector<uint8_t>{2, 1, 2, 1, 1}));
}

TEST_F(MemoryImageTest, PalettizerTakesAtMost256Colours)
{
    struct Case
    {
        const char* name;
        int colours;
        bool converts;
    } cases[] = {{"256 colours", 256, true}, {"257 colours", 257, false}, {"one colour", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Colours descend so that the sorted look-up table must insert in front.
        std::vector<uint32_t> pixels;
        for (int i = 0; i < c.colours; ++i)
            pixels.push_back(0xFF000000u | static_cast<uint32_t>(5000 - i * 7));
        // Repeats the first colour, which must reuse entry 0. With 256 colours the image has 257
        // pixels and still converts, so the limit applies to colours and not to pixels.
        pixels.push_back(pixels.front());
        MemoryImage image(&mApp);
        Fill(image, static_cast<int>(pixels.size()), 1, pixels);
        // Kept to show that a refused conversion leaves the same buffer in place, not an equal
        // copy.
        const uint32_t* before = image.mBits.get();
        EXPECT_EQ(image.ConvertToPalette(), c.converts);
        EXPECT_EQ(image.mWantPalette, c.converts);
        if (c.converts) {
            EXPECT_FALSE(image.mBits);
            // The table must be checked before Pixels is called below, since that call discards
            // it.
            for (int i = 0; i < c.colours; ++i)
                ASSERT_EQ(image.mColorTable[i], pixels[i]) << "numbered in order of first occurrence";
            EXPECT_EQ(image.mColorIndices[pixels.size() - 1], 0);
            EXPECT_EQ(Pixels(image), pixels);
            EXPECT_FALSE(image.mColorTable) << "reading the pixels returns the image to 32-bit form";
        } else {
            EXPECT_EQ(image.mBits.get(), before);
            EXPECT_FALSE(image.mColorTable);
            EXPECT_FALSE(image.mColorIndices);
            EXPECT_EQ(Pixels(image), pixels);
        }
    }
}

// The native premultiplied formulas, written out independently of the image code.
void ShiftAndBits(uint32_t mask, int& shift, int& bits)
{
    // Finds the lowest set bit and the length of the run of ones above it: 0x07E0 gives shift 5
    // and bits 6. The mask must not be zero, or the first loop would find no bit to stop at.
    shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
}

uint32_t NativeField(uint32_t c, uint32_t a, uint32_t mask)
{
    int shift, bits;
    ShiftAndBits(mask, shift, bits);
    // Multiplying by a + 1 and dividing by 256 leaves c unchanged at alpha 255 and gives 0 at
    // alpha 0. Red 255 at alpha 128 in 565: 255 x 129 >> 8 = 128, 128 >> 3 = 16, and 16 << 11 =
    // 0x8000.
    return ((((c * (a + 1)) >> 8) >> (8 - bits)) << shift) & mask;
}

uint32_t ExpectedNative(uint32_t p, uint32_t rm, uint32_t gm, uint32_t bm)
{
    uint32_t a = p >> 24;
    // Alpha keeps its full 8 bits at the top of the word even for 565, whose colour fields fill
    // only the low 16 bits.
    return (a << 24) | NativeField((p >> 16) & 255, a, rm) | NativeField((p >> 8) & 255, a, gm) |
           NativeField(p & 255, a, bm);
}

uint32_t ExpectedChannelBack(uint32_t word, uint32_t mask)
{
    int shift, bits;
    ShiftAndBits(mask, shift, bits);
    uint32_t a = word >> 24;
    // Undoes the premultiplication in place, and the mask drops the fraction that falls below the
    // field. The 565 word 0x8000 at alpha 128: 0x8000 x 256 / 129 = 0xFE03, masked 0xF800, which
    // comes back as 248 and not 255.
    return (((mask & ((word & mask) * 256 / (a + 1))) * 256) >> (shift + bits)) & 255;
}

uint32_t ExpectedBack(uint32_t word, uint32_t rm, uint32_t gm, uint32_t bm)
{
    return (word & 0xFF000000) | (ExpectedChannelBack(word, rm) << 16) |
           (ExpectedChannelBack(word, gm) << 8) | ExpectedChannelBack(word, bm);
}

TEST_F(MemoryImageTest, NativeConversionFollowsTheFormulas)
{
    struct Format
    {
        const char* name;
        int bpp;
        uint32_t r, g, b;
    } formats[] = {{"8888", 32, 0xFF0000, 0x00FF00, 0x0000FF}, {"565", 16, 0xF800, 0x07E0, 0x001F}};
    // Low alphas lose most: white at alpha 1 premultiplies to 255 x 2 >> 8 = 1 and returns from
    // 8888 as 1 x 256 / 2 = 128. The way back is therefore compared with ExpectedBack and not with
    // the original pixels.
    std::vector<uint32_t> pixels = {0xFFFFFFFF, 0xFF000000, 0xFF123456, 0x80FF8040, 0x01FFFFFF,
                                    0x00FFFFFF, 0xFE7F7F7F, 0x40102030, 0xFFF8FCF8, 0xC0ABCDEF};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        NativeDisplay display;
        display.SetPixelFormat(f.bpp, f.r, f.g, f.b);
        // DropPixels takes no display argument and works with the application's, so the format
        // under test has to be installed there too.
        mApp.mNativeDisplay = &display;
        MemoryImage image(&mApp);
        Fill(image, static_cast<int>(pixels.size()), 1, pixels);
        // The second loop still reads this pointer after DropPixels and Pixels, so both must leave
        // the native buffer where it is.
        const uint32_t* native = image.GetNativeAlphaData(&display);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(native[i], ExpectedNative(pixels[i], f.r, f.g, f.b)) << std::hex << pixels[i];

        image.DropPixels();
        ASSERT_FALSE(image.mBits);
        std::vector<uint32_t> back = Pixels(image);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(back[i], ExpectedBack(native[i], f.r, f.g, f.b)) << std::hex << pixels[i];
        EXPECT_EQ(back[5], 0x00000000u) << "a fully transparent pixel loses its colour";
        // The guard word sits one past the last pixel, and rebuilding the pixels from native data
        // has to write it again.
        EXPECT_EQ(image.mBits[pixels.size()], PIXEL_GUARD_WORD);
        // The local display dies at the end of this pass, so the application must not keep
        // pointing to it.
        mApp.mNativeDisplay = &mDisplay;
    }
}

// At alpha 255 both directions multiply and divide by 256, so 8-bit channels come back exactly.
TEST_F(MemoryImageTest, OpaquePixelsSurvive8888RoundTrip)
{
    MemoryImage image(&mApp);
    std::vector<uint32_t> pixels = {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFFABCDEF};
    Fill(image, 2, 2, pixels);
    image.DropPixels();
    EXPECT_EQ(Pixels(image), pixels);
}

TEST_F(MemoryImageTest, DropPixelsKeepsPixelsWithoutADisplay)
{
    mApp.mNativeDisplay = nullptr;
    MemoryImage image(&mApp);
    Fill(image, 2, 1, {OPAQUE, HALF});
    image.DropPixels();
    // The wish to drop is recorded although it cannot be carried out: without a display there is
    // no native copy to hold the pixels.
    EXPECT_TRUE(image.mDropBits);
    ASSERT_TRUE(image.mBits);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{OPAQUE, HALF}));
}

TEST_F(MemoryImageTest, AllocateGivesZerosAndBothFlags)
{
    MemoryImage image(&mApp);
    Fill(image, 2, 2, {OPAQUE, OPAQUE, OPAQUE, OPAQUE});
    ASSERT_TRUE(image.ConvertToPalette());
    image.Allocate(3, 5);
    EXPECT_FALSE(image.mColorTable) << "the old palette does not describe the new size";
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(15, 0));
    EXPECT_EQ(image.mBits[15], PIXEL_GUARD_WORD);
    // Both flags are set after Allocate, although a scan of fifteen zero pixels would find only
    // transparent ones.
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
}

TEST_F(MemoryImageTest, AlphaFlagsDescribeThePixels)
{
    // Trans means some pixel has alpha 0, alpha means some pixel lies between 1 and 254. The
    // values 0x01 and 0xFE test both ends of that range.
    struct Case
    {
        const char* name;
        std::vector<uint32_t> pixels;
        bool trans, alpha;
    } cases[] = {{"opaque", {OPAQUE, OPAQUE}, false, false},
                 {"transparent", {OPAQUE, CLEAR}, true, false},
                 {"partial", {OPAQUE, HALF}, false, true},
                 {"both", {CLEAR, 0x01000000}, true, true},
                 {"alpha 254", {0xFE000000, OPAQUE}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(&mApp);
        Fill(image, 2, 1, c.pixels);
        EXPECT_EQ(image.mHasTrans, c.trans);
        EXPECT_EQ(image.mHasAlpha, c.alpha);
        EXPECT_FALSE(image.mAlphaFlagsStale);
        ASSERT_TRUE(image.ConvertToPalette());
        // Marks the flags stale and clears them by hand, so that true values afterwards can only
        // come from a fresh scan of the palette.
        image.mAlphaFlagsStale = true;
        image.mHasTrans = image.mHasAlpha = false;
        image.RefreshAlphaFlags();
        // Unused table entries are zero, so a palette image always reports transparency.
        EXPECT_TRUE(image.mHasTrans);
        EXPECT_EQ(image.mHasAlpha, c.alpha);
    }
}

TEST_F(MemoryImageTest, ForcedFlagsAreNeverRecomputed)
{
    MemoryImage image(&mApp);
    // The forced values are the opposite of what a clear pixel would give, so a scan would change
    // both.
    image.ForceAlphaFlags(false, true);
    Fill(image, 1, 1, {CLEAR});
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
}

TEST_F(MemoryImageTest, PixelChangesDropTheCaches)
{
    MemoryImage image(&mApp);
    Fill(image, 2, 1, {OPAQUE, HALF});
    // The results are ignored; the calls only fill the three caches that must be gone afterwards.
    image.GetNativeAlphaData(&mDisplay);
    image.GetRLAlphaData();
    image.GetRLAdditiveData(&mDisplay);
    int count = image.mBitsChangedCount;
    image.OnPixelsChanged();
    EXPECT_EQ(image.mBitsChangedCount, count + 1);
    EXPECT_TRUE(image.mAlphaFlagsStale);
    EXPECT_FALSE(image.mNativeAlphaData);
    EXPECT_FALSE(image.mRLAlphaData);
    EXPECT_FALSE(image.mRLAdditiveData);
}

TEST_F(MemoryImageTest, FreeNativeDataKeepsAlphaRunsAndRebuildsPixels)
{
    MemoryImage image(&mApp);
    // Both pixels survive the native round trip unchanged. HALF would not: 255 becomes 128 and
    // returns as 128 x 256 / 129 = 254.
    Fill(image, 2, 1, {OPAQUE, CLEAR});
    image.DropPixels();
    image.GetRLAlphaData();
    image.GetRLAdditiveData(&mDisplay);
    // The native words are the only copy of the pixels here, so mBits has to be rebuilt before
    // they are released. The additive runs go with them, while the alpha runs stay until
    // FreeSoftwareCaches.
    image.FreeNativeData();
    EXPECT_TRUE(image.mBits);
    EXPECT_FALSE(image.mNativeAlphaData);
    EXPECT_FALSE(image.mRLAdditiveData);
    EXPECT_TRUE(image.mRLAlphaData);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{OPAQUE, CLEAR}));
    image.FreeSoftwareCaches();
    EXPECT_FALSE(image.mRLAlphaData);
}

TEST_F(MemoryImageTest, SetPixelsAndClearPixels)
{
    MemoryImage image(&mApp);
    // All six have alpha 0 and a colour, so they come back only if the words are copied without
    // premultiplying.
    std::vector<uint32_t> pixels = {1, 2, 3, 4, 5, 6};
    image.SetPixels(pixels.data(), 3, 2, false);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_EQ(image.mBits[6], PIXEL_GUARD_WORD);
    EXPECT_TRUE(image.mAlphaFlagsStale);
    int count = image.mBitsChangedCount;
    image.SetPixels(image.mBits.get(), 3, 2, false);
    EXPECT_EQ(image.mBitsChangedCount, count) << "its own pixels are not copied onto themselves";
    image.ClearPixels();
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(6, 0));
}

TEST_F(MemoryImageTest, CopyIsDeepAndRegisteredSeparately)
{
    MemoryImage image(&mApp);
    image.mFilePath = "images/ball";
    image.mNumCols = 2;
    image.mDrawn = true;
    Fill(image, 2, 2, {OPAQUE, HALF, CLEAR, OPAQUE});
    image.GetRLAlphaData();
    // Pixels, guard word, run table and cell grid are carried over. The file path, the drawn mark
    // and the texture belong to the source alone.
    MemoryImage copy(image);
    EXPECT_EQ(mApp.mMemoryImages.count(&copy), 1u);
    EXPECT_EQ(mApp.mMemoryImages.count(&image), 1u);
    EXPECT_NE(copy.mBits.get(), image.mBits.get());
    EXPECT_EQ(Pixels(copy), Pixels(image));
    EXPECT_EQ(copy.mBits[4], PIXEL_GUARD_WORD);
    EXPECT_TRUE(copy.mRLAlphaData);
    EXPECT_EQ(copy.mNumCols, 2);
    EXPECT_TRUE(copy.mFilePath.empty());
    EXPECT_FALSE(copy.mDrawn);
    EXPECT_EQ(copy.mTexture, nullptr);

    // A source held only as native data lends its pixels for the copy and gives them up again.
    image.DropPixels();
    MemoryImage fromNative(image);
    EXPECT_FALSE(image.mBits);
    // Compared with the source and not with the filled values, since HALF has changed on its way
    // through the native form.
    EXPECT_EQ(Pixels(fromNative), Pixels(image));
}

TEST_F(MemoryImageTest, ImagesRegisterForTheirLifetime)
{
    {
        MemoryImage onApp(&mApp);
        MemoryImage onGlobal;
        EXPECT_EQ(onGlobal.mApp, &mApp);
        EXPECT_EQ(mApp.mMemoryImages.size(), 2u);
    }
    EXPECT_TRUE(mApp.mMemoryImages.empty());
}

TEST_F(MemoryImageTest, ReapplyStorageHints)
{
    MemoryImage image(&mApp);
    Fill(image, 2, 1, {OPAQUE, HALF});
    image.mWantPalette = true;
    image.mDropBits = true;
    image.ReapplyStorageHints();
    EXPECT_TRUE(image.mColorTable);
    EXPECT_TRUE(image.mNativeAlphaData) << "dropping pixels builds the native copy";
    EXPECT_TRUE(image.mColorIndices) << "in 2D the palette stays until a texture exists";
}

TEST(ImageTest, CellsAndGrid)
{
    Image image;
    image.mWidth = 90;
    image.mHeight = 40;
    image.mNumCols = 3;
    image.mNumRows = 2;
    EXPECT_EQ(image.GetCellWidth(), 30);
    EXPECT_EQ(image.GetCellHeight(), 20);
    // Cells are numbered row by row: 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so it starts at 60,
    // 20.
    EXPECT_EQ(image.GetCellRect(5), Rect(60, 20, 30, 20));
    EXPECT_EQ(image.GetCellRect(1, 0), Rect(30, 0, 30, 20));
    EXPECT_EQ(image.GetAnimCell(100), 0);
    EXPECT_EQ(gEmptyImage.GetWidth(), 0);
    // The empty image still has one column, so dividing its width by the column count stays
    // defined.
    EXPECT_EQ(gEmptyImage.mNumCols, 1);
}

} // namespace
