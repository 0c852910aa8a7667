#include "game/board/AIMgr.h"
#include "game/StandIns.h"
#include "game/board/AIRulesValues.h"

#include "foundation/Random.h"
#include "game/board/Board.h"
#include "game/physics/Line.h"
#include "game/physics/Mover.h"
#include "game/physics/Poly.h"
#include "game/physics/PegInfo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Lumo;

// The rules as plain fields; pegs are the Board's objects.
using FakeRules = AIRulesValues;

class AIMgrTest : public ::testing::Test
{
protected:
    AIMgrTest()
    {
        mBoard.GetGun().SetPosition(325, 30);
        mBoard.LoadNewBall();
        mAI.SetRulesView(&mRules);
        // Walls and a floor that the balls leave through.
        for (float x : {0.0f, 650.0f}) {
            RefPtr<Line> wall(new Line());
            wall->SetPoints(x, 0, x, 600);
            mBoard.AddPhysObj(wall.Get());
        }
    }
    PhysObj* AddPeg(int type, float x, float y)
    {
        RefPtr<Ball> peg(new Ball(true));
        peg->SetRadius(10);
        peg->SetPosition(x, y);
        peg->mPeg = new PegInfo();
        peg->mPeg->mType = type;
        mBoard.AddPhysObj(peg.Get());
        mRules.ListPeg(peg.Get(), type);
        return peg.Get();
    }
    // Runs updates until the search ends; the number of updates.
    int RunSearch(int limit = 2000)
    {
        int n = 0;
        while (mAI.mSearching && n < limit) {
            mAI.Update();
            ++n;
        }
        return n;
    }

    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
    FakeRules mRules;
    AIMgr mAI{mBoard};
};

TEST_F(AIMgrTest, AnglesStayInTheLaunchersRange)
{
    mAI.mMinAngle = 7 * 3.1415927f / 180;
    mAI.mMaxAngle = 173 * 3.1415927f / 180;
    struct Case
    {
        float in, out;
    } cases[] = {
        {4.712389f, 4.712389f - 6.2831855f}, {2.0f, mAI.mMaxAngle}, {0.5f, mAI.mMinAngle}, {-0.5f, -0.5f},
        {6.0f, 6.0f - 6.2831855f},           {3.5f, 3.5f}};
    for (const Case& c : cases)
        EXPECT_NEAR(mAI.ClampAngle(c.in), c.out, 1e-5) << c.in;
    // Straight below the launcher is straight down.
    PhysObj* below = AddPeg(2, 325, 300);
    EXPECT_NEAR(mAI.AimAngleAt(below), -3.1415927f / 2, 1e-5);
}

TEST_F(AIMgrTest, TurnCandidateLists)
{
    mAI.mMinAngle = 7 * 3.1415927f / 180;
    mAI.mMaxAngle = 173 * 3.1415927f / 180;
    PhysObj* one = AddPeg(2, 400, 300);
    float a = mAI.AimAngleAt(one);
    // One orange peg: a twice, then a -/+ 0.01 i up to 0.04; skill -1 draws no random angles.
    std::vector<float> list = mAI.TurnCandidates({one}, {}, -1);
    ASSERT_EQ(list.size(), 10u);
    EXPECT_FLOAT_EQ(list[0], a);
    EXPECT_FLOAT_EQ(list[1], a);
    EXPECT_FLOAT_EQ(list[2], mAI.ClampAngle(a - 0.01f));
    EXPECT_FLOAT_EQ(list[9], mAI.ClampAngle(a + 0.04f));

    const std::vector<PhysObj*> five(5, one), twelve(12, one);
    PhysObj* green = AddPeg(4, 200, 200);
    struct Case
    {
        std::vector<PhysObj*> oranges;
        int skill;
        size_t count;
    } cases[] = {
        {{one}, 10, 10 + 1 + 30}, // spread 5 keeps all 30 random angles
        {five, 10, 5 + 1 + 25},   // no spread: 30 - N random angles
        {twelve, 10, 1 + 30},     // ten or more: no targeted angles
        {twelve, -1, 12 + 1},     // below skill 0 every orange peg is aimed at, nothing random
    };
    for (const Case& c : cases) {
        std::vector<float> angles = mAI.TurnCandidates(c.oranges, {green}, c.skill);
        EXPECT_EQ(angles.size(), c.count) << c.oranges.size() << " at skill " << c.skill;
        for (float angle : angles)
            EXPECT_FLOAT_EQ(mAI.ClampAngle(angle), angle);
    }
    // The random angles come from the shared generator: the same seed, the same list.
    SeedRandom(7);
    std::vector<float> first = mAI.TurnCandidates(five, {}, 10);
    SeedRandom(7);
    EXPECT_EQ(mAI.TurnCandidates(five, {}, 10), first);
}

