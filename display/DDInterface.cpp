/*
 * Sets up, resizes and tears down the DirectDraw side of the display, for a window or for full
 * screen. Init first runs Cleanup, then creates the DirectDraw object, settles mIs3D, works out
 * the sizes, creates the surfaces and reads the screen's pixel format, each stage relying on the
 * fields set before it. Surfaces made here go through CreateSurface, which hides the difference
 * between the two DirectDraw interfaces and rejects unsupported colour depths. Failures travel up
 * as result codes, with the text left in mErrorString by CheckDXError. Methods that take mCritSect
 * also call one another while holding it, so the lock has to be re-enterable by the same thread.
 */
#include "display/DDInterface.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "app/LumoAppBase.h"
#include "display/D3DInterface.h"
#include "display/D3DTester.h"
#include "display/DDImage.h"
#include "foundation/AutoCrit.h"
#include "foundation/DebugPrint.h"
#include "foundation/DirectXErrors.h"
#include "foundation/FormatString.h"
#include "platform/Modules.h"

namespace Lumo {

// Recomputed by each CreateSurface call that succeeds while a primary exists, so it follows a
// change of primary.
bool gScreenRGBOrder = false;

namespace {

using namespace Platform;

constexpr uint32_t SYSTEM_MEMORY_PLAIN = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
// In 3D mode the draw surface is also a render target, which needs the 3D device capability and
// video memory.
constexpr uint32_t VIDEO_MEMORY_3D = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY;
constexpr int32_t NO_DIRECTDRAW = DDMakeResult(222); // neither creation entry point exists

// mFlags names the fields DirectDraw may read, so a field added here needs its flag too. No pixel
// format is given, and DirectDraw then uses the format of the current display mode.
DDSurfaceDesc SizedDesc(uint32_t caps, int width, int height)
{
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    desc.mFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.mCaps.mCaps = caps;
    desc.mWidth = static_cast<uint32_t>(width);
    desc.mHeight = static_cast<uint32_t>(height);
    return desc;
}

// For the 16-bit red mask 0xF800 this gives 11. The zero test is needed because countr_zero(0) is
// 32, which is no valid shift for a 32-bit value.
int LowestBit(uint32_t mask)
{
    return mask ? std::countr_zero(mask) : 0;
}

// For 0xF800 there are 16 leading zeros, so the result is 15. With LowestBit's 11 that makes 15 -
// 11 + 1 = 5 bits of red.
int HighestBit(uint32_t mask)
{
    return mask ? 31 - std::countl_zero(mask) : 0;
}

// Builds a lookup that adds two colour components and saturates. With 5 bits max is 31 and the
// table has 63 entries, 0 to 62, enough for the largest sum 31 + 31; 20 + 20 reads entry 40, which
// holds 31. Clamping bits to 16 bounds both the shift and the table, at 131071 entries.
std::unique_ptr<int32_t[]> AddTable(int bits)
{
    int max = (1 << std::clamp(bits, 0, 16)) - 1;
    auto table = std::make_unique<int32_t[]>(static_cast<size_t>(2 * max + 1));
    for (int i = 0; i <= 2 * max; ++i)
        table[i] = std::min(i, max);
    return table;
}

} // namespace

// Only looks up the creation functions; no DirectDraw object exists until Init. If the library
// doesn't load, both pointers stay null and Init reports a creation failure. With an application
// the display shares its lock, otherwise it uses its own mOwnCritSect.
DDInterface::DDInterface(LumoAppBase* app)
    : mApp(app), mD3DInterface(std::make_unique<D3DInterface>()),
      mCritSect(app ? &app->GetDisplayCritSect() : &mOwnCritSect)
{
    if (Module* ddraw = LoadModule("ddraw.dll")) {
        mDirectDrawCreate = GetModuleEntry<DirectDrawCreateProc>(ddraw, "DirectDrawCreate");
        mDirectDrawCreateEx = GetModuleEntry<DirectDrawCreateProc>(ddraw, "DirectDrawCreateEx");
    }
    if (mApp) {
        mApp->mDDInterface = this;
        mApp->mNativeDisplay = this;
    }
}

// Cleanup has to run while mD3DInterface still exists, because it calls into it. The lock is
// released at the end of the body, before the members, and so before mOwnCritSect is destroyed.
DDInterface::~DDInterface()
{
    AutoCrit lock(mCritSect);
    Cleanup();
    mD3DInterface.reset();
    mD3DTester.reset();
    // Images that outlive the display keep their pictures in memory: their surfaces need the display's
    // pixel format to be read.
    for (DDImage* image : std::set<DDImage*>(mDDImageSet)) {
        // The loop walks a copy of the set, so an image that removes itself from mDDImageSet
        // meanwhile can't invalidate the iterator. The back pointer is cleared only after the
        // surface is gone.
        image->DeleteSurface();
        image->mDDInterface = nullptr;
    }
    mDDImageSet.clear();
    mRedAddTable.reset();
    mGreenAddTable.reset();
    mBlueAddTable.reset();
    if (mApp) {
        // The comparisons keep this destructor from clearing the pointers of another display that
        // has registered with the application since.
        if (mApp->mDDInterface == this)
            mApp->mDDInterface = nullptr;
        if (mApp->mNativeDisplay == this)
            mApp->mNativeDisplay = nullptr;
    }
}

std::string DDInterface::ResultName(int result)
{
    // Indexed by the DisplayResult value, so the order here must match the enum.
    static const char* const NAMES[] = {"RESULT_OK",
                                        "RESULT_FAIL",
                                        "RESULT_DD_CREATE_FAIL",
                                        "RESULT_SURFACE_FAIL",
                                        "RESULT_EXCLUSIVE_FAIL",
                                        "RESULT_DISPCHANGE_FAIL",
                                        "RESULT_INVALID_COLORDEPTH"};
    if (result < 0 || result > RESULT_INVALID_COLORDEPTH)
        return "RESULT_UNKNOWN";
    return NAMES[result];
}

// Returns true on failure, so callers can write it as the condition of an early return. DirectX
// failure codes are negative; zero and positive codes count as success and leave the previous
// mErrorString in place.
bool DDInterface::CheckDXError(const char* context, int32_t result)
{
    if (result >= 0)
        return false;
    mErrorString = FormatString("%s: %s", context, GetDirectXErrorString(result).c_str());
    return true;
}

// Returns a first-generation surface interface whichever DirectDraw object made it, so the rest of
// the class handles one type. The caller owns the reference placed in surface.
int32_t DDInterface::CreateSurface(DDSurfaceDesc* desc, DirectDrawSurface** surface)
{
    AutoCrit lock(mCritSect);
    int32_t result;
    if (mDD7) {
        DirectDrawSurface* surface7 = nullptr;
        result = mDD7->CreateSurface(desc, &surface7);
        if (result != DD_OK)
            return result;
        // QueryInterface adds its own reference to the same surface, so releasing surface7 leaves
        // the caller's pointer valid. The release also comes before the result check, so a failed
        // query leaks nothing.
        result =
            surface7->QueryInterface(DDInterfaceId::DirectDrawSurface, reinterpret_cast<void**>(surface));
        surface7->Release();
        if (result != DD_OK)
            return result;
    } else if (mDD) {
        // The first interface takes the shorter description: its leading members, pixel format and caps.
        DDSurfaceDesc shorter = *desc;
        shorter.mSize = DDSURFACEDESC_SIZE;
        shorter.mCaps2 = shorter.mCaps3 = shorter.mCaps4 = shorter.mTextureStage = 0;
        result = mDD->CreateSurface(&shorter, surface);
        if (result != DD_OK)
            return result;
    } else {
        return DDERR_GENERIC;
    }
    // When the call creates the primary itself, surface points at mPrimarySurface, so the new
    // primary passes through this check as well. Before a primary exists, as in
    // FilteredStretchTest during Init, the check is skipped.
    if (mPrimarySurface) {
        DDPixelFormat format;
        mPrimarySurface->GetPixelFormat(&format);
        // A 5-6-5 screen has blue 0x001F, green 0x07E0 and red 0xF800, which gives true.
        gScreenRGBOrder = format.mBBitMask < format.mGBitMask && format.mGBitMask < format.mRBitMask;
        if (format.mRGBBitCount != 16 && format.mRGBBitCount != 32) {
            ReleaseRef(*surface);
            return DDERR_INVALIDPIXELFORMAT;
        }
    }
    return DD_OK;
}

// A null surface counts as success, so callers needn't test for one.
int32_t DDInterface::ClearSurface(DirectDrawSurface* surface)
{
    if (!surface)
        return DD_OK;
    DDSurfaceDesc desc;
    desc.mSize = DDSURFACEDESC2_SIZE;
    int32_t result = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (result != DD_OK)
        return result;
    // Only the visible pixels are cleared: 640 pixels at 32 bits are 2560 bytes. The step to the
    // next row must use mPitch, which may be larger than that.
    size_t rowBytes = static_cast<size_t>(desc.mWidth) * (desc.mPixelFormat.mRGBBitCount / 8);
    auto* row = static_cast<uint8_t*>(desc.mSurface);
    for (uint32_t y = 0; y < desc.mHeight; ++y, row += desc.mPitch)
        std::memset(row, 0, rowBytes);
    return surface->Unlock(nullptr);
}

// Returns true only if the test ran in this call. The tester is kept, and Cleanup doesn't drop it,
// so a later Init won't repeat the test and mIs3D keeps its value.
bool DDInterface::Run3DTest(WindowId window)
{
    if (mD3DTester || !(mSettings.mAutoDetect3D || mSettings.mTest3D))
        return false;
    mD3DTester = std::make_unique<D3DTester>();
    mD3DTester->mApp = mApp;
    mD3DTester->SetVideoMemoryLimits(static_cast<uint32_t>(mSettings.mMinVidMemory3D),
                                     static_cast<uint32_t>(mSettings.mRecVidMemory3D));
    mD3DTester->Run(mDD7, window);
    bool failed = !mD3DTester->mFailureReason.empty();
    bool doubtful = !mD3DTester->mWarning.empty();
    // Automatic detection switches 3D on only for a result with neither failure nor warning. A
    // failure switches it off in every case, while a warning alone does so only when mFreshResult
    // is set; otherwise the earlier mIs3D stands.
    if (mSettings.mAutoDetect3D && !failed && !doubtful)
        mIs3D = true;
    if (failed)
        mIs3D = false;
    if (mD3DTester->mFreshResult && (failed || doubtful))
        mIs3D = false;
    return true;
}

// Wraps a surface the display already holds. Cleanup drops these wrappers before it releases the
// surfaces beneath them.
std::unique_ptr<DDImage> DDInterface::AdoptingImage(DirectDrawSurface* surface)
{
    auto image = std::make_unique<DDImage>(this);
    image->AdoptSurface(surface);
    image->ForceAlphaFlags(false, false);
    return image;
}

// May be called again at any time to rebuild the display. An early return leaves mInitialized
// false and keeps what was already created; the next Cleanup releases it.
int DDInterface::Init(WindowId window, bool windowed)
{
    AutoCrit lock(mCritSect);
    mInitialized = false;
    // Must come before mHWnd is replaced, because Cleanup restores the cooperative level of the
    // window from the previous Init.
    Cleanup();
    mErrorString.clear();
    mWindowThread = std::this_thread::get_id();

    int32_t createResult = DD_OK;
    if (mDirectDrawCreateEx) {
        int32_t result = mDirectDrawCreateEx(&mDD7);
        if (CheckDXError("DirectDrawCreateEx", result))
            return RESULT_DD_CREATE_FAIL;
        // Both interfaces are kept: mDD7 creates surfaces and is given to the 3D test, while mDD
        // handles display modes, cooperative levels and clippers.
        result = mDD7->QueryInterface(DDInterfaceId::DirectDraw, reinterpret_cast<void**>(&mDD));
        if (CheckDXError("QueryrInterface IID_IDirectDraw", result))
            return RESULT_DD_CREATE_FAIL;
    } else if (mDirectDrawCreate) {
        // The result is checked only after the size fields below are filled, so those hold the new
        // values even when creation failed.
        createResult = mDirectDrawCreate(&mDD);
    } else {
        createResult = NO_DIRECTDRAW;
    }

    // Has to precede surface creation, because mIs3D decides the capabilities the surfaces ask
    // for. The application's callback runs with the display lock held.
    if (Run3DTest(window) && mD3DTester->mFreshResult && mApp)
        mApp->On3DTestCompleted();

    mHWnd = window;
    mWidth = mApp ? mApp->mWidth : 640;
    mHeight = mApp ? mApp->mHeight : 480;
    mAspect.Set(mWidth, mHeight);
    DesktopInfo desktop = GetDesktopInfo();
    mDesktopWidth = desktop.mWidth;
    mDesktopHeight = desktop.mHeight;
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    // Starts with a display the same size as the drawing; the widescreen branches below override
    // this.
    mDisplayWidth = mWidth;
    mDisplayHeight = mHeight;
    mDisplayAspect = mAspect;
    mPresentationRect = Rect(0, 0, mWidth, mHeight);
    mSettings.mPresentationRect = mPresentationRect;
    mFullscreenBits = mSettings.mFullscreenBits;
    mIsWindowed = windowed;
    mIsWidescreen = false;
    mHasOldCursorArea = false;
    DebugPrint("Application requests %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mWidth),
               static_cast<unsigned long>(mHeight), mAspect.mNumerator, mAspect.mDenominator);

    if (!mDD7 && CheckDXError("DirectDrawCreate", createResult))
        return RESULT_DD_CREATE_FAIL;

    if (!windowed) {
        DebugPrint("Desktop is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDesktopWidth),
                   static_cast<unsigned long>(mDesktopHeight), mDesktopAspect.mNumerator,
                   mDesktopAspect.mDenominator);
        if (CheckDXError("SetCooperativeLevel FullScreen",
                         mDD->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)))
            return RESULT_EXCLUSIVE_FAIL;
        // Instead of changing the monitor's mode, a 3D display may keep the desktop size and
        // stretch the picture. That is worthwhile only if the shapes differ or the picture exceeds
        // the desktop, and only if the stretch is filtered.
        if (mIs3D &&
            (mDesktopAspect != mAspect || mDisplayWidth > mDesktopWidth || mDisplayHeight > mDesktopHeight)) {
            if (FilteredStretchTest()) {
                mDisplayWidth = mDesktopWidth;
                mDisplayHeight = mDesktopHeight;
                mDisplayAspect = mDesktopAspect;
                mIsWidescreen = true;
                const Ratio& display = mDisplayAspect;
                const Ratio& draw = mAspect;
                if (mSettings.mWideAspect) {
                    // Integer cross-multiplication, with rounding down. For a 16:9 display and a
                    // 4:3 drawing, 16 * 3 / 9 = 5 exceeds 4, so the display is wider and its ratio
                    // is taken; a height of 480 then gives a width of 16 * 480 / 9 = 853. For a
                    // 5:4 display both tests hold (3 <= 4 and 5 <= 5), so the drawing stays 4:3.
                    bool notWider =
                        display.mNumerator * draw.mDenominator / display.mDenominator <= draw.mNumerator &&
                        display.mNumerator <= draw.mNumerator * display.mDenominator / draw.mDenominator;
                    if (!notWider)
                        mAspect = mDisplayAspect;
                    mWidth = mAspect.mNumerator * mHeight / mAspect.mDenominator;
                    mPresentationRect = Rect(0, 0, mDesktopWidth, mDesktopHeight);
                } else {
                    // Centres the picture between side bars: 640 x 480 on a 1920 x 1080 desktop
                    // becomes 1440 wide, starting at x = 240. On a 1280 x 1024 desktop the
                    // computed 1365 is cut to 1280, and the picture fills the whole screen.
                    int width = std::min(mDesktopHeight * mWidth / mHeight, mDesktopWidth);
                    mPresentationRect = Rect((mDesktopWidth - width) / 2, 0, width, mDesktopHeight);
                }
            }
        }
        DebugPrint("Display is           %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
                   static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator,
                   mDisplayAspect.mDenominator);
        // DirectDraw needs the exclusive level set above before it accepts a mode change.
        if (CheckDXError("SetDisplayMode FullScreen",
                         mDD->SetDisplayMode(static_cast<uint32_t>(mDisplayWidth),
                                             static_cast<uint32_t>(mDisplayHeight),
                                             static_cast<uint32_t>(mFullscreenBits), 0, 0)))
            return RESULT_DISPCHANGE_FAIL;

        DDSurfaceDesc primary;
        primary.mSize = DDSURFACEDESC2_SIZE;
        primary.mFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        // Creates the primary and one back buffer as a single flipping chain; the back buffer is
        // then fetched with GetAttachedSurface rather than created separately.
        primary.mCaps.mCaps =
            DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | (mIs3D ? DDSCAPS_3DDEVICE : 0);
        primary.mBackBufferCount = 1;
        if (CheckDXError("CreateSurface FullScreen Primary", CreateSurface(&primary, &mPrimarySurface)))
            return RESULT_SURFACE_FAIL;
        DDSCaps backCaps;
        backCaps.mCaps = DDSCAPS_BACKBUFFER;
        if (CheckDXError("GetAttachedSurface",
                         mPrimarySurface->GetAttachedSurface(&backCaps, &mSecondarySurface)))
            return RESULT_SURFACE_FAIL;
        mSecondaryImage = AdoptingImage(mSecondarySurface);
        // Side bars lie outside the presentation rectangle, so both surfaces of the chain are
        // blacked out here, since flipping shows each in turn.
        if (mIsWidescreen) {
            ClearSurface(mPrimarySurface);
            ClearSurface(mSecondarySurface);
        }
        if (int result = CreateDrawSurfaceAndClipper(window, "CreateSurface FullScreen DrawSurface",
                                                     "CreateClipper FullScreen");
            result != RESULT_OK)
            return result;
        if (!mSettings.mAllowPageFlip)
            mDD->FlipToGDISurface();
    } else {
        const Ratio& ratio = mSettings.mAspectCorrectionRatio;
        DebugPrint("Hack aspect is                   [%2d:%2d]\n", ratio.mNumerator, ratio.mDenominator);
        if (mSettings.mAspectCorrection && ratio != mAspect) {
            mIsWidescreen = true;
            // A height of 480 at 16:9 gives 853. The window then moves left by (853 - 640) / 2 =
            // 106 to stay centred where it was, but not past the screen's left or top edge.
            mDisplayWidth = ratio.mNumerator * mHeight / ratio.mDenominator;
            mDisplayHeight = mHeight;
            mDisplayAspect = ratio;
            int x = 0;
            int y = 0;
            int w = 0;
            int h = 0;
            if (GetWindowClientRect(window, x, y, w, h))
                SetWindowClientRect(window, std::max(0, x - (mDisplayWidth - mWidth) / 2),
                                    std::max(0, y - (mDisplayHeight - mHeight) / 2), mDisplayWidth,
                                    mDisplayHeight);
            // Comes after the window is moved, because the offset needs the old mWidth, and before
            // the draw surface is created, because that takes the new one.
            if (mSettings.mWideAspect) {
                mWidth = mDisplayWidth;
                mHeight = mDisplayHeight;
                mAspect = ratio;
                mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
            } else {
                mPresentationRect = Rect((mDisplayWidth - mWidth) / 2, 0, mWidth, mHeight);
            }
        }
        DebugPrint("Window is            %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mDisplayWidth),
                   static_cast<unsigned long>(mDisplayHeight), mDisplayAspect.mNumerator,
                   mDisplayAspect.mDenominator);
        mDD->SetCooperativeLevel(window, DDSCL_NORMAL);
        DDSurfaceDesc primary;
        primary.mSize = DDSURFACEDESC2_SIZE;
        primary.mFlags = DDSD_CAPS;
        primary.mCaps.mCaps = DDSCAPS_PRIMARYSURFACE | (mIs3D ? DDSCAPS_3DDEVICE : 0);
        int32_t result = CreateSurface(&primary, &mPrimarySurface);
        // An unsupported depth gets its own result, so the caller can tell it from other surface
        // failures.
        if (result == DDERR_INVALIDPIXELFORMAT)
            return RESULT_INVALID_COLORDEPTH;
        if (CheckDXError("CreateSurface Windowed Primary", result))
            return RESULT_SURFACE_FAIL;
        if (int drawResult = CreateDrawSurfaceAndClipper(window, "CreateSurface Windowed DrawSurface",
                                                         "CreateClipper Windowed");
            drawResult != RESULT_OK)
            return drawResult;
        int x = 0;
        int y = 0;
        int clientW = mWidth;
        int clientH = mHeight;
        GetWindowClientRect(window, x, y, clientW, clientH);
        if (clientW != mWidth || clientH != mHeight)
            ResizeWindowedSurfaces(clientW, clientH);
    }
    DebugPrint("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", static_cast<unsigned long>(mWidth),
               static_cast<unsigned long>(mHeight), mAspect.mNumerator, mAspect.mDenominator);

