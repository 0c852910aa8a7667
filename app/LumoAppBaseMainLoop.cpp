/*
 * Drives the application as a small state machine held in mStepState: state 0 pumps messages,
 * state 1 tries an update, state 2 runs the further updates owed to the frame, and state 3 sends
 * the next step back to the pump. UpdateApp repeats UpdateAppStep until an update has run, and
 * outside state 0 that step hands over to Process, which chooses between updating, drawing and
 * sleeping. Clock time not yet paid for by updates is carried in mTimeDebt, and fractions of an
 * update in mUpdateFraction. During playback DoUpdateFrames refuses to run past recorded events
 * still waiting to be replayed.
 */
#include "app/LumoAppBase.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "sound/MusicInterface.h"
#include "sound/SoundManager.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// The loading yield never holds the main thread longer than this at once.
constexpr int MAX_LOADING_YIELD_MS = 250;
constexpr double MAX_TIME_DEBT_MS = 200.0;

} // namespace

void LumoAppBase::DoMainLoop()
{
    while (!mShutdown) {
        // A request to leave holds for one pass; left set, it would make each later step return at
        // once and the loop would spin without pumping messages.
        mLeaveStep = false;
        UpdateApp();
    }
}

bool LumoAppBase::UpdateApp()
{
    bool updated = false;
    while (UpdateAppStep(&updated)) {
        if (updated)
            return true;
    }
    return false;
}

bool LumoAppBase::UpdateAppStep(bool* updated)
{
    if (updated != nullptr)
        *updated = false;
    if (mLeaveStep)
        return false;
    if (mStepState == 3)
        mStepState = 0;
    ++mStepDepth;
    if (mStepState == 0) {
        Platform::WindowMessage message;
        while (!mShutdown && Platform::PeekMessage(message))
            Platform::DispatchMessage(message);
        if (mDisplay != nullptr)
            mDisplay->ShowPendingCursor();
        ProcessInstanceMessages();
        ProcessDemo();
        // While this returns true the state stays 0, so the next step pumps again before any
        // update runs.
        if (!ProcessDeferredMessages())
            mStepState = 1;
    } else {
        // The count is compared because Process also returns true for draws and refused updates.
        const int before = mUpdateCount;
        Process(true);
        if (updated != nullptr)
            *updated = mUpdateCount != before;
    }
    --mStepDepth;
    return true;
}

void LumoAppBase::ClearUpdateBacklog()
{
    mTimeDebt = 0.0;
    mLastDebtTime = Platform::GetTickMs();
}

