/*
 * Drives the computer's trial ball by hand: the tests feed contacts straight to OnBallHit and then
 * read the score, the hit pegs and the orange counts. The ball gets step, power, skill and pegs
 * from a global search context, here a FakeSearch whose fields a test sets before the call that
 * depends on them. Pegs made by the fixture are listed in that search, which is how effects
 * reaching beyond the struck peg find their targets. The ball keeps its own count of orange pegs
 * left, so tests set it separately from the list.
 */
#include "game/board/AIBall.h"

#include "foundation/DataSync.h"
#include "foundation/DataWriter.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysObjFactory.h"
#include "game/physics/Poly.h"

#include <gtest/gtest.h>

namespace {

using namespace Lumo;

// A search of fixed answers; the multiplier follows the rules' table.
struct FakeSearch : AISearchContext
{
    // The step is the clock and moves only when a test sets it. With computer off, the plain
    // rules' scores apply instead of the weighted ones.
    int step = 0, power = 0, skill = 10;
    bool turns = false, computer = false, duel = false, haveBolt = false;
    float boltX = 0, boltY = 0;
    std::vector<PhysObj*> pegs;
    std::vector<RefPtr<AIBall>> splits;

    int GetStep() const override { return step; }
    int GetPower() const override { return power; }
    bool PowerHasTurns() const override { return turns; }
    int GetSkill() const override { return skill; }
    bool IsComputer() const override { return computer; }
    bool IsDuel() const override { return duel; }
    // The fewer orange pegs are left, the higher the factor: 20 left gives 1, 15 gives 2, 6 gives
    // 5, 1 gives 10 and 0 gives 100.
    int GetMultiplier(int a) const override
    {
        return a <= 0 ? 100 : a <= 3 ? 10 : a <= 6 ? 5 : a <= 10 ? 3 : a <= 15 ? 2 : 1;
    }
    const std::vector<PhysObj*>& GetAllPegs() const override { return pegs; }
    int GetOrangeLeftCount() const override
    {
        int n = 0;
        for (PhysObj* p : pegs)
            n += p->GetPeg()->mType == 2 && !p->GetPeg()->mHit;
        return n;
    }
    int GetShotRandomA() const override { return 1; }
    // The list holds a reference, so the tests can still look at the split ball after the hit that
    // made it.
    void AddSplitBall(AIBall* ball) override { splits.emplace_back(ball); }
    // Both coordinates are written even when the answer is false, so only the return value tells
    // whether there is a target.
    bool GetBoltTarget(float& x, float& y) const override
    {
        x = boltX;
        y = boltY;
        return haveBolt;
    }
};

class AIBallTest : public ::testing::Test
{
protected:
    // mBall is built by its member initializer before this body runs, so that ball is constructed
    // without this search registered. The destructor body unregisters the search before the
    // members are released.
    AIBallTest() { SetAISearch(&mSearch); }
    ~AIBallTest() override { SetAISearch(nullptr); }

    // Makes a peg and enters it in two lists: mPegs holds the reference that keeps the returned
    // pointer valid, while the search holds bare pointers in the order of making.
    PhysObj* Peg(int type, float x, float y, bool crumble = false)
    {
        RefPtr<Ball> peg(new Ball(true));
        peg->SetPosition(x, y);
        peg->mPeg = new PegInfo();
        peg->mPeg->mType = type;
        peg->mPeg->mCrumble = crumble;
        mPegs.push_back(peg);
        mSearch.pegs.push_back(peg.Get());
        return peg.Get();
    }

