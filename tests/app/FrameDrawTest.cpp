/*
 * Tests when a frame is drawn and presented, and what the debug displays show, against a fake
 * display and a test clock. The fixture initialises a headless application with one painter
 * widget; tests then call Redraw or UpdateAppStep and read the fake's counters. Time moves when a
 * test advances the clock, when the painter spends time in a draw, or when the application itself
 * waits. That makes hold-offs and waits exact to the millisecond.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestSupport.h"
#include "display/TexturePieces.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using AppTest::HeadlessApp;

namespace {

// A widget that marks itself dirty when told to and can make a frame take time.
struct Painter : Widget
{
    void Draw(Graphics*) override
    {
        if (mClock != nullptr)
            mClock->Advance(mDrawMs);
    }
    // While this is null a draw takes no time.
    Platform::TestClock* mClock = nullptr;
    uint32_t mDrawMs = 0;
};

class FrameDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mApp.Init();
        // The fake display comes from Init, and the tests use it without a check of their own.
        ASSERT_NE(mApp.mFake, nullptr);
        mPainter.Resize(0, 0, 50, 50);
        mPainter.mClock = &mClock;
        mApp.mWidgetManager->AddWidget(&mPainter);
        mApp.mMainLoopRunning = true;
    }
    // The painter is destroyed before the application, as it is declared after it, so the widget
    // manager must let go of it here.
    void TearDown() override { mApp.mWidgetManager->RemoveWidget(&mPainter); }

    // Declared first, so the test clock is in place before the application is built and outlasts
    // it.
    Platform::TestClock mClock{10000};
    HeadlessApp mApp;
    Painter mPainter;
};

TEST_F(FrameDrawTest, AnUnchangedScreenIsPresentedOnlyOnceASecond)
{
    ASSERT_TRUE(mApp.Redraw());
    const int presents = mApp.mFake->mPresents;
    // 99 steps of 10 ms stop at 990 ms, just short of a second; the 20 ms afterwards make it 1010.
    for (int ms = 0; ms < 990; ms += 10) {
        mClock.Advance(10);
        EXPECT_FALSE(mApp.Redraw()) << ms;
    }
    EXPECT_EQ(mApp.mFake->mPresents, presents);
    EXPECT_TRUE(mApp.mLastDrawEmpty);
    mClock.Advance(20);
    EXPECT_TRUE(mApp.Redraw()) << "a second has passed";
    EXPECT_EQ(mApp.mFake->mPresents, presents + 1);
    // A dirty widget is presented at once.
    mClock.Advance(10);
    mPainter.MarkDirty();
    EXPECT_TRUE(mApp.Redraw());
}

// A 40 ms frame holds off the next for 75 ms, 35 more than its length. A 5 ms frame holds it off
// for 50, more than the 40 that 5 + 35 would give, so a short frame does not follow the plain sum.
TEST_F(FrameDrawTest, WhileLoadingAFrameHoldsOffTheNextByItsLengthPlusAGap)
{
    struct Case
    {
        uint32_t mDrawMs;
        uint32_t mHoldOff;
    } cases[] = {{5, 50}, {40, 75}};
    for (const Case& c : cases) {
        mApp.mLoadingStarted = true;
        mApp.mLoadingFinished = false;
        // Starting from the present time makes the difference below the hold-off alone, whatever
        // the case before left behind.
        mApp.mNextDrawAllowed = mClock.Now();
        const uint32_t allowed = mApp.mNextDrawAllowed;
        mPainter.mDrawMs = c.mDrawMs;
        mPainter.MarkDirty();
        ASSERT_TRUE(mApp.Redraw());
        EXPECT_EQ(mApp.mNextDrawAllowed - allowed, c.mHoldOff) << c.mDrawMs << " ms frame";
        mPainter.mDrawMs = 0;
        mPainter.MarkDirty();
        EXPECT_FALSE(mApp.Redraw()) << "held off";
        // Set to the exact moment, so this also checks that the limit itself is late enough.
        mClock.Set(mApp.mNextDrawAllowed);
        mPainter.MarkDirty();
        EXPECT_TRUE(mApp.Redraw());
    }
    // Outside loading the next frame may come at once.
    mApp.mLoadingFinished = true;
    mClock.Set(mApp.mNextDrawAllowed);
    mPainter.MarkDirty();
    ASSERT_TRUE(mApp.Redraw());
    EXPECT_EQ(mApp.mNextDrawAllowed, mClock.Now());
}

TEST_F(FrameDrawTest, ALostDisplayIsRecoveredAtMostOnceASecondWhileInactive)
{
    // Presentations now fail, which marks the display as lost; mInits counts the attempts to set
    // it up again. The first comes at once, and the next only after 900 + 200 ms.
    mApp.mFake->mPresentOk = false;
    mApp.mAppActive = false;
    const int inits = mApp.mFake->mInits;
    mPainter.MarkDirty();
    mApp.Redraw();
    EXPECT_TRUE(mApp.mDisplayLost);
    EXPECT_EQ(mApp.mFake->mInits, inits + 1);
    for (int i = 0; i < 9; ++i) {
        mClock.Advance(100);
        mApp.Redraw();
    }
    EXPECT_EQ(mApp.mFake->mInits, inits + 1) << "not again within the second";
    mClock.Advance(200);
    mApp.Redraw();
    EXPECT_EQ(mApp.mFake->mInits, inits + 2);

    // An active program retries on every frame; a good presentation ends it.
    mApp.mAppActive = true;
    mApp.Redraw();
    EXPECT_EQ(mApp.mFake->mInits, inits + 3);
    mApp.mFake->mPresentOk = true;
    mApp.Redraw();
    EXPECT_FALSE(mApp.mDisplayLost);
    // Setting up the display again may bring a new screen image, so the widget manager has to be
    // drawing into the current one.
    EXPECT_EQ(mApp.mWidgetManager->mImage, mApp.mFake->GetScreenImage());
}

TEST_F(FrameDrawTest, EmulatedVerticalSyncInAWindowWaitsOutTheRefreshPeriod)
{
    mApp.mWaitForVSync = true;
    mPainter.MarkDirty();
    ASSERT_TRUE(mApp.Redraw());
    const uint32_t first = mApp.mLastDrawTime;
    // Only 3 ms have passed since the last frame, so Redraw has to wait out the rest of the period
    // on the test clock before it draws.
    mClock.Advance(3);
    mPainter.MarkDirty();
    ASSERT_TRUE(mApp.Redraw());
    EXPECT_EQ(mApp.mLastDrawTime - first, static_cast<uint32_t>(mApp.mFake->GetRefreshPeriodMs()));
}

TEST_F(FrameDrawTest, TheDesktopsIdleTimeStopsUpdatesAndFramesUntilInputArrives)
{
    Platform::SetScreenSaverForTest(60, false);
    // The layer keeps the time of the last input it saw, which may be on an earlier test's clock: a key
    // pressed now makes it this test's.
    AppTest::PushKey(mApp.mMainWindow, true, SDLK_b, KMOD_NONE);
    AppTest::PushKey(mApp.mMainWindow, false, SDLK_b, KMOD_NONE);
    mApp.Pump();
    ASSERT_EQ(Platform::GetLastInputTick(), mClock.Now());
    mApp.mLastInputTime = mClock.Now();
    // Drops updates owed from before, so the runs below start level with the clock.
    mApp.ClearUpdateBacklog();
    auto runFor = [&](uint32_t ms) {
        // The signed difference in the loop stays right when the 32-bit millisecond count wraps.
        // The loop ends because the steps move the test clock themselves.
        const uint32_t end = mClock.Now() + ms;
        while (static_cast<int32_t>(mClock.Now() - end) < 0)
            mApp.UpdateAppStep(nullptr);
    };
    runFor(57000);
    // 57 s is still short of the pause, which comes 2 s before the desktop's 60 s timeout.
    EXPECT_FALSE(mApp.mIdlePaused);
    runFor(2000);
    EXPECT_TRUE(mApp.mIdlePaused) << "58 s without input with a 60 s timeout";
    const int updates = mApp.mUpdateCount;
    const int presents = mApp.mFake->mPresents;
    runFor(5000);
    EXPECT_EQ(mApp.mUpdateCount, updates);
    EXPECT_EQ(mApp.mFake->mPresents, presents);
    // A key press is input; the next check resumes.
    AppTest::PushKey(mApp.mMainWindow, true, SDLK_a, KMOD_NONE);
    runFor(1500);
    EXPECT_FALSE(mApp.mIdlePaused);
    EXPECT_GT(mApp.mUpdateCount, updates);
    // The setting does not belong to the fixture, so it is put back for later tests.
    Platform::SetScreenSaverForTest(0, false);
}

} // namespace

namespace {

uint32_t RGB(MemoryImage& image, int x, int y)
{
    // Rows follow each other without padding. The mask drops alpha, leaving 0xRRGGBB.
    return image.GetPixels()[static_cast<size_t>(y) * image.GetWidth() + x] & 0xFFFFFF;
}

} // namespace

TEST_F(FrameDrawTest, TheFrameRateOverlaySitsAtTheCornerWithABarThatFlipsEachFrame)
{
    mApp.DebugKeyDown(Platform::VK_F3);
    ASSERT_TRUE(mApp.mShowFps);
    MemoryImage& screen = *mApp.mFake->mScreen;
    // An opaque screen, as a display's is, so the overlay's colours arrive unblended.
    std::fill(screen.GetPixels(), screen.GetPixels() + screen.GetWidth() * screen.GetHeight(), 0xFF000000u);
    // The pixels were written directly, so the image has to be told that they changed.
    screen.OnPixelsChanged();
    std::vector<uint32_t> bars;
    for (int frame = 0; frame < 4; frame++) {
        mClock.Advance(10);
        mPainter.MarkDirty();
        ASSERT_TRUE(mApp.Redraw());
        // The overlay is 50 wide and sits 10 from the right and bottom edges of a 320 by 240
        // screen. This is its lower left pixel, (260, 229), which belongs to the bar.
        bars.push_back(RGB(screen, 320 - 10 - 50, 240 - 10 - 1));
    }
    for (size_t i = 1; i < bars.size(); i++) {
        // Opaque fills weigh by 255/256, so a full channel lands on 0xFE.
        EXPECT_TRUE(bars[i] == 0xFE0000 || bars[i] == 0x00FE00) << std::hex << bars[i];
        EXPECT_NE(bars[i], bars[i - 1]) << "frame " << i;
    }
    // A second later the rate is written: white text appears on the black overlay.
    mClock.Advance(1000);
    mPainter.MarkDirty();
    ASSERT_TRUE(mApp.Redraw());
    const int top = 240 - 10 - mApp.mFpsImage->GetHeight();
    int white = 0;
    // Stops at row 227 to keep the coloured bar out of the count. A pixel counts as white when red
    // is at least 0xC0 and the top two bits of green and blue are set, which lets in slightly
    // blended text.
    for (int y = top; y < 240 - 12; y++)
        for (int x = 320 - 60; x < 320 - 10; x++)
            white += RGB(screen, x, y) >= 0xC0C0C0 && (RGB(screen, x, y) & 0xC0C0) == 0xC0C0;
    EXPECT_GT(white, 10);
    mApp.DebugKeyDown(Platform::VK_F3);
    EXPECT_FALSE(mApp.mShowFps);
}

TEST_F(FrameDrawTest, VideoStatsCountImagesSoundsAndTextures)
{
    mApp.mFake->m3DSupported = true;
    // Two images the display holds as textures, and one it does not.
    struct Textured
    {
        MemoryImage image;
        explicit Textured(LumoAppBase* app, int32_t bytes, int32_t format) : image(app)
        {
            image.mTexture = new TexturePieces();
            image.mTexture->mTextureBytes = bytes;
            image.mTexture->mFormat = format;
        }
        // Runs before the image member is destroyed, so the image finds no texture left to
        // release.
        ~Textured()
        {
            delete image.mTexture;
            image.mTexture = nullptr;
        }
    };
    Textured big(&mApp, 12 * 1024, TEXTURE_FORMAT_A8R8G8B8);
    Textured other(&mApp, 2 * 1024, TEXTURE_FORMAT_R5G6B5);
    // Counts as an image but adds nothing to the texture figures: 12 KB and 2 KB make the 14 KB
    // expected below.
    MemoryImage plain(&mApp);
    Platform::MessageBoxScript boxes;
    // The answer is prepared beforehand, because the statistics come up in a message box that
    // would otherwise wait for a user.
    boxes.Answer({1});
    EXPECT_TRUE(mApp.DebugKeyDown(Platform::VK_F8));
    const auto shown = boxes.GetShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].mCaption, "Video Stats");
    // Searching backwards from position 0 tests for a prefix. It ends before the number of images,
    // since the application may hold images of its own.
    EXPECT_EQ(shown[0].mText.rfind("3D-Mode is Off (3D is Supported on this system)\r\n\r\nNum Images: ", 0), 0u)
        << shown[0].mText;
    EXPECT_NE(shown[0].mText.find("Num Sounds: 0\r\nVideo Memory: 0/0 KB\r\nTexture Memory: 14 KB\r\n"
                                  "A8R8G8B8: 1 - 12 KB\r\nA4R4G4B4: 0 - 0 KB\r\nR5G6B5: 1 - 2 KB\r\n"
                                  "Palette8: 0 - 0 KB\r\n"),
              std::string::npos)
        << shown[0].mText;
}
