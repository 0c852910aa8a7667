/*
 * Checks how an image moves its picture between 32-bit memory pixels and a DirectDraw surface, at
 * desktop depths of 16 and 32 bits. A test first calls Start, which sets the depth and initializes
 * the display, and only then builds images on mDisplay. SetPixels fills the memory side; creating
 * a surface, drawing or dropping pixels moves the picture to the surface, and GetPixels brings it
 * back. The checks look at mSurface and mBits to see which side holds the picture, and at raw
 * surface values, the colour key and the lock count.
 */
#include "DisplayFixture.h"

#include <cstdlib>
#include <cstring>

#include "graphics/Graphics.h"

using namespace Lumo;
using namespace Platform;

namespace {

class DDImageSurfaceTest : public LumoTest::DisplayFixture
{
protected:
    // The depth has to be set before Init, which takes its pixel format from the desktop. A second
    // call in one test replaces the window and initializes the same display anew.
    void Start(int depth)
    {
        GetDirectDrawFaults().mDesktopDepth = depth;
        ASSERT_EQ(InitWindowed(), RESULT_OK) << mDisplay->mErrorString;
        ASSERT_EQ(mDisplay->mRGBBits, depth);
    }

    // The raw surface value at (x, y).
    static uint32_t SurfaceValue(DDImage& image, int x, int y)
    {
        // ASSERT_ macros return without a value and so fit only void functions, which is why this
        // helper uses EXPECT_.
        EXPECT_TRUE(image.LockSurface());
        // mPitch counts bytes, so the row is found on a byte pointer; only the cast to 16 or 32
        // bits afterwards lets x count pixels.
        const auto* row = static_cast<const uint8_t*>(image.mLockDesc.mSurface) + y * image.mLockDesc.mPitch;
        uint32_t value = image.mLockDesc.mPixelFormat.mRGBBitCount == 16
                             ? reinterpret_cast<const uint16_t*>(row)[x]
                             : reinterpret_cast<const uint32_t*>(row)[x];
        image.UnlockSurface();
        return value;
    }

