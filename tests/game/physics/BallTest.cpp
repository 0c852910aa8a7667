/*
 * Exercises the ball through its steps: the fall and its speed cap, the count of steps spent
 * stuck, capture and release, the companion, and the saved record. A Ball built with true is a
 * round object that stays put, and one built with false moves under Update. Tests that need an
 * exact velocity or a motionless ball switch off the global gravity through GravityScope. The
 * record tests write at a chosen version, read back, and compare the bytes as well as the defaults
 * an old version leaves behind; FullBall supplies the values they look for.
 */
#include "game/physics/Ball.h"

#include <gtest/gtest.h>

#include <cmath>

#include "PhysTestUtil.h"
#include "foundation/DataReaderException.h"
#include "game/physics/Mover.h"

namespace {

using Lumo::Ball;
using Lumo::RefPtr;
using PhysTest::Bytes;
using PhysTest::Hex;

// Replaces the global gravity for the length of a scope. The destructor puts the old value back
// even when a failed ASSERT leaves the test early, so later tests do not inherit the change.
struct GravityScope
{
    explicit GravityScope(float g) : mOld(Lumo::gGravity) { Lumo::gGravity = g; }
    ~GravityScope() { Lumo::gGravity = mOld; }
    float mOld;
};

// The ball starts at rest and gains gravity once per Update. It stays below 15 for 299 updates and
// reaches 15 on the 300th, so a step adds about 0.05. The comparison is exact because the cap has
// to land on 15 itself and stay there.
TEST(BallTest, SpeedCapIsExactlyFifteen)
{
    RefPtr<Ball> ball(new Ball(false));
    for (int step = 1; step < 300; step++) {
        ball->Update();
        ASSERT_LT(ball->mVel.y, 15.0f) << step;
    }
    ball->Update();
    EXPECT_EQ(ball->mVel.y, 15.0f);
    ball->Update();
    EXPECT_EQ(ball->mVel.y, 15.0f);
    // A speed of exactly 15 is not above the cap.
    GravityScope none(0.0f);
    // The length of (9, 12) is exactly 15, since 81 + 144 = 225. With gravity at zero nothing is
    // added before the check, so both components must come back unchanged.
    ball->SetVelocity(9.0f, 12.0f);
    ball->Update();
    EXPECT_EQ(ball->mVel, (Lumo::Vector2{9.0f, 12.0f}));
    // The swept box covers the whole step.
    EXPECT_EQ(ball->mRight, ball->mPos.x + 6.0f + 9.0f);
    // Both velocity components are positive, so the box is stretched to the right by 9 while the
    // top edge stays one radius of 6 above the centre.
    EXPECT_EQ(ball->mTop, ball->mPos.y - 6.0f);
}

// Runs the stuck test with the ball placed by a function of the step; returns stuckSteps after each.
std::vector<int> StuckSchedule(int steps, float (*x)(int))
{
    // Without gravity the ball has no velocity of its own, so each Update judges the position that
    // x(step) has just set.
    GravityScope none(0.0f);
    RefPtr<Ball> ball(new Ball(false));
    std::vector<int> counts;
    for (int step = 1; step <= steps; step++) {
        ball->SetPosition(100.0f + x(step), 100.0f);
        ball->Update();
        counts.push_back(ball->mStuckSteps);
    }
    return counts;
}

// Each list holds the count after step 1 at index 0, so index 19 is step 20. Checks fall where the
// count reaches a multiple of 10, and each one compares the ball with where it was earlier.
TEST(BallTest, StuckTestSchedule)
{
    // Jiggling within 2 units never resets the count.
    std::vector<int> jiggle = StuckSchedule(120, [](int s) { return (s % 2) ? 0.9f : -0.9f; });
    // The ball swaps between 99.1 and 100.9, a spread of 1.8, which stays under the limit of 2
    // units.
    EXPECT_EQ(jiggle.back(), 120);
    // Moving 2 units or more between checks starts over.
    std::vector<int> moving = StuckSchedule(60, [](int s) { return 0.3f * static_cast<float>(s); });
    // Ten steps of 0.3 carry the ball 3 units, past the limit, so the check at step 20 clears the
    // count.
    EXPECT_EQ(moving[19], 0);
    // The check at step 10 has no earlier position to compare with and lets the count run on, so
    // 19 is the highest value that can appear before step 20 clears it.
    for (int count : moving)
        EXPECT_LT(count, 20);
    // Creeping (0.3 units a check) loses 5 steps at every second check.
    std::vector<int> creep = StuckSchedule(40, [](int s) { return 0.03f * static_cast<float>(s); });
    // Traced: step 10 reaches 10 and passes. Step 20 reaches 20 and is cut to 15. Step 25 reaches
    // 20 again and is left alone, and step 35 reaches 30 and is cut to 25.
    EXPECT_EQ(creep[9], 10);  // first check: nothing to compare with
    EXPECT_EQ(creep[19], 15); // second check: held back
    EXPECT_EQ(creep[24], 20); // checked again: no hold-back twice in a row
    EXPECT_EQ(creep[34], 25); // held back again
}

// A hold of 3 steps means two updates in place and release on the third. During the hold the ball
// is hidden, cannot be hit and gains no gravity, yet it still counts as having moved in the step.
TEST(BallTest, CaptureHoldsThenReleasesAtTheCaptor)
{
    RefPtr<Ball> captor(new Ball(true));
    captor->SetPosition(50.0f, 60.0f);
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(200.0f, 200.0f);
    ball->HoldIn(captor.Get(), 3);
    EXPECT_FALSE(ball->mCollidable || ball->mVisible);
    for (int i = 0; i < 2; i++) {
        ball->Update();
        EXPECT_TRUE(ball->mMovedThisStep);
        EXPECT_EQ(ball->mVel.y, 0.0f);
        EXPECT_EQ(ball->mPos, (Lumo::Vector2{200.0f, 200.0f}));
    }
    // The releasing update puts the ball exactly on the captor, while the velocity already carries
    // one step of gravity. The position does not include that velocity yet.
    ball->Update();
    EXPECT_TRUE(ball->mCollidable && ball->mVisible);
    EXPECT_EQ(ball->mPos, (Lumo::Vector2{50.0f, 60.0f}));
    EXPECT_EQ(ball->mVel.y, Lumo::gGravity);
    EXPECT_FALSE(ball->mCapturedBy);

    RefPtr<Ball> other(new Ball(false));
    // A hold of 0 steps releases inside HoldIn itself, with no Update needed.
    other->HoldIn(captor.Get(), 0);
    EXPECT_EQ(other->mPos, (Lumo::Vector2{50.0f, 60.0f}));
    EXPECT_TRUE(other->mCollidable && other->mVisible);
}

// A round object keeps its position through 50 updates and its stuck count stays at 0, so standing
// still does not make it look like a stuck ball. It still reports mMovedThisStep.
TEST(BallTest, RoundObjectsNeverFall)
{
    RefPtr<Ball> peg(new Ball(true));
    peg->SetPosition(10.0f, 10.0f);
    for (int i = 0; i < 50; i++)
        peg->Update();
    EXPECT_EQ(peg->mPos, (Lumo::Vector2{10.0f, 10.0f}));
    EXPECT_EQ(peg->mStuckSteps, 0);
    EXPECT_TRUE(peg->mMovedThisStep);
}

TEST(BallTest, RadiusKeyAndCompanion)
{
    RefPtr<Ball> ball(new Ball(true));
    // The key is limited to the range 2 to 200: 500 is stored as 200, 1 as 2, and 12 passes
    // unchanged. The box must follow at once, without an Update.
    for (auto [set, stored] : {std::pair{500.0, 200.0f}, {1.0, 2.0f}, {12.0, 12.0f}}) {
        Lumo::EditVal v(set);
        ASSERT_TRUE(Lumo::EditValObj::SetEditVal(ball.Get(), "ball_radius", v, false));
        EXPECT_EQ(ball->mRadius, stored);
        EXPECT_EQ(ball->mRight - ball->mLeft, 2.0f * stored);
    }
    RefPtr<Ball> moving(new Ball(false));
    moving->PlaceAt(400.0f, 300.0f);
    moving->AddCompanion(true);
    ASSERT_TRUE(moving->mCompanion);
    EXPECT_EQ(moving->mCompanion->mRadius, Ball::COMPANION_RADIUS);
    EXPECT_FALSE(moving->mCompanion->mCollidable);
    // The hat starts 200 units left of and above the ball: 400 - 200 and 300 - 200.
    EXPECT_EQ(moving->mHatPos, (Lumo::Vector2{200.0f, 100.0f}));
    moving->Update();
    // One update brings the hat 50 units nearer on each axis. The companion is drawn along with
    // it, 21 units higher: 150 - 21 = 129.
    EXPECT_EQ(moving->mHatPos, (Lumo::Vector2{250.0f, 150.0f}));
    EXPECT_EQ(moving->mCompanion->mPos, (Lumo::Vector2{250.0f, 129.0f}));
}

TEST(BallTest, RoundPegLevelFileBytes)
{
    RefPtr<Ball> peg(new Ball(true));
    peg->SetRadius(10.0f);
    peg->SetPosition(100.0f, 200.0f);
    peg->SetPeg(true);
    const Bytes bytes = PhysTest::WriteObject(peg.Get());
    EXPECT_EQ(Hex(bytes), "01000000"
                          "05000000"
                          "E4000040"
                          "0102"
                          "1300"
                          "0000C842"
                          "00004843"
                          "00002041");
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 5);
    EXPECT_EQ(static_cast<Ball*>(back.Get())->mPos, (Lumo::Vector2{100.0f, 200.0f}));
    // The right edge is the centre at 100 plus the radius of 10, so the box is already valid after
    // reading, before any Update.
    EXPECT_EQ(back->mRight, 110.0f);
}

