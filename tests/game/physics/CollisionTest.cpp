#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "foundation/Random.h"
#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysicsHarness.h"

#include "PhysTestUtil.h"

namespace {

using Lumo::Ball;
using Lumo::Line;
using Lumo::PhysObj;
using Lumo::RefPtr;
using Lumo::Vector2;
using PhysTest::Peg;
using PhysTest::Segment;

std::vector<std::pair<Ball*, PhysObj*>> gSeen;

void Record(Ball* ball, PhysObj* object)
{
    gSeen.emplace_back(ball, object);
}

// Collects the contacts of one test.
struct Contacts
{
    Contacts()
    {
        gSeen.clear();
        Lumo::gContactCallback = &Record;
    }
    ~Contacts() { Lumo::gContactCallback = nullptr; }
};

RefPtr<Ball> MovingBall(float x, float y, float vx, float vy)
{
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(x, y);
    ball->SetVelocity(vx, vy);
    return ball;
}

bool Collide(Ball* ball, std::vector<PhysObj*> candidates)
{
    return Ball::CheckCollisions(ball, candidates, nullptr);
}

// Slow approaches slide (the normal speed is taken away), faster ones bounce. Walls count the approach
// five times: 5 x 0.28 is exactly 1.4 in float.
TEST(CollisionTest, SlideOrBounceThresholds)
{
    struct Case
    {
        const char* name;
        bool round;
        float x1, y1, x2, y2; // a segment, or a round object at (x1, y1) with bouncy 1
        Vector2 p, v;
        bool slides;
    };
    const Case cases[] = {
        {"wall 0.28", false, 0, 0, 0, 480, {6.1f, 200}, {-0.28f, 0}, true},
        {"wall 0.2801", false, 0, 0, 0, 480, {6.1f, 200}, {-0.2801f, 0}, false},
        {"floor 1.4", false, 0, 100, 640, 100, {300, 93.9f}, {0, 1.4f}, true},
        {"floor 1.41", false, 0, 100, 640, 100, {300, 93.9f}, {0, 1.41f}, false},
        {"round 1.0", true, 100, 100, 0, 0, {100, 83.5f}, {0, 1.0f}, true},
        {"round 1.0001", true, 100, 100, 0, 0, {100, 83.5f}, {0, 1.0001f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contacts contacts;
        RefPtr<PhysObj> object;
        if (c.round) {
            object = Peg(c.x1, c.y1).Get();
            object->mBouncy = 1.0f;
        } else {
            object = Segment(c.x1, c.y1, c.x2, c.y2).Get();
        }
        RefPtr<Ball> ball = MovingBall(c.p.x, c.p.y, c.v.x, c.v.y);
        EXPECT_TRUE(Collide(ball.Get(), {object.Get()}));
        // A ball left at rest against a wall may touch it once more, running exactly along it.
        ASSERT_GE(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].second, object.Get());
        EXPECT_EQ(ball->mStepsSinceContact, 0);
        EXPECT_EQ(ball->mStepsSinceSoftContact == 0, c.slides);
        const float normalSpeed = c.v.x != 0.0f ? ball->mVel.x : ball->mVel.y;
        if (c.slides)
            EXPECT_EQ(normalSpeed, 0.0f);
        else
            EXPECT_LT(normalSpeed * (c.v.x + c.v.y), 0.0f);
    }
}

TEST(CollisionTest, RoundPegHeadOn)
{
    Contacts contacts;
    RefPtr<Ball> peg = Peg(100.0f, 100.0f);
    RefPtr<Ball> ball = MovingBall(100.0f, 80.0f, 0.0f, 5.0f);
    Vector2 first;
    std::vector<PhysObj*> candidates{peg.Get()};
    EXPECT_TRUE(Ball::CheckCollisions(ball.Get(), candidates, &first));
    // 0.9 restitution, doubled above the roll threshold: 5 - 2 x 0.9 x 5.
    EXPECT_EQ(ball->mVel, (Vector2{0.0f, -4.0f}));
    EXPECT_NEAR(first.y, 100.0f - 15.99f, 1e-4);
    EXPECT_EQ(ball->mLastNormal, (Vector2{0.0f, -1.0f}));
    EXPECT_EQ(ball->mLastImpactSpeed, 9.0f);
    EXPECT_TRUE(ball->mHasBounced && ball->mBouncedThisStep && ball->mMovedThisStep);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].second, peg.Get());
}