TEST_F(AIMgrTest, DecisionTiesAndFallback)
{
    mAI.mSkill = 10;
    mAI.mMinAngle = 7 * 3.1415927f / 180;
    mAI.mMaxAngle = 173 * 3.1415927f / 180;
    auto ball = [](float angle, int score) {
        RefPtr<AIBall> b(new AIBall());
        b->mAngle = angle;
        b->mScore = score;
        b->mOrangeLeft = 5;
        return b;
    };
    mAI.mBalls = {ball(4.0f, 300), ball(4.5f, 500), ball(5.0f, 500)};
    mAI.Decide();
    // The earlier of two equal balls; skill 10 with no flag adds no aim error.
    EXPECT_EQ(mAI.mChosenBall.Get(), std::next(mAI.mBalls.begin())->Get());
    EXPECT_FLOAT_EQ(mAI.mChosenAngle, 4.5f);

    // Nothing scored: aim at the densest orange cluster, the first of a tie.
    PhysObj* lone = AddPeg(2, 100, 300);
    PhysObj* cluster = AddPeg(2, 500, 300);
    AddPeg(2, 550, 300);
    AddPeg(2, 520, 350);
    (void)lone;
    mAI.StartShotSearch(0, AIMgr::MODE_TURN, -1);
    mAI.mBalls.clear();
    mAI.Decide();
    EXPECT_EQ(mAI.mChosenBall.Get(), nullptr);
    EXPECT_FLOAT_EQ(mAI.mChosenAngle, mAI.AimAngleAt(cluster));
}

TEST_F(AIMgrTest, TurnSearchFiresAtTheOrangePegAndRepeatsWithTheSeed)
{
    AddPeg(2, 325, 300);
    auto run = [this](uint32_t seed) {
        SeedRandom(seed);
        mRules.fires = 0;
        mAI.mWaitSteps = 100;
        mAI.StartShotSearch(0, AIMgr::MODE_TURN, -1);
        EXPECT_EQ(mAI.mHorizon, 500);
        int updates = RunSearch();
        EXPECT_EQ(mRules.fires, 1);
        // 50 updates of 10 steps, then the wait of 100.
        EXPECT_EQ(updates, 50 + 100);
        EXPECT_NE(mAI.mChosenBall.Get(), nullptr);
        EXPECT_GT(mAI.mChosenBall->mOrangeHits, 0);
        return mAI.mChosenAngle;
    };
    float first = run(11);
    EXPECT_FLOAT_EQ(run(11), first);
    EXPECT_FLOAT_EQ(mBoard.GetGun().mAngle, first);
}

TEST_F(AIMgrTest, ZenSearchCompletesInOneCallWithoutFiring)
{
    AddPeg(2, 325, 300);
    mRules.state = 10;
    // The decision restarts the gaze from where the character looks.
    mRules.gazeX = 120;
    mRules.gazeY = 222;
    mAI.mWaitSteps = 0;
    mAI.mStepsPerUpdate = 10000;
    mAI.StartShotSearch(4.712389f, AIMgr::MODE_ZEN, -1);
    EXPECT_EQ(mAI.mBalls.size(), 241u);
    ASSERT_NE(mAI.mCentreBall.Get(), nullptr);
    EXPECT_FLOAT_EQ(mAI.mCentreBall->mAngle, mAI.ClampAngle(4.712389f));
    mAI.Update();
    EXPECT_FALSE(mAI.mSearching);
    EXPECT_EQ(mRules.fires, 0);
    EXPECT_FLOAT_EQ(mRules.aim, mAI.mChosenAngle);
    EXPECT_EQ(mAI.mGazeX, 120.0f);
    EXPECT_EQ(mAI.mGazeY, 222.0f);
}