// Checked-in bytes, so that the record cannot drift together with its round trips.
TEST(BallTest, MovingBallBytesAtTheNewestAndAnOldVersion)
{
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(10.0f, 20.0f);
    ball->SetVelocity(1.0f, 2.0f);
    // Fixed by hand so that the expected bytes do not depend on the number a new ball is given.
    ball->mBallNumber = 0;
    const std::string pos = "00002041"
                            "0000A041";
    const std::string zeros8 = "00000000"
                               "00000000";
    EXPECT_EQ(Hex(PhysTest::WriteObject(ball.Get(), 82)), "01000000"
                                                          "04000000"
                                                          "E0000040"
                                                          "12"
                                                          "00" +
                                                              pos + "0000C040" + pos +
                                                              "0000803F"
                                                              "00000040" +
                                                              pos + "00000000" + zeros8 + zeros8 + zeros8 +
                                                              zeros8 + zeros8 +
                                                              "00"
                                                              "00000000"
                                                              "00"
                                                              "00000000" +
                                                              zeros8);
    // The old version lacks more than the tail. Its third group has three bytes where version 82
    // has four, and the single byte just before the first position is missing too.
    EXPECT_EQ(Hex(PhysTest::WriteObject(ball.Get(), 11)), "01000000"
                                                          "04000000"
                                                          "E00000"
                                                          "12" +
                                                              pos + "0000C040" + pos +
                                                              "0000803F"
                                                              "00000040" +
                                                              pos + "00000000" + zeros8);
}