TEST(CollisionTest, CandidateOrderDecidesTies)
{
    // Two overlaps: the later candidate answers first.
    {
        Contacts contacts;
        RefPtr<Ball> left = Peg(90.0f, 100.0f);
        RefPtr<Ball> right = Peg(110.0f, 100.0f);
        RefPtr<Ball> ball = MovingBall(100.0f, 90.0f, 0.0f, 0.0f);
        Collide(ball.Get(), {left.Get(), right.Get()});
        ASSERT_GE(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].second, right.Get());
    }
    // Two impacts at the same time: the earlier candidate answers first.
    {
        Contacts contacts;
        RefPtr<Ball> left = Peg(90.0f, 100.0f);
        RefPtr<Ball> right = Peg(110.0f, 100.0f);
        RefPtr<Ball> ball = MovingBall(100.0f, 85.0f, 0.0f, 5.0f);
        Collide(ball.Get(), {left.Get(), right.Get()});
        ASSERT_GE(gSeen.size(), 1u);
        EXPECT_EQ(gSeen[0].second, left.Get());
    }
}

TEST(CollisionTest, FireballPassesPegsAndMissesTheLaterWall)
{
    Contacts contacts;
    RefPtr<Ball> peg = Peg(110.0f, 100.0f);
    peg->SetPeg(true);
    RefPtr<Line> wall = Segment(135.0f, 0.0f, 135.0f, 480.0f);
    RefPtr<Ball> ball = MovingBall(80.0f, 100.0f, 14.0f, 0.0f);
    ball->SetPassThrough();
    ASSERT_EQ(ball->mRadius, 11.0f);
    std::vector<PhysObj*> candidates{peg.Get(), wall.Get()};
    EXPECT_FALSE(Ball::CheckCollisions(ball.Get(), candidates, nullptr));
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].second, peg.Get());
    EXPECT_EQ(candidates, std::vector<PhysObj*>{wall.Get()});
    EXPECT_EQ(ball->mPos, (Vector2{94.0f, 100.0f}));
    EXPECT_EQ(ball->mVel, (Vector2{14.0f, 0.0f}));
}

// A zero-length segment has the zero normal: the ball gets a slide that changes nothing, and a report.
TEST(CollisionTest, DegenerateSegmentChangesNothing)
{
    Contacts contacts;
    RefPtr<Line> dot = Segment(50.0f, 100.0f, 50.0f, 100.0f);
    RefPtr<Ball> ball = MovingBall(50.0f, 80.0f, 0.0f, 2.0f);
    Collide(ball.Get(), {dot.Get()});
    EXPECT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(ball->mVel, (Vector2{0.0f, 2.0f}));
    EXPECT_EQ(ball->mPos, (Vector2{50.0f, 82.0f}));
    EXPECT_EQ(ball->mLastImpactSpeed, 0.0f);
}

// A shape that always reports an overlap at a fixed point, as a wedged ball would meet it.
class Wedge : public PhysObj
{
public:
    Wedge() { mShapeKind = Lumo::SHAPE_POLY; }
    bool TestBallShape(const Vector2&, const Vector2&, float, float& t, Lumo::ContactInfo& c) override
    {
        mTests++;
        t = 0.0f;
        c.pos = {10.0f, 20.0f};
        c.normal = {0.0f, -1.0f};
        return true;
    }
    int mTests = 0;
};

