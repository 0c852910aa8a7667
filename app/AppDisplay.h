#pragma once
#include <cstdint>
#include <string>

#include "display/DDInterface.h"
#include "foundation/Rect.h"
#include "platform/WindowId.h"

namespace Lumo {

class Image;
class MemoryImage;

// The result codes of Init are the display's own (DisplayResult).

// What the application object needs of its display: the calls it makes and the state it reads. The
// program's display object provides it (LumoAppBase::CreateDisplay); the application owns it.
class AppDisplay
{
public:
    virtual ~AppDisplay() = default;

    // Creates the surfaces for the window; one of the result codes above.
    virtual int Init(Platform::WindowId window, bool windowed) = 0;
    virtual std::string ResultName(int result) const = 0;
    virtual std::string GetErrorText() const = 0;
    // The image the widgets draw the frame into.
    virtual Image* GetScreenImage() = 0;
    // Shows the frame; false when the surfaces are lost or the presentation failed.
    virtual bool Present(const Rect* rect) = 0;
    virtual void SetVideoOnlyDraw(bool videoOnly) = 0;
    virtual void ResizeWindowedSurfaces(int width, int height) = 0;
    // True when the software cursor's image changed. Takes the display's lock.
    virtual bool SetCursorImage(MemoryImage* image) = 0;
    // Moves and redraws the software cursor at once. Takes the display's lock.
    virtual void SetCursorPos(int x, int y) = 0;
    // Where the software cursor is drawn, and where the next presentation will draw it.
    virtual void GetCursorPos(int& x, int& y) const = 0;
    virtual void SetPendingCursorPos(int x, int y) = 0;

    virtual int GetRefreshRate() const = 0;
    virtual int GetRefreshPeriodMs() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Where the picture lies inside the window's client area.
    virtual Rect GetPresentationRect() const = 0;

    // Drawing through 3D; set before Init to ask for it.
    virtual bool Is3D() const = 0;
    virtual void Set3D(bool on) = 0;
    virtual bool Is3DRecommended() const = 0;
    // The capability test ran on this machine and did not fail.
    virtual bool Is3DSupported() const { return false; }
    // The stored 3D choice no longer applies to this machine (the test ran afresh).
    virtual bool Is3DChoiceStale() const = 0;
    // 3D reported trouble during this run; a lost display is not 3D trouble and clears it.
    virtual bool Has3DTrouble() const = 0;
    virtual void Clear3DTrouble() = 0;
    // On the window's thread once a pass: a cursor move made on another thread reaches the screen.
    virtual void ShowPendingCursor() {}
    // The desktop's size as the last Init found it; false before one or when the display cannot tell.
    virtual bool GetDesktopSize(int& width, int& height) const { (void)width; (void)height; return false; }
    // Total and free display memory in bytes; false when the display cannot tell.
    virtual bool GetDisplayMemory(uint32_t& total, uint32_t& free) { (void)total; (void)free; return false; }

    // Full screen: gives the desktop its own mode back, and shows the desktop's surface for a system window.
    virtual void RestoreDisplayMode() = 0;
    virtual void FlipToGDISurface() = 0;
};

} // namespace Lumo