// Builds a moving ball whose saved fields mostly differ from their defaults, so a field that is
// skipped or read in the wrong place shows up as a wrong value. The local reference to the captor
// ends with this function, so mCapturedBy has to keep the captor alive for the writes that follow.
RefPtr<Ball> FullBall()
{
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(120.0f, 80.0f);
    ball->mPrevPos = {119.0f, 79.0f};
    ball->mVel = {1.5f, -2.0f};
    ball->mDrawPos = {119.5f, 79.5f};
    ball->mStuckSteps = 17;
    // The slots get (0, 0), (1, -1) up to (4, -4), so a mixed-up order can be told apart.
    for (int i = 0; i < 5; i++)
        ball->mStuckHistory[i] = {static_cast<float>(i), static_cast<float>(-i)};
    ball->mStepsSinceContact = 4;
    ball->mStepsSinceSoftContact = 9;
    ball->mCaptureSteps = 2;
    ball->mHitWindow = 3;
    ball->mLastHitTick = 555;
    ball->mHitStreak = 2;
    ball->mStuckHoldBack = ball->mHasBounced = ball->mRuleFlag2 = ball->mRuleFlag3 = true;
    ball->mRuleFlag4 = ball->mRuleFlag5 = ball->mRuleFlag6 = ball->mSparkState = true;
    ball->mBallNumber = 1;
    ball->mRuleInt1 = 10;
    ball->mRuleInt2 = 2;
    ball->mRuleInt3 = 30;
    ball->mRuleInt4 = 4;
    ball->mRuleInt5 = 50;
    ball->mBounceMode = 2;
    ball->AddCompanion(true);
    RefPtr<Ball> captor(new Ball(true));
    captor->SetPosition(5.0f, 5.0f);
    ball->mCapturedBy = captor.Get();
    return ball;
}

