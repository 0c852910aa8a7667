/*
 * Checks what reaches the window when the display presents a frame, and that the cursor drawn over
 * it leaves no trace. The usual path is Init, drawing into the screen image, Present, then
 * comparing GetPresentedFrame with what was drawn. The cursor tests fill the draw surface with a
 * known pattern, so ExpectScreen can verify the window and ExpectDrawSurfaceClean the surface
 * behind it. Draw size and capturing are set up before Init, and windows smaller than 160 x 120
 * send the frame through the scaling chain.
 */
#include "DisplayFixture.h"

#include <thread>

#include "graphics/Graphics.h"

using namespace Lumo;
using namespace Platform;

namespace {

constexpr uint32_t CURSOR_COLOR = 0xFF00FF00;

// Red is x and green is y, which do not wrap at 160 x 120, so no two pixels are alike and none has
// the cursor's green of 255. At (60, 50) blue is 230 & 0xFC = 0xE4, which gives 0xFF3C32E4.
uint32_t PatternAt(int x, int y)
{
    return 0xFF000000u | static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 |
           static_cast<uint32_t>((x * 3 + y) & 0xFC);
}

class PresentTest : public LumoTest::DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        // This must come after the base SetUp, which resets the fault settings and sets the draw
        // size to 800 x 600.
        CaptureSmallFrames();
    }

    // Every pixel of the draw surface different, so a left-over cursor pixel shows.
    void DrawPattern()
    {
        std::vector<uint32_t> pattern(static_cast<size_t>(mApp.mWidth) * mApp.mHeight);
        for (int y = 0; y < mApp.mHeight; ++y)
            for (int x = 0; x < mApp.mWidth; ++x)
                pattern[static_cast<size_t>(y) * mApp.mWidth + x] = PatternAt(x, y);
        mDisplay->GetScreenImage()->SetPixels(pattern.data(), mApp.mWidth, mApp.mHeight, false);
    }

    void UseCursor()
    {
        std::vector<uint32_t> pixels(10 * 10, CURSOR_COLOR);
        mCursor.SetPixels(pixels.data(), 10, 10, true);
        EXPECT_TRUE(mDisplay->SetCursorImage(&mCursor));
        EXPECT_FALSE(mDisplay->SetCursorImage(&mCursor)) << "the same image again is no change";
    }

    // The window's picture must be the pattern with the cursor's 10 x 10 square centred on (cx, cy) only.
    void ExpectScreen(int cx, int cy)
    {
        PresentedFrame frame = GetPresentedFrame();
        ASSERT_EQ(frame.mWidth, mApp.mWidth);
        ASSERT_EQ(frame.mHeight, mApp.mHeight);
        int wrong = 0;
        for (int y = 0; y < frame.mHeight; ++y)
            for (int x = 0; x < frame.mWidth; ++x) {
                // The square is half open: a centre at x = 60 covers columns 55 to 64.
                bool inCursor = x >= cx - 5 && x < cx + 5 && y >= cy - 5 && y < cy + 5;
                uint32_t expected = inCursor ? CURSOR_COLOR : PatternAt(x, y);
                // ++wrong is reached only for a pixel that differs, so all of them are counted but
                // just the first three are reported.
                if ((frame.mPixels[static_cast<size_t>(y) * frame.mWidth + x] & 0xFFFFFF) !=
                        (expected & 0xFFFFFF) &&
                    ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }

    void ExpectDrawSurfaceClean()
    {
        std::vector<uint32_t> pixels = ReadBack(*mDisplay, mDisplay->mDrawSurface);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(mApp.mWidth) * mApp.mHeight);
        int wrong = 0;
        // The whole value is compared, alpha included, which works because ReadBack returns opaque
        // pixels.
        for (int y = 0; y < mApp.mHeight; ++y)
            for (int x = 0; x < mApp.mWidth; ++x)
                wrong += pixels[static_cast<size_t>(y) * mApp.mWidth + x] != PatternAt(x, y);
        EXPECT_EQ(wrong, 0) << "the next frame starts from a picture without the cursor";
    }

    // TearDown destroys the display before the members of the test go, so the cursor image
    // outlives the display that was given its address.
    MemoryImage mCursor{&mApp};
};

TEST_F(PresentTest, PresentBeforeInitFails)
{
    EXPECT_FALSE(mDisplay->Present());
    Rect part(0, 0, 4, 4);
    EXPECT_FALSE(mDisplay->Present(&part));
    mDisplay->SetCursorPos(3, 3); // nothing to move yet
    EXPECT_EQ(GetPresentedFrame().mCount, 0);
}

