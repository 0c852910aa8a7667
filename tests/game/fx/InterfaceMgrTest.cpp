/*
 * Drives the display that a Board owns and checks its ball tube, shown score, free-ball meter and
 * saved record. Each test builds its own Board, sets inputs on the display or on Rules(), and
 * reads the display's fields afterwards. A release reports back through the rules, by changing
 * mReloadTicks. The record tests use Save and Load at a chosen stream version.
 */
#include "game/fx/InterfaceMgr.h"
#include "game/StandIns.h"
#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/RecordTestUtil.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Lumo;

using RecordTest::Load;
using RecordTest::Save;

TEST(InterfaceMgrTest, ReleasedBallReachesLauncherAndTubeSettles)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    hud.SetBalls(10);
    EXPECT_TRUE(hud.mSettled);
    EXPECT_EQ(hud.mShownCount, 10);
    // Ten balls lie 16 apart, so the top one is nine gaps up: 440 - 144 = 296.
    EXPECT_EQ(hud.GetTopBallY(), 410 + 30 - 9 * 16);
    // Starting from 1 lets the loop below see the change to 2 that marks the ball's arrival.
    board.Rules().mReloadTicks = 1;
    hud.ReleaseBall();
    int ticks = 0;
    while (board.Rules().mReloadTicks != 2 && ticks < 500) {
        hud.Update();
        ++ticks;
    }
    ASSERT_LT(ticks, 500);
    EXPECT_EQ(hud.mSlots.size(), 9u);
    // The remaining balls settle only later; ticks carries on from the first loop, so 2000 bounds
    // both together.
    while (!hud.mSettled && ticks < 2000) {
        hud.Update();
        ++ticks;
    }
    ASSERT_LT(ticks, 2000);
    EXPECT_EQ(hud.mShownCount, 9);
    EXPECT_EQ(hud.mLandedCount, 9);

    // An empty tube answers a release at once.
    hud.SetBalls(0);
    board.Rules().mReloadTicks = 1;
    hud.ReleaseBall();
    EXPECT_EQ(board.Rules().mReloadTicks, 2);
}

TEST(InterfaceMgrTest, ShownScoreCountUpSteps)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    struct Case
    {
        int shown, real, state, next;
    };
    // The step grows with the gap: 100 moves by 10, 101 by 100, 1001 by 200. Counting down stops
    // at the target, so 150 falls to 50 but 5 ends at 0.
    for (const Case& c :
         {Case{0, 100, 1, 10}, Case{0, 101, 1, 100}, Case{0, 1000, 1, 100}, Case{0, 1001, 1, 200},
          Case{0, 10001, 1, 1000}, Case{0, 100001, 1, 5000}, Case{0, 50, 5, 50}, Case{0, 200000, 5, 5000},
          Case{200001, 0, 1, 194001}, Case{150, 0, 1, 50}, Case{5, 0, 1, 0}}) {
        hud.mShownScore = {c.shown, 0};
        board.Rules().mScore = {c.real, 0};
        board.Rules().mState = c.state;
        hud.mCountUpDelay = 0;
        hud.Update();
        EXPECT_EQ(hud.mShownScore[0], c.next) << c.shown << " -> " << c.real;
    }
    hud.SetCountUpDelay(3);
    hud.SetCountUpDelay(1);
    EXPECT_EQ(hud.mCountUpDelay, 3);
}

TEST(InterfaceMgrTest, FreeBallMeterJumpsToCrossedThreshold)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    board.Rules().mState = LogicMgr::STATE_BALL_IN_PLAY;
    board.Rules().mShotScore = 80000;
    hud.Update();
    EXPECT_EQ(hud.mMeterShown, 75000);
    EXPECT_TRUE(hud.mMeterLit);
    EXPECT_EQ(hud.mMeterPeak, 80000);
    hud.Update();
    EXPECT_EQ(hud.mMeterShown, 75200); // 5000 below the score: up by 200
}

TEST(InterfaceMgrTest, RecordRoundTripsAndOlderStreamsTakeDefaults)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    hud.SetBalls(7);
    hud.mTopScoreName = "Ann";
    hud.mMeterShown = 3000;
    hud.mMeterPeak = 9000;
    hud.mLightsCounter = 4;
    hud.mScoreBlink = {5, 0};
    std::vector<uint8_t> bytes = Save(hud, 82);
    Board other(LumoTest::NoServices(), LumoTest::NoDialogs());
    ASSERT_TRUE(Load(other.Hud(), bytes, 82));
    EXPECT_EQ(Save(other.Hud(), 82), bytes);

    std::vector<uint8_t> v33 = Save(hud, 33);
    // The target still holds 4, 5 and 9000 from the load above, so an older stream must overwrite
    // these fields, not just skip them.
    ASSERT_TRUE(Load(other.Hud(), v33, 33));
    EXPECT_EQ(other.Hud().mLightsCounter, 0);
    EXPECT_EQ(other.Hud().mScoreBlink[0], 0);
    EXPECT_EQ(other.Hud().mMeterPeak, 3000); // the shown value stands in for the peak
    EXPECT_TRUE(Save(hud, 4).empty());
}

TEST(InterfaceMgrTest, SlotCountBeyondDataIsRefused)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    hud.SetBalls(2);
    std::vector<uint8_t> bytes = Save(hud, 82);
    // The slot count sits after the two bits' byte and nine longs.
    const size_t countAt = 1 + 9 * 4;
    // Each count is written low byte first: 1000 becomes E8 03 00 00 at bytes 37 to 40, in a
    // stream saved with two balls.
    for (uint32_t bad : {0xFFFFFFFFu, 100001u, 1000u}) {
        std::vector<uint8_t> copy = bytes;
        for (int i = 0; i < 4; ++i)
            copy[countAt + static_cast<size_t>(i)] = static_cast<uint8_t>(bad >> (8 * i));
        EXPECT_FALSE(Load(hud, copy, 82)) << bad;
    }
}
