/*
 * Declares the adapter that lets the application work with a DDInterface through the AppDisplay
 * calls alone. It owns the interface and keeps a plain pointer to the application, whose options
 * it reads at each Init.
 */
#pragma once
#include <memory>

#include "app/AppDisplay.h"

namespace Lumo {

// A forward declaration is enough for the unique_ptr member as long as the constructor and
// destructor are defined where DDInterface is complete.
class DDInterface;
class LumoAppBase;

// The program's display as the application object sees it: the DDInterface, kept current with the
// application's settings before every initialisation.
class DDInterfaceDisplay : public AppDisplay
{
public:
    explicit DDInterfaceDisplay(LumoAppBase* app);
    ~DDInterfaceDisplay() override;

    int Init(Platform::WindowId window, bool windowed) override;
    std::string ResultName(int result) const override;
    std::string GetErrorText() const override;
    Image* GetScreenImage() override;
    bool Present(const Rect* rect) override;
    void SetVideoOnlyDraw(bool videoOnly) override;
    void ResizeWindowedSurfaces(int width, int height) override;
    bool SetCursorImage(MemoryImage* image) override;
    void SetCursorPos(int x, int y) override;
    void GetCursorPos(int& x, int& y) const override;
    void SetPendingCursorPos(int x, int y) override;
    int GetRefreshRate() const override;
    int GetRefreshPeriodMs() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    Rect GetPresentationRect() const override;
    bool Is3D() const override;
    void Set3D(bool on) override;
    bool Is3DRecommended() const override;
    bool Is3DSupported() const override;
    bool Is3DChoiceStale() const override;
    bool Has3DTrouble() const override;
    void Clear3DTrouble() override;
    void RestoreDisplayMode() override;
    void FlipToGDISurface() override;
    void ShowPendingCursor() override;

    bool GetDisplayMemory(uint32_t& total, uint32_t& free) override;
    bool GetDesktopSize(int& width, int& height) const override;
    // For code that needs more than AppDisplay offers. Ownership stays here, so the pointer must
    // not be deleted or kept beyond this object's life.
    DDInterface* GetInterface() { return mInterface.get(); }

private:
    // Not owned; it must still be alive whenever Init runs.
    LumoAppBase* mApp;
    std::unique_ptr<DDInterface> mInterface;
};

} // namespace Lumo