TEST_F(PresentTest, TheWindowShowsTheDrawnFrame)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    Graphics g(mDisplay->GetScreenImage());
    g.SetColor(Color(255, 0, 0, 255));
    g.FillRect(0, 0, 80, 120);
    g.SetColor(Color(0, 0, 255, 255));
    g.FillRect(80, 0, 80, 120);
    g.SetColor(Color(255, 255, 255, 128));
    g.FillRect(70, 50, 20, 20);
    ASSERT_TRUE(mDisplay->Present());
    PresentedFrame frame = GetPresentedFrame();
    std::vector<uint32_t> drawn = ReadBack(*mDisplay, mDisplay->mDrawSurface);
    ASSERT_EQ(frame.mPixels.size(), drawn.size());
    // The window has the draw size, so no scaling comes between and the two must agree pixel by
    // pixel.
    for (size_t i = 0; i < drawn.size(); ++i)
        ASSERT_EQ(frame.mPixels[i] & 0xFFFFFF, drawn[i] & 0xFFFFFF) << i;
    EXPECT_EQ(drawn[0], 0xFFFE0000u) << "opaque fills of 32-bit surfaces store 254";
    // (75, 60) lies in the red half, where blue was 0, so white at alpha 128 lifts it to about
    // half of 255.
    EXPECT_EQ(drawn[60 * 160 + 75] & 0xFF, 0x7Fu) << "the half-transparent square blends";
}

TEST_F(PresentTest, FullScreenFlipsA565Frame)
{
    WindowId window = MakeWindow(160, 120);
    ASSERT_EQ(mDisplay->Init(window, false), RESULT_OK) << mDisplay->mErrorString;
    UseCursor();
    // Setting the fields only places the cursor for the next Present, while SetCursorPos would
    // move it on the screen. At (20, 100) it stays clear of the middle column sampled below.
    mDisplay->mCursorX = 20;
    mDisplay->mCursorY = 100;
    Graphics g(mDisplay->GetScreenImage());
    g.SetColor(Color(255, 0, 0, 255));
    g.FillRect(0, 0, 160, 120);
    g.SetColor(Color(0, 255, 0, 255));
    g.FillRect(0, 60, 160, 60);
    ASSERT_TRUE(mDisplay->Present());
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_GT(frame.mWidth, 0);
    // The frame is captured by reference, so the same lambda reads the second frame once the
    // variable is assigned again.
    auto at = [&](int fx, int fy) {
        return frame.mPixels[static_cast<size_t>(fy) * frame.mWidth + fx] & 0xFFFFFF;
    };
    // The frame fills the desktop's height, whatever its width; the renderer widens 565 channels its own way.
    EXPECT_EQ(at(frame.mWidth / 2, frame.mHeight / 4) & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(at(frame.mWidth / 2, frame.mHeight * 3 / 4) & 0xF8F8F8, 0x00F800u);
    EXPECT_EQ(ReadBack(*mDisplay, mDisplay->mDrawSurface)[0], 0xFFF80000u) << "565 red reads back as 248";

    EXPECT_TRUE(mDisplay->mHasOldCursorArea) << "the flipped frame carries the cursor";

    // With a native pop-up showing, the frame is blitted, without the cursor.
    mDisplay->mSettings.mNativePopupShowing = true;
    ASSERT_TRUE(mDisplay->Present());
    frame = GetPresentedFrame();
    EXPECT_EQ(at(frame.mWidth / 2, frame.mHeight / 4) & 0xF8F8F8, 0xF80000u);
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
}

TEST_F(PresentTest, APartialPresentThroughAChainShowsTheWholeFrame)
{
    ASSERT_EQ(InitWindowed(40, 30), RESULT_OK);
    ASSERT_NE(mDisplay->mScaleSurfaces[0], nullptr);
    Graphics g(mDisplay->GetScreenImage());
    g.SetColor(Color(255, 0, 0, 255));
    g.FillRect(0, 0, 160, 120);
    ASSERT_TRUE(mDisplay->Present());
    g.SetColor(Color(0, 0, 255, 255));
    g.FillRect(0, 0, 40, 40);
    // The part is given in draw coordinates. The window is a quarter of the draw size, so 40 x 40
    // covers only 10 x 10 window pixels: (2, 2) turns blue and (20, 20) must keep the red of the
    // first frame.
    Rect part(0, 0, 40, 40);
    ASSERT_TRUE(mDisplay->Present(&part));
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_EQ(frame.mWidth, 40);
    EXPECT_EQ(frame.mPixels[2 * 40 + 2] & 0xFFFFFF, 0x0000FEu);
    EXPECT_EQ(frame.mPixels[20 * 40 + 20] & 0xFFFFFF, 0xFE0000u)
        << "the part is not stretched over the window";
}

TEST_F(PresentTest, ACursorMovedLessThanItsSizeLeavesNoTrace)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    DrawPattern();
    UseCursor();
    mDisplay->mCursorX = 60;
    mDisplay->mCursorY = 50;
    ASSERT_TRUE(mDisplay->Present());
    EXPECT_TRUE(mDisplay->mHasOldCursorArea);
    ExpectScreen(60, 50);
    ExpectDrawSurfaceClean();

    // Between frames the cursor moves on the screen itself, by less than its 64-pixel areas.
    mDisplay->SetCursorPos(67, 54);
    ExpectScreen(67, 54);
    mDisplay->SetCursorPos(40, 30);
    ExpectScreen(40, 30);

    // The next frame starts from the clean picture and draws the cursor where it is now.
    ASSERT_TRUE(mDisplay->Present());
    ExpectScreen(40, 30);
    ExpectDrawSurfaceClean();

    // A move from another thread waits for the window's thread.
    std::thread([&] { mDisplay->SetCursorPos(45, 33); }).join();
    EXPECT_EQ(mDisplay->mCursorX, 45);
    ExpectScreen(40, 30);
    mDisplay->ShowPendingCursor();
    ExpectScreen(45, 33);
}

