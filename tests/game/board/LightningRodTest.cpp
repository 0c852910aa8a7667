#include "game/board/LightningRod.h"
#include "game/StandIns.h"

#include "foundation/DataSync.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/physics/Hole.h"
#include "game/physics/Mover.h"

#include <gtest/gtest.h>

namespace {

using namespace Lumo;

class LightningRodTest : public ::testing::Test
{
protected:
    LightningRodTest()
    {
        mBucket = new Hole();
        mBucket->mId = "freeball";
        mBucket->mBaseObj = true;
        mBucket->SetPosition(325, 530);
        mBoard.AddPhysObj(mBucket.Get());
        mBoard.LoadNewBall();
    }
    void SetElectric(bool on) { mBoard.GetGun().mLoadedBall->mSparkState = on; }
    // Updates until the state changes; the number of updates taken.
    int RunUntilLeaves(int state, int limit = 1000)
    {
        int n = 0;
        while (mRod.mState == state && n < limit) {
            mRod.Update();
            ++n;
        }
        return n;
    }

    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
    RefPtr<Hole> mBucket;
    LightningRod mRod{mBoard.Rules()};
};

TEST_F(LightningRodTest, RisesHoversWaitsAndSinks)
{
    mRod.Update();
    EXPECT_EQ(mRod.mState, LightningRod::STATE_DOWN);
    SetElectric(true);
    mRod.Update();
    EXPECT_EQ(mRod.mState, LightningRod::STATE_RISING);
    // One unit per step from 586 to 512.
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_RISING), 74);
    EXPECT_EQ(mRod.mState, LightningRod::STATE_HOVERING);
    EXPECT_FLOAT_EQ(mRod.mBaseY, 512);
    EXPECT_EQ(mRod.mX, 325); // a bucket without a mover does not swing
    for (int i = 0; i < 25; ++i)
        mRod.Update();
    EXPECT_FLOAT_EQ(mRod.mY, 512 + 5 * 24 / 50.0f); // the hover wave, five units deep
    // One ring every 25 steps from the rise on, each living 90: the first is gone again.
    EXPECT_EQ(mRod.mRings, (std::vector<int32_t>{17, 42, 67}));

    // The electric ball loses its state: the rod stops, waits 61 steps and sinks back one unit per step.
    SetElectric(false);
    mRod.Update();
    EXPECT_EQ(mRod.mState, LightningRod::STATE_WAITING);
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_WAITING), 61);
    EXPECT_EQ(mRod.mState, LightningRod::STATE_SINKING);
    float sinkFrom = mRod.mY;
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_SINKING), int(586 - sinkFrom) + 1);
    EXPECT_EQ(mRod.mState, LightningRod::STATE_DOWN);
    EXPECT_FLOAT_EQ(mRod.mY, 586);
    // Rings live 90 steps, so all are gone by now.
    EXPECT_TRUE(mRod.mRings.empty());

    // Sinking turns back to rising when an electric ball appears again.
    SetElectric(true);
    RunUntilLeaves(LightningRod::STATE_DOWN);
    RunUntilLeaves(LightningRod::STATE_RISING, 10);
    SetElectric(false);
    RunUntilLeaves(LightningRod::STATE_RISING);
    RunUntilLeaves(LightningRod::STATE_WAITING);
    mRod.Update();
    ASSERT_EQ(mRod.mState, LightningRod::STATE_SINKING);
    SetElectric(true);
    mRod.Update();
    EXPECT_EQ(mRod.mState, LightningRod::STATE_RISING);

    // Nothing happens on a slow-motion step that runs no physics, nor without a bucket.
    int ticks = mRod.mStateTicks;
    mBoard.mSkipStep = true;
    mRod.Update();
    EXPECT_EQ(mRod.mStateTicks, ticks);
}

TEST_F(LightningRodTest, TimedHoverBurstsWaitsForTheBucketAndFallsFaster)
{
    // Play never enters these states; a rod put into them still comes down and rests.
    mRod.mState = LightningRod::STATE_TIMED_HOVER;
    mRod.mBaseY = mRod.mY = 512;
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_TIMED_HOVER), LightningRod::TIMED_HOVER_STEPS + 1);
    ASSERT_EQ(mRod.mState, LightningRod::STATE_SPARK_BURST);
    mRod.Update();
    EXPECT_EQ(mBoard.Effects().Layer(2).size(), size_t(LightningRod::BURST_SPARKS));
    for (const Effect& spark : mBoard.Effects().Layer(2))
        EXPECT_EQ(spark.mType, 22);
    RunUntilLeaves(LightningRod::STATE_SPARK_BURST);
    // The bucket stands still under the rod, so the wait ends at once.
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_BUCKET_WAIT), 1);
    ASSERT_EQ(mRod.mState, LightningRod::STATE_FALLING);
    std::vector<float> ys;
    while (mRod.mState == LightningRod::STATE_FALLING && ys.size() < 1000) {
        mRod.Update();
        ys.push_back(mRod.mY);
    }
    ASSERT_GT(ys.size(), 3u);
    EXPECT_GT(ys[2] - ys[1], ys[1] - ys[0]);
    EXPECT_FLOAT_EQ(mRod.mY, 586);
    EXPECT_EQ(mRod.mState, LightningRod::STATE_RESTING);
    EXPECT_EQ(RunUntilLeaves(LightningRod::STATE_RESTING), LightningRod::REST_STEPS + 1);
    EXPECT_EQ(mRod.mState, LightningRod::STATE_DOWN);
}