    FakeSearch mSearch;
    std::vector<RefPtr<Ball>> mPegs;
    RefPtr<AIBall> mBall{new AIBall()};
};

TEST_F(AIBallTest, ScoresLikeTheRulesForThreeBluePegs)
{
    // The real rules credit three blue pegs at multiplier 1 with 10, 40 and 90 in all.
    for (int i = 0; i < 20; ++i)
        Peg(2, 500, 500);
    // Anything above 15 keeps the multiplier at 1. The score is the sum of the peg values times
    // the number of pegs: 10 x 1 = 10, 20 x 2 = 40, 30 x 3 = 90.
    mBall->mOrangeLeft = 20;
    const int expected[] = {10, 40, 90};
    for (int i = 0; i < 3; ++i) {
        mSearch.step = 10 * i;
        mBall->OnBallHit(Peg(1, 100 + 20 * i, 200));
        EXPECT_EQ(mBall->mScore, expected[i]);
    }
    EXPECT_EQ(mBall->mPegHitTick, (std::array<int, 3>{0, 10, 20}));
    EXPECT_EQ(mBall->mObjectHitCount, 2);
    // A second contact with a peg already hit adds nothing.
    mBall->OnBallHit(mSearch.pegs.back());
    EXPECT_EQ(mBall->mScore, 90);
}

TEST_F(AIBallTest, ComputerWeightsTable)
{
    // One row is one contact by a new ball. Divisions drop the fraction: type 3 starts from 500,
    // and 10 x 500 / 3 gives 1666. Flippers start from 300, so 10 x 300 / 3 = 1000, and the lucky
    // spin gives 10 x 5000 / 3 = 16666. The last orange peg is multiplied by 10, the factor for
    // one left, not by the 100 for none left.
    struct Case
    {
        int skill;
        bool duel;
        int type, orangeLeft, power;
        bool turns;
        int score;
        bool greenTurnsOff;
    } cases[] = {
        // The last orange peg at skill 10: 100 x 1.5 = 150, 10 x 150 / 3 = 500, 10 x 500 / 4 = 1250, x 10.
        {10, false, 2, 1, 0, false, 12500, false},
        {10, true, 2, 1, 0, false, 50000, false}, // a duel's first orange counts four times
        {10, false, 1, 20, 0, false, 33, false},  // 10 x 10 / 3
        {10, false, 4, 20, 2, false, 1000, true}, // flippers without turns: 300, turns off
        {10, false, 4, 20, 2, true, 1000, false},
        {10, false, 4, 20, 13, false, 16666, false}, // the lucky spin: 5000 and no multiplier
        {11, false, 4, 20, 7, false, 33, false},
        {10, false, 3, 20, 0, false, 1666, false},
    };
    for (const Case& c : cases) {
        mSearch.skill = c.skill;
        mSearch.duel = c.duel;
        // This switches the weights on: a blue peg worth 10 in the test before is worth 33 here.
        mSearch.computer = true;
        mSearch.power = c.power;
        mSearch.turns = c.turns;
        // A new ball per row keeps the score and mGreenTurnsOff of one row out of the next.
        RefPtr<AIBall> ball(new AIBall());
        ball->mOrangeLeft = c.orangeLeft;
        ball->OnBallHit(Peg(c.type, 100, 100));
        EXPECT_EQ(ball->mScore, c.score) << c.type << " power " << c.power;
        EXPECT_EQ(ball->mGreenTurnsOff, c.greenTurnsOff);
    }
    // Past the cap of pegs for the skill a peg is worth nothing.
    mSearch.skill = -1;
    mSearch.power = 0;
    RefPtr<AIBall> ball(new AIBall());
    ball->mOrangeLeft = 20;
    ball->OnBallHit(Peg(1, 1, 1));
    ball->OnBallHit(Peg(1, 2, 1));
    // Taken after two pegs. The third must leave the sum alone, so the cap at this skill is two
    // pegs or fewer.
    int before = ball->mValueSum;
    ball->OnBallHit(Peg(1, 3, 1));
    EXPECT_EQ(ball->mValueSum, before);
}

TEST_F(AIBallTest, CrumblingPegsAndPassThrough)
{
    PhysObj* crumble = Peg(1, 100, 100, true);
    mBall->mOrangeLeft = 20;
    mBall->OnBallHit(crumble);
    EXPECT_EQ(mBall->mScore, 10);
    // The second contact neither scores nor removes the peg; it still collides afterwards.
    mSearch.step = 5;
    mBall->OnBallHit(crumble);
    EXPECT_TRUE(mBall->CanCollideWith(crumble));
    mSearch.step = 50;
    mBall->OnBallHit(crumble); // the third hit: the counter becomes the step
    EXPECT_EQ(mBall->mScore, 10);
    EXPECT_EQ(mBall->mHitPegs[crumble->GetPeg()], 50);
    // From the third hit at step 50 the peg stays solid for 96 steps: 146 - 50 = 96 still
    // collides, 147 - 50 = 97 no longer does.
    mSearch.step = 146;
    EXPECT_TRUE(mBall->CanCollideWith(crumble));
    mSearch.step = 147;
    EXPECT_FALSE(mBall->CanCollideWith(crumble));

    // Hit pegs are recorded per ball. This one passes through a peg after its first hit, while
    // mBall below hits the same peg and goes on colliding with it.
    RefPtr<AIBall> fire(new AIBall());
    fire->mPassThrough = true;
    PhysObj* peg = Peg(2, 200, 200);
    EXPECT_TRUE(fire->CanCollideWith(peg));
    fire->OnBallHit(peg);
    EXPECT_FALSE(fire->CanCollideWith(peg));
    // Without pass-through an ordinary peg always collides.
    mBall->OnBallHit(peg);
    EXPECT_TRUE(mBall->CanCollideWith(peg));
}

TEST_F(AIBallTest, MultiballSplitSharesOrangeCounts)
{
    mSearch.power = 3;
    PhysObj* green = Peg(4, 100, 100);
    // The ball stands 10 left of the peg, and the side decides the sign of the split ball's
    // sideways speed.
    mBall->PlaceAt(90, 80);
    mBall->mOrangeLeft = 5;
    EXPECT_TRUE(mBall->CanCollideWith(green));
    mBall->OnBallHit(green);
    // Has to be fatal, since the next line takes the first element.
    ASSERT_EQ(mSearch.splits.size(), 1u);
    AIBall* split = mSearch.splits[0].Get();
    EXPECT_EQ(mBall->mPartner, split);
    EXPECT_EQ(split->mPartner, mBall.Get());
    EXPECT_TRUE(split->mIsSplitBall);
    EXPECT_FLOAT_EQ(split->mVel.x, 0.75f); // the peg lies right of the ball
    EXPECT_FLOAT_EQ(split->mVel.y, -3.5f);
    EXPECT_FALSE(mBall->CanCollideWith(green)); // hit once with the multiball

    // Among balls only the partner collides.
    RefPtr<AIBall> stranger(new AIBall());
    EXPECT_FALSE(split->CanCollideWith(stranger.Get()));
    EXPECT_TRUE(split->CanCollideWith(mBall.Get()));

    // The green peg has already scored, so what must match is the gain from the next hit, not the
    // totals. One orange hit by the split ball takes both counts from 5 to 4.
    int partnerScore = mBall->mScore, splitScore = split->mScore;
    split->OnBallHit(Peg(2, 300, 300));
    EXPECT_EQ(split->mOrangeLeft, 4);
    EXPECT_EQ(mBall->mOrangeLeft, 4);
    EXPECT_EQ(split->mOrangeHits, 1);
    EXPECT_EQ(mBall->mOrangeHits, 1);
    EXPECT_EQ(mBall->mScore - partnerScore, split->mScore - splitScore);
}

TEST_F(AIBallTest, FlowerPowerAndSpaceBlast)
{
    mSearch.power = 9;
    PhysObj* green = Peg(4, 100, 100);
    std::vector<PhysObj*> oranges;
    // The pegs run from x = 310 down to 130, the nearest made last. Taking the first two of the
    // list instead of the two nearest would fail the checks below.
    for (int i = 0; i < 7; ++i)
        oranges.push_back(Peg(2, 100 + 30 * (7 - i), 100));
    mBall->mOrangeLeft = 7;
    mBall->OnBallHit(green);
    // ceil(0.2 x 7) = 2: the two nearest, the last two made.
    EXPECT_EQ(mBall->mOrangeHits, 2);
    EXPECT_EQ(mBall->mHitPegs.count(oranges[6]->GetPeg()), 1u);
    EXPECT_EQ(mBall->mHitPegs.count(oranges[5]->GetPeg()), 1u);

    mSearch.power = 5;
    RefPtr<AIBall> blast(new AIBall());
    blast->mOrangeLeft = 7;
    // The two blue pegs lie 99 and 101 below this one, so they pin the blast's reach to between
    // those distances.
    PhysObj* green2 = Peg(4, 400, 400);
    PhysObj* inside = Peg(1, 400, 499);
    PhysObj* outside = Peg(1, 400, 501);
    blast->OnBallHit(green2);
    EXPECT_EQ(blast->mHitPegs.count(inside->GetPeg()), 1u);
    EXPECT_EQ(blast->mHitPegs.count(outside->GetPeg()), 0u);
}

TEST_F(AIBallTest, LightningSweepsTheCorridorToTheRod)
{
    mSearch.haveBolt = true;
    // The bolt runs straight down from the start peg at (100, 100) to (100, 500), so a peg's
    // distance from the path is its x less 100.
    mSearch.boltX = 100;
    mSearch.boltY = 500;
    PhysObj* start = Peg(1, 100, 100);
    PhysObj* onPath = Peg(1, 102, 300);
    PhysObj* near = Peg(1, 130, 300);  // 30 off the path: hit once the tolerance reaches it
    PhysObj* behind = Peg(1, 100, 50); // behind the start
    PhysObj* far = Peg(1, 300, 300);   // beyond reach + 60 of both edges
    mBall->mOrangeLeft = 20;
    mBall->mSparkState = true;
    mBall->OnBallHit(start);
    // One hit uses the spark up, so a later contact does not set off another bolt.
    EXPECT_FALSE(mBall->mSparkState);
    EXPECT_EQ(mBall->mHitPegs.count(onPath->GetPeg()), 1u);
    EXPECT_EQ(mBall->mHitPegs.count(near->GetPeg()), 1u);
    EXPECT_EQ(mBall->mHitPegs.count(behind->GetPeg()), 0u);
    EXPECT_EQ(mBall->mHitPegs.count(far->GetPeg()), 0u);

    // Without a bucket there is no bolt.
    mSearch.haveBolt = false;
    // A new ball is needed because mBall has spent its spark and already holds hits. The earlier
    // pegs are still in the search's list, so a count of 1 shows that only the struck peg was hit.
    RefPtr<AIBall> other(new AIBall());
    other->mSparkState = true;
    other->OnBallHit(Peg(1, 100, 120));
    EXPECT_EQ(other->mHitPegs.size(), 1u);
}

TEST_F(AIBallTest, BombSamplesTheBestMoment)
{
    mBall->PlaceAt(100, 100);
    mBall->mOrangeLeft = 20;
    Peg(2, 150, 100);
    Peg(1, 100, 190); // outside 80
    // The orange peg is 50 away and the blue one 90. If the blue one counted too, the sum 110
    // times two pegs would make 220 instead of 100.
    mSearch.step = 40;
    mBall->SampleBombScore();
    // One orange at multiplier 1: 100.
    EXPECT_EQ(mBall->mSampledScore, 100);
    EXPECT_EQ(mBall->mSampleTick, 40);
    EXPECT_EQ(mBall->mSampledOrangeLeft, 19);
    // No orange in reach: the sample does not count.
    mBall->PlaceAt(500, 500);
    mSearch.step = 60;
    mBall->SampleBombScore();
    EXPECT_EQ(mBall->mSampleTick, 40);
}

TEST_F(AIBallTest, LaunchDelayHoldsTheBallBack)
{
    // The delay is counted in calls of Update, not in steps, as the step stays 0 here. Three calls
    // use it up, and the fourth launches the ball and makes it collidable.
    mBall->mLaunchDelay = 3;
    mBall->mLaunchVX = 1;
    mBall->mLaunchVY = -2;
    for (int i = 0; i < 3; ++i) {
        mBall->Update();
        EXPECT_FALSE(mBall->mCollidable);
    }
    mBall->Update();
    EXPECT_TRUE(mBall->mCollidable);
    EXPECT_FLOAT_EQ(mBall->mVel.x, 1);
    // The launch took place at step 0; by step 504 the next Update ends the ball's run.
    mSearch.step = 504;
    mBall->Update();
    EXPECT_EQ(mBall->mState, AIBall::FINISHED);
}

TEST_F(AIBallTest, OwnObjectsFromABadBufferLeaveNone)
{
    // A whole buffer of one logic object: a poly with a mover, read back in full, then cut short.
    RefPtr<Poly> bar(new Poly());
    bar->MakeRectangle(100.0f, 100.0f, 51.0f, 21.0f);
    bar->mLogic = "movetoggle";
    bar->SetMover(new Mover());
    std::list<RefPtr<PhysObj>> objects{RefPtr<PhysObj>(bar.Get())};
    DataSync out;
    out.SetVersion(82);
    DataWriter* writer = out.WriteToMemory(32);
    out.SyncRefPtrList<PhysObjMaker>(objects);
    // Copied only after the sync, when the writer holds the whole list, so that the loads below
    // work on plain bytes.
    std::vector<uint8_t> bytes(writer->GetDataPtr(), writer->GetDataPtr() + writer->GetDataLen());
    mBall->LoadOwnObjects(bytes, {}, 0);
    ASSERT_EQ(mBall->mOwnObjects.size(), 1u);
    // Loading builds a new object from the bytes; it does not hand back the one that was written.
    EXPECT_NE(mBall->mOwnObjects.front().Get(), bar.Get());
    EXPECT_EQ(mBall->mOwnOverlap.size(), 1u);
    // The cuts leave nothing, a few bytes, half, and all but the last byte. The first follows a
    // good load, so empty lists also show that the objects held before were dropped. A load is all
    // or nothing, and both lists must empty together.
    for (size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        mBall->LoadOwnObjects(shortened, {}, 0);
        EXPECT_TRUE(mBall->mOwnObjects.empty()) << cut;
        EXPECT_TRUE(mBall->mOwnOverlap.empty()) << cut;
    }
}

} // namespace
