/*
 * Passes the application's display calls on to the DDInterface it owns, either as a matching call
 * or as a direct read or write of the interface's fields. Init is where the two sides meet: it
 * copies the application's options into the interface's settings and then initialises with them,
 * so an option changed later reaches the display at the next Init. The 3D answers come from the
 * capability tester, which may be absent, and from a global trouble flag.
 */
#include "app/DDInterfaceDisplay.h"

#include "app/LumoAppBase.h"
#include "display/D3DInterface.h"
#include "display/D3DTester.h"
#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "platform/DirectDraw.h"

namespace Lumo {

DDInterfaceDisplay::DDInterfaceDisplay(LumoAppBase* app) : mApp(app), mInterface(std::make_unique<DDInterface>(app))
{
}

// Defined here rather than in the header because the unique_ptr needs the complete DDInterface
// type to delete it.
DDInterfaceDisplay::~DDInterfaceDisplay() = default;

int DDInterfaceDisplay::Init(Platform::WindowId window, bool windowed)
{
    // A reference, so the assignments below change the interface's own settings; they must all
    // come before the Init call that ends this method.
    DisplaySettings& settings = mInterface->mSettings;
    settings.mFullscreenBits = mApp->mColorDepth;
    settings.mMinVidMemory3D = mApp->mMinVidMemoryMB;
    settings.mRecVidMemory3D = mApp->mRecVidMemoryMB;
    settings.mAutoDetect3D = mApp->mAutoAccel;
    // The options let the player switch 3D on in any run, so its answer must be known even when a stored
    // choice leaves the detection off (the answer is kept in the registry; the test itself rarely runs).
    settings.mTest3D = true;
    settings.mWaitForVSync = mApp->mWaitForVSync;
    // Real vertical sync in a window needs both the wish to wait and no emulation: with
    // mWaitForVSync and mWindowedVSyncEmulated both true, this is false while mWaitForVSync above
    // stays true.
    settings.mAllowWindowedVSync = mApp->mWaitForVSync && !mApp->mWindowedVSyncEmulated;
    settings.mNativePopupShowing = mApp->mPopupActive;
    settings.mAspectCorrection = mApp->mAspectHack;
    return mInterface->Init(window, windowed);
}

std::string DDInterfaceDisplay::ResultName(int result) const
{
    return DDInterface::ResultName(result);
}

std::string DDInterfaceDisplay::GetErrorText() const
{
    return mInterface->mErrorString;
}

Image* DDInterfaceDisplay::GetScreenImage()
{
    return mInterface->GetScreenImage();
}

bool DDInterfaceDisplay::Present(const Rect* rect)
{
    return mInterface->Present(rect);
}

void DDInterfaceDisplay::SetVideoOnlyDraw(bool videoOnly)
{
    mInterface->SetVideoOnlyDraw(videoOnly);
}

void DDInterfaceDisplay::ResizeWindowedSurfaces(int width, int height)
{
    mInterface->ResizeWindowedSurfaces(width, height);
}

bool DDInterfaceDisplay::SetCursorImage(MemoryImage* image)
{
    return mInterface->SetCursorImage(image);
}

void DDInterfaceDisplay::SetCursorPos(int x, int y)
{
    mInterface->SetCursorPos(x, y);
}

void DDInterfaceDisplay::GetCursorPos(int& x, int& y) const
{
    x = mInterface->mCursorX;
    y = mInterface->mCursorY;
}

// Stores the position without drawing, unlike SetCursorPos, which goes through the interface's own
// call.
void DDInterfaceDisplay::SetPendingCursorPos(int x, int y)
{
    // The next presentation draws the cursor where these say.
    mInterface->mCursorX = x;
    mInterface->mCursorY = y;
}

int DDInterfaceDisplay::GetRefreshRate() const
{
    return mInterface->mRefreshRate;
}

int DDInterfaceDisplay::GetRefreshPeriodMs() const
{
    return mInterface->mMillisPerFrame;
}

int DDInterfaceDisplay::GetWidth() const
{
    return mInterface->mWidth;
}

int DDInterfaceDisplay::GetHeight() const
{
    return mInterface->mHeight;
}

Rect DDInterfaceDisplay::GetPresentationRect() const
{
    return mInterface->mPresentationRect;
}

bool DDInterfaceDisplay::Is3D() const
{
    return mInterface->mIs3D;
}

void DDInterfaceDisplay::Set3D(bool on)
{
    mInterface->mIs3D = on;
}

// Recommended when the capability test left neither a failure nor a warning.
bool DDInterfaceDisplay::Is3DRecommended() const
{
    // Without a tester there is no result to go by, and the answer is no.
    const D3DTester* tester = mInterface->mD3DTester.get();
    return tester && tester->mFailureReason.empty() && tester->mWarning.empty();
}

// A warning does not count here: a tester with a warning but no failure reason gives supported yet
// not recommended.
bool DDInterfaceDisplay::Is3DSupported() const
{
    const D3DTester* tester = mInterface->mD3DTester.get();
    return tester && tester->mFailureReason.empty();
}

bool DDInterfaceDisplay::Is3DChoiceStale() const
{
    return mInterface->mD3DTester && mInterface->mD3DTester->mFreshResult;
}

// The flag is a global of the 3D code, not a field of this display, so Clear3DTrouble clears it
// for whoever else reads it.
bool DDInterfaceDisplay::Has3DTrouble() const
{
    return gD3DRenderTargetLost;
}

void DDInterfaceDisplay::Clear3DTrouble()
{
    gD3DRenderTargetLost = false;
}

void DDInterfaceDisplay::RestoreDisplayMode()
{
    // With no DirectDraw object there is no mode to give back, and the call does nothing.
    if (mInterface->mDD != nullptr)
        mInterface->mDD->RestoreDisplayMode();
}

void DDInterfaceDisplay::FlipToGDISurface()
{
    if (mInterface->mDD != nullptr)
        mInterface->mDD->FlipToGDISurface();
}

void DDInterfaceDisplay::ShowPendingCursor()
{
    mInterface->ShowPendingCursor();
}

bool DDInterfaceDisplay::GetDesktopSize(int& width, int& height) const
{
    // A width or height of zero or less counts as unknown; the caller's variables are then left as
    // they were.
    if (mInterface == nullptr || mInterface->mDesktopWidth <= 0 || mInterface->mDesktopHeight <= 0)
        return false;
    width = mInterface->mDesktopWidth;
    height = mInterface->mDesktopHeight;
    return true;
}

bool DDInterfaceDisplay::GetDisplayMemory(uint32_t& total, uint32_t& free)
{
    if (mInterface->mDD == nullptr)
        return false;
    // The caps limit the query to video memory, so other surface memory is not counted in the
    // totals.
    Platform::DDSCaps caps;
    caps.mCaps = Platform::DDSCAPS_VIDEOMEMORY;
    return mInterface->mDD->GetAvailableVidMem(&caps, &total, &free) == Platform::DD_OK;
}

} // namespace Lumo
