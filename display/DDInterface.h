#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "foundation/CritSect.h"
#include "foundation/Ratio.h"
#include "foundation/Rect.h"
#include "graphics/NativeDisplay.h"
#include "platform/DirectDraw.h"
#include "platform/WindowId.h"

namespace Lumo {

class D3DInterface;
class D3DTester;
class DDImage;
class LumoAppBase;
class MemoryImage;

// The results of DDInterface::Init.
enum DisplayResult
{
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_INIT_FAIL = 7,
};

// The application's settings the display reads at Init and presentation, and the two values it writes back.
// The application keeps them current before it calls Init.
struct DisplaySettings
{
    int mFullscreenBits = 16;
    bool mWideAspect = false;
    bool mAspectCorrection = false;
    Ratio mAspectCorrectionRatio{4, 3};
    bool mAutoDetect3D = false;
    bool mTest3D = false;
    int mMinVidMemory3D = 6; // megabytes
    int mRecVidMemory3D = 14;
    bool mWaitForVSync = false;
    bool mAllowWindowedVSync = false;
    bool mNativePopupShowing = false;
    bool mAllowPageFlip = true;

    // Written by the display.
    Rect mPresentationRect;
    bool mVSyncUnusable = false;
};

// The display: the DirectDraw objects, the surface each frame is drawn into, the windowed down-scaling
// chain, the software cursor and the screen's pixel format. One lock guards all of it.
class DDInterface : public NativeDisplay
{
public:
    explicit DDInterface(LumoAppBase* app);
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;
    ~DDInterface() override;

    int Init(Platform::WindowId window, bool windowed);
    static std::string ResultName(int result);
    bool CheckDXError(const char* context, int32_t result);
    int32_t CreateSurface(Platform::DDSurfaceDesc* desc, Platform::DirectDrawSurface** surface);
    int32_t ClearSurface(Platform::DirectDrawSurface* surface);
    bool Run3DTest(Platform::WindowId window);
    void ResizeWindowedSurfaces(int clientWidth, int clientHeight);
    void SetVideoOnlyDraw(bool on);
    DDImage* GetScreenImage() { return mScreenImage.get(); }
    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    void Remove3DData(MemoryImage* image);
    void Cleanup();

    // Presentation and the software cursor.
    bool Present(const Rect* rect = nullptr);
    bool SetCursorImage(MemoryImage* image);
    // From any thread. Off the window's thread the move waits for ShowPendingCursor.
    void SetCursorPos(int x, int y);
    // On the window's thread, once per pass of the main loop: a cursor move made elsewhere reaches the
    // screen.
    void ShowPendingCursor();
    void DrawCursorTo(Platform::DirectDrawSurface* surface, bool toScreen);
    void RestoreOldCursorArea(Platform::DirectDrawSurface* surface);
    void MoveCursorTo(Platform::DirectDrawSurface* surface, int x, int y);

    LumoAppBase* mApp;
    std::unique_ptr<D3DInterface> mD3DInterface;
    std::unique_ptr<D3DTester> mD3DTester;
    DisplaySettings mSettings;
    bool mIs3D = false;
    CritSect* mCritSect;
    std::atomic<bool> mInRedraw{false};
    Platform::DirectDraw* mDD = nullptr;
    Platform::DirectDraw* mDD7 = nullptr;
    Platform::DirectDrawSurface* mPrimarySurface = nullptr;
    Platform::DirectDrawSurface* mSecondarySurface = nullptr;
    Platform::DirectDrawSurface* mDrawSurface = nullptr;
    Platform::DirectDrawSurface* mScaleSurfaces[4] = {};
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    Ratio mAspect;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mIsWidescreen = false;
    int32_t mDisplayWidth = 0;
    int32_t mDisplayHeight = 0;
    Ratio mDisplayAspect;
    Rect mPresentationRect;
    int32_t mFullscreenBits = 0;
    int32_t mRefreshRate = 60;
    std::atomic<int32_t> mMillisPerFrame{16};
    int32_t mScanLineFailures = 0;
    std::unique_ptr<int32_t[]> mRedAddTable;
    std::unique_ptr<int32_t[]> mGreenAddTable;
    std::unique_ptr<int32_t[]> mBlueAddTable;
    bool mInitialized = false;
    std::atomic<Platform::WindowId> mHWnd{Platform::kNoWindow}; // read by the cursor thread
    bool mIsWindowed = true;
    std::unique_ptr<DDImage> mScreenImage;
    std::unique_ptr<DDImage> mSecondaryImage;
    std::set<DDImage*> mDDImageSet;
    bool mVideoOnlyDraw = false;
    int32_t mCursorWidth = 64;
    int32_t mCursorHeight = 64;
    // Written by the cursor thread without the lock.
    std::atomic<int32_t> mCursorX{0};
    std::atomic<int32_t> mCursorY{0};
    int32_t mCursorDrawnX = 0;
    int32_t mCursorDrawnY = 0;
    MemoryImage* mCursorImage = nullptr;
    bool mHasOldCursorArea = false;
    Platform::DirectDrawSurface* mOldCursorArea = nullptr;
    Platform::DirectDrawSurface* mNewCursorArea = nullptr;
    std::unique_ptr<DDImage> mOldCursorAreaImage;
    std::unique_ptr<DDImage> mNewCursorAreaImage;
    std::string mErrorString;
    std::atomic<bool> mCursorMovePending{false};
    // When the last presentation ran (the millisecond clock); the cursor thread times its moves by it.
    std::atomic<uint32_t> mLastPresentTime{0};
    // What the old cursor area holds, and where it came from.
    Platform::DDRect mSavedCursorDest;
    Platform::DDRect mSavedCursorArea;
    // The thread that runs Init owns the window's renderer.
    std::atomic<std::thread::id> mWindowThread{};

private:
    bool FilteredStretchTest();
    int CreateDrawSurfaceAndClipper(Platform::WindowId window, const char* surfaceContext,
                                    const char* clipperContext);
    void RebuildAddTables();
    Rect CursorBounds() const;
    Rect CursorRect(int x, int y) const;
    void ShowCursorAt(int x, int y);
    void PresentWindowedFrame(Platform::DirectDrawSurface* source, const Platform::DDRect& sourceRect,
                              const Platform::DDRect& destRect, int32_t& result);
    std::unique_ptr<DDImage> AdoptingImage(Platform::DirectDrawSurface* surface);

    Platform::DirectDrawCreateProc mDirectDrawCreate = nullptr;
    Platform::DirectDrawCreateProc mDirectDrawCreateEx = nullptr;
    CritSect mOwnCritSect;
};

// Set while the primary's masks run blue below green below red.
extern bool gScreenRGBOrder;

} // namespace Lumo
