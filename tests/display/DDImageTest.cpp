/*
 * Checks what an image does when the application has no DDInterface, so that its picture stays in
 * memory. The fixture gives the application a NativeDisplay in 565 format, the form that dropped
 * pixels are converted to.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/LumoAppBase.h"
#include "display/DDImage.h"
#include "graphics/NativeDisplay.h"

using namespace Lumo;

namespace {

class DDImageTest : public ::testing::Test
{
protected:
    DDImageTest()
    {
        mDisplay.SetPixelFormat(16, 0xF800, 0x07E0, 0x001F);
        mApp.mNativeDisplay = &mDisplay;
    }
    LumoAppBase mApp;
    NativeDisplay mDisplay;
};

TEST_F(DDImageTest, WithoutASurfaceItIsAMemoryImage)
{
    // No application is passed in, yet the image must find mApp and register with it.
    DDImage image;
    EXPECT_EQ(image.mApp, &mApp);
    EXPECT_EQ(mApp.mMemoryImages.count(&image), 1u);
    EXPECT_FALSE(image.mAdopted);
    EXPECT_FALSE(image.mWantSurface);
    EXPECT_EQ(image.mLockCount, 0);

    // 0xF8, 0xFC and 0xF8 fit in 5, 6 and 5 bits without loss, so the first pixel survives the
    // trip through 565 unchanged.
    std::vector<uint32_t> pixels = {0xFFF8FCF8, 0x00FFFFFF, 0x80FF0000, 0xFF000000};
    image.SetPixels(pixels.data(), 2, 2, true);
    image.FillRect(Rect(1, 1, 1, 1), Color(0, 0, 255, 255), 0);
    EXPECT_EQ(image.GetPixels()[3], 0xFF0000FFu);

    // Dropping pixels keeps the picture as 565 native data.
    image.DropPixels();
    EXPECT_TRUE(image.mDropBits);
    EXPECT_FALSE(image.mBits);
    ASSERT_TRUE(image.mNativeAlphaData);
    EXPECT_EQ(image.GetPixels()[0], 0xFFF8FCF8u);
}

TEST_F(DDImageTest, AllocateKeepsTheAlphaFlags)
{
    DDImage image;
    uint32_t opaque[4] = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000};
    image.SetPixels(opaque, 2, 2, true);
    // The new pixels are 0, yet the flags stay as the opaque picture left them, while MemoryImage
    // sets both.
    image.Allocate(3, 3);
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetPixels()[8], 0u);

    MemoryImage plain(&mApp);
    plain.SetPixels(opaque, 2, 2, true);
    plain.Allocate(3, 3);
    EXPECT_TRUE(plain.mHasTrans);
    EXPECT_TRUE(plain.mHasAlpha);
}

TEST_F(DDImageTest, AdoptedImagesNeverDropPixels)
{
    DDImage image;
    uint32_t pixel = 0xFF123456;
    image.SetPixels(&pixel, 1, 1, true);
    // The native data must exist before mAdopted is set, or the calls below would have nothing to
    // keep.
    image.GetNativeAlphaData(&mDisplay);
    image.mAdopted = true;
    image.DropPixels();
    EXPECT_FALSE(image.mDropBits);
    EXPECT_TRUE(image.mBits);
    image.FreeNativeData();
    image.FreeAllCaches();
    EXPECT_TRUE(image.mNativeAlphaData);
    image.mAdopted = false;
    // The same call frees the data once the flag is off, so mAdopted was what held it.
    image.FreeAllCaches();
    EXPECT_FALSE(image.mNativeAlphaData);
}

TEST_F(DDImageTest, NoImageIsTheScreenWithoutADisplay)
{
    DDImage image;
    MemoryImage plain(&mApp);
    EXPECT_FALSE(IsScreenImage3D(&image));
    EXPECT_FALSE(IsScreenImage3D(&plain));
    EXPECT_FALSE(IsScreenImage3D(nullptr));
}

} // namespace
