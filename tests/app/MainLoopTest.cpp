#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/LumoAppBase.h"
#include "game/physics/CurvedVal.h"
#include "platform/Clock.h"
#include "widgets/Widget.h"

using namespace Lumo;

namespace {

// Records the order of updates ('u') and frames ('d'); a frame waits as the display's presentation would.
class LoopApp : public LumoAppBase
{
public:
    LoopApp() { mLoadingHandled = true; }

    void UpdateFrames() override
    {
        LumoAppBase::UpdateFrames();
        mTrace += 'u';
        if (mOnUpdate)
            mOnUpdate();
    }
    bool Redraw() override
    {
        mTrace += 'd';
        if (mPresentWait)
            mPresentWait();
        UpdateTimeDebt();
        mUpdatedSinceDraw = false;
        return true;
    }

    // Runs steps until the loop has slept the given number of times (or a step limit is hit).
    void RunUntilSleeps(int sleeps, int limit = 100000)
    {
        const int target = mSleepCount + sleeps;
        for (int i = 0; i < limit && mSleepCount < target; ++i)
            UpdateAppStep(nullptr);
    }
    void RunSteps(int steps)
    {
        for (int i = 0; i < steps; ++i)
            UpdateAppStep(nullptr);
    }

    // Lengths of the runs of updates between frames.
    std::vector<int> UpdateRuns() const
    {
        std::vector<int> runs;
        int run = 0;
        for (char c : mTrace) {
            if (c == 'u') {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        if (run > 0)
            runs.push_back(run);
        return runs;
    }

    std::string mTrace;
    std::function<void()> mOnUpdate;
    std::function<void()> mPresentWait;
};

TEST(MainLoopTest, AStallIsCaughtUpWithinTheCapAndFramesAreForced)
{
    struct Case
    {
        const char* mName;
        double mMultiplier;
        bool mLoadingHandled;
        int mUpdates;
        std::vector<int> mRuns;
    } cases[] = {
        // 200 ms of debt at 10 ms an update; every tenth pass draws instead.
        {"normal speed", 1.0, true, 20, {9, 9, 2}},
        // Twice the speed: 5 ms frames, forty updates, a frame forced after nineteen.
        {"double speed", 2.0, true, 40, {19, 19, 2}},
        // Before loading is handled nothing forces a frame.
        {"still loading", 1.0, false, 20, {20}},
    };
    for (const Case& c : cases) {
        Platform::TestClock clock(1000);
        LoopApp app;
        app.mUpdateMultiplier = c.mMultiplier;
        app.mLoadingHandled = c.mLoadingHandled;
        app.ClearUpdateBacklog();
        clock.Advance(5000);
        app.RunUntilSleeps(1);
        EXPECT_EQ(app.mUpdateCount, c.mUpdates) << c.mName;
        EXPECT_EQ(app.UpdateRuns(), c.mRuns) << c.mName << ": " << app.mTrace;
        EXPECT_LT(app.mTimeDebt, app.mMsPerUpdate / c.mMultiplier) << c.mName;
    }
}

TEST(MainLoopTest, NormalPacingRunsOneUpdatePerTenMillisecondsAndSleepsBetween)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    app.ClearUpdateBacklog();
    app.RunUntilSleeps(50);
    // Each sleep pays for one update: a second of sleeping is a hundred updates.
    EXPECT_NEAR(app.mUpdateCount, 50, 1);
    EXPECT_NEAR(static_cast<int>(clock.Now() - 1000), 500, 10);
}

TEST(MainLoopTest, VerticalSyncAtSixtyHertzRunsFractionalUpdates)
{
    Platform::TestClock clock(0);
    LoopApp app;
    app.mVsyncAllowed = true;
    app.mRefreshRate = 60;
    app.mIsWindowedNow = false;
    // A presentation waits for the next retrace, every 1000/60 ms.
    int frames = 0;
    app.mPresentWait = [&] {
        ++frames;
        clock.Set(static_cast<uint32_t>(std::lround(frames * 1000.0 / 60.0)));
    };
    app.ClearUpdateBacklog();
    for (int i = 0; i < 100000 && frames < 60; ++i)
        app.UpdateAppStep(nullptr);
    // One update per frame plus the carried two thirds: about a hundred a second.
    EXPECT_NEAR(app.mUpdateCount, 100, 2);
    int doubles = 0;
    for (int run : app.UpdateRuns()) {
        EXPECT_TRUE(run == 1 || run == 2) << run;
        doubles += run == 2;
    }
    EXPECT_NEAR(doubles, 40, 2);
    EXPECT_FALSE(app.mVsyncBroken) << "a paced retrace is no fault";
}

TEST(MainLoopTest, VerticalSyncThatDoesNotPaceIsAbandoned)
{
    Platform::TestClock clock(0);
    LoopApp app;
    app.mVsyncAllowed = true;
    app.mRefreshRate = 60;
    app.mIsWindowedNow = false;
    // A presentation that does not wait: a hundred updates take far less than 800 ms.
    app.mPresentWait = [&] { clock.Advance(1); };
    app.ClearUpdateBacklog();
    for (int i = 0; i < 100000 && !app.mVsyncBroken; ++i)
        app.UpdateAppStep(nullptr);
    ASSERT_TRUE(app.mVsyncBroken);
    // Three checks of a hundred paced updates each; the fractional catch-up updates come on top.
    EXPECT_GE(app.mUpdateCount, 300);
    EXPECT_LT(clock.Now(), 3u * 800u) << "three fast seconds of game time in a row";
    // From then on the debt paces the loop again.
    const int before = app.mUpdateCount;
    const uint32_t start = clock.Now();
    app.RunUntilSleeps(30);
    EXPECT_LE(app.mUpdateCount - before, static_cast<int>((clock.Now() - start) / 10) + 2);
}

TEST(MainLoopTest, NothingRunsWhilePausedOrStopped)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    app.ClearUpdateBacklog();
    app.mUpdateMultiplier = 0.0;
    clock.Advance(1000);
    app.RunSteps(50);
    EXPECT_EQ(app.mUpdateCount, 0);
    EXPECT_EQ(app.mTrace, "");
    app.mUpdateMultiplier = 1.0;
    app.mPaused = true;
    app.RunSteps(50);
    EXPECT_EQ(app.mUpdateCount, 0);
}

TEST(MainLoopTest, UpdateAppReturnsOnceAnUpdateRanAndStopsWhenLeaving)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    app.ClearUpdateBacklog();
    clock.Advance(10);
    EXPECT_TRUE(app.UpdateApp());
    EXPECT_EQ(app.mUpdateCount, 1);
    app.mLeaveStep = true;
    EXPECT_FALSE(app.UpdateApp());
    bool updated = true;
    EXPECT_FALSE(app.UpdateAppStep(&updated));
    EXPECT_FALSE(updated);
}