void LumoAppBase::UpdateTimeDebt()
{
    const uint32_t now = Platform::GetTickMs();
    // Zero means no reading has been taken, so the first call only sets the starting point.
    if (mLastDebtTime == 0) {
        mLastDebtTime = now;
        return;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const uint32_t elapsed = now - mLastDebtTime;
    // The cap keeps a long stall from causing a long burst of catch-up updates: after 5000 ms only
    // 200 ms are owed.
    mTimeDebt = std::min(mTimeDebt + elapsed, MAX_TIME_DEBT_MS);
    mLastDebtTime = now;
    if (mCatchUpSuppressMs > 0)
        mCatchUpSuppressMs = std::max(0, mCatchUpSuppressMs - static_cast<int>(elapsed));
}

void LumoAppBase::RunOwedUpdates(float perFrame, bool countPasses)
{
    // A frame owes perFrame updates; the one just run is paid, the fraction carries over.
    mUpdateFraction += perFrame - 1;
    ProcessSafeDeleteList();
    // With 10 ms updates at 80 Hz perFrame is 1.25: from zero, three frames leave 0.25, 0.5 and
    // 0.75, and the fourth reaches 1.0 and runs one extra update. A refusal breaks out before the
    // subtraction, so that update stays owed.
    while (mUpdateFraction >= 1.0) {
        ProcessDemo();
        if (countPasses)
            ++mUpdatesSinceDraw;
        if (!DoUpdateFrames())
            break;
        ProcessSafeDeleteList();
        mUpdateFraction -= 1.0;
    }
    UpdateFrameFraction(perFrame);
    ProcessSafeDeleteList();
}

// Returns false only where it would sleep but allowSleep forbids it.
bool LumoAppBase::Process(bool allowSleep)
{
    if (mShutdownRequested)
        Shutdown();
    // When true, the display paces the loop and clock time is not added to the debt.
    const bool vsync = !mPlaying && mVsyncAllowed && !mLastDrawEmpty && !mVsyncBroken &&
                       (!mIsWindowedNow || (mWaitForVSync && !mWindowedVSyncEmulated));
    float frameMs;
    float perFrame;
    if (mVsyncAllowed) {
        frameMs = static_cast<float>(1000.0 / mRefreshRate / mUpdateMultiplier);
        perFrame = static_cast<float>(1000.0 / (mMsPerUpdate * mRefreshRate));
    } else {
        frameMs = static_cast<float>(mMsPerUpdate / mUpdateMultiplier);
        perFrame = 1.0f;
    }

    if (mPlaying && (mUpdateCount < mPlayTarget || mPlayToEnd)) {
        // The flag keeps Mute and Unmute paired, although a fast-forward leaves this method and
        // comes back many times.
        if (!mFastForwardMuted && !mStepOnce) {
            mFastForwardMuted = true;
            Mute(true);
        }
        // Static, because each redraw returns from Process and the one-second spacing must survive
        // until the next call.
        static uint32_t lastRedraw = Platform::GetTickMs();
        while (mUpdateCount < mPlayTarget || mPlayToEnd) {
            ClearUpdateBacklog();
            const int before = mUpdateCount;
            if (DoUpdateFrames())
                RunOwedUpdates(perFrame, false);
            // Refused: the step ends, so the next one pumps messages and replays what is due.
            if (mUpdateCount == before) {
                mStepState = 3;
                return true;
            }
            const uint32_t now = Platform::GetTickMs();
            if (now - lastRedraw >= 1000 || mStepOnce) {
                mStepOnce = false;
                lastRedraw = now;
                Redraw();
                return true;
            }
        }
        // Sounds started during the fast-forward are stopped before unmuting, or they would all
        // become audible now.
        if (mFastForwardMuted) {
            mFastForwardMuted = false;
            if (mSoundManager != nullptr)
                mSoundManager->StopAllSounds();
            Unmute(true);
        }
    }

    if (!mPaused && mUpdateMultiplier > 0) {
        const uint32_t start = Platform::GetTickMs();
        int slept = 0;
        if (!vsync)
            UpdateTimeDebt();
        bool draw = mStepState != 1 && mStepState != 2;
        if (mStepState == 1) {
            ++mUpdatesSinceDraw;
            // At normal speed the tenth pass draws even if updates are still due, so a slow
            // machine keeps showing frames.
            if (mUpdatesSinceDraw >= static_cast<int>(std::ceil(mUpdateMultiplier * 10)) && mLoadingHandled) {
                draw = true;
            } else {
                bool due;
                if (!vsync)
                    due = frameMs <= mTimeDebt;
                else if (mUpdatedSinceDraw)
                    due = static_cast<int>(frameMs * 0.75) <= mTimeDebt;
                else
                    due = true;
                if (!due) {
                    draw = true;
                } else {
                    if (!mPlaying && mUpdateMultiplier == 1.0) {
                        // Counts about a second's worth of updates (around 100 at 10 ms each).
                        // Three batches in a row finishing within 800 ms mean the display is not
                        // holding the loop back, and pacing moves to the clock.
                        if (++mSlowCheckUpdates >= (mMsPerUpdate + 999) / mMsPerUpdate) {
                            if (start - mSlowCheckTime > 800)
                                mSlowHits = 0;
                            else if (++mSlowHits >= 3)
                                mVsyncBroken = true;
                            mSlowCheckTime = start;
                            mSlowCheckUpdates = 0;
                        }
                    }
                    if (DoUpdateFrames()) {
                        mStepState = 2;
                    } else if (mIdlePaused) {
                        // Left alone at the desktop's idle time: rest instead of spinning on refused updates.
                        if (!allowSleep)
                            return false;
                        ++mSleepCount;
                        // Kept in slept so that the loading yield below does not count the rest as
                        // work.
                        slept = static_cast<int>(frameMs);
                        Platform::SleepMs(static_cast<uint32_t>(slept));
                    } else if (mPlaying) {
                        // The playback waits for what it must replay first: the step ends, so the next
                        // one pumps and replays it.
                        mStepState = 3;
                    }
                    mUpdatedSinceDraw = true;
                }
            }
        } else if (mStepState == 2) {
            // Set before the updates run, so a step nested inside one of them starts at the
            // message pump and not in this branch again.
            mStepState = 3;
            RunOwedUpdates(perFrame, true);
            mTimeDebt -= frameMs;
            if (vsync)
                mTimeDebt = std::max(0.0, mTimeDebt - 0.2);
            if (mCatchUpSuppressMs > 0)
                mTimeDebt = 0.0;
        }
        if (draw) {
            mStepState = 3;
            mUpdatesSinceDraw = 0;
            if (mUpdatedSinceDraw) {
                Redraw();
            } else {
                // With 10 ms frames and 4 ms owed, this sleeps the 6 ms until the next update is
                // due.
                const int sleepMs = static_cast<int>(frameMs - mTimeDebt);
                if (sleepMs >= 1) {
                    if (!allowSleep)
                        return false;
                    ++mSleepCount;
                    Platform::SleepMs(static_cast<uint32_t>(sleepMs));
                    slept = sleepMs;
                }
            }
        }
        if (mLoadingThrottle) {
            // While loading, the thread rests about twice as long as it worked: 20 ms of work with
            // 10 ms already slept adds 30 ms.
            const int worked = static_cast<int>(Platform::GetTickMs() - start) - slept;
            const int extra = std::min(2 * worked - slept, MAX_LOADING_YIELD_MS);
            if (extra >= 0) {
                if (!allowSleep)
                    return false;
                Platform::SleepMs(static_cast<uint32_t>(extra));
            }
        }
    } else {
        // Held (a paused playback, or no speed): the step ends, so the next one still handles messages.
        mStepState = 3;
    }
    ProcessSafeDeleteList();
    return true;
}

// Runs one update, or returns false with mUpdateCount unchanged, which is how Process recognises a
// refusal in its fast-forward.
bool LumoAppBase::DoUpdateFrames()
{
    if (mIdlePaused)
        return false;
    if (mPlaying) {
        // In playback the end of loading is handed over only once the recording has reached it
        // too, so it falls in the recorded order.
        if (mLoadingFinished && !mLoadingHandled && mRecordedLoadingDone) {
            mLoadingHandled = true;
            mLoadingThrottle = false;
            LoadingThreadCompleted();
        }
        if (mLoadingHandled != mRecordedLoadingDone)
            return false;
        // An update run past a due event would leave it behind for good: it is replayed first.
        if (DemoEventDueNow())
            return false;
    } else if (mLoadingFinished && !mLoadingHandled) {
        mLoadingHandled = true;
        mLoadingThrottle = false;
        LoadingThreadCompleted();
        RecordDemoLoadingDone();
    }
    UpdateFrames();
    return true;
}

void LumoAppBase::UpdateFrames()
{
    // Counted even while minimized, when the widgets are held but the music still runs.
    ++mUpdateCount;
    if (!mMinimized && mWidgetManager->UpdateFrame())
        ++mChangedUpdates;
    if (mMusicInterface != nullptr)
        mMusicInterface->Update();
    PurgeSharedImages();
}

void LumoAppBase::UpdateFrameFraction(float fraction)
{
    if (mVsyncAllowed && !mMinimized)
        mWidgetManager->UpdateFrameF(fraction);
}

} // namespace Lumo