// First the newest record is read and written again, and equal bytes cover the fields that have no
// check of their own. Then the same ball goes through older versions, where a field the version
// does not carry must come back with its default.
TEST(BallTest, MovingBallRoundTripsAtEveryVersionGate)
{
    RefPtr<Ball> full = FullBall();
    const Bytes bytes = PhysTest::WriteObject(full.Get());
    RefPtr<Lumo::PhysObj> back = PhysTest::ReadObject(bytes);
    ASSERT_EQ(back->GetType(), 4);
    EXPECT_EQ(PhysTest::WriteObject(back.Get()), bytes);
    Ball* b = static_cast<Ball*>(back.Get());
    ASSERT_TRUE(b->mCompanion);
    ASSERT_TRUE(b->mCapturedBy);
    EXPECT_EQ(b->mCapturedBy->GetType(), 5);
    // The hat position is put on the ball when the record is read, not at the distant start that
    // AddCompanion gives it.
    EXPECT_EQ(b->mHatPos, b->mPos);

    // One row per version tested. Each flag tells whether a record of that version carries a group
    // of fields, and so whether the stored value or the default is expected.
    struct Gate
    {
        int version;
        bool history, bits13, number, bits30, rule5, bounce, wall, soft;
    };
    // Groups are added and not taken away again as versions rise. For example, version 66 still
    // gives mBounceMode 0, while 74 gives the stored 2.
    const Gate gates[] = {
        {11, false, false, false, false, false, false, false, false},
        {12, true, false, false, false, false, false, false, false},
        {29, true, true, true, false, false, false, false, false},
        {62, true, true, true, true, false, false, false, false},
        {66, true, true, true, true, true, false, false, false},
        {74, true, true, true, true, true, true, false, false},
        {81, true, true, true, true, true, true, true, false},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.version);
        RefPtr<Lumo::PhysObj> read =
            PhysTest::ReadObject(PhysTest::WriteObject(full.Get(), g.version), g.version);
        ASSERT_TRUE(read);
        const Ball* o = static_cast<const Ball*>(read.Get());
        EXPECT_EQ(o->mStuckHistory[0], full->mStuckHistory[0]);
        // Slot 4 was filled with x = 4, so a zero here means that the record carried no full
        // history.
        EXPECT_EQ(o->mStuckHistory[4].x, g.history ? 4.0f : 0.0f);
        EXPECT_EQ(o->mHitWindow, g.bits13 ? 3 : 0);
        EXPECT_EQ(o->mLastHitTick, g.bits13 ? 555 : -1000);
        // A record without a number leaves the ball numbered by its own serial, which differs from
        // ball to ball, so the expected value is taken from the object that was read.
        EXPECT_EQ(o->mBallNumber, g.number ? 1 : o->mSerial);
        EXPECT_EQ(o->mHasHat, g.bits30);
        EXPECT_EQ(o->mRuleInt1, g.bits30 ? 10 : 0);
        EXPECT_EQ(o->mRuleInt5, g.rule5 ? 50 : 10000);
        EXPECT_EQ(o->mBounceMode, g.bounce ? 2 : 0);
        EXPECT_EQ(o->mRuleInt3, g.wall ? 30 : 0);
        EXPECT_EQ(o->mStepsSinceSoftContact, g.soft ? 9 : Ball::NO_CONTACT);
        EXPECT_EQ(o->mStepsSinceContact, 4);
    }
}

TEST(BallTest, HostileRecordsAreRefusedOrClamped)
{
    RefPtr<Ball> peg(new Ball(true));
    // A NaN compares false with both limits of a range, so the reader refuses it, whereas the
    // merely huge radius below is cut to MAX_RADIUS.
    peg->mRadius = std::nanf("");
    EXPECT_THROW(PhysTest::ReadObject(PhysTest::WriteObject(peg.Get())), Lumo::DataReaderException);
    peg->mRadius = 1e9f;
    RefPtr<Lumo::PhysObj> big = PhysTest::ReadObject(PhysTest::WriteObject(peg.Get()));
    EXPECT_EQ(static_cast<Ball*>(big.Get())->mRadius, Ball::MAX_RADIUS);
    // A round object whose record says it is not round still never falls.
    peg->mRadius = 10.0f;
    peg->mIsRound = false;
    RefPtr<Lumo::PhysObj> loose = PhysTest::ReadObject(PhysTest::WriteObject(peg.Get()));
    EXPECT_TRUE(static_cast<Ball*>(loose.Get())->mIsRound);

    // A companion that names the ball itself would be a cycle of references.
    RefPtr<Ball> ball(new Ball(false));
    RefPtr<Ball> companion(new Ball(false));
    ball->mHasHat = true;
    ball->mCompanion = companion.Get();
    Bytes bytes = PhysTest::WriteObject(ball.Get());
    // The companion is written alone to learn which bytes stand for it inside the ball's record.
    // Version 82 has to give the same bytes as the write above, or the search finds nothing and
    // the ASSERT ends the test before the replace.
    const Bytes companionBytes =
        PhysTest::WriteWith(82, [&](Lumo::DataSync& s) { s.SyncPointer(companion.Get()); });
    std::string hex = Hex(bytes);
    const size_t at = hex.find(Hex(companionBytes));
    ASSERT_NE(at, std::string::npos);
    hex.replace(at, Hex(companionBytes).size(), "03000000");
    EXPECT_THROW(PhysTest::ReadObject(PhysTest::FromHex(hex)), Lumo::DataReaderException);
}

} // namespace