struct Doomed : Widget
{
    explicit Doomed(bool* gone) : mGone(gone) {}
    ~Doomed() override { *mGone = true; }
    bool* mGone;
};

TEST(MainLoopTest, DeferredDeletionWaitsForTheDepthItWasQueuedAt)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    bool outerGone = false, innerGone = false, innerQueued = false;
    bool innerGoneInLoop = false, outerAliveAfterLoop = false;
    app.mOnUpdate = [&] {
        if (app.mStepDepth == 2 && !innerQueued) {
            innerQueued = true;
            app.DeferDeleteWidget(new Doomed(&innerGone));
        }
        if (app.mStepDepth != 1 || outerGone || innerQueued)
            return;
        app.DeferDeleteWidget(new Doomed(&outerGone));
        // A modal loop inside the update: its own widget goes before it returns, the outer one waits.
        for (int i = 0; i < 50 && !innerGone; ++i) {
            clock.Advance(10);
            app.UpdateAppStep(nullptr);
        }
        innerGoneInLoop = innerGone;
        outerAliveAfterLoop = !outerGone;
    };
    app.ClearUpdateBacklog();
    clock.Advance(10);
    app.RunSteps(4);
    EXPECT_TRUE(innerGoneInLoop);
    EXPECT_TRUE(outerAliveAfterLoop);
    EXPECT_TRUE(outerGone) << "the outer level runs its list after the update";
}

TEST(MainLoopTest, ShutdownFromAnotherThreadIsCarriedOutByTheLoop)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    app.mMainThreadId = std::this_thread::get_id();
    std::thread([&] { app.Shutdown(); }).join();
    EXPECT_FALSE(app.mShutdown);
    EXPECT_TRUE(app.mShutdownRequested);
    app.RunSteps(3);
    EXPECT_TRUE(app.mShutdown);
    app.Shutdown();
    app.DoMainLoop();
    SUCCEED() << "a second shutdown and the loop end at once";
}

TEST(MainLoopTest, AutoTimedCurvesRunOnTheApplicationsUpdates)
{
    Platform::TestClock clock(1000);
    LoopApp app;
    app.ClearUpdateBacklog();
    app.RunUntilSleeps(10);
    CurvedVal curve;
    curve.SetCurve("b;0,1,0.01,1,####" + std::string(9, ' ') + "~~###");
    EXPECT_EQ(curve.mStartTick, app.mUpdateCount);
    const int start = app.mUpdateCount;
    app.RunUntilSleeps(30);
    EXPECT_EQ(curve.GetTime(), (app.mUpdateCount - start) * static_cast<double>(0.01f));
}

} // namespace
