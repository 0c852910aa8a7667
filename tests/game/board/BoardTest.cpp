#include "game/board/Board.h"
#include "game/StandIns.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/EffectMgr.h"
#include "game/physics/LevelFile.h"
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

struct CountingServices : LumoTest::StandInServices
{
    int stops = 0;
    void StopMusic(int) override { ++stops; }
};

// The returned reference keeps the ball alive after the board has let go of it, so a test can
// still read its fields or pass it to the board again.
RefPtr<Ball> MovingBall()
{
    RefPtr<Ball> ball(new Ball(false));
    return ball;
}

} // namespace

TEST(BoardTest, NewBoardHoldsNoLevel)
{
    // Declared before the board, so it is destroyed after it. The count read at the end comes from
    // construction alone, since no other call on the board could stop music.
    CountingServices services;
    Board board(services, LumoTest::NoDialogs());
    EXPECT_TRUE(board.Objects().empty());
    EXPECT_TRUE(board.Balls().empty());
    EXPECT_EQ(board.mTimeScale, 250);
    EXPECT_EQ(board.mChallengeTries, 1);
    EXPECT_EQ(board.mPauseCount, 0);
    EXPECT_EQ(services.stops, 1); // the reset stops the fever song
}

TEST(BoardTest, BallNumbersTakeLowestFreeAndCompanionsStayOut)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    RefPtr<Ball> a = MovingBall(), b = MovingBall(), c = MovingBall(), companion = MovingBall();
    // Marked before it is added, so that the add already sees a companion: it joins the 4 objects
    // but not the 3 numbered balls.
    companion->mIsCompanion = true;
    board.AddPhysObj(a.Get());
    board.AddPhysObj(b.Get());
    board.AddPhysObj(c.Get());
    board.AddPhysObj(companion.Get());
    EXPECT_EQ(a->mBallNumber, 0);
    EXPECT_EQ(b->mBallNumber, 1);
    EXPECT_EQ(c->mBallNumber, 2);
    EXPECT_EQ(board.Balls().size(), 3u);
    EXPECT_EQ(board.Objects().size(), 4u);
    board.RemovePhysObj(a.Get());
    // Numbers 1 and 2 are still taken and 0 was just freed, so the new ball gets 0 rather than 3.
    RefPtr<Ball> d = MovingBall();
    board.AddPhysObj(d.Get());
    EXPECT_EQ(d->mBallNumber, 0);
    for (auto& ball : board.Balls())
        EXPECT_NE(board.FindPhysObj(ball.Get(), false), board.Objects().end());
}

TEST(BoardTest, RemovingHattedBallTakesCompanionAndLeavesOneHat)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    RefPtr<Ball> ball = MovingBall(), companion = MovingBall();
    companion->mIsCompanion = true;
    // RemovePhysObj is given the ball alone; this link is what leads the removal on to the
    // companion.
    ball->mCompanion = companion;
    ball->mHasHat = true;
    board.AddPhysObj(ball.Get());
    board.AddPhysObj(companion.Get());
    board.RemovePhysObj(ball.Get());
    EXPECT_TRUE(board.Objects().empty());
    EXPECT_TRUE(board.Balls().empty());
    EXPECT_FALSE(board.Broad().Contains(companion.Get()));
    // The result is the number of effects taken away: one hat for the pair, not one for each ball.
    EXPECT_EQ(board.Effects().RemoveEffects(Effect::MAGIC_HAT), 1);
    board.RemovePhysObj(ball.Get()); // absent: nothing happens
}

TEST(BoardTest, PauseNestsAndNeverGoesNegative)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    board.Pause(true);
    board.Pause(true);
    // Two pauses and one resume leave the count at 1, so the board is still paused; the next
    // resume brings it to 0.
    board.Pause(false);
    EXPECT_TRUE(board.IsPaused());
    board.Pause(false);
    EXPECT_FALSE(board.IsPaused());
    EXPECT_TRUE(board.mRestoreButtons);
    EXPECT_TRUE(board.IgnoresPressNow());
    // A resume without a pause is absorbed. A count of -1 would swallow the next real pause.
    board.Pause(false);
    EXPECT_EQ(board.mPauseCount, 0);
}