    uint32_t hertz = 0;
    int32_t frequency = mDD->GetMonitorFrequency(&hertz);
    // The cap keeps any reported value within the signed field before the range test.
    mRefreshRate = static_cast<int32_t>(std::min<uint32_t>(hertz, 1000));
    // Rates from 60 to 100 are kept. A failed query or a lower rate becomes 60 and a higher one,
    // such as 144, becomes 100; both cases also set mVSyncUnusable, which Init doesn't clear
    // again. The divisor below is therefore never zero, and mMillisPerFrame lies between 10 and
    // 16.
    if (frequency != DD_OK || mRefreshRate < 60 || mRefreshRate > 100) {
        mRefreshRate = frequency == DD_OK && mRefreshRate > 100 ? 100 : 60;
        mSettings.mVSyncUnusable = true;
    }
    mMillisPerFrame = 1000 / mRefreshRate;

    DDSurfaceDesc area = SizedDesc(SYSTEM_MEMORY_PLAIN, mCursorWidth, mCursorHeight);
    if (CheckDXError("CreateSurface OldCursorArea", CreateSurface(&area, &mOldCursorArea)))
        return RESULT_SURFACE_FAIL;
    area = SizedDesc(SYSTEM_MEMORY_PLAIN, mCursorWidth, mCursorHeight);
    if (CheckDXError("CreateSurface NewCursorArea", CreateSurface(&area, &mNewCursorArea)))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = AdoptingImage(mOldCursorArea);
    mNewCursorAreaImage = AdoptingImage(mNewCursorArea);

