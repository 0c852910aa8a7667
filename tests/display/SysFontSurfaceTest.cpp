/*
 * Draws text through Graphics and SysFont onto a display surface and into memory images, then
 * judges the result by which pixels changed. SetUp pins a font family to one file before a test
 * creates its font, so the glyphs do not depend on the system's font choice. The tests compare the
 * two paths' bounds, check clip and shadow, and cover an image that gets no surface.
 */
#include "DisplayFixture.h"

#include <climits>

#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "platform/FontEngine.h"

using namespace Lumo;
using namespace Platform;

namespace {

constexpr const char* DEJAVU_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* PINNED = "Surface Test Sans";

struct Box
{
    // Starts inside out, so the first lit pixel sets all four sides. Right and bottom are
    // inclusive, and a right of -1 means nothing was lit.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};

Box LitBox(const uint32_t* pixels, int width, int height)
{
    Box box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[y * width + x] & 0xFFFFFF) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class SysFontSurfaceTest : public LumoTest::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        PinFontFamily(PINNED, DEJAVU_FILE);
        mApp.mWidth = 120;
        mApp.mHeight = 40;
    }
    void TearDown() override
    {
        PinFontFamily(PINNED, "");
        DisplayFixture::TearDown();
    }
};

TEST_F(SysFontSurfaceTest, TextGoesOntoTheSurfaceOnePixelBelowTheMemoryPath)
{
    ASSERT_EQ(InitWindowed(120, 40), RESULT_OK);
    SysFont font(&mApp, PINNED, 12, SysFont::ANSI_CHARSET);
    ASSERT_NE(font.mFace, nullptr);

    DDImage* screen = mDisplay->GetScreenImage();
    Graphics onScreen(screen);
    onScreen.SetColor(Color(0, 0, 0, 255));
    onScreen.FillRect(0, 0, 120, 40);
    // Holds the lock across DrawString, which must cope with a surface that is already locked and
    // leave it so.
    ASSERT_TRUE(screen->LockSurface()) << "a drawing pass holds the surface locked";
    onScreen.Translate(3, 2);
    onScreen.SetFont(&font);
    onScreen.SetColor(Color(255, 255, 255, 255));
    onScreen.DrawString("Hello", 10, 20);
    EXPECT_EQ(screen->mLockCount, 1);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    // Asks the surface itself, since mLockCount alone would not show that the real lock was lost.
    EXPECT_EQ(screen->mSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY)
        << "locked again after the text";
    EXPECT_TRUE(screen->UnlockSurface());
    // Checked before GetPixels below, which may bring the pixels back into memory.
    EXPECT_FALSE(screen->mBits) << "the surface holds the only current pixels";

    MemoryImage memory(&mApp);
    memory.SetPixels(nullptr, 120, 40, false);
    Graphics inMemory(&memory);
    inMemory.SetColor(Color(0, 0, 0, 255));
    inMemory.FillRect(0, 0, 120, 40);
    // The same offset, font and text position as on the surface, so a difference in the boxes
    // comes from the drawing path alone.
    inMemory.Translate(3, 2);
    inMemory.SetFont(&font);
    inMemory.SetColor(Color(255, 255, 255, 255));
    inMemory.DrawString("Hello", 10, 20);

    Box onSurface = LitBox(screen->GetPixels(), 120, 40);
    Box fromMemory = LitBox(memory.GetPixels(), 120, 40);
    // Two empty boxes would agree on left and right, and adding 1 to an untouched top of INT_MAX
    // would overflow.
    ASSERT_GE(fromMemory.right, 0) << "the memory path drew";
    EXPECT_EQ(onSurface.left, fromMemory.left);
    EXPECT_EQ(onSurface.right, fromMemory.right);
    EXPECT_EQ(onSurface.top, fromMemory.top + 1);
    EXPECT_EQ(onSurface.bottom, fromMemory.bottom + 1);
}

TEST_F(SysFontSurfaceTest, TheClipAndTheShadowHold)
{
    ASSERT_EQ(InitWindowed(120, 40), RESULT_OK);
    SysFont font(&mApp, PINNED, 12, SysFont::ANSI_CHARSET);
    font.mShadow = true;
    DDImage* screen = mDisplay->GetScreenImage();
    Graphics g(screen);
    g.SetColor(Color(0, 0, 255, 255));
    g.FillRect(0, 0, 120, 40);
    g.SetClipRect(0, 0, 30, 40);
    g.SetFont(&font);
    g.SetColor(Color(255, 0, 0, 255));
    g.DrawString("WWWWWWWW", 2, 20);
    const uint32_t* pixels = screen->GetPixels();
    int red = 0, shadow = 0, outside = 0;
    // Opaque fills of a 32-bit surface store 254 per full channel.
    const uint32_t background = 0x0000FE;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            // Only nearly full red without green or blue counts as text; a stored 0xFE0000 passes.
            // Edge pixels blended with the blue fall into no count.
            uint32_t p = pixels[y * 120 + x] & 0xFFFFFF;
            if (x >= 30)
                outside += p != background;
            else if ((p >> 16) >= 0xF0 && (p & 0xFFFF) == 0)
                ++red;
            else if (p == 0x000000)
                ++shadow;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(shadow, 0) << "a black copy below and to the right";
    // Columns 30 to 119 must hold the exact background, so neither text nor shadow crosses the
    // clip.
    EXPECT_EQ(outside, 0);
}

TEST_F(SysFontSurfaceTest, AnImageThatCannotHaveASurfaceTakesTheMemoryPath)
{
    ASSERT_EQ(InitWindowed(120, 40), RESULT_OK);
    SysFont font(&mApp, PINNED, 12, SysFont::ANSI_CHARSET);
    DDImage image(mDisplay.get());
    // Half-clear black: the alpha keeps the image from getting a surface, and the zero colour
    // means that any lit pixel found later came from the text.
    std::vector<uint32_t> halfClear(60 * 20, 0x80000000);
    image.SetPixels(halfClear.data(), 60, 20, true);
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255, 255));
    g.DrawString("Hi", 2, 15);
    EXPECT_EQ(image.mSurface, nullptr);
    EXPECT_GE(LitBox(image.GetPixels(), 60, 20).right, 0) << "the text is there";
}

} // namespace
