#pragma once
// DirectDraw 7 as plain objects: surfaces in memory in the primary's format, lock with pitch, blits that
// check their rectangles, palettes, a clipper, a flip chain, display modes and the monitor's timing. The
// primary surface is shown in the SDL window given to SetCooperativeLevel, on the thread that called it.
// Results are DirectDraw's codes; constants are our own definitions of DirectDraw's values.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WindowId.h"

namespace Platform {

class FontFace;

// Results.
constexpr int32_t DD_OK = 0;
constexpr int32_t DDMakeResult(uint32_t code)
{
    return static_cast<int32_t>(0x88760000u | code);
}
constexpr int32_t DDERR_GENERIC = static_cast<int32_t>(0x80004005u);
constexpr int32_t DDERR_UNSUPPORTED = static_cast<int32_t>(0x80004001u);
constexpr int32_t DDERR_NOINTERFACE = static_cast<int32_t>(0x80004002u);
constexpr int32_t DDERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u);
constexpr int32_t DDERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr int32_t DDERR_INVALIDCAPS = DDMakeResult(100);
constexpr int32_t DDERR_INVALIDMODE = DDMakeResult(120);
constexpr int32_t DDERR_INVALIDOBJECT = DDMakeResult(130);
constexpr int32_t DDERR_INVALIDPIXELFORMAT = DDMakeResult(145);
constexpr int32_t DDERR_INVALIDRECT = DDMakeResult(150);
constexpr int32_t DDERR_NOCOOPERATIVELEVELSET = DDMakeResult(212);
constexpr int32_t DDERR_NOCOLORKEY = DDMakeResult(215);
constexpr int32_t DDERR_NOEXCLUSIVEMODE = DDMakeResult(225);
constexpr int32_t DDERR_NOTFOUND = DDMakeResult(255);
constexpr int32_t DDERR_OUTOFVIDEOMEMORY = DDMakeResult(380);
constexpr int32_t DDERR_SURFACEBUSY = DDMakeResult(430);
constexpr int32_t DDERR_SURFACELOST = DDMakeResult(450);
constexpr int32_t DDERR_VERTICALBLANKINPROGRESS = DDMakeResult(537);
constexpr int32_t DDERR_PRIMARYSURFACEALREADYEXISTS = DDMakeResult(564);
constexpr int32_t DDERR_EXCLUSIVEMODEALREADYSET = DDMakeResult(581);
constexpr int32_t DDERR_NOTFLIPPABLE = DDMakeResult(582);
constexpr int32_t DDERR_NOTLOCKED = DDMakeResult(584);
constexpr int32_t DDERR_CANTCREATEDC = DDMakeResult(585);
constexpr int32_t DDERR_NODC = DDMakeResult(586);
constexpr int32_t DDERR_UNSUPPORTEDMODE = DDMakeResult(590);
constexpr int32_t DDERR_DCALREADYCREATED = DDMakeResult(620);

// Cooperative levels.
constexpr uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr uint32_t DDSCL_NORMAL = 0x8;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x10;

// Which members of a surface description are valid.
constexpr uint32_t DDSD_CAPS = 0x1;
constexpr uint32_t DDSD_HEIGHT = 0x2;
constexpr uint32_t DDSD_WIDTH = 0x4;
constexpr uint32_t DDSD_PITCH = 0x8;
constexpr uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr uint32_t DDSD_LPSURFACE = 0x800;
constexpr uint32_t DDSD_PIXELFORMAT = 0x1000;
constexpr uint32_t DDSD_CKSRCBLT = 0x10000;
constexpr uint32_t DDSD_REFRESHRATE = 0x40000;

// Surface capabilities.
constexpr uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr uint32_t DDSCAPS_FLIP = 0x10;
constexpr uint32_t DDSCAPS_FRONTBUFFER = 0x20;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr uint32_t DDSCAPS_PALETTE = 0x100;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr uint32_t DDSCAPS_3DDEVICE = 0x2000;
constexpr uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;

// Pixel format flags.
constexpr uint32_t DDPF_PALETTEINDEXED8 = 0x20;
constexpr uint32_t DDPF_RGB = 0x40;

