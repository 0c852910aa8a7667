/*
 * Checks what DDInterface::Init leaves behind in a window and in full screen: the pixel format,
 * the surfaces, the refresh rate, the scaling chain and, on failure, the result code and error
 * text. The table tests change the fault settings or the window size, run Init again on the same
 * display and read its fields, so they also rely on a new Init replacing the state of the one
 * before. The settings must be in place before Init.
 */
#include "DisplayFixture.h"

#include <string>

using namespace Lumo;
using namespace Platform;

namespace {

class DDInterfaceTest : public LumoTest::DisplayFixture
{};

TEST_F(DDInterfaceTest, WindowedInitDescribesTheDesktopFormat)
{
    ASSERT_EQ(InitWindowed(), RESULT_OK) << mDisplay->mErrorString;
    EXPECT_TRUE(mDisplay->mInitialized);
    EXPECT_EQ(mApp.mDDInterface, mDisplay.get());
    EXPECT_EQ(mApp.mNativeDisplay, mDisplay.get());
    EXPECT_EQ(mDisplay->mRGBBits, 32);
    EXPECT_EQ(mDisplay->mRedMask, 0xFF0000);
    EXPECT_EQ(mDisplay->mRedShift, 16);
    EXPECT_EQ(mDisplay->mGreenBits, 8);
    EXPECT_TRUE(gScreenRGBOrder);
    ASSERT_NE(mDisplay->GetScreenImage(), nullptr);
    EXPECT_EQ(mDisplay->GetScreenImage()->GetWidth(), 800);
    EXPECT_EQ(mDisplay->GetScreenImage()->mSurface, mDisplay->mDrawSurface);
    EXPECT_EQ(mDisplay->mPresentationRect, Rect(0, 0, 800, 600));
    EXPECT_EQ(mDisplay->mSettings.mPresentationRect, Rect(0, 0, 800, 600));
    ASSERT_TRUE(mDisplay->mRedAddTable);
    EXPECT_EQ(mDisplay->mRedAddTable[255], 255);
    // The table is indexed by the sum of two channels, so 255 + 255 = 510 is the largest index at
    // 8 bits, and sums above 255 stay at 255.
    EXPECT_EQ(mDisplay->mRedAddTable[510], 255);
    EXPECT_EQ(mDisplay->mScaleSurfaces[0], nullptr) << "a client of the draw size needs no chain";
}

TEST_F(DDInterfaceTest, InitResultsFollowTheLayer)
{
    struct Case
    {
        const char* name;
        bool windowed;
        // mFailSurfaceCreation picks the creation that fails, counted from 1: in a window 1 is the
        // primary surface, 2 the draw surface and 4 a cursor area.
        void (*knobs)(DirectDrawFaults&);
        int expected;
        const char* error; // the start of the error text
    } cases[] = {
        {"16-bit desktop", true, [](DirectDrawFaults& f) { f.mDesktopDepth = 16; }, RESULT_OK, ""},
        {"24-bit desktop", true, [](DirectDrawFaults& f) { f.mDesktopDepth = 24; }, RESULT_INVALID_COLORDEPTH,
         ""},
        {"8-bit desktop", true, [](DirectDrawFaults& f) { f.mDesktopDepth = 8; }, RESULT_INVALID_COLORDEPTH,
         ""},
        {"primary fails", true, [](DirectDrawFaults& f) { f.mFailSurfaceCreation = 1; }, RESULT_SURFACE_FAIL,
         "CreateSurface Windowed Primary: DDERR_OUTOFVIDEOMEMORY"},
        {"draw surface fails", true, [](DirectDrawFaults& f) { f.mFailSurfaceCreation = 2; },
         RESULT_SURFACE_FAIL, "CreateSurface Windowed DrawSurface"},
        {"cursor area fails", true, [](DirectDrawFaults& f) { f.mFailSurfaceCreation = 4; },
         RESULT_SURFACE_FAIL, "CreateSurface NewCursorArea"},
        {"full screen", false, [](DirectDrawFaults&) {}, RESULT_OK, ""},
        {"24-bit desktop, full screen", false, [](DirectDrawFaults& f) { f.mDesktopDepth = 24; }, RESULT_OK,
         ""},
        {"exclusive refused", false, [](DirectDrawFaults& f) { f.mRefuseExclusive = true; },
         RESULT_EXCLUSIVE_FAIL, "SetCooperativeLevel FullScreen: DDERR_EXCLUSIVEMODEALREADYSET"},
        {"mode refused", false, [](DirectDrawFaults& f) { f.mRefuseModeChange = true; },
         RESULT_DISPCHANGE_FAIL, "SetDisplayMode FullScreen: DDERR_UNSUPPORTEDMODE"},
        {"draw surface fails, full screen", false, [](DirectDrawFaults& f) { f.mFailSurfaceCreation = 2; },
         RESULT_SURFACE_FAIL, "CreateSurface FullScreen DrawSurface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The knobs of the case before must go first, or a refused mode or a failed surface would
        // carry over into this one.
        ResetDirectDrawFaults();
        c.knobs(GetDirectDrawFaults());
        WindowId window = MakeWindow(800, 600);
        // A 24-bit desktop is refused in a window, which has to live with the desktop's format,
        // but accepted in full screen, where Init sets a display mode of its own.
        EXPECT_EQ(mDisplay->Init(window, c.windowed), c.expected);
        EXPECT_EQ(mDisplay->mInitialized, c.expected == RESULT_OK);
        // rfind with position 0 can only match at the start, so this is a prefix test. An empty
        // text matches whatever the error string holds.
        EXPECT_EQ(mDisplay->mErrorString.rfind(c.error, 0), 0u) << mDisplay->mErrorString;
        EXPECT_EQ(mDisplay->Present(), c.expected == RESULT_OK) << "a failed Init leaves nothing to present";
        // Cleanup runs after a failed Init too, and before the next round destroys the window.
        mDisplay->Cleanup();
    }
}

TEST_F(DDInterfaceTest, FullScreenRunsTheSixteenBitPaths)
{
    WindowId window = MakeWindow(800, 600);
    ASSERT_EQ(mDisplay->Init(window, false), RESULT_OK) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mRGBBits, 16) << "the default full-screen depth";
    EXPECT_EQ(mDisplay->mRedMask, 0xF800);
    EXPECT_EQ(mDisplay->mGreenBits, 6);
    EXPECT_EQ(mDisplay->mBlueShift, 0);
    // Green has 6 bits here, so the largest sum is 63 + 63 = 126, and it stays at 63.
    EXPECT_EQ(mDisplay->mGreenAddTable[126], 63);
    ASSERT_NE(mDisplay->mSecondarySurface, nullptr);
    ASSERT_NE(mDisplay->mSecondaryImage, nullptr);
    EXPECT_FALSE(mDisplay->mIsWindowed);

    // A second Init, back in a window, starts from nothing.
    ASSERT_EQ(mDisplay->Init(window, true), RESULT_OK) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mRGBBits, 32);
    EXPECT_EQ(mDisplay->mSecondaryImage, nullptr);
    EXPECT_EQ(mDisplay->mDDImageSet.size(), 3u) << "the screen image and the two cursor areas";
}

