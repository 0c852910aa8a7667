/*
 * Draws and presents frames, and brings a lost display back. Redraw lets the widget manager draw,
 * decides whether the result is worth showing and due, then hands it to PresentScreen; with the
 * display lost it skips drawing and only calls PresentScreen, which tries to rebuild.
 * CheckSystemIdle, run from Redraw about once a second, controls mIdlePaused, and while that flag
 * is set nothing is drawn or presented. PresentScreen also does nothing while mDrawing is set.
 */
#include "app/LumoAppBase.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr uint32_t IDLE_CHECK_MS = 1000;
constexpr uint32_t IDLE_SETTINGS_MS = 10000;
constexpr uint32_t UNCHANGED_FRAME_MS = 999;
constexpr uint32_t RECOVERY_INTERVAL_MS = 1000;
// While loading, a frame holds off the next by its own length (at least this) plus the gap.
constexpr uint32_t LOADING_MIN_FRAME_MS = 15;
constexpr uint32_t LOADING_FRAME_GAP_MS = 35;

} // namespace

bool LumoAppBase::Redraw()
{
    if (mDisplayLost) {
        PresentScreen(nullptr);
    } else {
        if (mShowFps) {
            if (mFpsMode == 0)
                DrawFpsOverlay();
            else
                DrawPointerOverlay(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
            if (mPlaying)
                DrawPlaybackOverlay();
        }
        const uint32_t start = Platform::GetTickMs();
        if (start - mLastIdleCheck > IDLE_CHECK_MS) {
            mLastIdleCheck = start;
            CheckSystemIdle(start);
        }
        if (!mIdlePaused) {
            mDrawing = true;
            const bool changed = mWidgetManager->DrawScreen();
            mDrawing = false;
            const bool due = changed || mCursorChanged || start - mLastDrawTime > UNCHANGED_FRAME_MS;
            // The signed difference keeps the test right when the tick count wraps: start 5 and
            // limit 0xFFFFFFF0 give 21, so the frame may go.
            if (due && static_cast<int32_t>(start - mNextDrawAllowed) >= 0) {
                ++mDrawCount;
                mLastDrawEmpty = false;
                mDrawTimeTotal += static_cast<int>(Platform::GetTickMs() - start);
                if (mShowFps)
                    DrawOverlaysOnScreen();
                if (mWaitForVSync && mIsWindowedNow && mWindowedVSyncEmulated && mDisplay != nullptr) {
                    // Waits out the rest of the refresh period: with a 16 ms period and 10 ms gone
                    // since the last draw it sleeps 6. A negative period counts as 0 and causes no
                    // wait.
                    const uint32_t period = static_cast<uint32_t>(std::max(0, mDisplay->GetRefreshPeriodMs()));
                    const uint32_t since = Platform::GetTickMs() - mLastDrawTime;
                    if (since < period)
                        Platform::SleepMs(period - since);
                }
                mLastDrawTime = Platform::GetTickMs();
                PresentScreen(nullptr);
                UpdateTimeDebt();
                const uint32_t now = Platform::GetTickMs();
                mLastPresentTime = static_cast<int>(now - mLastDrawTime);
                if (mLoadingStarted && !mLoadingFinished) {
                    // With the limit and start at 1000 and now at 1020, the frame counts 20 ms and
                    // the next may start at 1000 + 20 + 35 = 1055. A limit that has already passed
                    // is moved up to now, so late frames do not build up credit.
                    const uint32_t frame = std::max(now - start, LOADING_MIN_FRAME_MS);
                    uint32_t next = mNextDrawAllowed + frame + LOADING_FRAME_GAP_MS;
                    if (static_cast<int32_t>(now - next) >= 0)
                        next = now;
                    mNextDrawAllowed = next;
                } else {
                    mNextDrawAllowed = now;
                }
                mUpdatedSinceDraw = false;
                mCursorChanged = false;
                return true;
            }
        }
    }
    mUpdatedSinceDraw = false;
    mLastDrawEmpty = true;
    return false;
}

void LumoAppBase::PresentScreen(const Rect* rect)
{
    if (mDrawing || mShutdown || mIdlePaused || mDisplay == nullptr)
        return;
    if (mDisplay->Present(rect)) {
        if (mDisplayLost) {
            mDisplayLost = false;
            mLastRecoveryTime = 0;
        }
        ++mPresentCount;
        return;
    }
    // A lost display is no 3D fault.
    mDisplay->Clear3DTrouble();
    // Cleared above only by a present that succeeds, so even a complete rebuild further down
    // leaves the display marked lost until the next call gets through.
    mDisplayLost = true;
    const uint32_t now = Platform::GetTickMs();
    // An active application retries at each call; an inactive one only when windowed and more than
    // a second after its last try.
    const bool mayRetry = mAppActive || (now - mLastRecoveryTime > RECOVERY_INTERVAL_MS && mIsWindowedNow);
    if (!mayRetry || Platform::GetShowState(mMainWindow) == Platform::ShowState::Minimized || mMinimized)
        return;
    // The old screen image is let go before InitDisplay; the new one is handed over below only
    // after the rebuild has succeeded.
    mWidgetManager->mImage = nullptr;
    mLastRecoveryTime = now;
    const int result = InitDisplay();
    if (mWindowed && result == RESULT_INVALID_COLORDEPTH) {
        if (mAppActive) {
            SwitchScreenMode(false);
            mForcedFullScreen = true;
        }
        return;
    }
    if (result == RESULT_3D_INIT_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != RESULT_OK)
        return;
    ReInitImages();
    mWidgetManager->mImage = mDisplay->GetScreenImage();
    mWidgetManager->MarkAllDirty();
}

void LumoAppBase::CheckSystemIdle(uint32_t now)
{
    if (mIsScreenSaver || !mIsWindowedNow)
        return;
    if (mLastIdleSettingsCheck == 0 || now - mLastIdleSettingsCheck >= IDLE_SETTINGS_MS) {
        mLastIdleSettingsCheck = now;
        const int timeout = Platform::GetScreenSaverTimeout();
        mScreenSaverActive = timeout > 0;
        // The timeout is in seconds, and the pause comes two seconds ahead of it: 600 gives 598000
        // ms, anything under 3 gives 1000.
        mIdleLimitMs = timeout < 3 ? 1000 : (timeout - 2) * 1000;
        if (!mScreenSaverActive)
            mIdlePaused = false;
    }
    const uint32_t lastInput = Platform::GetLastInputTick();
    // An input time later than now would make the unsigned idle time wrap to a huge value and
    // start a pause.
    if (lastInput != 0)
        mLastInputTime = std::min(lastInput, now);
    if (!mScreenSaverActive)
        return;
    const uint32_t idle = now - mLastInputTime;
    if (mIdlePaused) {
        if (!Platform::IsScreenSaverRunning() && idle < static_cast<uint32_t>(mIdleLimitMs)) {
            mIdlePaused = false;
            mWidgetManager->MarkAllDirty();
        }
    } else if (idle > static_cast<uint32_t>(mIdleLimitMs)) {
        mIdlePaused = true;
    }
}

void LumoAppBase::DrawOverlaysOnScreen()
{
    Image* screen = mDisplay != nullptr ? mDisplay->GetScreenImage() : mWidgetManager->mImage;
    if (screen == nullptr || !mFpsImage)
        return;
    Graphics g(screen);
    const int fpsX = screen->GetWidth() - mFpsImage->GetWidth() - 10;
    const int fpsY = screen->GetHeight() - mFpsImage->GetHeight() - 10;
    g.DrawImage(mFpsImage.get(), fpsX, fpsY);
    // Sits above the FPS image with 5 pixels between them: the 15 here less the 10 left under the
    // FPS image.
    if (mPlaying && mPlaybackImage)
        g.DrawImage(mPlaybackImage.get(), screen->GetWidth() - mPlaybackImage->GetWidth() - 10,
                    screen->GetHeight() - mFpsImage->GetHeight() - mPlaybackImage->GetHeight() - 15);
}

} // namespace Lumo