// Lock, blit and flip flags.
constexpr uint32_t DDLOCK_WAIT = 0x1;
constexpr uint32_t DDLOCK_READONLY = 0x10;
constexpr uint32_t DDLOCK_WRITEONLY = 0x20;
constexpr uint32_t DDBLT_COLORFILL = 0x400;
constexpr uint32_t DDBLT_KEYSRC = 0x8000;
constexpr uint32_t DDBLT_WAIT = 0x1000000;
constexpr uint32_t DDFLIP_WAIT = 0x1;
constexpr uint32_t DDCKEY_SRCBLT = 0x8;
constexpr uint32_t DDWAITVB_BLOCKBEGIN = 0x1;

// The sizes of the two surface descriptions: the first interface's and DirectDraw 7's.
constexpr uint32_t DDSURFACEDESC_SIZE = 108;
constexpr uint32_t DDSURFACEDESC2_SIZE = 124;
constexpr uint32_t DDBLTFX_SIZE = 100;

struct DDPixelFormat
{
    uint32_t mSize = 32;
    uint32_t mFlags = 0;
    uint32_t mFourCC = 0;
    uint32_t mRGBBitCount = 0;
    uint32_t mRBitMask = 0;
    uint32_t mGBitMask = 0;
    uint32_t mBBitMask = 0;
    uint32_t mRGBAlphaBitMask = 0;
};

struct DDColorKey
{
    uint32_t mLow = 0;
    uint32_t mHigh = 0;
};

struct DDSCaps
{
    uint32_t mCaps = 0;
};

// Both descriptions in one record; mSize tells which one the caller means (108 or 124).
struct DDSurfaceDesc
{
    uint32_t mSize = 0;
    uint32_t mFlags = 0;
    uint32_t mHeight = 0;
    uint32_t mWidth = 0;
    int32_t mPitch = 0;
    uint32_t mBackBufferCount = 0;
    uint32_t mRefreshRate = 0;
    uint32_t mAlphaBitDepth = 0;
    uint32_t mReserved = 0;
    void* mSurface = nullptr;
    DDColorKey mDestOverlay;
    DDColorKey mDestBlt;
    DDColorKey mSrcOverlay;
    DDColorKey mSrcBlt;
    DDPixelFormat mPixelFormat;
    DDSCaps mCaps;
    uint32_t mCaps2 = 0; // the 124-byte form only
    uint32_t mCaps3 = 0;
    uint32_t mCaps4 = 0;
    uint32_t mTextureStage = 0;
};

// Right and bottom are exclusive, as in a Windows rectangle.
struct DDRect
{
    int32_t mLeft = 0;
    int32_t mTop = 0;
    int32_t mRight = 0;
    int32_t mBottom = 0;
};

struct DDBltFX
{
    uint32_t mSize = DDBLTFX_SIZE;
    uint32_t mFillColor = 0;
};

struct DDDeviceIdentifier
{
    std::string mDriver;
    std::string mDescription;
    uint32_t mVendorId = 0;
    uint32_t mDeviceId = 0;
    uint32_t mSubSysId = 0;
    uint32_t mRevision = 0;
    // Zero where the card has no identifier of its own.
    uint8_t mDeviceGuid[16] = {};
    uint32_t mWHQLLevel = 0;
};

enum class DDInterfaceId
{
    DirectDraw,
    DirectDraw7,
    DirectDrawSurface,
    DirectDrawSurface7,
    Direct3D7,
};

// Counted references: a new object starts with one reference, Release at zero deletes it.
class DDObject
{
public:
    DDObject() = default;
    DDObject(const DDObject&) = delete;
    DDObject& operator=(const DDObject&) = delete;
    uint32_t AddRef();
    uint32_t Release();
    // The layer's own: the references held now.
    uint32_t RefCount() const { return mRefs.load(); }

protected:
    virtual ~DDObject();

private:
    std::atomic<uint32_t> mRefs{1};
};