TEST(BoardTest, ObjectOrderBoundsAndStableKeys)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    std::vector<RefPtr<PhysObj>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.emplace_back(new PhysObj());
        board.AddPhysObj(objects.back().Get());
    }
    RefPtr<PhysObj> stranger(new PhysObj());
    struct Case
    {
        PhysObj* object;
        int index;
        bool ok;
    };
    // With three objects the valid positions are 0 to 3, so -1 and 4 are refused. An object that
    // is not on the board is refused even at a valid index.
    for (const Case& c : {Case{objects[0].Get(), -1, false}, Case{objects[0].Get(), 4, false},
                          Case{stranger.Get(), 0, false}, Case{objects[1].Get(), 1, true}})
        EXPECT_EQ(board.SetObjectOrder(c.object, c.index), c.ok) << c.index;
    // The list size itself moves the object to the end; the keys follow the new order.
    ASSERT_TRUE(board.SetObjectOrder(objects[0].Get(), 3));
    EXPECT_EQ(board.Objects().back().Get(), objects[0].Get());
    // Keys are renumbered from 0 without gaps, so the object moved to the end now carries key 2.
    int expected = 0;
    for (auto& o : board.Objects())
        EXPECT_EQ(o->mOrderKey, expected++);
}

TEST(BoardTest, LoadedBallSitsInTheLauncherAndCountsForFire)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    EXPECT_FALSE(board.GetGun().HasBall());
    board.LoadNewBall();
    ASSERT_TRUE(board.GetGun().HasBall());
    EXPECT_FALSE(board.AnyBallOnFire());
    // The spark is set on the loaded ball alone, so the answer below has to come from looking into
    // the launcher.
    board.GetGun().mLoadedBall->mSparkState = true;
    EXPECT_TRUE(board.AnyBallOnFire());
    board.Reset(true);
    EXPECT_FALSE(board.GetGun().HasBall());
}


TEST(BoardTest, LevelFilesRoundTripAndBadOnesAreRefused)
{
    std::vector<RefPtr<PhysObj>> level;
    RefPtr<Ball> peg(new Ball(true));
    peg->SetPosition(330, 200);
    level.emplace_back(peg.Get());
    level.emplace_back(new PhysObj());
    std::vector<uint8_t> bytes = LevelFile::Write(level);

    LumoTest::FakeGameServices services;
    services.files["levels/t1.dat"] = bytes;
    std::vector<uint8_t> newer = bytes;
    // The version stands at the start of the file, and 83 is more than the reader accepts.
    newer[0] = 83;
    services.files["levels/new.dat"] = newer;
    // Twelve bytes are enough to pass the version check, after which the data runs out.
    services.files["levels/cut.dat"] = std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12);
    Board board(services, LumoTest::NoDialogs());

    Board::ObjectList read;
    ASSERT_TRUE(board.LoadStateFile(read, "levels/t1.dat", false));
    ASSERT_EQ(read.size(), 2u);
    // Writing the objects again and comparing bytes checks the stored fields at once, without an
    // equality test for objects.
    EXPECT_EQ(LevelFile::Write({read.begin(), read.end()}), bytes);

    // A missing base level is fine, any other missing file is not (and says nothing).
    EXPECT_TRUE(board.LoadStateFile(read, "levels/_base.dat", true));
    EXPECT_FALSE(board.LoadStateFile(read, "levels/none.dat", false));
    EXPECT_TRUE(services.dialogs.empty());

    struct Case
    {
        const char* path;
        bool base;
        const char* dialog;
    };
    // The same cut file gives two texts: the base flag chooses which one is shown.
    for (const Case& c : {Case{"levels/new.dat", false, "17 Load Error: Save game version is too new."},
                          Case{"levels/cut.dat", true, "17 Load Error: Invalid _base Level"},
                          Case{"levels/cut.dat", false, "17 Load Error: Invalid Save Game"}}) {
        services.dialogs.clear();
        EXPECT_FALSE(board.LoadStateFile(read, c.path, c.base));
        ASSERT_EQ(services.dialogs.size(), 1u);
        EXPECT_EQ(services.dialogs[0], c.dialog);
        EXPECT_EQ(read.size(), 2u); // the caller's list is untouched
    }
}
