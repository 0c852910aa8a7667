/*
 * Checks a DirectDraw layer that runs on SDL: surfaces, blits, display modes, and how pixels
 * travel from a surface through the primary into an SDL window. The fixture builds a hidden window
 * and one DirectDraw object for each test, and its helpers keep the surfaces they make until
 * TearDown. The fault knobs are state shared by the whole process, so they are reset on both sides
 * of a test. Tests that look at the window first set a cooperative level, which names it, and then
 * blit or fill the primary, since that is what presents. The longer tests draw from fixed seeds
 * and compare the window with the frame or with a model kept in plain memory.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

#include "platform/Direct3D.h"
#include "platform/DirectDraw.h"
#include "platform/DirectDrawState.h" // the row compare's roads
#include "platform/FontEngine.h"
#include "platform/Window.h"

using namespace Platform;

namespace {

// One DirectDraw object in a window under the dummy video driver, with every knob reset.
class DirectDrawTest : public ::testing::Test
{
protected:
    // The knobs are reset first so that a setting left by another test cannot fail the creation
    // below. A failed ASSERT here skips the test body, yet googletest still calls TearDown, which
    // is why that method has to cope with members that are still null.
    void SetUp() override
    {
        ResetDirectDrawFaults();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("dd", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        ASSERT_EQ(DirectDrawCreateEx(&mDD), DD_OK);
    }
    // Releases in reverse order of creation: surfaces, then the DirectDraw object, then the window
    // it may be bound to, then SDL's video subsystem. The knobs go back last, so that the next
    // test of any fixture starts from the defaults.
    void TearDown() override
    {
        for (DirectDrawSurface* s : mSurfaces)
            s->Release();
        if (mDD)
            mDD->Release();
        if (mWindow)
            SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ResetDirectDrawFaults();
    }

    // The fixture keeps the one reference it gets, so a test must not release the result itself.
    // The description names no pixel format and thereby leaves the choice to the layer, which
    // follows the desktop depth. On failure the method returns null and adds nothing to mSurfaces;
    // the error code comes back through result when that is given.
    DirectDrawSurface* Make(int width, int height,
                            uint32_t caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY,
                            int32_t* result = nullptr)
    {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.mCaps.mCaps = caps;
        desc.mWidth = static_cast<uint32_t>(width);
        desc.mHeight = static_cast<uint32_t>(height);
        DirectDrawSurface* surface = nullptr;
        int32_t r = mDD->CreateSurface(&desc, &surface);
        if (result)
            *result = r;
        if (surface)
            mSurfaces.push_back(surface);
        return surface;
    }

    // A primary is asked for without a width or height, as its size is that of the display. The
    // back buffer count is set along with DDSCAPS_FLIP alone; DDSCAPS_COMPLEX has to come from the
    // caller in extraCaps.
    DirectDrawSurface* MakePrimary(uint32_t extraCaps = 0)
    {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        desc.mFlags = DDSD_CAPS;
        desc.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE | extraCaps;
        if (extraCaps & DDSCAPS_FLIP) {
            desc.mFlags |= DDSD_BACKBUFFERCOUNT;
            desc.mBackBufferCount = 1;
        }
        DirectDrawSurface* surface = nullptr;
        EXPECT_EQ(mDD->CreateSurface(&desc, &surface), DD_OK);
        if (surface)
            mSurfaces.push_back(surface);
        return surface;
    }

    // The attached surface comes with a reference of its own, which mSurfaces releases like any
    // other. As the primary was pushed earlier, TearDown lets it go first, and the back buffer
    // must outlive that until its own release.
    DirectDrawSurface* BackBuffer(DirectDrawSurface* primary)
    {
        DDSCaps caps;
        caps.mCaps = DDSCAPS_BACKBUFFER;
        DirectDrawSurface* back = nullptr;
        EXPECT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
        if (back)
            mSurfaces.push_back(back);
        return back;
    }

    // Copies as many bytes as a pixel has into a zeroed value, so on a little-endian machine a
    // 16-bit pixel fills the low half and a 24-bit one leaves the top byte 0. It takes a full
    // lock, so it fails while the surface is locked or has a device context out. The lock is not
    // marked read-only, so reading a shown primary this way also counts as a write to it.
    static uint32_t Pixel(DirectDrawSurface* s, int x, int y)
    {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC_SIZE;
        EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const auto* row = static_cast<const uint8_t*>(desc.mSurface) + y * desc.mPitch;
        uint32_t value = 0;
        std::memcpy(&value, row + x * (desc.mPixelFormat.mRGBBitCount / 8),
                    desc.mPixelFormat.mRGBBitCount / 8);
        s->Unlock(nullptr);
        return value;
    }

    // The colour is a raw value in the surface's own layout and is not converted: red is 0xFF0000
    // on a 32-bit surface but 0xF800 on a 565 one. A null rect fills the whole surface.
    static void Fill(DirectDrawSurface* s, uint32_t color, const DDRect* rect = nullptr)
    {
        DDBltFX fx;
        fx.mFillColor = color;
        EXPECT_EQ(s->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    Uint32 WindowId() const { return SDL_GetWindowID(mWindow); }

    SDL_Window* mWindow = nullptr;
    DirectDraw* mDD = nullptr;
    // One owned reference per entry, released front to back in TearDown. A surface made without
    // the helpers must be pushed here by hand or it is never released.
    std::vector<DirectDrawSurface*> mSurfaces;
};

TEST_F(DirectDrawTest, DesktopCountsFourBytePixelsAsThirtyTwoBits)
{
    // Four bytes with 24 bits of colour count as 32, since callers choose their pixel size by this
    // number. The knob then replaces the real depth, and a depth of 16 brings the 565 masks along,
    // with red in the top five bits.
    DesktopInfo desktop = GetDesktopInfo();
    EXPECT_EQ(desktop.mBitsPerPixel, 32) << "SDL calls this format 24-bit";
    GetDirectDrawFaults().mDesktopDepth = 16;
    EXPECT_EQ(GetDesktopInfo().mBitsPerPixel, 16);
    EXPECT_EQ(GetDesktopInfo().mRedMask, 0xF800u);
}

TEST_F(DirectDrawTest, OffscreenSurfacesTakeThePrimaryFormatAndAPaddedPitch)
{
    GetDirectDrawFaults().mDesktopDepth = 16;
    GetDirectDrawFaults().mPitchPadding = 6;
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_NORMAL), DD_OK);
    // The width of 5 makes the alignment visible: 5 pixels of 2 bytes take 10 bytes, which is no
    // multiple of 4, while 4 or 6 pixels would take 8 or 12 and need no rounding. Both knobs have
    // to be set before the surface is made.
    DirectDrawSurface* surface = Make(5, 3);
    ASSERT_NE(surface, nullptr);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.mPixelFormat.mRGBBitCount, 16u);
    EXPECT_EQ(desc.mPixelFormat.mGBitMask, 0x07E0u);
    EXPECT_EQ(desc.mPitch, 12 + 6) << "rows of 10 bytes align to 12, then the padding";
    EXPECT_EQ(desc.mWidth, 5u);

    // A second lock is refused until the first is released; an unlocked surface cannot be unlocked.
    DDSurfaceDesc again;
    again.mSize = DDSURFACEDESC_SIZE;
    // DDLOCK_WAIT does not wait for the holder of a lock. The holder here is the same thread, so
    // waiting would never end; the call reports the surface as busy instead, and so does a blit.
    EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    // A description left over from other use is written whole: every field as a fresh one gets it.
    DDSurfaceDesc stale;
    // Every byte gets a value that no fresh description has, so a field that Lock leaves unwritten
    // shows up in the comparison. The size is set again afterwards because Lock checks it on the
    // way in.
    std::memset(static_cast<void*>(&stale), 0xAB, sizeof(stale));
    stale.mSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(surface->Lock(nullptr, &stale, DDLOCK_WAIT, nullptr), DD_OK);
    // The bytes are compared in two runs, before and after mSurface, and the pointer by value.
    // Padding the compiler may put around the pointer or at the end of the struct keeps its 0xAB
    // and must not be compared.
    EXPECT_EQ(std::memcmp(&stale, &desc, offsetof(DDSurfaceDesc, mReserved) + sizeof(uint32_t)), 0);
    EXPECT_EQ(stale.mSurface, desc.mSurface);
    const size_t rest = offsetof(DDSurfaceDesc, mDestOverlay);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&stale) + rest, reinterpret_cast<const char*>(&desc) + rest,
                          offsetof(DDSurfaceDesc, mTextureStage) + sizeof(uint32_t) - rest),
              0);
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);

    DDSurfaceDesc wrongSize;
    // Lock accepts DDSURFACEDESC_SIZE and DDSURFACEDESC2_SIZE in these tests; a size that matches
    // neither is refused with an error instead of being written into.
    wrongSize.mSize = 100;
    EXPECT_EQ(surface->Lock(nullptr, &wrongSize, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, BlitsCheckTheirRectangles)
{
    DirectDrawSurface* dest = Make(8, 8);
    DirectDrawSurface* src = Make(4, 4);
    ASSERT_TRUE(dest && src);
    struct Case
    {
        // Right and bottom lie one past the last pixel. {4, 4, 8, 8} therefore just fits the 8 x 8
        // destination, while {5, 5, 9, 9} would need column 8 and row 8, which do not exist.
        DDRect destRect;
        DDRect srcRect;
        int32_t expected;
    } cases[] = {
        {{0, 0, 4, 4}, {0, 0, 4, 4}, DD_OK},
        {{4, 4, 8, 8}, {0, 0, 4, 4}, DD_OK},
        {{5, 5, 9, 9}, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // past the destination
        {{-1, 0, 3, 4}, {0, 0, 4, 4}, DDERR_INVALIDRECT}, // before it
        {{0, 0, 4, 4}, {1, 1, 5, 5}, DDERR_INVALIDRECT},  // past the source
        {{2, 2, 2, 6}, {0, 0, 4, 4}, DDERR_INVALIDRECT},  // empty
        {{0, 0, 8, 8}, {0, 0, 4, 4}, DD_OK},              // stretched
    };
    for (const Case& c : cases)
        EXPECT_EQ(dest->Blt(&c.destRect, src, &c.srcRect, DDBLT_WAIT, nullptr), c.expected)
            << c.destRect.mLeft << "," << c.destRect.mTop;

    // With a clipper the destination is cut to the surface instead.
    DirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(mDD->CreateClipper(0, &clipper), DD_OK);
    // The surface has to hold a reference of its own, as the test gives up its one on the next
    // line and the blit below still depends on the clipper.
    dest->SetClipper(clipper);
    clipper->Release();
    DDRect past{5, 5, 9, 9};
    // The same rectangle was refused in the table above. With the clipper it is cut to {5, 5, 8,
    // 8}, the part inside the surface, and the call succeeds.
    EXPECT_EQ(dest->Blt(&past, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    DDBltFX wrongFx;
    wrongFx.mSize = 4;
    EXPECT_EQ(dest->Blt(nullptr, src, nullptr, DDBLT_WAIT, &wrongFx), DDERR_INVALIDPARAMS);
    // No key was ever set on src, and a keyed blit without one is an error; it does not fall back
    // to a plain copy.
    EXPECT_EQ(dest->Blt(nullptr, src, nullptr, DDBLT_KEYSRC, nullptr), DDERR_NOCOLORKEY);
}

TEST_F(DirectDrawTest, StretchesAndColourKeysCopyTheRightPixels)
{
    DirectDrawSurface* src = Make(2, 2);
    DirectDrawSurface* dest = Make(4, 4);
    ASSERT_TRUE(src && dest);
    DDRect cells[4] = {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, 2}, {1, 1, 2, 2}};
    uint32_t colors[4] = {0x110000, 0x002200, 0x000033, 0x444444};
    for (int i = 0; i < 4; ++i)
        Fill(src, colors[i], &cells[i]);

    // Up: each source pixel covers a 2 x 2 block.
    ASSERT_EQ(dest->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A destination pixel takes the source pixel at its position times 2 / 4, rounded down. (3, 1)
    // reads (1, 0), which is 0x002200; (1, 3) reads (0, 1), which is 0x000033; (2, 2) reads (1,
    // 1).
    EXPECT_EQ(Pixel(dest, 0, 0), 0x110000u);
    EXPECT_EQ(Pixel(dest, 3, 1), 0x002200u);
    EXPECT_EQ(Pixel(dest, 1, 3), 0x000033u);
    EXPECT_EQ(Pixel(dest, 2, 2), 0x444444u);

    // Down: every second pixel.
    DirectDrawSurface* small = Make(1, 1);
    // The result is one pixel picked from the source, not a mean: averaging the four coloured
    // blocks would give a mixed value instead of the 0x110000 of the top left one.
    ASSERT_EQ(small->Blt(nullptr, dest, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(small, 0, 0), 0x110000u);

    // Keyed: pixels of the key colour leave the destination alone.
    Fill(dest, 0x999999);
    // Both ends of the key are the same value, so exactly one colour is left out: in the top row
    // of src, (0, 0) is copied and (1, 0) is skipped.
    DDColorKey key{0x002200, 0x002200};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    DDRect top{0, 0, 2, 1};
    ASSERT_EQ(dest->Blt(&top, src, &top, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dest, 0, 0), 0x110000u);
    EXPECT_EQ(Pixel(dest, 1, 0), 0x999999u);

    // Within one surface, overlapping rectangles copy from the old picture.
    DDRect from{0, 0, 3, 1};
    DDRect to{1, 0, 4, 1};
    // The row holds 0x110000 and then 0x999999 before the copy. Copying from left to right in
    // place would overwrite (1, 0) before it is read and spread 0x110000 into (2, 0); the check on
    // (2, 0) catches that.
    ASSERT_EQ(dest->Blt(&to, dest, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Pixel(dest, 1, 0), 0x110000u);
    EXPECT_EQ(Pixel(dest, 2, 0), 0x999999u);
}

TEST_F(DirectDrawTest, BlitsBetweenLayoutsConvertChannels)
{
    DirectDrawSurface* wide = Make(1, 1);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.mWidth = desc.mHeight = 1;
    desc.mPixelFormat.mFlags = DDPF_RGB;
    desc.mPixelFormat.mRGBBitCount = 16;
    desc.mPixelFormat.mRBitMask = 0xF800;
    desc.mPixelFormat.mGBitMask = 0x07E0;
    desc.mPixelFormat.mBBitMask = 0x001F;
    DirectDrawSurface* narrow = nullptr;
    ASSERT_EQ(mDD->CreateSurface(&desc, &narrow), DD_OK);
    // This surface was created without Make, because it needs a pixel format of its own, so it is
    // handed to the fixture here.
    mSurfaces.push_back(narrow);
    Fill(wide, 0xFF8040);
    ASSERT_EQ(narrow->Blt(nullptr, wide, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Each channel drops its low bits: 0xFF >> 3 is 31, 0x80 >> 2 is 32 and 0x40 >> 3 is 8, as 565
    // keeps five, six and five bits.
    EXPECT_EQ(Pixel(narrow, 0, 0), (31u << 11) | (32u << 5) | 8u);

    desc.mPixelFormat.mRGBBitCount = 12;
    DirectDrawSurface* odd = nullptr;
    EXPECT_EQ(mDD->CreateSurface(&desc, &odd), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(odd, nullptr);
}

TEST_F(DirectDrawTest, FaultKnobsFailCreationAndLoseSurfaces)
{
    // The knob counts creations from one, starting when it is set: the first call succeeds, the
    // second fails, the third succeeds again. The failure reads as a lack of video memory even
    // though system memory was asked for.
    GetDirectDrawFaults().mFailSurfaceCreation = 2;
    int32_t result = DD_OK;
    EXPECT_NE(Make(2, 2, DDSCAPS_SYSTEMMEMORY, &result), nullptr);
    EXPECT_EQ(Make(2, 2, DDSCAPS_SYSTEMMEMORY, &result), nullptr);
    EXPECT_EQ(result, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_NE(Make(2, 2, DDSCAPS_SYSTEMMEMORY, &result), nullptr) << "only the n-th one fails";

    // Make does not keep failed surfaces, so the front entry is the first one that was made.
    DirectDrawSurface* surface = mSurfaces.front();
    // Loss is looked up when a surface is used and not stored in it: a surface made earlier is
    // lost as soon as the knob is set, and is usable again once it is cleared, without a restore.
    GetDirectDrawFaults().mSurfacesLost = true;
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
    GetDirectDrawFaults().mSurfacesLost = false;
    EXPECT_EQ(surface->IsLost(), DD_OK);
}

TEST_F(DirectDrawTest, ModesNeedTheExclusiveLevel)
{
    // The steps go from one refusal to the next, each with its own error: no exclusive level, the
    // level refused, a depth of 12 that is no mode, a mode change refused. The level must be held
    // before the later errors can be told apart from the first one.
    EXPECT_EQ(mDD->SetDisplayMode(800, 600, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    GetDirectDrawFaults().mRefuseExclusive = true;
    EXPECT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_EXCLUSIVEMODEALREADYSET);
    GetDirectDrawFaults().mRefuseExclusive = false;
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(mDD->SetDisplayMode(800, 600, 12, 0, 0), DDERR_INVALIDMODE);
    GetDirectDrawFaults().mRefuseModeChange = true;
    EXPECT_EQ(mDD->SetDisplayMode(800, 600, 16, 0, 0), DDERR_UNSUPPORTEDMODE);
    GetDirectDrawFaults().mRefuseModeChange = false;
    ASSERT_EQ(mDD->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);

    DDSurfaceDesc mode;
    mode.mSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(mDD->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.mWidth, 800u);
    EXPECT_EQ(mode.mPixelFormat.mRBitMask, 0xF800u) << "16 bits is 565";

    // The flip chain: the back buffer is attached, and a flip swaps the two pictures.
    DirectDrawSurface* primary = MakePrimary(DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    ASSERT_NE(primary, nullptr);
    DirectDrawSurface* back = BackBuffer(primary);
    ASSERT_NE(back, nullptr);
    Fill(back, 0x1234);
    Fill(primary, 0x5678);
    // The two surface objects stay what they are and their pixels trade places, so pointers held
    // by a caller keep meaning primary and back buffer. The values fit in 16 bits because they are
    // written raw into a 565 mode.
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_EQ(Pixel(primary, 0, 0), 0x1234u);
    EXPECT_EQ(Pixel(back, 0, 0), 0x5678u);
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);

    DDSurfaceDesc second;
    second.mSize = DDSURFACEDESC2_SIZE;
    second.mFlags = DDSD_CAPS;
    second.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE;
    DirectDrawSurface* extra = nullptr;
    // The first primary is still alive in mSurfaces, and there can be just one at a time. The
    // description lacks the flip flags, so the refusal does not come from asking for a second
    // chain.
    EXPECT_EQ(mDD->CreateSurface(&second, &extra), DDERR_PRIMARYSURFACEALREADYEXISTS);
}

TEST_F(DirectDrawTest, TimingQueries)
{
    uint32_t hertz = 1;
    GetDirectDrawFaults().mMonitorFrequency = 75;
    EXPECT_EQ(mDD->GetMonitorFrequency(&hertz), DD_OK);
    EXPECT_EQ(hertz, 75u);
    // One knob serves as the rate and as a switch for failure: 75 is reported as it is, while -2
    // makes the query return an error. The test leaves open what hertz holds after that.
    GetDirectDrawFaults().mMonitorFrequency = -2;
    EXPECT_NE(mDD->GetMonitorFrequency(&hertz), DD_OK);
    uint32_t line = 0;
    EXPECT_EQ(mDD->GetScanLine(&line), DDERR_UNSUPPORTED);
    EXPECT_EQ(mDD->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    DDDeviceIdentifier id;
    EXPECT_EQ(mDD->GetDeviceIdentifier(&id, 0), DD_OK);
    EXPECT_FALSE(id.mDriver.empty());
}

TEST_F(DirectDrawTest, ThePrimaryIsShownInTheWindow)
{
    GetDirectDrawFaults().mCapturePresented = true;
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_NORMAL), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    ASSERT_NE(primary, nullptr);
    DDRect left{0, 0, 32, 48};
    DDRect right{32, 0, 64, 48};
    Fill(primary, 0xFF0000, &left);
    Fill(primary, 0x0000FF, &right);
    // The frame is a copy taken at this moment, which is why it is fetched again after later
    // changes. Each fill of the primary presents at once, hence a count of 2. Rows are packed at
    // 64 pixels, so 10 * 64 + 5 is column 5 of row 10, in the left half.
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_EQ(frame.mWidth, 64);
    ASSERT_EQ(frame.mHeight, 48);
    EXPECT_EQ(frame.mCount, 2);
    EXPECT_EQ(frame.mPixels[10 * 64 + 5] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(frame.mPixels[10 * 64 + 40] & 0xFFFFFF, 0x0000FFu);

    // Another thread's change waits for the window's thread.
    std::thread([&] { Fill(primary, 0x00FF00); }).join();
    // The fill is finished, as the thread was joined, yet the count has not moved: SDL's window
    // surface belongs to the thread that made the window. The picture waits until that thread
    // calls ShowPendingFrame.
    EXPECT_EQ(GetPresentedFrame().mCount, 2);
    mDD->ShowPendingFrame();
    frame = GetPresentedFrame();
    EXPECT_EQ(frame.mCount, 3);
    EXPECT_EQ(frame.mPixels[0] & 0xFFFFFF, 0x00FF00u);
}

// A frame blitted onto the shown surface reaches the window only where it differs from the last one, as
// long as the window still holds that one; any other change of the shown surface, or a window that may
// have lost its picture, shows the whole frame. The window shows the frame all along.
TEST_F(DirectDrawTest, TheWindowTakesOnlyWhatChangedSinceTheLastFrame)
{
    GetDirectDrawFaults().mCapturePresented = true;
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_NORMAL), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    DirectDrawSurface* frame = Make(64, 48);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(frame, nullptr);
    auto shown = [&](int x, int y) {
        // The window surface is asked for at every look, because SDL replaces it when the window
        // changes size and an older pointer would then dangle. The fourth byte carries no colour
        // and is masked off by the return.
        SDL_Surface* out = SDL_GetWindowSurface(mWindow);
        uint32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(out->pixels) + y * out->pitch + x * 4, 4);
        return value & 0xFFFFFF;
    };
    using Rects = std::vector<DDRect>;
    // Whether the last present sent the window just these rectangles.
    auto sent = [](const Rects& want) {
        // Four iterators make std::equal compare the lengths too, so an empty list matches only a
        // present that sent nothing. The order counts as well: rectangles are expected from top to
        // bottom.
        const Rects rects = GetPresentedFrame().mSent;
        return std::equal(rects.begin(), rects.end(), want.begin(), want.end(),
                          [](const DDRect& a, const DDRect& b) {
                              return a.mLeft == b.mLeft && a.mTop == b.mTop && a.mRight == b.mRight &&
                                     a.mBottom == b.mBottom;
                          });
    };
    const DDRect window{0, 0, 64, 48};
    auto present = [&] { EXPECT_EQ(primary->Blt(&window, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK); };

    Fill(frame, 0x0000FF);
    present();
    EXPECT_TRUE(sent(Rects{{0, 0, 64, 48}}));
    EXPECT_EQ(shown(0, 0), 0x0000FFu);
    EXPECT_EQ(shown(63, 47), 0x0000FFu);

    DDRect spot{20, 10, 24, 14};
    Fill(frame, 0xFF0000, &spot);
    present();
    EXPECT_TRUE(sent(Rects{spot}));
    EXPECT_EQ(shown(20, 10), 0xFF0000u);
    EXPECT_EQ(shown(23, 13), 0xFF0000u);
    EXPECT_EQ(shown(19, 10), 0x0000FFu);
    EXPECT_EQ(shown(20, 14), 0x0000FFu);
    present();
    EXPECT_TRUE(sent(Rects{})) << "an unchanged frame sends nothing";
    // Changes far apart go apart: what lies between them is not sent again.
    DDRect topLeft{2, 2, 4, 4}, bottomRight{58, 40, 60, 42};
    Fill(frame, 0x00FF00, &topLeft);
    Fill(frame, 0x00FF00, &bottomRight);
    present();
    EXPECT_TRUE(sent(Rects{topLeft, bottomRight}));
    EXPECT_EQ(shown(3, 3), 0x00FF00u);
    EXPECT_EQ(shown(59, 41), 0x00FF00u);
    // A row's first and last pixels changed only in their upper bytes are part of what changed.
    DDRect first{0, 30, 1, 31}, last{63, 30, 64, 31};
    Fill(frame, 0xFF00FF, &first);
    Fill(frame, 0x00FFFF, &last);
    present();
    // Pixel 0 goes from 0x0000FF to 0xFF00FF and pixel 63 to 0x00FFFF, so neither differs in its
    // first byte in memory. The compare must widen a differing byte to its whole pixel. Both lie
    // in one row, so one rectangle spans them, unlike the two distant corners above.
    EXPECT_TRUE(sent(Rects{{0, 30, 64, 31}}));
    EXPECT_EQ(shown(0, 30), 0xFF00FFu);
    EXPECT_EQ(shown(63, 30), 0x00FFFFu);

    // A write into the shown surface by other means shows the whole frame, and reads what was shown.
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    ASSERT_EQ(primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    uint32_t read = 0;
    std::memcpy(&read, static_cast<const uint8_t*>(desc.mSurface) + 11 * desc.mPitch + 21 * 4, 4);
    // The red spot at (21, 11) may so far have gone to the window alone. Locking the shown surface
    // has to bring those pixels back into it before the caller gets the pointer.
    EXPECT_EQ(read & 0xFFFFFF, 0xFF0000u);
    primary->Unlock(nullptr);
    EXPECT_TRUE(sent(Rects{{0, 0, 64, 48}}));
    EXPECT_EQ(shown(21, 11), 0xFF0000u);

    // A window of another size holds no frame of ours. Its size set again leaves it showing the frame.
    Fill(frame, 0x0000FF, &spot);
    present();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SDL_SetWindowSize(mWindow, 64, 40);
        present();
        // The frame is still 48 rows high, so the present is cut to the 40 rows of the window. The
        // second round sets the same size again, and there it matters only that the picture is
        // right, not how much was sent.
        if (round == 0)
            EXPECT_TRUE(sent(Rects{{0, 0, 64, 40}}));
        EXPECT_EQ(shown(0, 0), 0x0000FFu);
        EXPECT_EQ(shown(21, 11), 0x0000FFu);
        EXPECT_EQ(shown(63, 39), 0x0000FFu);
    }
}

// A window destroyed while it alone holds the last frame's changes hands them to the shown surface first.
TEST_F(DirectDrawTest, AWindowDestroyedLeavesItsLastFrameInTheShownSurface)
{
    ASSERT_TRUE(InitWindowing());
    WindowDesc windowDesc;
    windowDesc.mClientWidth = 64;
    windowDesc.mClientHeight = 48;
    // The type is written with its namespace because the fixture has a method of the same name
    // that hides it. The window is made by the layer's own CreateWindow and not by SDL, so that
    // its DestroyWindow can save the pixels first.
    const Platform::WindowId own = CreateWindow(windowDesc, &DefWindowProc);
    ASSERT_NE(own, kNoWindow);
    ASSERT_EQ(mDD->SetCooperativeLevel(own, DDSCL_NORMAL), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    DirectDrawSurface* frame = Make(64, 48);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(frame, nullptr);
    const DDRect window{0, 0, 64, 48}, spot{10, 20, 30, 25};
    Fill(frame, 0x0000FF);
    ASSERT_EQ(primary->Blt(&window, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    Fill(frame, 0x00FF00, &spot);
    // This second blit differs from the first in the spot alone, so the spot is what the window
    // may hold without the primary having it.
    ASSERT_EQ(primary->Blt(&window, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The window goes before anything reads the primary, since a read would itself fetch the
    // missing pixels and the test would prove nothing. The checks below take the spot's first and
    // last pixels and the one just right of it.
    DestroyWindow(own);
    EXPECT_EQ(Pixel(primary, 10, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(primary, 29, 24) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(primary, 30, 24) & 0xFFFFFF, 0x0000FFu);
    QuitWindowing();
}

// Frames blitted onto the shown surface, whose changes go to the window alone where it holds the last frame,
// against a model of plain copies: after every present the window shows what was blitted, and the shown
// surface holds it whenever it is read. Blits land across the window's edges, some come from another
// thread, some frames change everywhere and some nowhere, the window changes size, and the shown surface is
// written by other means.
TEST_F(DirectDrawTest, ChangesSentInTheBlitsOwnPassLeaveWhatTwoCopiesWould)
{
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_NORMAL), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    ASSERT_NE(primary, nullptr);
    // Larger than the 64 x 48 window in both directions, so that blits land inside it, across its
    // edges and wholly beyond them.
    constexpr int SIDE_W = 96, SIDE_H = 72; // the part of the shown surface the blits reach
    DirectDrawSurface* frames[2] = {Make(SIDE_W, SIDE_H), Make(SIDE_W, SIDE_H)};
    ASSERT_NE(frames[0], nullptr);
    ASSERT_NE(frames[1], nullptr);
    DirectDrawSurface* readBack = Make(SIDE_W, SIDE_H);
    ASSERT_NE(readBack, nullptr);
    // A fixed seed makes a failing round repeat on every run. The plain remainder in below is used
    // because the standard fixes the generator's output but not that of its distributions.
    std::mt19937 random(17);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto anywhere = [&](int width, int height) {
        // Left is at most width - 1 and right at most width, so the rectangle is never empty and
        // never leaves the area. For a width of 96 and a left of 95, right is 95 + 1 + 0 = 96.
        int left = below(width), top = below(height);
        return DDRect{left, top, left + 1 + below(width - left), top + 1 + below(height - top)};
    };
    // Runs of a few colours, so that blits of one frame onto the last often differ only in places.
    auto color = [&] { return 0x102030u * static_cast<uint32_t>(1 + below(5)); };
    // What the shown surface should hold, pixel for pixel. It starts at 0 and thereby expects a
    // new primary to read as 0 where nothing has been drawn yet. The five colours, 0x102030 to
    // 0x50A0F0, leave the top byte 0, so whole values can be compared later.
    std::vector<uint32_t> model(static_cast<size_t>(SIDE_W) * SIDE_H, 0);
    auto blit = [&](int which, const DDRect& from, int x, int y) {
        const DDRect to{x, y, x + from.mRight - from.mLeft, y + from.mBottom - from.mTop};
        EXPECT_EQ(primary->Blt(&to, frames[which], &from, DDBLT_WAIT, nullptr), DD_OK);
    };
    // Copies the same rectangle by plain memcpy, straight from the frame's pixels and past any
    // code that tracks changes. The lock is read-only, as this is no write to the frame.
    auto modelBlit = [&](int which, const DDRect& from, int x, int y) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(frames[which]->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        for (int row = from.mTop; row < from.mBottom; ++row)
            std::memcpy(&model[static_cast<size_t>(y + row - from.mTop) * SIDE_W + x],
                        static_cast<const uint8_t*>(desc.mSurface) + row * desc.mPitch + from.mLeft * 4,
                        static_cast<size_t>(from.mRight - from.mLeft) * 4);
        frames[which]->Unlock(nullptr);
    };
    // These live outside the loop because a round may repeat the last blit as it was. They start
    // as the whole area at (0, 0), so even a repeat in the first round is a valid blit.
    int which = 0, x = 0, y = 0;
    DDRect from{0, 0, SIDE_W, SIDE_H};
    for (int round = 0; round < 500; ++round) {
        SCOPED_TRACE(round);
        // Now and then the last blit again, moved or not, so that only the tiles written since are compared.
        const bool again = below(3) == 0;
        if (!again)
            which = below(2);
        for (int writes = below(3); writes > 0; --writes) {
            DDRect at = anywhere(SIDE_W, SIDE_H);
            Fill(frames[which], color(), &at);
        }
        if (below(8) == 0)
            Fill(frames[which], color());
        if (!again) {
            from = below(3) == 0 ? DDRect{0, 0, SIDE_W, SIDE_H} : anywhere(SIDE_W, SIDE_H);
            // The range leaves room for the width of the rectangle: one of 96 pixels gives
            // below(1), which is 0, and a narrower one can move by the columns that are left.
            x = below(SIDE_W - (from.mRight - from.mLeft) + 1);
            y = below(SIDE_H - (from.mBottom - from.mTop) + 1);
        }
        switch (below(12)) {
        case 0: {
            // From another thread: the window takes it at the window thread's next present.
            modelBlit(which, from, x, y);
            // The thread is joined at once, so the shared variables are not touched from two
            // sides; what is tested is which thread draws, not a race.
            std::thread([&] { blit(which, from, x, y); }).join();
            if (below(2))
                mDD->ShowPendingFrame();
            // Skips the checks below, since the window may rightly lag behind here. The next round
            // that ends in a blit from this thread must also catch up on what was left waiting.
            continue;
        }
        case 1: {
            DDRect at = anywhere(SIDE_W, SIDE_H);
            // Kept in a variable because each call of color draws a new number, and the surface
            // and the model must get the same one.
            const uint32_t c = color();
            Fill(primary, c, &at);
            for (int row = at.mTop; row < at.mBottom; ++row)
                std::fill_n(&model[static_cast<size_t>(row) * SIDE_W + at.mLeft], at.mRight - at.mLeft, c);
            break;
        }
        // The new size is 40 to 79 by 30 to 59. Half of the time the window surface is fetched at
        // once, so that the next present finds a new surface it did not ask for itself.
        case 2:
            // SDL frees the old surface when it is next asked for one, here before any present.
            SDL_SetWindowSize(mWindow, 40 + below(40), 30 + below(30));
            if (below(2))
                ASSERT_NE(SDL_GetWindowSurface(mWindow), nullptr);
            break;
        default:
            break;
        }
        modelBlit(which, from, x, y);
        blit(which, from, x, y);

        // The window every round; the shown surface's own pixels only now and then, through a lock or read
        // back through a blit, so that changes held by the window alone pile up in between.
        SDL_Surface* out = SDL_GetWindowSurface(mWindow);
        ASSERT_NE(out, nullptr);
        int wrongWindow = 0;
        for (int row = 0; row < std::min(SIDE_H, out->h); ++row)
            for (int col = 0; col < std::min(SIDE_W, out->w); ++col) {
                uint32_t window = 0;
                std::memcpy(&window, static_cast<const uint8_t*>(out->pixels) + row * out->pitch + col * 4,
                            4);
                wrongWindow += ((window ^ model[static_cast<size_t>(row) * SIDE_W + col]) & 0xFFFFFF) != 0;
            }
        ASSERT_EQ(wrongWindow, 0) << "pixels of the window " << out->w << " x " << out->h;
        // Of six values, 0 reads the primary through a lock, 1 through a blit into readBack, and
        // the other four skip the read. Reading in every round would bring the primary up to date
        // each time and hide mistakes in what the window holds alone.
        const int check = below(6);
        if (check > 1)
            continue;
        const DDRect side{0, 0, SIDE_W, SIDE_H};
        if (check == 1)
            ASSERT_EQ(readBack->Blt(&side, primary, &side, DDBLT_WAIT, nullptr), DD_OK);
        DirectDrawSurface* read = check == 1 ? readBack : primary;
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(read->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        int wrongShown = 0;
        for (int row = 0; row < SIDE_H; ++row)
            for (int col = 0; col < SIDE_W; ++col) {
                uint32_t shown = 0;
                std::memcpy(&shown, static_cast<const uint8_t*>(desc.mSurface) + row * desc.mPitch + col * 4, 4);
                wrongShown += shown != model[static_cast<size_t>(row) * SIDE_W + col];
            }
        read->Unlock(nullptr);
        ASSERT_EQ(wrongShown, 0) << "pixels of the shown surface"
                                 << (check == 1 ? ", read through a blit" : "");
    }
}

// Each road of the row copy gives the library copy's bytes, at every length and alignment, and writes
// nothing outside them.
TEST_F(DirectDrawTest, EveryRoadOfTheRowCopyGivesThePlainBytes)
{
    using Road = void (*)(uint8_t*, const uint8_t*, size_t);
    std::vector<std::pair<const char*, Road>> roads = {{"SSE2", &CopyRowSse2}, {"best", &CopyRow}};
    // Both conditions are needed: the function must exist in this build, and the processor must
    // have AVX2, as calling it on one without would stop the test with an illegal instruction.
    if (HasCopyRowAvx2() && __builtin_cpu_supports("avx2"))
        roads.emplace_back("AVX2", &CopyRowAvx2);
    std::mt19937 random(33);
    std::vector<uint8_t> from(800);
    for (auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        for (int round = 0; round < 2000; ++round) {
            // The first 300 rounds take every length from 0 to 299 once, which covers the short
            // tails; later ones go up to 699. With an offset of at most 63 the end is at 762,
            // inside the 800 bytes of either buffer.
            const size_t bytes = round < 300 ? static_cast<size_t>(round) : random() % 700;
            const size_t at = random() % 64, toAt = random() % 64;
            for (uint8_t& b : from)
                b = static_cast<uint8_t>(random());
            // The whole buffer is compared, not just the copied part, so a single byte written
            // before or after the range changes a 0xA5 and fails the test.
            std::vector<uint8_t> to(800, 0xA5), want = to;
            std::memcpy(want.data() + toAt, from.data() + at, bytes);
            road(to.data() + toAt, from.data() + at, bytes);
            ASSERT_EQ(to, want) << bytes << " bytes from " << at << " to " << toAt;
        }
    }
}

// Rows that differ nowhere, in one byte, or in a few bytes anywhere (at either end, on and beside the vectors'
// edges), for pixels of 1 to 4 bytes: the vector road finds the span the plain one finds.
TEST_F(DirectDrawTest, TheVectorRowCompareFindsThePlainSpan)
{
    std::mt19937 random(41);
    for (int round = 0; round < 20000; ++round) {
        const size_t bpp = 1 + random() % 4;
        // The length is rounded down to whole pixels: 199 bytes of 3-byte pixels become 198. The
        // first 400 rounds go through the lengths 0 to 199 twice, each time with a random pixel
        // size.
        const size_t bytes = (round < 400 ? static_cast<size_t>(round % 200) : random() % 700) / bpp * bpp;
        std::vector<uint8_t> a(bytes + 64);
        for (uint8_t& v : a)
            v = static_cast<uint8_t>(random());
        const size_t at = random() % 32;
        std::vector<uint8_t> b = a;
        // Flipping one bit is sure to change the byte, unlike writing a random value. Two pokes of
        // the same bit undo each other, which does no harm, as the expected span is worked out
        // from the final rows.
        auto poke = [&](size_t i) { b[at + i] ^= static_cast<uint8_t>(1u << (random() % 8)); };
        // An empty row gets no changes, because bytes - 1 and the remainder by bytes have no
        // meaning at 0.
        const int changes = bytes == 0 ? 0 : static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t edge = random() % 3 == 0 ? (random() % 2 ? 0 : bytes - 1) : random() % bytes;
            // Picks the first or the last byte of the 16-byte block around edge: 37 gives 32 or
            // 47. The result is held to the last byte of the row when the block runs past it.
            const size_t beside = std::min(bytes - 1, edge / 16 * 16 + random() % 2 * 15);
            poke(random() % 2 ? edge : beside);
        }
        const auto want = DifferingSpanPlain(a.data() + at, b.data() + at, bytes, bpp);
        ASSERT_EQ(DifferingSpan(a.data() + at, b.data() + at, bytes, bpp), want)
            << bytes << " bytes of " << bpp << "-byte pixels at " << at << ", " << changes << " changes";
    }
    // The plain road itself, on rows whose span is known.
    const uint8_t left[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t right[12];
    std::memcpy(right, left, sizeof right);
    // Equal rows give the length twice, an empty span at the end. A change in byte 5 lies in the
    // second 4-byte pixel, hence 4 to 8. With 3-byte pixels, bytes 5 and 9 lie in pixels 1 and 3,
    // hence 3 to 12.
    EXPECT_EQ(DifferingSpanPlain(left, right, 12, 4), std::make_pair(size_t{12}, size_t{12}));
    right[5] = 0;
    EXPECT_EQ(DifferingSpanPlain(left, right, 12, 4), std::make_pair(size_t{4}, size_t{8}));
    right[9] = 0;
    EXPECT_EQ(DifferingSpanPlain(left, right, 12, 3), std::make_pair(size_t{3}, size_t{12}));
}

TEST_F(DirectDrawTest, AFullScreenModeKeepsItsDepthAndShape)
{
    GetDirectDrawFaults().mCapturePresented = true;
    SDL_SetWindowSize(mWindow, 80, 40);
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(mDD->SetDisplayMode(40, 40, 16, 0, 0), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    ASSERT_NE(primary, nullptr);
    Fill(primary, 0xF800);
    PresentedFrame frame = GetPresentedFrame();
    ASSERT_GT(frame.mWidth, 0);
    // The size of the output is read and not assumed, as full screen may change it. If it is 80 x
    // 40, the 40 x 40 mode takes columns 20 to 59, so the middle shows the picture and column 1
    // lies in the left bar. The raw 0xF800 arrives widened to 0xFF0000.
    int w = frame.mWidth;
    int h = frame.mHeight;
    // A square mode on a wider output: red in the middle, black bars at the sides.
    EXPECT_EQ(frame.mPixels[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(frame.mPixels[static_cast<size_t>(h / 2) * w + 1] & 0xFFFFFF, 0u);
}

// The text tests' font, null where none is installed.
std::unique_ptr<FontFace> OpenTextFont()
{
    FontRequest request;
    request.mFamily = "Arial";
    request.mHeight = -16;
    return FontFace::Open(request);
}

TEST_F(DirectDrawTest, TextDrawsIntoTheSurfaceThroughADeviceContext)
{
    DirectDrawSurface* surface = Make(60, 30);
    ASSERT_NE(surface, nullptr);
    Fill(surface, 0x000000);
    std::unique_ptr<FontFace> font = OpenTextFont();
    if (!font)
        GTEST_SKIP() << "no font installed";
    SurfaceDC* dc = nullptr;
    // Until ReleaseDC the context holds the surface: a second context and a lock are both refused.
    // The font is only lent to it, so it must live until the text is drawn.
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SurfaceDC* second = nullptr;
    EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC_SIZE;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    dc->SelectFont(font.get());
    dc->SetTextColor(0xFFFFFF);
    // The clip ends at column 30, half of the surface. Seven letters starting at 2 cross that line
    // as soon as they are more than four pixels wide each, so there is something to cut off.
    dc->IntersectClipRect(0, 0, 30, 30);
    EXPECT_TRUE(dc->TextOut(2, 2, "WWWWWWW"));
    EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);

    // Counted after ReleaseDC, because Pixel locks the surface. The lower bound on the inside
    // makes sure that the empty outside is not simply the result of no text at all.
    int litInside = 0;
    int litOutside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if (Pixel(surface, x, y) != 0)
                (x < 30 ? litInside : litOutside)++;
    EXPECT_GT(litInside, 20);
    EXPECT_EQ(litOutside, 0) << "the clip rectangle holds";
}

// Text over 32-bit pixels with 8-bit channels takes their colours as they are; its pixels must be those the
// same text gives over the same colours on a layout converted pixel by pixel (24-bit), and the fourth byte
// is cleared inside the text's box only, as the conversion clears it.
TEST_F(DirectDrawTest, TextOverPlainPixelsGivesTheConvertedPixels)
{
    std::unique_ptr<FontFace> font = OpenTextFont();
    if (!font)
        GTEST_SKIP() << "no font installed";
    constexpr int W = 61, H = 29;
    DirectDrawSurface* plain = Make(W, H);
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.mCaps.mCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.mWidth = W;
    desc.mHeight = H;
    desc.mPixelFormat = DDPixelFormat{32, DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0};
    DirectDrawSurface* converted = nullptr;
    ASSERT_EQ(mDD->CreateSurface(&desc, &converted), DD_OK);
    mSurfaces.push_back(converted);
    ASSERT_NE(plain, nullptr);
    std::vector<uint32_t> ground(static_cast<size_t>(W) * H);
    // A simple generator fills all four bytes of every ground pixel, so a fourth byte cleared in
    // the wrong place is seen.
    uint32_t seed = 77;
    for (uint32_t& g : ground)
        g = seed = seed * 1664525u + 1013904223u;
    for (DirectDrawSurface* s : {plain, converted}) {
        DDSurfaceDesc lock;
        lock.mSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(s->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = static_cast<int>(lock.mPixelFormat.mRGBBitCount / 8);
        // Rows are found by the pitch and written pixel by pixel. On the 24-bit surface the copy
        // takes the low three bytes of each ground value, so both surfaces start with the same
        // colours.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                std::memcpy(static_cast<uint8_t*>(lock.mSurface) + y * lock.mPitch + x * bytes,
                            &ground[static_cast<size_t>(y) * W + x], static_cast<size_t>(bytes));
        s->Unlock(nullptr);
        SurfaceDC* dc = nullptr;
        ASSERT_EQ(s->GetDC(&dc), DD_OK);
        dc->SelectFont(font.get());
        dc->SetTextColor(0x40C0FF);
        dc->IntersectClipRect(3, 1, 50, 27);
        EXPECT_TRUE(dc->TextOut(5, 4, "Wg&"));
        EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    }
    // The box starts at the text's own origin (5, 4), since the clip begins further out at (3, 1).
    // On the right and at the bottom it ends where the text or the clip does, whichever comes
    // first.
    const int right = std::min(50, 5 + font->MeasureText("Wg&")), bottom = std::min(27, 4 + font->GetHeight());
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t before = ground[static_cast<size_t>(y) * W + x];
            const uint32_t p = Pixel(plain, x, y), c = Pixel(converted, x, y);
            const bool boxed = x >= 5 && x < right && y >= 4 && y < bottom;
            ASSERT_EQ(p & 0xFFFFFFu, c & 0xFFFFFFu) << x << "," << y;
            ASSERT_EQ(p >> 24, boxed ? 0u : before >> 24) << x << "," << y;
            // Counts pixels whose colour the text changed. Without it, both surfaces could agree
            // because neither was drawn on.
            lit += (p & 0xFFFFFFu) != (before & 0xFFFFFFu);
        }
    EXPECT_GT(lit, 20);
}

} // namespace

namespace {

// A full-screen flip chain drawn in 3D: every frame the device clears and fills the back buffer, then the
// chain flips. The drawing must land in whatever pixels are the back buffer's at that moment, never in the
// picture being shown.
TEST_F(DirectDrawTest, ThreeDDrawingFollowsTheBackBufferThroughFlips)
{
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(mDD->SetDisplayMode(64, 48, 32, 0, 0), DD_OK);
    DirectDrawSurface* primary = MakePrimary(DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE);
    ASSERT_NE(primary, nullptr);
    DirectDrawSurface* back = BackBuffer(primary);
    ASSERT_NE(back, nullptr);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(mDD->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    Direct3DDevice* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DDeviceId::HAL, back, &device), D3D_OK);
    const uint32_t colors[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (uint32_t color : colors) {
        SCOPED_TRACE(color);
        // The target is the same object in every round, but after a flip it stands for other
        // pixels. A device that kept the old address would draw into the picture being shown.
        ASSERT_EQ(device->SetRenderTarget(back, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
        D3DTLVertex quad[4];
        // Pixel centres lie on whole numbers, so edges at -0.5 and 9.5 cover exactly pixels 0 to
        // 9. (5, 5) is inside the square and (20, 20) shows the clear.
        const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 9.5f}, {9.5f, -0.5f}, {9.5f, 9.5f}};
        for (int i = 0; i < 4; ++i) {
            quad[i].mX = corners[i][0];
            quad[i].mY = corners[i][1];
            quad[i].mColor = 0xFF000000u | color;
        }
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
        device->EndScene();
        EXPECT_EQ(Pixel(back, 5, 5) & 0xFFFFFF, color);
        EXPECT_EQ(Pixel(back, 20, 20) & 0xFFFFFF, 0u) << "the back buffer was cleared";
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        EXPECT_EQ(Pixel(primary, 5, 5) & 0xFFFFFF, color) << "the flip shows the frame just drawn";
    }
    // The device goes before the interface that made it, and both before TearDown releases the
    // surface it draws into.
    device->Release();
    d3d->Release();
}

// Frames written on every road a surface has: fills, blits of the same size, stretched, keyed and within the
// frame itself, locks of a part and of the whole, text, the 3D device's strips, lines and clears, a write
// into the shown surface and presents of a part. After each present the window must hold the frame exactly,
// however little of it the present looked at.
TEST_F(DirectDrawTest, TheWindowGetsEveryPixelWrittenOnAnyRoad)
{
    ASSERT_EQ(mDD->SetCooperativeLevel(WindowId(), DDSCL_NORMAL), DD_OK);
    DirectDrawSurface* primary = MakePrimary();
    // The 3D capability lets the device draw into this offscreen frame, and its size matches the
    // window, so a present copies one to one.
    DirectDrawSurface* frame = Make(64, 48, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    DirectDrawSurface* picture = Make(40, 30);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(picture, nullptr);
    Direct3D* d3d = nullptr;
    ASSERT_EQ(mDD->QueryInterface(DDInterfaceId::Direct3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
    Direct3DDevice* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DDeviceId::HAL, frame, &device), D3D_OK);
    std::unique_ptr<FontFace> font = OpenTextFont();
    std::mt19937 random(54);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    auto color = [&] { return static_cast<uint32_t>(random()) & 0xFFFFFF; };
    auto anywhere = [&](int width, int height) {
        int left = below(width), top = below(height);
        return DDRect{left, top, left + 1 + below(width - left), top + 1 + below(height - top)};
    };
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; x += 8) {
            DDRect spot{x, y, x + 8, y + 1};
            Fill(picture, color(), &spot);
        }
    DDColorKey key{0, 0};
    // Road 3 needs a key on the picture; without one a keyed blit returns DDERR_NOCOLORKEY.
    ASSERT_EQ(picture->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The strips a scene draws again and again, a few of them moved each time.
    float strips[6][2] = {};
    // Corners go up to (59.25, 43.5) and strips are up to 7 pixels wide, so some reach past the 64
    // x 48 frame and have to be cut. The fractions put their edges between pixel centres.
    for (auto& at : strips) {
        at[0] = static_cast<float>(below(60)) + 0.25f;
        at[1] = static_cast<float>(below(44)) + 0.5f;
    }
    auto scene = [&] {
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, below(2) ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
        if (below(2))
            strips[below(6)][0] = static_cast<float>(below(60)) + 0.25f;
        for (int i = 0; i < 6; ++i) {
            const float size = static_cast<float>(2 + i);
            const float corners[4][2] = {{0, 0}, {0, size}, {size, 0}, {size, size}};
            D3DTLVertex quad[4];
            for (int k = 0; k < 4; ++k) {
                quad[k].mX = strips[i][0] + corners[k][0];
                quad[k].mY = strips[i][1] + corners[k][1];
                // The multiplication binds before the mask: for i = 5 it gives 0xC12180. An alpha
                // of 0x80 makes each strip mix with what is below, so drawing the same scene again
                // still changes pixels.
                quad[k].mColor = 0x80000000u | (0x203040u * static_cast<uint32_t>(i + 1) & 0xFFFFFF);
            }
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, quad, 4, 0), D3D_OK);
        }
        if (below(3) == 0) {
            D3DTLVertex line[2];
            line[0].mX = static_cast<float>(below(64));
            line[0].mY = static_cast<float>(below(48));
            line[1].mX = static_cast<float>(below(64));
            line[1].mY = static_cast<float>(below(48));
            line[0].mColor = line[1].mColor = 0xFF000000u | color();
            ASSERT_EQ(device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), D3D_OK);
        }
        if (below(4) == 0) {
            DDRect cleared[2] = {anywhere(64, 48), anywhere(64, 48)};
            device->Clear(1 + below(2), cleared, D3DCLEAR_TARGET, 0xFF000000u | color(), 1, 0);
        }
        device->EndScene();
    };
    // For a partial lock the returned pointer is the corner of that part, so the random position
    // is limited by the part's own size. One pixel is written, which the next present must find,
    // however large the locked area was.
    auto lockAndWrite = [&](const DDRect* part) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        ASSERT_EQ(frame->Lock(part, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const int width = part ? part->mRight - part->mLeft : 64,
                  height = part ? part->mBottom - part->mTop : 48;
        const uint32_t value = color();
        std::memcpy(static_cast<uint8_t*>(desc.mSurface) + below(height) * desc.mPitch + below(width) * 4,
                    &value, 4);
        frame->Unlock(nullptr);
    };
    const DDRect window{0, 0, 64, 48};
    int roadsTaken[12] = {};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        for (int writes = below(4); writes > 0; --writes) {
            const int road = below(12);
            ++roadsTaken[road];
            DDRect at = anywhere(64, 48);
            DDBltFX fx;
            switch (road) {
            case 0:
                Fill(frame, color(), &at);
                break;
            case 1: {
                DDRect from = anywhere(40, 30);
                DDRect to{at.mLeft, at.mTop, at.mLeft + from.mRight - from.mLeft,
                          at.mTop + from.mBottom - from.mTop};
                // Cuts the target to the frame and then shrinks the source by as much, so the blit
                // stays unstretched. With to.mLeft at 60 and a source from 0 to 20, to.mRight
                // drops from 80 to 64 and from.mRight becomes 4.
                to.mRight = std::min(to.mRight, 64);
                to.mBottom = std::min(to.mBottom, 48);
                from.mRight = from.mLeft + to.mRight - to.mLeft;
                from.mBottom = from.mTop + to.mBottom - to.mTop;
                EXPECT_EQ(frame->Blt(&to, picture, &from, DDBLT_WAIT, &fx), DD_OK);
                break;
            }
            case 2:
                EXPECT_EQ(frame->Blt(&at, picture, nullptr, DDBLT_WAIT, &fx), DD_OK);
                break;
            case 3:
                EXPECT_EQ(frame->Blt(&at, picture, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, &fx), DD_OK);
                break;
            case 4: {
                DDRect from = anywhere(64, 48);
                // Both rectangles lie in the frame and are chosen apart, so this copy may overlap
                // itself and stretch at once.
                EXPECT_EQ(frame->Blt(&at, frame, &from, DDBLT_WAIT, &fx), DD_OK);
                break;
            }
            case 5:
                lockAndWrite(&at);
                break;
            case 6:
                lockAndWrite(nullptr);
                break;
            case 7:
                if (font) {
                    SurfaceDC* dc = nullptr;
                    ASSERT_EQ(frame->GetDC(&dc), DD_OK);
                    dc->SelectFont(font.get());
                    dc->SetTextColor(color());
                    // The origin goes from -8 to 51 across and from -8 to 35 down, so the text
                    // also starts left of or above the frame and is cut there.
                    dc->TextOut(below(60) - 8, below(44) - 8, "Wq");
                    frame->ReleaseDC(dc);
                }
                break;
            case 8:
            case 9:
                scene();
                break;
            case 10:
                // Writes to the primary behind the frame's back. The window then differs from the
                // frame where the frame itself did not change, and the present at the end of the
                // round must still put that right.
                Fill(primary, color(), &at);
                break;
            case 11:
                EXPECT_EQ(primary->Blt(&at, frame, &at, DDBLT_WAIT, nullptr), DD_OK);
                break;
            }
        }
        // Most frames draw the same scene again.
        if (below(2))
            scene();
        EXPECT_EQ(primary->Blt(&window, frame, nullptr, DDBLT_WAIT, nullptr), DD_OK);

        SDL_Surface* out = SDL_GetWindowSurface(mWindow);
        ASSERT_NE(out, nullptr);
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        // The lock is read-only so that the check does not pass for a write, which could make the
        // next present look at more than it should need to.
        ASSERT_EQ(frame->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t shown = 0, drawn = 0;
                std::memcpy(&shown, static_cast<const uint8_t*>(out->pixels) + y * out->pitch + x * 4, 4);
                std::memcpy(&drawn, static_cast<const uint8_t*>(desc.mSurface) + y * desc.mPitch + x * 4, 4);
                // The counter is raised only when the colours differ, as the left side of && is
                // tested first. It is 0 just once at that point, so the position of the first
                // wrong pixel is kept.
                if (((shown ^ drawn) & 0xFFFFFF) != 0 && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        frame->Unlock(nullptr);
        ASSERT_EQ(wrong, 0) << "the window misses pixels, the first at (" << firstX << ", " << firstY << ")";
    }
    // Guards the test itself: 400 rounds with 1.5 writes on average spread about 600 writes over
    // 12 roads, some 50 each. A road seldom taken would mean that the comparison above says little
    // about it.
    for (int road = 0; road < 12; ++road)
        EXPECT_GT(roadsTaken[road], 20) << road;
    device->Release();
    d3d->Release();
}

} // namespace