// Releases a counted reference and nulls the pointer; a null pointer is left alone.
template <class T> void ReleaseRef(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

struct DisplayState;
class DirectDrawSurface;
class Direct3DDevice;

class DirectDrawClipper : public DDObject
{
public:
    int32_t SetHWnd(uint32_t flags, WindowId window);
    int32_t GetHWnd(WindowId* window) const;

private:
    WindowId mWindow = kNoWindow;
};

class DirectDrawPalette : public DDObject
{
public:
    // The layer's own: changes with every SetEntries, so a texture drawn through it knows when to convert.
    uint32_t Version() const { return mVersion; }

    int32_t GetEntries(uint32_t first, uint32_t count, uint32_t* entries) const;
    int32_t SetEntries(uint32_t first, uint32_t count, const uint32_t* entries);

private:
    uint32_t mEntries[256] = {};
    uint32_t mVersion = 0;
};

// A device context on a surface: the text drawing a font does onto it.
class SurfaceDC
{
public:
    void SelectFont(FontFace* font) { mFont = font; }
    void SetTextColor(uint32_t rgb) { mTextColor = rgb & 0xFFFFFF; }
    // Text is always drawn with a transparent background.
    void SetTransparentBackground() {}
    void IntersectClipRect(int left, int top, int right, int bottom);
    // Draws one line with its cell's top-left corner at (x, y).
    bool TextOut(int x, int y, const std::string& text);

private:
    friend class DirectDrawSurface;
    explicit SurfaceDC(DirectDrawSurface* surface);
    DirectDrawSurface* mSurface;
    FontFace* mFont = nullptr;
    uint32_t mTextColor = 0;
    DDRect mClip;
};

class DirectDrawSurface : public DDObject
{
public:
    int32_t QueryInterface(DDInterfaceId id, void** out);
    int32_t Lock(const DDRect* rect, DDSurfaceDesc* desc, uint32_t flags, void* event);
    int32_t Unlock(const DDRect* rect);
    int32_t Blt(const DDRect* destRect, DirectDrawSurface* source, const DDRect* sourceRect, uint32_t flags,
                const DDBltFX* fx);
    int32_t Flip(DirectDrawSurface* target, uint32_t flags);
    int32_t GetAttachedSurface(const DDSCaps* caps, DirectDrawSurface** out);
    int32_t GetSurfaceDesc(DDSurfaceDesc* desc);
    int32_t GetPixelFormat(DDPixelFormat* format) const;
    int32_t SetClipper(DirectDrawClipper* clipper);
    int32_t SetPalette(DirectDrawPalette* palette);
    int32_t SetColorKey(uint32_t flags, const DDColorKey* key);
    int32_t GetColorKey(uint32_t flags, DDColorKey* key) const;
    int32_t IsLost() const;
    int32_t Restore();
    int32_t GetDC(SurfaceDC** dc);
    int32_t ReleaseDC(SurfaceDC* dc);

    // The layer's own: whether this is the surface shown in the window.
    bool IsPrimary() const { return (mCaps & DDSCAPS_PRIMARYSURFACE) != 0; }

private:
    friend class DirectDraw;
    friend class Direct3D;
    friend class Direct3DDevice;
    friend class SurfaceDC;
    friend struct DisplayState;
    DirectDrawSurface(std::shared_ptr<DisplayState> display, uint32_t caps, int width, int height,
                      const DDPixelFormat& format);
    ~DirectDrawSurface() override;
    int BytesPerPixel() const { return static_cast<int>(mFormat.mRGBBitCount / 8); }
    uint8_t* Row(int y) { return mPixels.data() + static_cast<size_t>(y) * static_cast<size_t>(mPitch); }
    uint32_t ReadPixel(int x, int y) const;
    void WritePixel(int x, int y, uint32_t value);
    // Whether the surface is lost. Everything outside this file's blits that reads or writes the pixels asks
    // first (devices, device contexts, locks): on the shown surface, the rows whose newest pixels only the
    // window holds are then taken back. CheckLost only asks.
    int32_t CheckUsable();
    int32_t CheckLost() const;
    void TakeBackFromWindow()
    {
        if (mHeldByWindow)
            TakeBackHeldRows();
    }
    void TakeBackHeldRows();
    void Show();
    // Row y changed in the columns [left, right); mUnshown has its bands.
    void MarkUnshownRow(int y, int left, int right);
    // A write of the area (the whole surface when null) about to happen or just made.
    void MarkWritten(const DDRect* area);
    // A change of the pixels whose every write is marked. A change that marked nothing stays counted.
    void NoteMarkedChange()
    {
        const bool inStep = mMarkedVersion == mContentVersion;
        ++mContentVersion;
        if (inStep)
            mMarkedVersion = mContentVersion;
    }
    // Copies the source's rectangle onto this shown surface where the two differ, and keeps the bounds.
    void CopyChanged(DirectDrawSurface& source, const DDRect& src, const DDRect& dest, const DDRect& visible);

    std::shared_ptr<DisplayState> mDisplay;
    uint32_t mCaps;
    int mWidth;
    int mHeight;
    int32_t mPitch;
    DDPixelFormat mFormat;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
    bool mHasSourceKey = false;
    DDColorKey mSourceKey;
    DirectDrawClipper* mClipper = nullptr;
    DirectDrawPalette* mPalette = nullptr;
    DirectDrawSurface* mBackBuffer = nullptr;  // owned reference, flip chains only
    DirectDrawSurface* mFrontBuffer = nullptr; // the back buffer's primary, not counted
    std::unique_ptr<SurfaceDC> mDC;
    bool mReadOnlyLock = false;
    uint32_t mContentVersion = 0; // + 1 on every change of the pixels or the palette
    // The converted copy a device keeps of this surface as a texture, and that device, not counted: a draw
    // finds it here, beside the version it checks, instead of searching thousands of textures. The device
    // clears both when it lets go.
    Direct3DDevice* mCopyDevice = nullptr;
    void* mDeviceCopy = nullptr;
    // What changed since the window last showed this surface, as bounds in each band of UNSHOWN_BAND rows,
    // so that changes far apart go to the window apart. Exact only while every change since was a blit that
    // kept it (mTrackedVersion is then the content version); otherwise the whole surface changed.
    static constexpr int UNSHOWN_BAND = 16;
    std::vector<DDRect> mUnshown;
    uint32_t mTrackedVersion = ~0u;
    // On the shown surface: where a blit wrote its changes into the window alone, in bounds per band of
    // UNSHOWN_BAND rows, the window's rows (mHeldPixels, mHeldPitch) hold the newest pixels and mPixels the
    // last ones. One write instead of two: they come back before anything else reads or writes the pixels,
    // and before SDL may free the window's surface.
    bool mHeldByWindow = false;
    std::vector<DDRect> mHeld;
    uint8_t* mHeldPixels = nullptr;
    size_t mHeldPitch = 0;
    // Which 16 x 16 tiles were written since this surface was last blitted onto the shown surface
    // mWrittenSince, so that the next such blit compares only those. They count only while mMarkedVersion
    // is the content version: a change that marks nothing leaves it behind, and the next blit compares all.
    std::vector<uint8_t> mWrittenTiles;
    int mTilesAcross = 0;
    uint32_t mMarkedVersion = ~0u;
    const DirectDrawSurface* mWrittenSince = nullptr;
    // On the shown surface: the last blit that left the visible rectangle holding the source's pixels, and
    // the content version it left.
    const DirectDrawSurface* mSyncedSource = nullptr;
    DDRect mSyncedSourceRect{};
    DDRect mSyncedVisible{};
    uint32_t mSyncedVersion = 0;
    // The device drawing into this surface, not counted: it may hold draws back, so every other reader and
    // writer of the pixels lets it settle the part they touch first.
    Direct3DDevice* mRenderDevice = nullptr;
};

class DirectDraw : public DDObject
{
public:
    int32_t QueryInterface(DDInterfaceId id, void** out);
    int32_t SetCooperativeLevel(WindowId window, uint32_t flags);
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                           uint32_t flags);
    int32_t RestoreDisplayMode();
    // The current mode: width, height, pitch, refresh rate and pixel format.
    int32_t GetDisplayMode(DDSurfaceDesc* desc);
    int32_t CreateSurface(DDSurfaceDesc* desc, DirectDrawSurface** out);
    int32_t CreateClipper(uint32_t flags, DirectDrawClipper** out);
    int32_t CreatePalette(uint32_t flags, const uint32_t* entries, DirectDrawPalette** out);
    int32_t GetMonitorFrequency(uint32_t* hertz);
    // There is no beam to wait for: the blank is reported as begun at once.
    int32_t WaitForVerticalBlank(uint32_t flags, void* event);
    int32_t GetVerticalBlankStatus(int32_t* inBlank);
    // Reported unsupported: nothing here knows where the beam is.
    int32_t GetScanLine(uint32_t* line);
    int32_t GetAvailableVidMem(const DDSCaps* caps, uint32_t* total, uint32_t* free);
    int32_t GetDeviceIdentifier(DDDeviceIdentifier* identifier, uint32_t flags);
    int32_t FlipToGDISurface();

    // The layer's own: shows the primary's latest pixels when a change waits for the window thread.
    void ShowPendingFrame();

private:
    friend int32_t DirectDrawCreate(DirectDraw** out);
    friend int32_t DirectDrawCreateEx(DirectDraw** out);
    DirectDraw();
    ~DirectDraw() override;
    std::shared_ptr<DisplayState> mDisplay;
};