TEST_F(PresentTest, ACursorAtTheEdgeIsClipped)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    DrawPattern();
    UseCursor();
    // The square spans x = -3 to 6 and y = 113 to 122, of which columns 0 to 6 and rows 113 to 119
    // are on the screen. Both saving and restoring have to work with that clipped part.
    mDisplay->mCursorX = 2;
    mDisplay->mCursorY = 118;
    ASSERT_TRUE(mDisplay->Present());
    ExpectScreen(2, 118);
    ExpectDrawSurfaceClean();
    mDisplay->SetCursorPos(158, 1);
    ExpectScreen(158, 1);
    mDisplay->SetCursorPos(150, 3);
    ExpectScreen(150, 3);
}

TEST_F(PresentTest, ThroughAChainTheCursorIsDrawnAtClientScale)
{
    ASSERT_EQ(InitWindowed(80, 60), RESULT_OK);
    DrawPattern();
    UseCursor();
    mDisplay->mCursorX = 78; // the client's corner, past the draw surface's scale
    mDisplay->mCursorY = 58;
    ASSERT_TRUE(mDisplay->Present());
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_EQ(frame.mWidth, 80);
    // The cursor position counts window pixels, so it is looked up unscaled in the 80 x 60 frame.
    EXPECT_EQ(frame.mPixels[58 * 80 + 78] & 0xFFFFFF, CURSOR_COLOR & 0xFFFFFF);
    // The picture itself is halved, so window pixel (10, 10) shows draw pixel (20, 20).
    EXPECT_EQ(frame.mPixels[10 * 80 + 10] & 0xFFFFFF, PatternAt(20, 20) & 0xFFFFFF);
    ExpectDrawSurfaceClean();
}

TEST_F(PresentTest, WithoutACursorImageNothingIsSaved)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    DrawPattern();
    mDisplay->mCursorX = 60;
    mDisplay->mCursorY = 50;
    ASSERT_TRUE(mDisplay->Present());
    // With no image set there is nothing to draw over the frame, so no area is saved and the
    // pattern shows at the cursor position.
    EXPECT_FALSE(mDisplay->mHasOldCursorArea);
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_EQ(frame.mWidth, 160);
    EXPECT_EQ(frame.mPixels[50 * 160 + 60] & 0xFFFFFF, PatternAt(60, 50) & 0xFFFFFF);
}

TEST_F(PresentTest, WindowedVerticalSyncFallsBackAfterThreeScanLineFailures)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    mDisplay->mSettings.mWaitForVSync = true;
    mDisplay->mSettings.mAllowWindowedVSync = true;
    DrawPattern();
    for (int frame = 1; frame <= 4; ++frame) {
        ASSERT_TRUE(mDisplay->Present());
        // The counter goes 1, 2, 3 and stays at 3 in the fourth frame, and a failed scan line read
        // does not make Present fail.
        EXPECT_EQ(mDisplay->mScanLineFailures, std::min(frame, 3)) << "the layer has no scan line";
        // A centre at (-100, -100) puts the square outside the frame, so the whole window must
        // show the pattern.
        ExpectScreen(-100, -100);
    }
}

TEST_F(PresentTest, LostSurfacesFailThePresentation)
{
    ASSERT_EQ(InitWindowed(160, 120), RESULT_OK);
    // Set after Init, so that it is the presentation which meets the lost surfaces and not the
    // setup.
    GetDirectDrawFaults().mSurfacesLost = true;
    EXPECT_FALSE(mDisplay->Present());
    EXPECT_EQ(mDisplay->mErrorString, "Redraw Windowed: DDERR_SURFACELOST");
    // The flag has to be cleared on the failing path as well as after a successful redraw.
    EXPECT_FALSE(mDisplay->mInRedraw);
}

} // namespace