    static uint32_t Key(DDImage& image)
    {
        DDColorKey key;
        EXPECT_EQ(image.mSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
        // A colour key is a range from mLow to mHigh; equal ends mean that exactly one value is
        // transparent.
        EXPECT_EQ(key.mLow, key.mHigh);
        return key.mLow;
    }
};

TEST_F(DDImageSurfaceTest, TheColourKeyAvoidsVisibleColours)
{
    // The first transparent pixel is black, and opaque black is in the picture too.
    struct Case
    {
        int depth;
        uint32_t extra; // one more opaque pixel
        // With 0xFFFFFFFF at 32 bits the visible values are 0, 0xFFFFFF and 0xFF0000. Opaque black
        // takes the transparent pixel's own 0, so the key becomes 1; with 0xFF000001 in the
        // picture 1 is taken too and it becomes 2.
        uint32_t key;
    } cases[] = {
        {32, 0xFFFFFFFF, 0x000001}, // the lowest free value overall
        {32, 0xFF000001, 0x000002},
        {16, 0xFFFFFFFF, 0xFFE0}, // the lowest free value of the highest group with room
        {16, 0xFFF8FC00, 0xFFE1}, // 0xFFE0 is visible
        {16, 0xFF000000, 0xFFE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Start(c.depth);
        DDImage image(mDisplay.get());
        // At 16 bits 0xFFF8FC00 packs to 31 << 11 | 63 << 5 = 0xFFE0, the start of the last 32
        // values, so the key moves on to 0xFFE1.
        uint32_t pixels[4] = {0x00000000, 0xFF000000, c.extra, 0xFFFF0000};
        image.SetPixels(pixels, 2, 2, true);
        ASSERT_TRUE(image.mHasTrans);
        ASSERT_TRUE(image.CreateKeyedSurface());
        EXPECT_EQ(Key(image), c.key);
        EXPECT_EQ(SurfaceValue(image, 0, 0), c.key) << "the transparent pixel is stored as the key";
        EXPECT_EQ(SurfaceValue(image, 1, 0), 0u) << "opaque black stays black";
    }

    // Without a collision the first candidate is kept: here a transparent pixel's own colour.
    Start(32);
    DDImage image(mDisplay.get());
    uint32_t pixels[2] = {0xFF000000, 0x00123456};
    image.SetPixels(pixels, 2, 1, true);
    ASSERT_TRUE(image.CreateKeyedSurface());
    EXPECT_EQ(Key(image), 0x123456u);
}

TEST_F(DDImageSurfaceTest, AFullSixteenBitPictureKeepsTheFirstCandidate)
{
    Start(16);
    // A transparent pixel, then one opaque pixel of every 565 value.
    std::vector<uint32_t> pixels(256 * 257, 0);
    // Row 0 stays transparent black and value v sits at 256 + v. The channels are shifted up with
    // zero low bits, so packing to 565 gives v again: 0x07E0 becomes g = 63 << 2 = 252 and returns
    // as 63 << 5.
    for (uint32_t v = 0; v < 65536; ++v) {
        uint32_t r = (v >> 11) << 3, g = ((v >> 5) & 63) << 2, b = (v & 31) << 3;
        pixels[256 + v] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    DDImage image(mDisplay.get());
    image.SetPixels(pixels.data(), 256, 257, true);
    ASSERT_TRUE(image.CreateKeyedSurface());
    // All 65536 values are visible, so there is no free one to move to and the transparent pixel's
    // own 0 stays the key.
    EXPECT_EQ(Key(image), 0u);
    EXPECT_EQ(SurfaceValue(image, 0, 1), 0u) << "opaque black now matches the key";
}

TEST_F(DDImageSurfaceTest, SurfaceOnlyPicturesReadBackOpaque)
{
    Start(16);
    DDImage image(mDisplay.get());
    uint32_t pixels[2] = {0xFFFF0000, 0x00000000};
    image.SetPixels(pixels, 2, 1, true);
    // With mWantSurface set, DropPixels creates the surface and lets go of the memory bits instead
    // of keeping native data in memory.
    image.mWantSurface = true;
    image.DropPixels();
    ASSERT_NE(image.mSurface, nullptr);
    EXPECT_FALSE(image.mBits) << "the surface holds the only copy";
    uint32_t* back = image.GetPixels();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], 0xFFF80000u) << "a 565 channel of 31 reads back as 248";
    uint32_t key = Key(image);
    // The 565 channels move to the top of their 8-bit places: red down 11 and up 16 + 3, green up
    // 8 + 2, blue up 3.
    EXPECT_EQ(back[1], 0xFF000000u | (key >> 11) << 19 | ((key >> 5) & 63) << 10 | (key & 31) << 3)
        << "the transparent pixel comes back as the opaque key colour";
    // Index 2 is one past the 2 x 1 picture, so the buffer made for the read-back must hold one
    // word more than the pixels.
    EXPECT_EQ(back[2], 0x4BEEFADEu) << "the guard word";
}

TEST_F(DDImageSurfaceTest, NestedLocksLockOnce)
{
    Start(32);
    DDImage image(mDisplay.get());
    uint32_t pixel = 0xFF102030;
    image.SetPixels(&pixel, 1, 1, true);
    ASSERT_TRUE(image.LockSurface());
    ASSERT_TRUE(image.LockSurface());
    EXPECT_EQ(image.mLockCount, 2);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    // The raw surface is asked directly, past the image's own count, which shows whether the
    // surface itself is held.
    EXPECT_EQ(image.mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_TRUE(image.UnlockSurface());
    EXPECT_EQ(image.mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY) << "still held";
    EXPECT_TRUE(image.UnlockSurface());
    ASSERT_EQ(image.mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK)
        << "the last unlock released it";
    // This lock was taken on the surface itself and is not in mLockCount, so it has to be released
    // there too.
    image.mSurface->Unlock(nullptr);
    EXPECT_FALSE(image.UnlockSurface()) << "no lock left to release";
}

TEST_F(DDImageSurfaceTest, PartialAlphaNeverReachesASurface)
{
    Start(32);
    DDImage image(mDisplay.get());
    uint32_t pixels[2] = {0x80FFFFFF, 0xFF000000};
    image.SetPixels(pixels, 2, 1, true);
    // A colour key can only make a pixel fully transparent, so alpha 0x80 cannot be stored and the
    // creation fails.
    EXPECT_FALSE(image.CreateKeyedSurface());
    image.mWantSurface = true;
    image.DropPixels();
    EXPECT_EQ(image.mSurface, nullptr);
    EXPECT_TRUE(image.mNativeAlphaData) << "the memory image's drop";
    EXPECT_EQ(image.GetPixels()[0] >> 24, 0x80u);
}

TEST_F(DDImageSurfaceTest, DrawingGoesToTheSurfaceAndDropsTheSoftwareCopy)
{
    Start(32);
    DDImage image(mDisplay.get());
    std::vector<uint32_t> pixels(16, 0xFF000000);
    image.SetPixels(pixels.data(), 4, 4, true);
    image.FillRect(Rect(1, 1, 2, 2), Color(0, 0, 255, 255), 0);
    ASSERT_NE(image.mSurface, nullptr);
    EXPECT_FALSE(image.mBits);
    image.DrawLine(0, 3, 3, 3, Color(0, 255, 0, 255), 0);
    EXPECT_EQ(SurfaceValue(image, 1, 1), 0x0000FEu) << "opaque fills of 32-bit surfaces store 254";
    EXPECT_EQ(SurfaceValue(image, 2, 3), 0x00FE00u);
    EXPECT_EQ(SurfaceValue(image, 0, 0), 0u);

    // A change on the memory side releases the surface; the memory copy is the picture then.
    image.GetPixels()[0] = 0xFFFFFFFF;
    image.OnPixelsChanged();
    EXPECT_EQ(image.mSurface, nullptr);
    // Index 5 is (1, 1) in a picture 4 wide. It holds 254 and not 255 because the memory copy was
    // read back from the surface.
    EXPECT_EQ(image.GetPixels()[5], 0xFF0000FEu);

    // Moving to video memory keeps the picture.
    ASSERT_TRUE(image.GenerateSurface());
    image.DropSoftwareCopies();
    // The surface holds the only copy here, so the switch has to read it back before releasing it.
    image.SetVideoMemory(true);
    EXPECT_EQ(image.mSurface, nullptr);
    ASSERT_TRUE(image.mBits);
    EXPECT_EQ(image.mBits[0], 0xFFFFFFFFu);
    image.SetVideoMemory(true);
    EXPECT_TRUE(image.mBits) << "the same value again changes nothing";
}

TEST_F(DDImageSurfaceTest, ImagesWithAlphaStillTakeTheDrawsWithoutASurfacePath)
{
    Start(32);
    MemoryImage source(&mApp);
    std::vector<uint32_t> ramp(4 * 4);
    // Red grows with x and blue with y, so a pixel tells where it came from: (3, 2) is 0xFFC00080.
    for (int i = 0; i < 16; ++i)
        ramp[i] =
            0xFF000000u | static_cast<uint32_t>(i % 4) * 0x400000u | static_cast<uint32_t>(i / 4) * 0x40u;
    source.SetPixels(ramp.data(), 4, 4, true);
    Rect whole(0, 0, 4, 4);
    Rect clip(0, 0, 8, 8);

    struct Case
    {
        const char* name;
        void (*draw)(DDImage&, MemoryImage&, const Rect&, const Rect&);
        bool mirrored;
    } cases[] = {
        {"mirrored",
         [](DDImage& d, MemoryImage& s, const Rect& w, const Rect&) {
             d.BlitMirrored(&s, 0, 0, w, Color::White, 0);
         },
         true},
        {"stretched mirrored",
         [](DDImage& d, MemoryImage& s, const Rect& w, const Rect& c) {
             d.BlitStretchedMirrored(&s, w, w, c, Color::White, 0, true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDImage dest(mDisplay.get());
        std::vector<uint32_t> background(64, 0xFF000000);
        // Index 63 is (7, 7), outside the 4 x 4 area drawn below, so the draw cannot remove the
        // partial alpha.
        background[63] = 0x80000000; // partial alpha: never a surface
        dest.SetPixels(background.data(), 8, 8, true);
        c.draw(dest, source, whole, clip);
        EXPECT_EQ(dest.mSurface, nullptr);
        const uint32_t* bits = dest.GetPixels();
        int drawn = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                uint32_t want = ramp[static_cast<size_t>(y) * 4 + (c.mirrored ? 3 - x : x)];
                uint32_t got = bits[y * 8 + x];
                // Red and blue may be off by 1. Green is 0 throughout the source and is not
                // compared.
                drawn += std::abs(int(got >> 16 & 0xFF) - int(want >> 16 & 0xFF)) <= 1 &&
                         std::abs(int(got & 0xFF) - int(want & 0xFF)) <= 1;
            }
        EXPECT_EQ(drawn, 16);
    }
}

TEST_F(DDImageSurfaceTest, GivingTheSurfaceBackKeepsThePicture)
{
    Start(32);
    uint32_t pixels[2] = {0xFF102030, 0xFF405060};

    // Surface only: the picture is read back before the surface goes.
    DDImage only(mDisplay.get());
    only.SetPixels(pixels, 2, 1, true);
    only.mWantSurface = true;
    only.DropPixels();
    ASSERT_FALSE(only.mBits);
    only.DeleteSurface();
    EXPECT_EQ(only.mSurface, nullptr);
    ASSERT_TRUE(only.mBits);
    EXPECT_EQ(only.mBits[1], 0xFF405060u);

    // In 3D mode dropping pixels hands the picture back to memory.
    DDImage keyed(mDisplay.get());
    keyed.SetPixels(pixels, 2, 1, true);
    ASSERT_TRUE(keyed.GenerateSurface());
    keyed.DropSoftwareCopies();
    // The flag is set only around DropPixels, so the rest of the test runs in 2D mode again.
    mDisplay->mIs3D = true;
    keyed.DropPixels();
    mDisplay->mIs3D = false;
    EXPECT_EQ(keyed.mSurface, nullptr);
    EXPECT_EQ(keyed.GetPixels()[0], 0xFF102030u);

    // Palettizing releases the surface: the colour table holds the picture.
    DDImage palette(mDisplay.get());
    palette.SetPixels(pixels, 2, 1, true);
    ASSERT_TRUE(palette.GenerateSurface());
    EXPECT_TRUE(palette.ConvertToPalette());
    EXPECT_EQ(palette.mSurface, nullptr);
    EXPECT_TRUE(palette.mColorTable);

    // An image that outlives its display keeps its picture in memory.
    only.mWantSurface = true;
    only.DropPixels();
    ASSERT_NE(only.mSurface, nullptr);
    // The images are locals of the test and are destroyed after the display, so the display must
    // hand the picture back and clear their pointer to it as it goes.
    mDisplay.reset();
    EXPECT_EQ(only.mDDInterface, nullptr);
    EXPECT_EQ(only.mSurface, nullptr);
    EXPECT_EQ(only.GetPixels()[0], 0xFF102030u);
}

} // namespace