TEST_F(DDInterfaceTest, OnlyTheFirstCreationEntryPoint)
{
    SetDirectDrawEntryPoints(true, false);
    // make_unique builds the new display before the assignment destroys the old one, so for a
    // moment two displays exist for the same application.
    mDisplay = std::make_unique<DDInterface>(&mApp);
    ASSERT_EQ(InitWindowed(), RESULT_OK) << mDisplay->mErrorString;
    // Without the second entry point there is no mDD7, and Init has to get by with mDD alone.
    EXPECT_EQ(mDisplay->mDD7, nullptr);
    EXPECT_NE(mDisplay->mDD, nullptr);

    SetDirectDrawEntryPoints(false, false);
    mDisplay = std::make_unique<DDInterface>(&mApp);
    EXPECT_EQ(InitWindowed(), RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(mDisplay->mErrorString.rfind("DirectDrawCreate: ", 0), 0u) << mDisplay->mErrorString;
    EXPECT_EQ(mDisplay->mWidth, 800) << "the geometry is set before the creation result is checked";
}

TEST_F(DDInterfaceTest, RefreshRatesAreKeptBetweenSixtyAndAHundred)
{
    struct Case
    {
        // Reports below 60, with 0 and negative ones, become 60, and those above 100 become 100;
        // either way vertical sync is marked unusable. The frame time is 1000 / rate rounded down,
        // so 75 gives 13.
        int reported;
        int rate;
        int millis;
        bool unusable;
    } cases[] = {{0, 60, 16, true},   {59, 60, 16, true}, {120, 100, 10, true},
                 {75, 75, 13, false}, {-2, 60, 16, true}, {60, 60, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        GetDirectDrawFaults().mMonitorFrequency = c.reported;
        // Cleared by hand so that a flag set in the 120 case cannot pass for the result of the 75
        // case.
        mDisplay->mSettings.mVSyncUnusable = false;
        ASSERT_EQ(InitWindowed(), RESULT_OK);
        EXPECT_EQ(mDisplay->mRefreshRate, c.rate);
        EXPECT_EQ(mDisplay->mMillisPerFrame, c.millis);
        EXPECT_EQ(mDisplay->mSettings.mVSyncUnusable, c.unusable);
    }
}

TEST_F(DDInterfaceTest, SmallClientsGetAHalvingChain)
{
    struct Size
    {
        int w;
        int h;
    };
    struct Case
    {
        Size client;
        // The chain halves 800 x 600 and ends at the client size. For 40 x 30 the four slots run
        // out, so the last step goes from 100 x 75 straight to the client; for 600 x 450 the first
        // half would already be too small, so a single surface of the client size is enough.
        std::vector<Size> chain;
    } cases[] = {
        {{200, 150}, {{400, 300}, {200, 150}}},
        {{100, 75}, {{400, 300}, {200, 150}, {100, 75}}},
        {{40, 30}, {{400, 300}, {200, 150}, {100, 75}, {40, 30}}},
        {{600, 450}, {{600, 450}}},
        {{800, 600}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client.w);
        ASSERT_EQ(InitWindowed(c.client.w, c.client.h), RESULT_OK);
        // All four slots are checked so that a surface left from a longer chain shows: 600 x 450
        // comes after a chain of four and must leave slots 1 to 3 null.
        for (size_t i = 0; i < 4; ++i) {
            DirectDrawSurface* surface = mDisplay->mScaleSurfaces[i];
            if (i >= c.chain.size()) {
                EXPECT_EQ(surface, nullptr) << i;
                continue;
            }
            ASSERT_NE(surface, nullptr) << i;
            DDSurfaceDesc desc;
            desc.mSize = DDSURFACEDESC_SIZE;
            surface->GetSurfaceDesc(&desc);
            EXPECT_EQ(static_cast<int>(desc.mWidth), c.chain[i].w) << i;
            EXPECT_EQ(static_cast<int>(desc.mHeight), c.chain[i].h) << i;
        }
        EXPECT_EQ(mDisplay->mPresentationRect, Rect(0, 0, c.client.w, c.client.h));
    }
}

TEST_F(DDInterfaceTest, ResultNames)
{
    // The order matters, because the index is the numeric result code.
    const char* names[] = {"RESULT_OK",
                           "RESULT_FAIL",
                           "RESULT_DD_CREATE_FAIL",
                           "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL",
                           "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DDInterface::ResultName(i), names[i]);
    // 7 is the first code past the table and -1 lies just below it; both must give the fallback
    // name.
    for (int code : {7, -1, 99})
        EXPECT_EQ(DDInterface::ResultName(code), "RESULT_UNKNOWN");
}

TEST_F(DDInterfaceTest, VideoOnlyDrawingMovesTheScreenImage)
{
    ASSERT_EQ(InitWindowed(), RESULT_OK);
    // The switch points the screen image at the secondary surface, and switching back must return
    // it to the draw surface.
    mDisplay->SetVideoOnlyDraw(true);
    EXPECT_TRUE(mDisplay->mVideoOnlyDraw);
    EXPECT_EQ(mDisplay->GetScreenImage()->mSurface, mDisplay->mSecondarySurface);
    EXPECT_TRUE(mDisplay->GetScreenImage()->mVideoOnly);
    // Code that reads the screen image has to be ready for a null pointer in this mode.
    EXPECT_EQ(mDisplay->GetScreenImage()->GetPixels(), nullptr) << "video memory is not read back";
    mDisplay->SetVideoOnlyDraw(false);
    EXPECT_EQ(mDisplay->GetScreenImage()->mSurface, mDisplay->mDrawSurface);
}

} // namespace