TEST_F(LightningRodTest, AimPointSwingsWithTheBucket)
{
    mBucket->EnsureMover();
    Mover* mover = mBucket->GetMover();
    mover->mTime = 200;
    struct Case
    {
        int step;
        float x;
    } cases[] = {{0, 325}, {50, 325 - 32}, {100, 325}, {150, 325 + 32}, {175, 325 + 16}, {-50, 325 + 32}};
    for (const Case& c : cases) {
        mBucket->mMoverStep = c.step;
        EXPECT_FLOAT_EQ(GetBucketAimX(mBoard), c.x) << c.step;
    }
    EXPECT_FLOAT_EQ(GetBucketAimY(mBoard), mBucket->GetY() - 44);
    mover->mTime = 0; // no period: no swing rather than a division by zero
    EXPECT_FLOAT_EQ(GetBucketAimX(mBoard), 325);

    Board empty(LumoTest::NoServices(), LumoTest::NoDialogs());
    EXPECT_EQ(FindFreeBallBucket(empty), nullptr);
    EXPECT_FLOAT_EQ(GetBucketAimX(empty), 0);
    EXPECT_FLOAT_EQ(GetBucketAimY(empty), 0);
    // Only a base-level hole counts.
    mBucket->mBaseObj = false;
    EXPECT_EQ(FindFreeBallBucket(mBoard), nullptr);
}

TEST_F(LightningRodTest, HoveringRodRoundTripsAndBadStatesAreRefused)
{
    SetElectric(true);
    for (int i = 0; i < 120; ++i)
        mRod.Update();
    ASSERT_EQ(mRod.mState, LightningRod::STATE_HOVERING);
    DataSync out;
    out.SetVersion(82);
    DataWriter* writer = out.WriteToMemory(32);
    mRod.Sync(out);
    std::vector<uint8_t> bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());

    LightningRod copy(mBoard.Rules());
    DataSync in;
    in.SetVersion(82);
    in.ReadFromMemory(bytes.data(), bytes.size(), false);
    copy.Sync(in);
    EXPECT_EQ(copy.mState, LightningRod::STATE_HOVERING);
    EXPECT_FLOAT_EQ(copy.mY, mRod.mY);
    EXPECT_EQ(copy.mWaveTicks, mRod.mWaveTicks);
    EXPECT_EQ(copy.mRings, mRod.mRings);
    mRod.Update();
    copy.Update();
    EXPECT_FLOAT_EQ(copy.mY, mRod.mY);

    // An older stream carries no rod.
    LightningRod old(mBoard.Rules());
    DataSync before;
    before.SetVersion(75);
    before.ReadFromMemory(bytes.data(), bytes.size(), false);
    old.Sync(before);
    EXPECT_EQ(old.mState, LightningRod::STATE_DOWN);

    bytes[0] = 42;
    DataSync bad;
    bad.SetVersion(82);
    bad.ReadFromMemory(bytes.data(), bytes.size(), false);
    EXPECT_THROW(old.Sync(bad), DataReaderException);
}

} // namespace

#include "game/board/Powers.h"
#include "game/physics/PegInfo.h"

namespace {

using namespace Lumo;

TEST(BoltPreviewTest, PegsInTheCorridorWithTheirStrength)
{
    std::vector<RefPtr<Ball>> held;
    std::vector<PhysObj*> pegs;
    auto peg = [&](int type, float x, float y) {
        RefPtr<Ball> p(new Ball(true));
        p->SetPosition(x, y);
        p->mPeg = new PegInfo();
        p->mPeg->mType = type;
        held.push_back(p);
        pegs.push_back(p.Get());
        return p.Get();
    };
    // From (100, 100) to the rod's point (100, 500): the corridor widens from 0 to 14 at the target.
    PhysObj* centre = peg(1, 100, 300);
    PhysObj* edge = peg(2, 120, 300); // 16.5 beyond the right edge: reach 12 + 15 gives a weak glow
    PhysObj* far = peg(1, 150, 300);
    PhysObj* behind = peg(1, 100, 50);
    PhysObj* lit = peg(1, 100, 320);
    lit->GetPeg()->mHit = true;
    std::vector<BoltPeg> found = FindBoltPegs({100, 100}, {100, 500}, pegs);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].mPeg, centre);
    EXPECT_NEAR(found[0].mStrength, 1 - 3.5f / 25, 1e-3); // 3.5 from either edge at mid-way
    EXPECT_EQ(found[1].mPeg, edge);
    EXPECT_GT(found[1].mStrength, 0);
    EXPECT_LT(found[1].mStrength, 0.5f);
    (void)far;
    (void)behind;
    EXPECT_TRUE(FindBoltPegs({100, 100}, {100, 100}, pegs).empty());
}

} // namespace