// The two creation entry points, also found by name in the pseudo-module "ddraw.dll".
int32_t DirectDrawCreate(DirectDraw** out);
int32_t DirectDrawCreateEx(DirectDraw** out);
using DirectDrawCreateProc = int32_t (*)(DirectDraw** out);

// The desktop the display starts from: its size and bit depth (SDL's 4-byte formats count as 32 bits).
struct DesktopInfo
{
    int mWidth = 0;
    int mHeight = 0;
    int mBitsPerPixel = 0;
    uint32_t mRedMask = 0;
    uint32_t mGreenMask = 0;
    uint32_t mBlueMask = 0;
};
DesktopInfo GetDesktopInfo();

// The display's view of its window. A windowed primary's top-left corner is the client area's, so client
// coordinates are the primary's; the rectangle's position is the window's place on the desktop.
bool GetWindowClientRect(WindowId window, int& x, int& y, int& width, int& height);
void SetWindowClientRect(WindowId window, int x, int y, int width, int height);

// Knobs for tests, reset by ResetDirectDrawFaults. They act on every DirectDraw object.
struct DirectDrawFaults
{
    int mFailSurfaceCreation = 0;   // the n-th CreateSurface from now fails (1 = the next one), 0 off
    bool mRefuseModeChange = false; // SetDisplayMode fails
    bool mRefuseExclusive = false;  // the exclusive cooperative level is refused
    int mMonitorFrequency = -1;     // reported frequency; -1 from the system, -2 the query fails
    int mDesktopDepth = 0;          // desktop bits per pixel; 0 from the system
    int mDesktopWidth = 0;          // desktop size; 0 from the system
    int mDesktopHeight = 0;
    bool mDesktop555 = false;          // a 16-bit desktop or mode is 555 instead of 565
    bool mSurfacesLost = false;        // surfaces report themselves lost
    int mPitchPadding = 0;             // bytes added to every surface row
    bool mCapturePresented = false;    // keep the pixels of each presentation
    bool mFailPaletteCreation = false; // CreatePalette fails
};
DirectDrawFaults& GetDirectDrawFaults();
void ResetDirectDrawFaults();
// Registers or hides the named entry points of "ddraw.dll" (both are present by default).
void SetDirectDrawEntryPoints(bool create, bool createEx);

// The pixels of the last presentation as the window shows them (0xAARRGGBB, row after row); empty when none
// was captured.
struct PresentedFrame
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
    int mCount = 0; // presentations since the knob was set
    std::vector<DDRect> mSent; // the parts of the window the present sent, in order
};
PresentedFrame GetPresentedFrame();

} // namespace Platform