// The search's copy against the live board, step by step: a real ball on the Board, stepped by the
// Board's own physics step, and the search's centre ball. The level has a moving peg that leads a
// movetoggle bar (a logic object, so every simulated ball has its own copy, following the shared leader),
// and the search starts 8 steps before the shot, as the aim assist does.
TEST_F(AIMgrTest, PrivateCopyMovesExactlyAsTheLiveBoard)
{
    AddPeg(1, 330, 200);
    AddPeg(2, 300, 260);
    PhysObj* leader = AddPeg(1, 350, 320);
    leader->mId = "leader";
    RefPtr<Mover> lead(new Mover());
    lead->mType = 2;
    lead->mRadius = 50;
    lead->mOrigin = lead->mCurrent = {350.0f, 320.0f};
    leader->SetMover(lead.Get());
    RefPtr<Poly> bar(new Poly());
    bar->MakeRectangle(150.0f, 440.0f, 351.0f, 21.0f);
    bar->mId = "bar";
    bar->mLogic = "movetoggle";
    RefPtr<Mover> barPath(new Mover());
    barPath->mType = 2;
    barPath->mRadius = 30;
    barPath->mOrigin = barPath->mCurrent = {bar->GetX(), bar->GetY()};
    bar->SetMover(barPath.Get());
    ASSERT_TRUE(barPath->SetLink(lead.Get()));
    bar->mMoving = false;
    mBoard.AddPhysObj(bar.Get());

    const int fireDelay = 8;
    mAI.mWaitSteps = 0;
    mAI.StartShotSearch(4.8f, AIMgr::MODE_ASSIST, fireDelay);
    ASSERT_NE(mAI.mCentreBall.Get(), nullptr);
    AIBall& simulated = *mAI.mCentreBall;
    ASSERT_EQ(simulated.mOwnObjects.size(), 1u);
    PhysObj& ownBar = *simulated.mOwnObjects.front();
    PhysObj* sharedLeader = nullptr;
    for (RefPtr<PhysObj>& object : mAI.mSimObjects)
        if (object->mId == "leader")
            sharedLeader = object.Get();
    ASSERT_NE(sharedLeader, nullptr);
    EXPECT_EQ(ownBar.GetMover()->GetLink(), sharedLeader->GetMover());
    // The copies make no sound or bubble on the live board.
    EXPECT_TRUE(ownBar.mSimulationCopy);
    EXPECT_TRUE(sharedLeader->mSimulationCopy);
    EXPECT_FALSE(bar->mSimulationCopy);
    for (const RefPtr<AIBall>& other : mAI.mBalls) {
        ASSERT_EQ(other->mOwnObjects.size(), 1u);
        if (other.Get() != &simulated) {
            EXPECT_NE(other->mOwnObjects.front().Get(), &ownBar);
        }
    }

    // The level moves on while the launcher waits for the fire delay; then the ball leaves.
    for (int i = 0; i < fireDelay; ++i)
        mBoard.StepPhysics(false);
    RefPtr<Ball> live(new Ball(false));
    live->SetRadius(simulated.mRadius);
    live->PlaceAt(simulated.mPos.x, simulated.mPos.y);
    live->SetVelocity(simulated.mVel.x, simulated.mVel.y);
    mBoard.AddPhysObj(live.Get());
    int barContacts = 0;
    bool barMoved = false;
    for (int step = 0; step < 400 && !mBoard.Balls().empty(); ++step) {
        mAI.StepBalls();
        for (const BroadPhase::Contact& c : mAI.mBroadPhase.GetContacts())
            barContacts += c.second.Get() == &ownBar;
        mBoard.StepPhysics(false);
        barMoved = barMoved || bar->mMoving;
        ASSERT_EQ(live->mPos.x, simulated.mPos.x) << "step " << step;
        ASSERT_EQ(live->mPos.y, simulated.mPos.y) << "step " << step;
        ASSERT_EQ(live->mVel.x, simulated.mVel.x) << "step " << step;
        ASSERT_EQ(live->mVel.y, simulated.mVel.y) << "step " << step;
        ASSERT_EQ(leader->GetX(), sharedLeader->GetX()) << "step " << step;
        ASSERT_EQ(bar->GetX(), ownBar.GetX()) << "step " << step;
        ASSERT_EQ(bar->mMoving, ownBar.mMoving) << "step " << step;
        ASSERT_EQ(bar->mMoverStep, ownBar.mMoverStep) << "step " << step;
    }
    EXPECT_GT(barContacts, 0);
    EXPECT_TRUE(barMoved);
    EXPECT_GT(simulated.mPegHitCount, 0);
}

TEST_F(AIMgrTest, AssistKeepsOnlyBallsThatAgreeWithTheGuide)
{
    Gun& gun = mBoard.GetGun();
    gun.mFirstHitStep = 30; // the guide (40 steps) sees a first hit at step 30, not moving
    gun.mCaptureStep = -1;
    struct Case
    {
        int firstContact, holeTick;
        bool firstMoving;
        bool kept;
    } cases[] = {
        {32, -1, false, true},  // within 5 steps of the guide's hit
        {40, -1, false, false}, // a still first contact later than the guide's
        {40, -1, true, false},  // a moving one, but after the guide's hit
        {20, -1, true, true},   // a moving one before it
        {33, 20, true, false},  // a capture before the guide's hit that the guide did not see
    };
    mAI.mMode = AIMgr::MODE_ASSIST;
    mAI.mSkill = 10;
    for (const Case& c : cases) {
        RefPtr<AIBall> ball(new AIBall());
        ball->mScore = 1000;
        ball->mOrangeLeft = 5;
        ball->mObjectHitTick[0] = c.firstContact;
        ball->mFirstHitMoving = c.firstMoving;
        ball->mHoleTick = c.holeTick;
        mAI.mBalls = {ball};
        mAI.Decide();
        EXPECT_EQ(mAI.mChosenBall.Get() != nullptr, c.kept) << c.firstContact << " " << c.holeTick;
    }
}

} // namespace
