/*
 * Checks the sorted-axis search for overlapping boxes, alone and inside PhysicsHarness. Objects
 * are added, their boxes change, and SortAxes brings the list of pairs up to date; the tests
 * compare that list with a plain check of every two objects. Other tests take objects off the
 * board in the middle of a step, when the board may hold the last reference. The rest cover the
 * cached query for a single ball and the rule that results follow the order of adding, not memory
 * addresses.
 */
#include "game/physics/BroadPhase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "game/physics/Ball.h"
#include "game/physics/Line.h"
#include "game/physics/PhysicsHarness.h"

#include "PhysTestUtil.h"

namespace {

using Lumo::Ball;
using PhysTest::Peg;
using PhysTest::Segment;
using Lumo::BroadPhase;
using Lumo::Line;
using Lumo::PhysObj;
using Lumo::RefPtr;

// With real set to false the ball stands for a simulated one, which pairs with objects but not
// with other balls.
RefPtr<Ball> MovingBall(float x, float y, bool real = true)
{
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(x, y);
    ball->mIsRealBall = real;
    return ball;
}

using PairSet = std::set<std::pair<PhysObj*, PhysObj*>>;

// The pairs by their definition, over every two objects; objects are given in add order.
PairSet BruteForce(const std::vector<RefPtr<PhysObj>>& objects)
{
    // A pair needs overlapping boxes and at least one ball. Two balls count if both are real, and
    // they keep their add order; otherwise the ball is put first, as the tracked pairs have it.
    PairSet pairs;
    for (size_t i = 0; i < objects.size(); i++) {
        for (size_t j = i + 1; j < objects.size(); j++) {
            PhysObj* a = objects[i].Get();
            PhysObj* b = objects[j].Get();
            const bool aBall = a->GetShapeKind() == Lumo::SHAPE_BALL;
            const bool bBall = b->GetShapeKind() == Lumo::SHAPE_BALL;
            if (!PhysObj::BoundsOverlap(*a, *b) || (!aBall && !bBall))
                continue;
            if (aBall && bBall) {
                if (static_cast<Ball*>(a)->mIsRealBall && static_cast<Ball*>(b)->mIsRealBall)
                    pairs.insert({a, b});
            } else {
                pairs.insert(aBall ? std::pair{a, b} : std::pair{b, a});
            }
        }
    }
    return pairs;
}

// Drops the order of the list so that it can be compared with the brute-force set. The order by
// kind is checked separately.
PairSet Tracked(const BroadPhase& broad)
{
    PairSet pairs;
    for (const BroadPhase::Pair& p : broad.GetPairs())
        pairs.insert({p.first, p.second});
    return pairs;
}

// Writes the edges directly and leaves the object's position alone. The box therefore holds only
// as long as nothing recomputes it, which is why these tests sort without calling Update.
void SetBox(PhysObj* o, float l, float t, float r, float b)
{
    o->mLeft = l;
    o->mTop = t;
    o->mRight = r;
    o->mBottom = b;
}

// Boxes on a coarse grid, so that equal edges and exact touches are common, moved at random; after every
// sort the tracked pairs are exactly the overlapping ones, and each ball's pairs come in kind order.
TEST(BroadPhaseTest, PairsEqualABruteForceCheckAfterRandomMoves)
{
    // The fixed seed makes a failing trial and round repeatable.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> cell(0, 12);
    std::uniform_int_distribution<int> size(0, 3);
    for (int trial = 0; trial < 20; trial++) {
        BroadPhase broad;
        std::vector<RefPtr<PhysObj>> objects;
        for (int i = 0; i < 30; i++) {
            RefPtr<PhysObj> o;
            // The 30 objects come out as 9 real balls, 3 simulated ones (i = 5, 15 and 25), 6
            // pegs, 6 segments and 6 plain objects. Each temporary gives up its reference at the
            // end of its statement, after o has taken its own.
            switch (i % 5) {
            case 0:
                o = MovingBall(0, 0, i % 10 != 5).Get();
                break;
            case 1:
                o = MovingBall(0, 0).Get();
                break;
            case 2:
                o = Peg(0, 0).Get();
                break;
            case 3:
                o = Segment(0, 0, 1, 1).Get();
                break;
            default:
                o = RefPtr<PhysObj>(new PhysObj());
                break;
            }
            const float x = 10.0f * static_cast<float>(cell(rng));
            const float y = 10.0f * static_cast<float>(cell(rng));
            // Corners lie at multiples of 10 from 0 to 120 and sides are 0 to 30 long, so boxes
            // without width or height occur too.
            SetBox(o.Get(), x, y, x + 10.0f * static_cast<float>(size(rng)),
                   y + 10.0f * static_cast<float>(size(rng)));
            objects.push_back(o);
            broad.Add(o.Get());
        }
        // Adding alone must already give correct pairs, before the first SortAxes.
        ASSERT_EQ(Tracked(broad), BruteForce(objects)) << "after adding, trial " << trial;
        for (int round = 0; round < 30; round++) {
            for (RefPtr<PhysObj>& o : objects) {
                // Four of the 13 values pass, so roughly a third of the objects move in a round
                // and the others keep their old edges.
                if (cell(rng) < 4) {
                    const float x = 10.0f * static_cast<float>(cell(rng));
                    const float y = 10.0f * static_cast<float>(cell(rng));
                    SetBox(o.Get(), x, y, x + 10.0f * static_cast<float>(size(rng)),
                           y + 10.0f * static_cast<float>(size(rng)));
                }
            }
            broad.SortAxes();
            ASSERT_EQ(Tracked(broad), BruteForce(objects)) << "trial " << trial << " round " << round;
            const BroadPhase::Pair* previous = nullptr;
            for (const BroadPhase::Pair& p : broad.GetPairs()) {
                // The kinds are compared between neighbours in the list that share a ball. A
                // change of ball starts a new run, whose kinds may begin low again.
                if (previous && previous->first == p.first) {
                    ASSERT_LE(previous->secondKind, p.secondKind);
                }
                previous = &p;
            }
        }
    }
}

// Boxes that share just an edge count as overlapping. The ball ends at x = 10, where all eight
// pegs begin, which gives eight pairs.
TEST(BroadPhaseTest, TouchingBoxesStayPairedAndStaticEdgesNeverSwap)
{
    BroadPhase broad;
    RefPtr<Ball> ball = MovingBall(0, 0);
    SetBox(ball.Get(), 0, 0, 10, 10);
    std::vector<RefPtr<Ball>> pegs;
    for (int i = 0; i < 8; i++) {
        pegs.push_back(Peg(0, 0));
        SetBox(pegs.back().Get(), 10, 0, 20, 10); // a run of equal edges, all touching the ball
        broad.Add(pegs.back().Get());
    }
    broad.Add(ball.Get());
    EXPECT_EQ(broad.GetPairs().size(), 8u);
    // Cleared after the adds, which may swap edges themselves. From here on nothing moves, so
    // equal edges must not trade places at all.
    broad.mSwapCount = 0;
    for (int i = 0; i < 5; i++)
        broad.SortAxes();
    EXPECT_EQ(broad.mSwapCount, 0u);
    EXPECT_EQ(broad.GetPairs().size(), 8u);
    // The right edge drops to 9, one unit short of the pegs, so all eight pairs end together.
    // Moving back must restore them all.
    SetBox(ball.Get(), -1, 0, 9, 10);
    broad.SortAxes();
    EXPECT_EQ(broad.GetPairs().size(), 0u);
    SetBox(ball.Get(), 0, 0, 10, 10);
    broad.SortAxes();
    EXPECT_EQ(broad.GetPairs().size(), 8u);
}

TEST(BroadPhaseTest, SimulatedBallsPairOnlyWithObjects)
{
    BroadPhase broad;
    RefPtr<Ball> sim1 = MovingBall(50, 50, false);
    RefPtr<Ball> sim2 = MovingBall(52, 50, false);
    RefPtr<Ball> real = MovingBall(54, 50, true);
    RefPtr<Ball> peg = Peg(50, 60);
    for (PhysObj* o : std::vector<PhysObj*>{sim1.Get(), sim2.Get(), real.Get(), peg.Get()})
        broad.Add(o);
    // All four boxes overlap, yet the pairs among the three balls are left out because two real
    // balls are needed for one. Each ball still pairs with the peg.
    EXPECT_EQ(Tracked(broad),
              (PairSet{{sim1.Get(), peg.Get()}, {sim2.Get(), peg.Get()}, {real.Get(), peg.Get()}}));
}

// A hole that takes the ball off the board as soon as it is asked, as the rules do with a captured ball.
class Trapdoor : public PhysObj
{
public:
    // Without a victim the hole removes the ball it is asked about; with one it removes that
    // object instead. Both pointers are plain and hold no reference.
    explicit Trapdoor(Lumo::PhysicsHarness* physics, PhysObj* victim = nullptr)
        : mPhysics(physics), mVictim(victim)
    {
        mShapeKind = Lumo::SHAPE_HOLE;
    }
    bool ContainsBall(Ball* ball) override
    {
        mAsked++;
        // The call may free the ball, so it is not touched afterwards.
        mPhysics->Remove(mVictim ? mVictim : ball);
        return true;
    }
    Lumo::PhysicsHarness* mPhysics;
    PhysObj* mVictim;
    int mAsked = 0;
};

// Two boards are run for one step each. On the first, the hole removes the ball being tested; on
// the second, it removes a peg that the ball has yet to meet.
TEST(BroadPhaseTest, RemovalDuringTheWalkIsClean)
{
    Lumo::PhysicsHarness physics;
    RefPtr<Trapdoor> hole(new Trapdoor(&physics));
    SetBox(hole.Get(), 90, 90, 110, 110);
    physics.Add(hole.Get());
    physics.Add(Peg(100.0f, 112.0f).Get());
    physics.Add(Segment(80.0f, 115.0f, 120.0f, 115.0f).Get());
    // Only the board holds the caught ball, so its removal frees it in the middle of the walk.
    RefPtr<Ball> held = MovingBall(100.0f, 100.0f);
    // Kept for its address alone. Once the ball is freed the pointer may be compared but not
    // followed.
    Ball* caught = held.Get();
    physics.Add(caught);
    held.Release();
    RefPtr<Ball> other = MovingBall(300.0f, 100.0f);
    physics.Add(other.Get());
    RefPtr<Ball> neighbour = Peg(300.0f, 112.0f);
    physics.Add(neighbour.Get());
    physics.Step();
    EXPECT_EQ(hole->mAsked, 1);
    EXPECT_EQ(physics.GetBalls().size(), 1u);
    // Six objects were added and one was removed. The ball count above is 1 because pegs are not
    // listed among the balls.
    EXPECT_EQ(physics.GetObjects().size(), 5u);
    // The other ball still had its step: it met its peg.
    EXPECT_TRUE(other->mBouncedThisStep);
    for (const BroadPhase::Pair& p : physics.GetBroadPhase().GetPairs())
        EXPECT_NE(p.first, caught);

    // A candidate taken away during the walk is no longer tested.
    Lumo::PhysicsHarness second;
    RefPtr<Ball> ball = MovingBall(100.0f, 100.0f);
    RefPtr<Ball> doomed = Peg(100.0f, 113.0f);
    RefPtr<Trapdoor> lever(new Trapdoor(&second, doomed.Get()));
    SetBox(lever.Get(), 90, 90, 110, 110);
    second.Add(lever.Get());
    second.Add(doomed.Get());
    second.Add(ball.Get());
    second.Step();
    EXPECT_FALSE(ball->mBouncedThisStep);
    EXPECT_EQ(second.GetObjects().size(), 2u);
}

// An object whose update takes another object off the board, as the rules may do from an update.
class Remover : public PhysObj
{
public:
    Remover(Lumo::PhysicsHarness* physics, PhysObj* victim) : mPhysics(physics), mVictim(victim) {}
    void Update() override
    {
        // Works once: the victim is forgotten after the first update, since the pointer may no
        // longer be valid by then.
        if (mVictim)
            mPhysics->Remove(mVictim);
        mVictim = nullptr;
    }
    Lumo::PhysicsHarness* mPhysics;
    PhysObj* mVictim;
};

TEST(BroadPhaseTest, RemovalDuringTheUpdateWalkIsClean)
{
    Lumo::PhysicsHarness physics;
    RefPtr<Ball> victim = MovingBall(100.0f, 100.0f);
    RefPtr<Remover> remover(new Remover(&physics, victim.Get()));
    physics.Add(remover.Get());
    physics.Add(victim.Get());
    Ball* raw = victim.Get();
    // Leaves the board with the last reference, so the removal frees the ball while the objects
    // are still being updated.
    victim.Release();
    physics.Step();
    EXPECT_EQ(physics.GetObjects().size(), 1u);
    EXPECT_TRUE(physics.GetBalls().empty());
    EXPECT_FALSE(physics.GetBroadPhase().Contains(raw));
}

// The ball is not added to the broad phase here; it is merely used to ask. Query collects objects
// from an area well beyond the ball, as the wall 40 units to its left shows.
TEST(BroadPhaseTest, QueriesForSingleBalls)
{
    BroadPhase broad;
    RefPtr<Ball> peg = Peg(100.0f, 150.0f);
    peg->SetPeg(true);
    RefPtr<Ball> bumper = Peg(120.0f, 150.0f);
    RefPtr<Line> wall = Segment(60.0f, 0.0f, 60.0f, 480.0f);
    RefPtr<Ball> far = Peg(400.0f, 400.0f);
    for (PhysObj* o : std::vector<PhysObj*>{peg.Get(), bumper.Get(), wall.Get(), far.Get()})
        broad.Add(o);
    RefPtr<Ball> ball = MovingBall(100.0f, 100.0f);
    broad.mQueryIgnoresPegs = true;
    broad.Query(ball.Get());
    // The wall comes before the bumper although it was added later, so the results are not in add
    // order. The bumper stays in because just the peg was marked with SetPeg.
    EXPECT_EQ(broad.GetQueryResults(), (std::vector<PhysObj*>{wall.Get(), bumper.Get()}));
    broad.mQueryIgnoresPegs = false;
    broad.Query(ball.Get());
    EXPECT_EQ(broad.GetQueryResults().size(), 3u);

    // Inside the last query box the results are reused, even when others moved in meanwhile.
    far->SetPosition(110.0f, 110.0f);
    broad.SortAxes();
    ball->Update();
    EXPECT_FALSE(broad.QueryBall(ball.Get(), nullptr));
    // Still the peg, the bumper and the wall. The far peg now lies close by, but the ball has not
    // left the last query box, so no new search is made.
    EXPECT_EQ(broad.GetQueryResults().size(), 3u);
    EXPECT_EQ(ball->mPos.y, 100.0f + Lumo::gGravity);
    // A removal empties the cache, so nothing stale is ever tested.
    broad.Remove(bumper.Get());
    EXPECT_TRUE(broad.GetQueryResults().empty());
    ball->Update();
    broad.QueryBall(ball.Get(), nullptr);
    // The emptied cache forces a new search, which finds the peg, the wall and the far peg that
    // has moved in.
    EXPECT_EQ(broad.GetQueryResults().size(), 3u);
}

// One shot among pegs; identical bits whatever order the objects were allocated in.
std::vector<uint32_t> Trajectory(bool reverseAllocation)
{
    // Each peg goes to the slot that fits its place in the grid, whichever way round it was
    // allocated. The loop that adds them then runs from 0 to 11 in both cases, so memory addresses
    // are what differs.
    std::vector<RefPtr<Ball>> pegs(12);
    for (int k = 0; k < 12; k++) {
        const int i = reverseAllocation ? 11 - k : k;
        // Four columns 20 apart and three rows 40 apart: peg 11 has i % 4 = 3 and i / 4 = 2, so it
        // sits at (260, 230).
        pegs[i] = Peg(200.0f + 20.0f * static_cast<float>(i % 4), 150.0f + 40.0f * static_cast<float>(i / 4));
    }
    Lumo::PhysicsHarness physics;
    for (RefPtr<Ball>& peg : pegs)
        physics.Add(peg.Get());
    physics.Add(Segment(0.0f, 470.0f, 640.0f, 470.0f).Get());
    std::vector<RefPtr<Ball>> balls;
    for (int i = 0; i < 3; i++) {
        balls.push_back(
            MovingBall(221.0f + 9.0f * static_cast<float>(i), 100.0f + 12.0f * static_cast<float>(i)));
        physics.Add(balls.back().Get());
    }
    std::vector<uint32_t> bits;
    for (int step = 0; step < 600; step++) {
        physics.Step();
        for (RefPtr<Ball>& ball : balls) {
            for (float v : {ball->mPos.x, ball->mPos.y, ball->mVel.x, ball->mVel.y}) {
                uint32_t b;
                // The raw bits are stored because comparing floats would treat 0 and -0 as equal
                // and hide a difference.
                std::memcpy(&b, &v, 4);
                bits.push_back(b);
            }
        }
    }
    return bits;
}

// Were contacts handled in address order, the two runs could resolve them differently, and a
// change in the last bit would grow over 600 steps.
TEST(BroadPhaseTest, OrderComesFromAddingNotFromMemory)
{
    EXPECT_EQ(Trajectory(false), Trajectory(true));
}

} // namespace
