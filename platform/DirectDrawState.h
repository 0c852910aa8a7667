#pragma once
// What the DirectDraw objects of one DirectDraw share: the cooperative level, the display mode, the window
// and its presenter. Surfaces keep it alive, so a surface may outlive its DirectDraw object.
#include <memory>
#include <mutex>
#include <thread>

#include "platform/DirectDraw.h"

namespace Platform {

struct Presenter;

struct DisplayState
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

// The system's side (DirectDrawPresent.cpp).
DesktopInfo QueryDesktop();
int QueryRefreshRate();
std::string QueryRendererName(WindowId window);
// The file of the library that draws: SDL's own shared library, or empty when it cannot be told.
std::string QueryRendererLibrary();
void ClearPresentedFrame();

} // namespace Platform
