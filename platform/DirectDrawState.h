#pragma once
// What the DirectDraw objects of one DirectDraw share: the cooperative level, the display mode, the window
// and its presenter. Surfaces keep it alive, so a surface may outlive its DirectDraw object.
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/DirectDraw.h"

namespace Platform {

struct Presenter;

// The window's own pixels for the top-left part of the primary it shows: rows of mWidth pixels, mHeight of
// them, in the primary's layout. Null when the window does not hold the last frame shown as it is.
struct WindowRows
{
    uint8_t* mPixels = nullptr;
    size_t mPitch = 0;
    int mWidth = 0;
    int mHeight = 0;
};

struct DisplayState : std::enable_shared_from_this<DisplayState>
{
    DisplayState();
    ~DisplayState();
    DisplayState(const DisplayState&) = delete;
    DisplayState& operator=(const DisplayState&) = delete;

    DDPixelFormat PrimaryFormat() const;
    int PrimaryWidth() const;
    int PrimaryHeight() const;
    // Shows the primary now on the window's thread, or marks it for ShowPendingFrame elsewhere.
    void Show(DirectDrawSurface& primary);
    // On the window's thread only (DirectDrawPresent.cpp).
    void Present(DirectDrawSurface& primary);
    void PresentToSurface(DirectDrawSurface& primary);
    void PresentToTexture(DirectDrawSurface& primary);
    // Where a change of the primary may go straight to the window too, so that the present after it only
    // sends it: while the window holds the last frame and nothing of the primary waits to be shown.
    // DeliveredToWindow then tells the present that the window already took what changed since.
    // While the primary's newest rows live in the window alone (see DirectDrawSurface::mHeld), the window's
    // surface is the one of the last present: SDL_GetWindowSurface may free it, and is not asked.
    WindowRows WritableWindowRows(DirectDrawSurface& primary);
    void DeliveredToWindow(DirectDrawSurface& primary);
    // The window the primary is shown in still exists.
    bool WindowAlive() const;
    // The window's surface is about to go or may have gone stale (resized, destroyed): the primary takes its
    // rows back while they are still there, and the next present shows the whole frame.
    void WindowSurfaceGoing();
    void SetFullscreen(bool on);
    void DestroyPresenter();

    std::recursive_mutex mMutex;
    WindowId mWindow = kNoWindow;
    bool mLevelSet = false;
    bool mExclusive = false;
    bool mModeSet = false;
    int mModeWidth = 0;
    int mModeHeight = 0;
    int mModeBits = 0;
    std::thread::id mWindowThread;
    DirectDrawSurface* mPrimary = nullptr; // not counted; cleared by the primary's destructor
    bool mShowPending = false;
    Presenter* mPresenter = nullptr;
};

// A 16- or 32-bit RGB layout, or 8-bit palette indices, for a bit depth.
DDPixelFormat FormatForDepth(int bits, bool use555);
// One channel of a pixel as 8 bits: its top bits, and with repeatTopBits those bits again below them, so a
// full channel is 255.
uint32_t ChannelTo8(uint32_t pixel, uint32_t mask, bool repeatTopBits);
// 0x00RRGGBB from a pixel of an RGB format and back; each channel keeps its top bits.
uint32_t PixelToRGB(uint32_t pixel, const DDPixelFormat& format);
uint32_t RGBToPixel(uint32_t rgb, const DDPixelFormat& format);

// A changed row's span into the window or the shown surface. Each road gives the bytes the plain one does;
// CopyRow takes the best this CPU runs. The library copy goes through the CPU's string move, whose start on a
// row of a few kilobytes costs about as much as the copy.
void CopyRow(uint8_t* to, const uint8_t* from, size_t bytes);
void CopyRowSse2(uint8_t* to, const uint8_t* from, size_t bytes);
// Only where HasCopyRowAvx2 and the CPU has AVX2 (DirectDrawCopyAvx2.cpp).
void CopyRowAvx2(uint8_t* to, const uint8_t* from, size_t bytes);
bool HasCopyRowAvx2();

// The byte range [first, last) in which two rows differ, in whole pixels of bpp bytes: from the first pixel
// that differs to the end of the last one; first == last == bytes where they are the same. The vector road
// gives what the plain one does, in one pass from each end: a library compare, then a second scan for the
// span, went over the changed rows twice. (256-bit vectors were slower: the rows that change at all mostly
// change near both ends.)
std::pair<size_t, size_t> DifferingSpan(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp);
std::pair<size_t, size_t> DifferingSpanPlain(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp);

// The system's side (DirectDrawPresent.cpp).
DesktopInfo QueryDesktop();
int QueryRefreshRate();
std::string QueryRendererName(WindowId window);
// The file of the library that draws: SDL's own shared library, or empty when it cannot be told.
std::string QueryRendererLibrary();
void ClearPresentedFrame();

} // namespace Platform
