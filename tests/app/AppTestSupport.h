/*
 * Lets application tests run against a display that only records calls and hands out a memory
 * image. A test sets the mStart fields of a HeadlessAppOf, then calls Init; CreateDisplay copies
 * them into a new FakeDisplay, whose own Init answers with the planned results. Input is pushed
 * into SDL's event queue by the helpers at the end and reaches the application when the test calls
 * Pump.
 */
#pragma once
// A display whose screen is a memory image, and an application over it that starts headless.
#include <SDL.h>

#include <deque>
#include <memory>

#include "app/AppDisplay.h"
#include "app/LumoAppBase.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

namespace AppTest {

// Counters and last arguments are public so that tests can check them directly. There is no screen
// image until an Init succeeds, and GetScreenImage returns null before that.
class FakeDisplay : public Lumo::AppDisplay
{
public:
    explicit FakeDisplay(Lumo::LumoAppBase* app) : mApp(app) { mFormat.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF); }

    int Init(Platform::WindowId window, bool windowed) override
    {
        // The call is recorded before the result is chosen, so failed attempts count in mInits and
        // mInitWith3D too.
        ++mInits;
        mWindow = window;
        mWindowed = windowed;
        mInitWith3D.push_back(m3D);
        int result = 0;
        // Each call takes one planned result from the front. Once none are left the display
        // succeeds, so {5} means one failure with code 5 and then success.
        if (!mInitResults.empty()) {
            result = mInitResults.front();
            mInitResults.pop_front();
        }
        if (result != 0)
            return result;
        // Set before the image is made, and only on success, so a failed attempt leaves the
        // application's display pointer untouched.
        mApp->mNativeDisplay = &mFormat;
        mScreen = std::make_unique<Lumo::MemoryImage>(mApp);
        mScreen->Allocate(mApp->mWidth, mApp->mHeight);
        return 0;
    }
    std::string ResultName(int result) const override { return "RESULT_" + std::to_string(result); }
    std::string GetErrorText() const override { return "fake error"; }
    Lumo::Image* GetScreenImage() override { return mScreen.get(); }
    bool Present(const Lumo::Rect*) override
    {
        ++mPresents;
        return mPresentOk;
    }
    void SetVideoOnlyDraw(bool) override {}
    void ResizeWindowedSurfaces(int, int) override {}
    bool SetCursorImage(Lumo::MemoryImage* image) override
    {
        // Reports true only when the pointer differs from the last one, so setting the same image
        // twice gives false the second time.
        const bool changed = image != mCursorImage;
        mCursorImage = image;
        return changed;
    }
    // Moves the current and the pending position together, while SetPendingCursorPos leaves the
    // current one alone, and that is the one GetCursorPos reports.
    void SetCursorPos(int x, int y) override { mCursorX = mPendingX = x, mCursorY = mPendingY = y; }
    void GetCursorPos(int& x, int& y) const override { x = mCursorX, y = mCursorY; }
    void SetPendingCursorPos(int x, int y) override { mPendingX = x, mPendingY = y; }
    int GetRefreshRate() const override { return mRefreshRate; }
    // Whole milliseconds, rounded down: 60 gives 16 and 75 gives 13. A rate of 0 or less also
    // gives 16 and avoids dividing by zero.
    int GetRefreshPeriodMs() const override { return mRefreshRate > 0 ? 1000 / mRefreshRate : 16; }
    int GetWidth() const override { return mApp->mWidth; }
    int GetHeight() const override { return mApp->mHeight; }
    Lumo::Rect GetPresentationRect() const override { return Lumo::Rect(0, 0, mApp->mWidth, mApp->mHeight); }
    bool Is3D() const override { return m3D; }
    void Set3D(bool on) override { m3D = on; }
    bool Is3DRecommended() const override { return false; }
    bool Is3DSupported() const override { return m3DSupported; }
    bool Is3DChoiceStale() const override { return false; }
    bool Has3DTrouble() const override { return false; }
    void Clear3DTrouble() override {}
    void RestoreDisplayMode() override {}
    void FlipToGDISurface() override { ++mFlips; }

    Lumo::LumoAppBase* mApp;
    Lumo::NativeDisplay mFormat;
    std::unique_ptr<Lumo::MemoryImage> mScreen;
    // Results for the coming Init calls, in order; 0 stands for success.
    std::deque<int> mInitResults;
    std::vector<bool> mInitWith3D;
    Platform::WindowId mWindow = Platform::kNoWindow;
    bool mWindowed = true;
    bool m3D = false;
    bool m3DSupported = false;
    bool mPresentOk = true;
    int mInits = 0;
    int mPresents = 0;
    int mFlips = 0;
    int mRefreshRate = 60;
    Lumo::MemoryImage* mCursorImage = nullptr;
    int mCursorX = 0, mCursorY = 0, mPendingX = 0, mPendingY = 0;
};

// Starts without sound, keeps the test's working folder and makes its display through the fake; over any
// application class.
template <class Base = Lumo::LumoAppBase>
class HeadlessAppOf : public Base
{
public:
    using Base::mAutoStartLoading, Base::mHeight, Base::mLoadingHandled, Base::mMessageQueue, Base::mNoSound,
        Base::mShutdown, Base::mStepState, Base::mWidth;

    HeadlessAppOf()
    {
        // The members are named without this-> although the base depends on a template parameter;
        // the using declarations above make that possible and also make them public for tests.
        mNoSound = true;
        mAutoStartLoading = false;
        mLoadingHandled = true;
        mWidth = 320;
        mHeight = 240;
    }
    bool SkipChangeDir(const std::string&) override { return true; }
    Lumo::AppDisplay* CreateDisplay() override
    {
        // mFake is a plain pointer for the test to look through, and this class does not delete
        // the display. It stays null until CreateDisplay has run.
        mFake = new FakeDisplay(this);
        mFake->m3D = mStart3D;
        mFake->mRefreshRate = mStartRefreshRate;
        mFake->mInitResults = mStartResults;
        return mFake;
    }

    // Dispatches what SDL holds and hands every queued message on.
    void Pump()
    {
        bool updated;
        do {
            // Put back to 0 before each call, so every round begins at the same step wherever the
            // last one stopped.
            mStepState = 0;
            this->UpdateAppStep(&updated);
        } while (!mMessageQueue.empty() && !mShutdown);
    }

    FakeDisplay* mFake = nullptr;
    bool mStart3D = false;
    int mStartRefreshRate = 60;
    // Copied, not moved, into the fake, so the plan here still stands after Init.
    std::deque<int> mStartResults;
};
using HeadlessApp = HeadlessAppOf<>;

inline void PushMouse(Platform::WindowId window, uint32_t type, int x, int y, uint8_t button = 0,
                      uint8_t clicks = 1)
{
    SDL_Event e{};
    e.type = type;
    // Motion and button data are different members of the SDL_Event union, so only the one that
    // fits the type may be filled. Button and clicks are ignored for a move.
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = window;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = window;
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    // SDL copies the event into its queue, so the local variable may go out of scope.
    SDL_PushEvent(&e);
}

inline void PushKey(Platform::WindowId window, bool down, SDL_Keycode sym, uint16_t mod, bool repeat = false)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.repeat = repeat ? 1 : 0;
    e.key.windowID = window;
    e.key.keysym.sym = sym;
    // Derived from the key symbol through the current keyboard layout, so that both fields
    // describe the same key.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

inline void PushWindowEvent(Platform::WindowId window, uint8_t event)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    SDL_PushEvent(&e);
}

} // namespace AppTest