    if (mPrimarySurface) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        mPrimarySurface->GetSurfaceDesc(&desc);
        const DDPixelFormat& format = desc.mPixelFormat;
        if (format.mRGBBitCount != 16 && format.mRGBBitCount != 32)
            return RESULT_INVALID_COLORDEPTH;
        mRGBBits = static_cast<int>(format.mRGBBitCount);
        mRedMask = static_cast<int>(format.mRBitMask);
        mGreenMask = static_cast<int>(format.mGBitMask);
        mBlueMask = static_cast<int>(format.mBBitMask);
        // Shift and width together describe a component: the green mask 0x07E0 gives shift 5 and 6
        // bits. The add tables are sized from these widths, so they are rebuilt last.
        mRedShift = LowestBit(format.mRBitMask);
        mGreenShift = LowestBit(format.mGBitMask);
        mBlueShift = LowestBit(format.mBBitMask);
        mRedBits = HighestBit(format.mRBitMask) - mRedShift + 1;
        mGreenBits = HighestBit(format.mGBitMask) - mGreenShift + 1;
        mBlueBits = HighestBit(format.mBBitMask) - mBlueShift + 1;
        RebuildAddTables();
    }

    // Applies the current choice again, because Cleanup dropped mScreenImage and it must wrap one
    // of the new surfaces.
    SetVideoOnlyDraw(mVideoOnlyDraw);

    // Runs last, once the surfaces, sizes and pixel format it may look up in this object are in
    // place.
    if (mIs3D && !mD3DInterface->Init(this)) {
        mErrorString = "3D init error: " + gD3DErrorString;
        return RESULT_3D_INIT_FAIL;
    }

    mInitialized = true;
    return RESULT_OK;
}