TEST(CollisionTest, TwentyIterationsEndTheStepWhereTheLastContactLeftTheBall)
{
    Contacts contacts;
    RefPtr<Wedge> wedge(new Wedge());
    RefPtr<Ball> ball = MovingBall(10.0f, 19.0f, 0.0f, 3.0f);
    EXPECT_TRUE(Collide(ball.Get(), {wedge.Get()}));
    EXPECT_EQ(wedge->mTests, 20);
    // Only the first meeting approaches; the others find the ball already leaving and report nothing.
    EXPECT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(ball->mPos, (Vector2{10.0f, 20.0f}));
}

TEST(CollisionTest, TouchingBallsAreImpulsedWhateverTheirMotion)
{
    Contacts contacts;
    RefPtr<Ball> a = MovingBall(100.0f, 100.0f, -1.0f, 0.0f);
    RefPtr<Ball> b = MovingBall(110.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_TRUE(Ball::TestBallOverlap(a.Get(), b.Get()));
    EXPECT_EQ(a->mVel, (Vector2{0.9f, 0.0f}));
    EXPECT_EQ(b->mVel, (Vector2{-0.9f, 0.0f}));
    EXPECT_EQ(a->mPos.x, 99.0f);
    EXPECT_EQ(b->mPos.x, 111.0f);
    EXPECT_FALSE(Ball::TestBallOverlap(MovingBall(0, 0, 0, 0).Get(), MovingBall(12, 0, 0, 0).Get()));
    // A ball held in the launcher is a round object to the others.
    RefPtr<Ball> held = MovingBall(100.0f, 120.0f, 0.0f, 0.0f);
    held->mIsRound = true;
    RefPtr<Ball> falling = MovingBall(100.0f, 109.0f, 0.0f, 3.0f);
    EXPECT_TRUE(Ball::TestBallOverlap(held.Get(), falling.Get()));
    EXPECT_EQ(held->mVel, (Vector2{0.0f, 0.0f}));
    EXPECT_LT(falling->mVel.y, 0.0f);
}

TEST(CollisionTest, WhoCollidesWithWhom)
{
    RefPtr<Ball> ball = MovingBall(0, 0, 0, 0);
    RefPtr<Ball> peg = Peg(0, 0);
    EXPECT_TRUE(ball->CanCollideWith(peg.Get()));
    peg->mCollidable = false;
    EXPECT_FALSE(ball->CanCollideWith(peg.Get()));
    peg->mCollidable = true;
    EXPECT_FALSE(peg->CanCollideWith(Peg(5, 5).Get()));
    EXPECT_TRUE(peg->CanCollideWith(ball.Get()));
    // A companion touches only unlit pegs, and only once it is older than ten steps.
    RefPtr<Ball> companion = MovingBall(0, 0, 0, 0);
    companion->mIsCompanion = true;
    peg->SetPeg(true);
    EXPECT_FALSE(companion->CanCollideWith(peg.Get()));
    companion->mMoverStep = 11;
    EXPECT_TRUE(companion->CanCollideWith(peg.Get()));
    peg->GetPeg()->SetHit(true);
    EXPECT_FALSE(companion->CanCollideWith(peg.Get()));
    EXPECT_TRUE(Ball::WillHit(MovingBall(100, 70, 0, 5).Get(), Peg(100, 100).Get(), 4.0f, 0.0f));
    EXPECT_FALSE(Ball::WillHit(MovingBall(100, 70, 0, 5).Get(), Peg(100, 100).Get(), 2.0f, 0.0f));
}

// The field's box of four walls, with pegs.
void BuildBox(Lumo::PhysicsHarness& physics, int pegs)
{
    physics.Add(Segment(0.0f, 0.0f, 640.0f, 0.0f).Get());
    physics.Add(Segment(640.0f, 0.0f, 640.0f, 480.0f).Get());
    physics.Add(Segment(640.0f, 480.0f, 0.0f, 480.0f).Get());
    physics.Add(Segment(0.0f, 480.0f, 0.0f, 0.0f).Get());
    for (int i = 0; i < pegs; i++)
        physics.Add(
            Peg(60.0f + 90.0f * static_cast<float>(i % 6), 100.0f + 60.0f * static_cast<float>(i / 6), 10.0f)
                .Get());
}

TEST(CollisionTest, BallRestsOnAFloor)
{
    Lumo::PhysicsHarness physics;
    physics.Add(Segment(0.0f, 100.0f, 640.0f, 100.0f).Get());
    RefPtr<Ball> ball = MovingBall(300.0f, 94.0f, 0.0f, 0.0f);
    physics.Add(ball.Get());
    for (int step = 0; step < 1000; step++) {
        physics.Step();
        ASSERT_EQ(physics.GetContacts().size(), 1u) << step;
        ASSERT_EQ(ball->mVel.y, 0.0f) << step;
        ASSERT_EQ(ball->mStepsSinceSoftContact, 0) << step;
        ASSERT_NEAR(ball->mPos.y, 94.0f, 0.02f) << step;
    }
}

// A ball struck towards the floor by another: the blow sends it down where its own swept box did not reach,
// and the push between the two presses it further in; it stays on the floor line. The first case is the
// state a closed-box soak reached just before a ball left through the floor; in the second a ball at rest
// on the floor is struck by one ball after another.
TEST(CollisionTest, BallsStruckTowardsTheFloorStayOnIt)
{
    struct Moving
    {
        float x, y, vx, vy;
    };
    struct Case
    {
        const char* name;
        bool restingFirst;
        std::vector<Moving> balls;
    };
    const Case cases[] = {
        {"rolling just above the floor",
         false,
         {{94.685669f, 470.263763f, 11.702059f, 0.163083f},
          {101.979317f, 465.113251f, -11.603431f, 0.181121f}}},
        {"resting on the floor",
         true,
         {{311.224945f, 465.760345f, -12.7290936f, -0.411475897f},
          {320.365051f, 454.533051f, -9.27481937f, 7.52586365f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lumo::PhysicsHarness physics;
        BuildBox(physics, 0);
        std::vector<RefPtr<Ball>> balls;
        if (c.restingFirst) {
            balls.push_back(MovingBall(300.0f, 474.0f, 0.0f, 0.0f));
            physics.Add(balls.back().Get());
            for (int step = 0; step < 5; step++)
                physics.Step();
            ASSERT_NEAR(balls.back()->mPos.y, 474.0f, 0.02f);
        }
        for (const Moving& m : c.balls) {
            balls.push_back(MovingBall(m.x, m.y, m.vx, m.vy));
            physics.Add(balls.back().Get());
        }
        float lowest = 0.0f;
        for (int step = 0; step < 30; step++) {
            physics.Step();
            for (const RefPtr<Ball>& ball : balls)
                lowest = std::max(lowest, ball->mPos.y);
        }
        EXPECT_LE(lowest, 474.05f);
    }
}

// A random kick, its two draws taken one statement each in the order asked for: the order of a call's
// arguments is the compiler's choice, and a soak is to be the same run under every compiler.
Vector2 Kick(std::mt19937& rng, std::uniform_real_distribution<float>& speed, bool verticalFirst)
{
    const float first = speed(rng);
    const float second = speed(rng);
    return verticalFirst ? Vector2{second, first} : Vector2{first, second};
}

// Many balls among pegs in a closed box, kicked now and then: every value stays finite, no ball leaves the
// box, and physics never draws from the game's random numbers. Both orders of a kick's draws are run: with
// the horizontal one first, an unswept move once carried a ball out through the floor.
TEST(CollisionTest, SoakInAClosedBox)
{
    for (const bool verticalFirst : {true, false}) {
        SCOPED_TRACE(verticalFirst ? "vertical first" : "horizontal first");
        Lumo::SeedRandom(1234);
        Lumo::PhysicsHarness physics;
        BuildBox(physics, 30);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> speed(-15.0f, 15.0f);
        std::vector<RefPtr<Ball>> balls;
        auto kick = [&] { return Kick(rng, speed, verticalFirst); };
        for (int i = 0; i < 6; i++) {
            const Vector2 v = kick();
            balls.push_back(MovingBall(40.0f + 100.0f * static_cast<float>(i), 40.0f, v.x, v.y));
            physics.Add(balls.back().Get());
        }
        for (int step = 0; step < 100000; step++) {
            if (step % 700 == 0)
                for (RefPtr<Ball>& ball : balls) {
                    const Vector2 v = kick();
                    ball->SetVelocity(v.x, v.y);
                }
            physics.Step();
            for (RefPtr<Ball>& ball : balls) {
                const Vector2 p = ball->mPos;
                const Vector2 v = ball->mVel;
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) &&
                            std::isfinite(v.y))
                    << step;
                ASSERT_TRUE(p.x > 0.0f && p.x < 640.0f && p.y > 0.0f && p.y < 480.0f)
                    << step << " " << p.x << " " << p.y;
            }
        }
        EXPECT_EQ(physics.GetBalls().size(), 6u);
        Lumo::MTRand fresh;
        fresh.SRand(1234);
        EXPECT_EQ(Lumo::NextRandom(), fresh.Next());
    }
}

} // namespace

// Crowds of balls in a closed box with a grid of pegs: the push that parts two touching balls never carries
// one of them through a wall, however many press against it; both orders of a kick's draws.
TEST(CollisionTest, CrowdsInAClosedBoxStayInside)
{
    struct Case
    {
        int balls, steps;
        bool verticalFirst;
    };
    for (const Case& c : {Case{100, 3000, false}, Case{20, 20000, false}, Case{5, 40000, false},
                          Case{100, 3000, true}, Case{20, 20000, true}, Case{5, 40000, true}}) {
        SCOPED_TRACE(testing::Message()
                     << c.balls << (c.verticalFirst ? " vertical first" : " horizontal first"));
        Lumo::PhysicsHarness physics;
        BuildBox(physics, 0);
        for (int i = 0; i < 100; i++)
            physics.Add(Peg(35.0f + 63.0f * static_cast<float>(i % 10),
                            40.0f + 44.0f * static_cast<float>(i / 10), 6.0f)
                            .Get());
        std::mt19937 rng(static_cast<unsigned>(c.balls));
        std::uniform_real_distribution<float> speed(-8.0f, 8.0f);
        auto kick = [&] { return Kick(rng, speed, c.verticalFirst); };
        std::vector<RefPtr<Ball>> balls;
        for (int i = 0; i < c.balls; i++) {
            // Between the peg rows, side by side.
            const Vector2 v = kick();
            balls.push_back(MovingBall(20.0f + 6.0f * static_cast<float>(i % 100),
                                       62.0f + 44.0f * static_cast<float>((i * 7) % 9), v.x, v.y));
            physics.Add(balls.back().Get());
        }
        int outside = 0;
        for (int step = 0; step < c.steps && outside == 0; step++) {
            if (step % 500 == 0)
                for (RefPtr<Ball>& ball : balls) {
                    const Vector2 v = kick();
                    ball->SetVelocity(v.x, v.y);
                }
            physics.Step();
            for (RefPtr<Ball>& ball : balls) {
                const Vector2 p = ball->mPos;
                if (!(p.x > 0.0f && p.x < 640.0f && p.y > 0.0f && p.y < 480.0f)) {
                    ADD_FAILURE() << "step " << step << " ball at " << p.x << " " << p.y;
                    ++outside;
                }
            }
        }
        EXPECT_EQ(outside, 0);
    }
}
