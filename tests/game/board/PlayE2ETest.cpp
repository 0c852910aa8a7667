/*
 * Plays whole shots on a real board driven by PlayHarness, from the start of a level to the next
 * aim or the level's end. A test writes a base and a level, seeds the random numbers, starts quick
 * play and waits for the first aim before it aims and clicks; the last one also resumes from a
 * save. Waits are capped, so a game that gets stuck fails the test and does not hang it.
 */
#include "foundation/Random.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/InterfaceMgr.h"
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

// In radians. Board y grows downwards, yet 1.5 pi, whose sine is -1, points down: angles turn
// counterclockwise as seen.
constexpr float STRAIGHT_DOWN = 3.14159265f * 1.5f;

void WriteStandardBase(PlayHarness& h)
{
    // Side walls only, without a free-ball bucket, so a ball that hits nothing is lost.
    h.WriteBase({Wall(0), Wall(640)});
}

} // namespace

TEST(PlayE2E, FixtureLevelReachesTheFirstAimWithTheRealBallTube)
{
    PlayHarness h;
    WriteStandardBase(h);
    h.WriteLevel("t1", {FixedPeg(330, 200, 2), FixedPeg(200, 300, 1)});
    SeedRandom(1);
    h.StartQuickPlay("t1");
    EXPECT_EQ(h.Rules().mState, LogicMgr::STATE_LEVEL_INTRO);
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000)) << "state " << h.Rules().mState;
    EXPECT_EQ(h.Failure(), "");
    EXPECT_EQ(h.Rules().mBalls[0], 10);
    EXPECT_TRUE(h.GetBoard().GetGun().HasBall());
    EXPECT_TRUE(h.GetBoard().Hud().mSettled);
    // Type 2 is the orange peg; the type 1 peg is not counted.
    EXPECT_EQ(h.Rules().OrangeLeftCount(), 1);
}

TEST(PlayE2E, OneOrangePegStraightDownGoesIntoFeverAndLevelOver)
{
    PlayHarness h;
    WriteStandardBase(h);
    // The only orange peg stands in the path of a straight shot, so the first hit clears the
    // level.
    h.WriteLevel("t1", {FixedPeg(330, 200, 2)});
    PlayerInfo profile;
    profile.mName = "Pinzo";
    h.Services().profile = &profile;
    SeedRandom(1);
    h.StartQuickPlay("t1");
    h.Rules().mPlayerName[0] = "Pinzo";
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    const bool over = h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_LEVEL_OVER), 20000);
    ASSERT_TRUE(over);
    // One hit at x10 is 1000; the nine balls in the tube less the last one turn into 8 x 10000.
    EXPECT_EQ(h.Rules().mScore[0], 81000);
    EXPECT_EQ(h.GetBoard().EndLevelResult(), 1);
    // The level end books the score once and records the cleared level in the profile.
    EXPECT_EQ(h.Services().highScores, std::vector<std::string>{"t1 Pinzo 81000 first"});
    EXPECT_EQ(profile.mClearedLevels.count("t1"), 1u);
    EXPECT_EQ(h.Dialogs().characterDialogs, 1);
    EXPECT_EQ(h.Failure(), "");
    EXPECT_TRUE(h.Rules().mFever);
    EXPECT_TRUE(h.Rules().mAllPegsCleared);
    EXPECT_EQ(h.Rules().mStats[0][GameStats::SHOTS], 1);
}

TEST(PlayE2E, TotalMissTossesTheCoinByTheShotsDraw)
{
    PlayHarness h;
    WriteStandardBase(h);
    // At x 600 the peg is far from the ball's vertical path.
    h.WriteLevel("t2", {FixedPeg(600, 100, 2)});
    SeedRandom(3);
    h.StartQuickPlay("t2");
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_COIN_TOSS), 5000));
    EXPECT_EQ(h.Rules().mBalls[0], 9);
    EXPECT_TRUE(h.Rules().mCoinTossFlag);
    // Taken during the toss, before a later shot can draw anew. Remainders 0 to 60 win: 160 gives
    // 60 and returns the ball, 161 gives 61 and leaves nine.
    const bool won = h.Rules().mShotRandomB % 100 <= 60;
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    EXPECT_EQ(h.Rules().mBalls[0], won ? 10 : 9);
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayE2E, StraightIntoTheStaticFreeBallHole)
{
    PlayHarness h;
    h.WriteBase({Wall(0), Wall(640), StaticHole(325, 530, "freeball")});
    h.WriteLevel("t3", {FixedPeg(600, 100, 2)});
    SeedRandom(4);
    h.StartQuickPlay("t3");
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    bool sawCatch = false;
    // The catch flag is latched because it may be cleared before the shot ends. A coin toss ends
    // the wait too, so a missed bucket shows up in the checks below.
    ASSERT_TRUE(h.RunUntil(
        [&](Board& b) {
            sawCatch = sawCatch || b.Rules().mBucketCatchFlag;
            return b.Rules().mState == LogicMgr::STATE_SHOT_END || b.Rules().mState == LogicMgr::STATE_COIN_TOSS;
        },
        5000));
    EXPECT_TRUE(sawCatch);
    EXPECT_NE(h.Rules().mState, LogicMgr::STATE_COIN_TOSS);
    EXPECT_EQ(h.Rules().mBalls[0], 10);
    EXPECT_EQ(h.Rules().mStats[0][GameStats::FREE_BALLS], 1);
    EXPECT_EQ(h.Failure(), "");
}

TEST(PlayE2E, SavedInTheAimAndResumedPlaysTheSameAsUninterrupted)
{
    const std::vector<FixtureObject> level = {FixedPeg(330, 200, 2), FixedPeg(300, 320, 1), FixedPeg(380, 300, 2),
                                              FixedPeg(250, 420, 1)};
    // The trace restarts here because the resumed harness never played the shot before the save.
    auto script = [](PlayHarness& h) {
        h.ResetTrace();
        h.Aim(3.14159265f * 1.45f);
        h.Click();
        h.RunUntil([](Board& b) { return b.Rules().mState == LogicMgr::STATE_SHOT_END; }, 5000);
        h.RunUntil(PlayHarness::AimingReady, 5000);
        return h.TraceHash();
    };
    PlayHarness first;
    WriteStandardBase(first);
    first.WriteLevel("t4", level);
    SeedRandom(5);
    first.StartQuickPlay("t4");
    ASSERT_TRUE(first.RunUntil(PlayHarness::AimingReady, 3000));
    first.Aim(STRAIGHT_DOWN);
    first.Click();
    // Without this wait, the next one could be met by the aim the click was made in.
    first.RunUntil([](Board& b) { return b.Rules().mState == LogicMgr::STATE_BALL_IN_PLAY; }, 100);
    ASSERT_TRUE(first.RunUntil(PlayHarness::AimingReady, 5000));
    const std::vector<uint8_t> saved = first.SaveState();
    // The generator is shared by both harnesses, so each run is seeded alike just before its
    // script.
    SeedRandom(9);
    const uint64_t uninterrupted = script(first);

    PlayHarness second;
    second.Services().files = first.Services().files;
    second.Services().mode = 2;
    ASSERT_TRUE(second.GetBoard().LoadStateFromBuffer(saved));
    // Compared before any update runs, while loading alone can have changed the state.
    EXPECT_EQ(second.SaveState(), saved);
    SeedRandom(9);
    EXPECT_EQ(script(second), uninterrupted);
    EXPECT_EQ(second.Rules().mScore[0], first.Rules().mScore[0]);
    EXPECT_EQ(second.Failure(), "");
}