// Shared by both modes. Needs mPrimarySurface and the final mWidth, mHeight and mIs3D. The two
// context strings only label error messages.
int DDInterface::CreateDrawSurfaceAndClipper(WindowId window, const char* surfaceContext,
                                             const char* clipperContext)
{
    DDSurfaceDesc draw = SizedDesc(mIs3D ? VIDEO_MEMORY_3D : SYSTEM_MEMORY_PLAIN, mWidth, mHeight);
    if (CheckDXError(surfaceContext, CreateSurface(&draw, &mDrawSurface)))
        return RESULT_SURFACE_FAIL;
    DirectDrawClipper* clipper = nullptr;
    if (CheckDXError(clipperContext, mDD->CreateClipper(0, &clipper)))
        return RESULT_FAIL;
    // A clipper that can't be tied to the window is not an error; the primary simply goes without
    // it. After SetClipper the primary holds its own reference, so the local one is released
    // either way.
    if (clipper->SetHWnd(0, window) == DD_OK)
        mPrimarySurface->SetClipper(clipper);
    clipper->Release();
    return RESULT_OK;
}

void DDInterface::RebuildAddTables()
{
    mRedAddTable = AddTable(mRedBits);
    mGreenAddTable = AddTable(mGreenBits);
    mBlueAddTable = AddTable(mBlueBits);
}

