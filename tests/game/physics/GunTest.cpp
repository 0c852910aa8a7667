/*
 * Checks the gun's turning, its firing and the guide that predicts a shot. A gun is placed, aimed
 * and given a ball; Update turns it toward its target angle, Fire hands the ball over with its
 * velocity, and ComputeGuide traces the path beforehand. GuideHost lends the gun the harness's
 * broad phase, so the guide and the real ball meet the same objects. The last test writes a gun to
 * a record and reads it into a new one.
 */
#include "game/physics/Gun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PhysTestUtil.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/Line.h"
#include "game/physics/PhysicsHarness.h"

namespace {

using Lumo::Ball;
using Lumo::Gun;
using Lumo::RefPtr;
using Lumo::Vector2;

// Angles run counter-clockwise while y grows downward on the field, so 3 pi / 2 gives a velocity
// with positive y.
constexpr float DOWN = 4.712389f; // 3 pi / 2

// Registers itself as the global game host while it lives. The harness is held by reference, so it
// must be created first and outlive the host.
struct GuideHost : Lumo::GameHost
{
    explicit GuideHost(Lumo::PhysicsHarness& h) : mHarness(h) { Lumo::SetGameHost(this); }
    ~GuideHost() override { Lumo::SetGameHost(nullptr); }
    Lumo::BroadPhase* GetBroadPhase() override { return &mHarness.GetBroadPhase(); }
    int GetRulesState() const override { return mState; }
    Lumo::PhysicsHarness& mHarness;
    int mState = 0;
};

RefPtr<Gun> MakeGun(float angle)
{
    RefPtr<Gun> gun(new Gun());
    gun->SetPosition(325.0f, 30.0f);
    // With true the angle is taken at once; with false it becomes a target that later Update calls
    // turn toward.
    gun->SetAngle(angle, true);
    gun->LoadBall(new Ball(false));
    return gun;
}

TEST(GunTest, OutlineMuzzleAndShortWayTurning)
{
    RefPtr<Gun> gun = MakeGun(DOWN);
    EXPECT_EQ(gun->mEdges.size(), 3u);
    // Turned to point down, the muzzle's one unit of offset lands on the left.
    EXPECT_NEAR(gun->mMuzzleX, 325.0f - 1.0f, 1e-3f);
    EXPECT_NEAR(gun->mMuzzleY, 30.0f + 60.0f + 26.0f + 6.0f, 1e-3f);
    EXPECT_EQ(gun->mLoadedBall->mPos, (Vector2{gun->mMuzzleX, gun->mMuzzleY}));

    gun->SetAngle(0.1f, true);
    // The short way from 0.1 to 5.9 is backward through 0, as 5.9 is the same direction as about
    // -0.383. Steps of 0.2 give -0.1 and -0.3; the 0.083 left is less than a step, so the gun
    // lands on exactly 5.9.
    gun->SetAngle(5.9f, false);
    gun->Update();
    EXPECT_NEAR(gun->mAngle, -0.1f, 1e-6f);
    gun->Update();
    EXPECT_NEAR(gun->mAngle, -0.3f, 1e-6f);
    gun->Update();
    EXPECT_EQ(gun->mAngle, 5.9f);
    EXPECT_EQ(gun->mTargetAngle, 5.9f);
}

TEST(GunTest, SteadyAimFiresAlongTheHeldAngle)
{
    RefPtr<Gun> gun = MakeGun(DOWN);
    for (int i = 0; i < 31; i++)
        gun->Update();
    // The gun rests on DOWN for 31 updates, then turns 0.2 in the single update before the shot.
    // Fire still shoots straight down at speed 4, along the angle held before, and leaves the gun
    // at its new angle.
    gun->SetAngle(DOWN + 0.2f, false);
    gun->Update();
    ASSERT_EQ(gun->mAngle, DOWN + 0.2f);
    RefPtr<Ball> ball = gun->Fire();
    ASSERT_TRUE(ball);
    EXPECT_NEAR(ball->mVel.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ball->mVel.y, 4.0f, 1e-5f);
    EXPECT_EQ(gun->mAngle, DOWN + 0.2f);
    // The ball has left the gun, so a second shot without loading returns nothing.
    EXPECT_FALSE(gun->Fire());

    // An immediate turn right before firing is not undone.
    RefPtr<Gun> quick = MakeGun(DOWN);
    for (int i = 0; i < 31; i++)
        quick->Update();
    quick->SetAngle(DOWN + 0.2f, true);
    RefPtr<Ball> shot = quick->Fire();
    // Along DOWN + 0.2 the sideways speed is 4 * sin(0.2), about 0.79; had the held angle been
    // used, it would be near 0.
    EXPECT_GT(shot->mVel.x, 0.5f);
}

TEST(GunTest, GuideMatchesTheRealBallUpToItsFirstHit)
{
    Lumo::PhysicsHarness harness;
    RefPtr<Lumo::Line> ramp(new Lumo::Line());
    ramp->Init(200.0f, 260.0f, 500.0f, 200.0f);
    harness.Add(ramp.Get());
    GuideHost host(harness);

    RefPtr<Gun> gun = MakeGun(DOWN + 0.3f);
    gun->ComputeGuide();
    ASSERT_GE(gun->mFirstHitStep, 0);
    // The plain guide ends with the point of its first hit.
    ASSERT_EQ(gun->mGuidePoints.size(), static_cast<size_t>(gun->mFirstHitStep) + 1);
    EXPECT_FALSE(gun->IsHitBeyondGuide() && gun->mFirstHitStep <= gun->GetGuideLength());
    EXPECT_TRUE(std::isfinite(gun->mBounceChange));

    RefPtr<Ball> ball = gun->Fire();
    harness.Add(ball.Get());
    for (size_t i = 0; i < gun->mGuidePoints.size(); i++) {
        harness.Step();
        // Positions are compared exactly, with no tolerance, so the guide must move its ball by
        // the same arithmetic in the same order as the real step. No contact may appear before the
        // last point, and one must appear there.
        ASSERT_EQ(ball->mPos, gun->mGuidePoints[i]) << "step " << i;
        if (i + 1 < gun->mGuidePoints.size()) {
            ASSERT_TRUE(harness.GetContacts().empty()) << "step " << i;
        }
    }
    EXPECT_FALSE(harness.GetContacts().empty());

    // Measured twice along one aim: the bounce change is tiny and never NaN.
    gun->LoadBall(new Ball(false));
    gun->mMeasureBounce = true;
    gun->ComputeGuide();
    EXPECT_GE(gun->mBounceChange, 0.0001f);
    EXPECT_LE(gun->mBounceChange, 1.0f);
}

TEST(GunTest, GuideBelowTheFieldEndsWithoutAHit)
{
    Lumo::PhysicsHarness harness;
    GuideHost host(harness);
    RefPtr<Gun> gun = MakeGun(DOWN);
    gun->ComputeGuide();
    // With nothing in the harness to hit, the guide ends near the bottom of the field, and -1
    // stands for no hit.
    EXPECT_EQ(gun->mFirstHitStep, -1);
    EXPECT_TRUE(gun->IsHitBeyondGuide());
    ASSERT_FALSE(gun->mGuidePoints.empty());
    EXPECT_LE(gun->mGuidePoints.back().y, 580.0f);
    EXPECT_LT(gun->mGuidePoints.size(), 200u);
}

TEST(GunTest, RecordRebuildsTheOutline)
{
    RefPtr<Gun> gun = MakeGun(DOWN + 0.5f);
    gun->mFiredSpeed = 4.0f;
    gun->mFiredAngle = 1.0f;
    for (int i = 0; i < 3; i++)
        gun->Update();
    PhysTest::Bytes bytes = PhysTest::WriteWith(82, [&](Lumo::DataSync& s) { gun->SyncState(s); });
    RefPtr<Gun> back(new Gun());
    PhysTest::ReadWith(bytes, 82, [&](Lumo::DataSync& s) { back->SyncState(s); });
    EXPECT_EQ(back->mAngle, gun->mAngle);
    EXPECT_EQ(back->mTargetAngle, back->mAngle);
    EXPECT_EQ(back->mTick, 3);
    ASSERT_TRUE(back->mLoadedBall);
    // The new gun was never positioned or aimed by the test, so the muzzle, the ball resting on it
    // and the edges must all follow from reading the record.
    EXPECT_EQ(back->mLoadedBall->mPos, (Vector2{back->mMuzzleX, back->mMuzzleY}));
    EXPECT_EQ(back->mEdges[0]->P1(), gun->mEdges[0]->P1());
}

} // namespace