// Finds out whether the hardware blends pixels when it stretches. A 20 x 15 surface of alternating
// black and white columns is enlarged to 160 x 90; plain pixel copying leaves only bytes 0x00 and
// 0xFF, so any value between them shows filtering. A failed step counts as unfiltered and may
// leave a message in mErrorString although Init carries on.
bool DDInterface::FilteredStretchTest()
{
    DirectDrawSurface* src = nullptr;
    DirectDrawSurface* dest = nullptr;
    bool filtered = false;
    DDSurfaceDesc srcDesc = SizedDesc(VIDEO_MEMORY_3D, 20, 15);
    DDSurfaceDesc destDesc = SizedDesc(VIDEO_MEMORY_3D, 160, 90);
    if (!CheckDXError("CreateSurface FilterBltTest Src", CreateSurface(&srcDesc, &src)) &&
        !CheckDXError("CreateSurface FilterBltTest Dest", CreateSurface(&destDesc, &dest))) {
        DDSurfaceDesc desc;
        desc.mSize = DDSURFACEDESC2_SIZE;
        if (!CheckDXError("Lock FilterBltTest Src",
                          src->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
            size_t bpp = desc.mPixelFormat.mRGBBitCount / 8;
            auto* row = static_cast<uint8_t*>(desc.mSurface);
            // Rows advance by the pitch, and odd columns are set to white in every byte, which
            // works for 16-bit and 32-bit pixels alike.
            for (uint32_t y = 0; y < desc.mHeight; ++y, row += desc.mPitch)
                for (uint32_t x = 0; x < desc.mWidth; ++x)
                    std::memset(row + x * bpp, (x & 1) ? 0xFF : 0x00, bpp);
            src->Unlock(nullptr);
            DDBltFX fx;
            if (!CheckDXError("Blt FilterBltTest Src->Dest",
                              dest->Blt(nullptr, src, nullptr, DDBLT_WAIT, &fx)) &&
                !CheckDXError("Lock FilterBltTest Dest", dest->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) {
                size_t rowBytes = desc.mWidth * (desc.mPixelFormat.mRGBBitCount / 8);
                const auto* line = static_cast<const uint8_t*>(desc.mSurface);
                for (uint32_t y = 0; y < desc.mHeight && !filtered; ++y, line += desc.mPitch)
                    for (size_t i = 0; i < rowBytes && !filtered; ++i)
                        filtered = line[i] != 0x00 && line[i] != 0xFF;
                dest->Unlock(nullptr);
            }
        }
    }
    ReleaseRef(src);
    ReleaseRef(dest);
    return filtered;
}

// Rebuilds the chain that shrinks a frame to the window's client area in halving steps. If a
// surface can't be created it returns early, with the surfaces made so far in place and the
// presentation rectangle unchanged.
void DDInterface::ResizeWindowedSurfaces(int clientWidth, int clientHeight)
{
    AutoCrit lock(mCritSect);
    for (DirectDrawSurface*& surface : mScaleSurfaces)
        ReleaseRef(surface);
    if (mIsWindowed && (clientWidth != mWidth || clientHeight != mHeight)) {
        uint32_t caps = mIs3D ? VIDEO_MEMORY_3D : SYSTEM_MEMORY_PLAIN;
        int width = mWidth;
        int height = mHeight;
        int count = 0;
        // For an 800 x 600 drawing and a 200 x 150 client area, 600 > 300 adds a 400 x 300
        // surface, then 300 > 300 fails and the 200 x 150 surface follows. Stopping at three
        // halvings leaves the last of the four slots for the client-sized surface, and ends the
        // loop even for a height of 0.
        while (height > 2 * clientHeight && count < 3) {
            width /= 2;
            height /= 2;
            DDSurfaceDesc desc = SizedDesc(caps, width, height);
            if (CheckDXError("CreateSurface Windowed DrawSurface",
                             CreateSurface(&desc, &mScaleSurfaces[count])))
                return;
            ++count;
        }
        DDSurfaceDesc desc = SizedDesc(caps, clientWidth, clientHeight);
        if (CheckDXError("CreateSurface Windowed DrawSurface", CreateSurface(&desc, &mScaleSurfaces[count])))
            return;
    }
    mPresentationRect = Rect(0, 0, clientWidth, clientHeight);
    mSettings.mPresentationRect = mPresentationRect;
}

// Chooses whether frames are drawn into the secondary surface or mDrawSurface. Replaces
// mScreenImage, so a pointer obtained earlier from GetScreenImage is invalid afterwards.
void DDInterface::SetVideoOnlyDraw(bool on)
{
    AutoCrit lock(mCritSect);
    mVideoOnlyDraw = on;
    // Full screen already has its back buffer here; a windowed display creates the surface on the
    // first call, whatever the value of on. If that fails, drawing falls back to mDrawSurface
    // without reporting an error.
    if (!mSecondarySurface && mDD) {
        DDSurfaceDesc desc = SizedDesc(DDSCAPS_VIDEOMEMORY, mWidth, mHeight);
        if (CreateSurface(&desc, &mSecondarySurface) != DD_OK)
            mVideoOnlyDraw = false;
    }
    if (!mSecondarySurface)
        mVideoOnlyDraw = false;
    // Destroys the old wrapper before the new one adopts a surface, which may be the same one.
    mScreenImage.reset();
    mScreenImage = AdoptingImage(mVideoOnlyDraw ? mSecondarySurface : mDrawSurface);
    mScreenImage->mVideoOnly = mVideoOnlyDraw;
    mScreenImage->mWantVideoMemory = mVideoOnlyDraw;
}

// The set doesn't own its images. An image must be removed before it is destroyed, because the
// display's destructor dereferences each entry.
void DDInterface::AddDDImage(DDImage* image)
{
    AutoCrit lock(mCritSect);
    mDDImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image)
{
    AutoCrit lock(mCritSect);
    mDDImageSet.erase(image);
}

void DDInterface::Remove3DData(MemoryImage* image)
{
    // The destructor resets mD3DInterface before it deals with the remaining images, so a call
    // arriving from then on does nothing.
    if (mD3DInterface && image)
        mD3DInterface->RemoveImageTexture(image);
}

// Releases in reverse order of dependence: 3D data, image wrappers, surfaces, then the DirectDraw
// objects. It also runs before the first Init and after a failed one, so any of these pointers may
// be null.
void DDInterface::Cleanup()
{
    AutoCrit lock(mCritSect);
    mInitialized = false;
    if (mD3DInterface)
        mD3DInterface->Cleanup();
    mOldCursorAreaImage.reset();
    mNewCursorAreaImage.reset();
    ReleaseRef(mOldCursorArea);
    ReleaseRef(mNewCursorArea);
    for (DirectDrawSurface*& surface : mScaleSurfaces)
        ReleaseRef(surface);
    mScreenImage.reset();
    mSecondaryImage.reset();
    ReleaseRef(mDrawSurface);
    ReleaseRef(mSecondarySurface);
    ReleaseRef(mPrimarySurface);
    if (mDD) {
        // Gives up exclusive full-screen mode while mDD is still there to do it.
        mDD->SetCooperativeLevel(mHWnd, DDSCL_NORMAL);
        ReleaseRef(mDD);
    }
    ReleaseRef(mDD7);
}

} // namespace Lumo
