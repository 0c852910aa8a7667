/*
 * Checks what a single update does to the board: how many steps it runs, how slow motion spreads a
 * physics step over several updates, and which presses end a pause instead of firing. Those tests
 * bring a small level to its aiming state through PlayHarness, then compare the board's and the
 * rules' counters before and after an update. The field-bounds test needs no board and places a
 * lone ball.
 */
#include "foundation/Random.h"
#include "game/board/harness/PlayHarness.h"
#include "game/physics/Ball.h"
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

constexpr float STRAIGHT_DOWN = 3.14159265f * 1.5f;

void Aiming(PlayHarness& h)
{
    h.WriteBase({Wall(0), Wall(640)});
    h.WriteLevel("f1", {FixedPeg(600, 100, 2), FixedPeg(100, 100, 1)});
    SeedRandom(31);
    h.StartQuickPlay("f1");
    ASSERT_TRUE(h.RunUntil(PlayHarness::AimingReady, 3000));
}

// The condition is never true, so RunUntil uses up its whole limit of n updates and its result is
// of no interest.
void Update(PlayHarness& h, int n = 1)
{
    h.RunUntil([](Board&) { return false; }, n);
}

} // namespace

TEST(BoardFrameTest, StepsPerUpdate)
{
    PlayHarness h;
    Aiming(h);
    Board& board = h.GetBoard();
    struct Case
    {
        bool inFlight;
        bool rightButton;
        int steps;
    };
    // The order of the rows matters: both aiming rows come first, and the ball fired for the third
    // row is still in flight for the fourth. The right button gives 8 steps per update only while
    // aiming.
    for (const Case& c : {Case{false, false, 1}, Case{false, true, 8}, Case{true, false, 1}, Case{true, true, 1}}) {
        if (c.inFlight && h.Rules().mState != LogicMgr::STATE_BALL_IN_PLAY) {
            h.Aim(STRAIGHT_DOWN);
            h.Click();
            ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
        }
        board.SetRightButtonDown(c.rightButton);
        const int before = board.mStepCounter;
        Update(h);
        EXPECT_EQ(board.mStepCounter - before, c.steps) << c.inFlight << " " << c.rightButton;
        // Released so that the shot fired for the next row is not run at the faster pace.
        board.SetRightButtonDown(false);
    }
}

TEST(BoardFrameTest, SlowMotionRunsOnePhysicsStepInFourAndHoldsTheRules)
{
    PlayHarness h;
    Aiming(h);
    Board& board = h.GetBoard();
    h.Aim(STRAIGHT_DOWN);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    Update(h, 5);
    board.SetSlowMotion(true, 250);
    const Ball& ball = *board.Balls().front();
    struct Expect
    {
        int accum;
        bool held;
        bool moved;
    };
    // With a scale of 250 the clock reads 250, 500, 750 and then reaches 1000, which runs the
    // physics step and leaves 0.
    for (const Expect& e : {Expect{250, true, false}, Expect{500, true, false}, Expect{750, true, false},
                            Expect{0, false, true}, Expect{250, true, false}}) {
        const float y = ball.mPos.y;
        const int ticks = h.Rules().mStateTicks, steps = board.mStepCounter;
        Update(h);
        EXPECT_EQ(board.mTimeAccum, e.accum);
        EXPECT_EQ(board.IsHeldStep(), e.held);
        EXPECT_EQ(ball.mPos.y != y, e.moved) << e.accum;
        // A held step leaves the rules' clock and the step counter where they were.
        EXPECT_EQ(h.Rules().mStateTicks - ticks, e.held ? 0 : 1);
        EXPECT_EQ(board.mStepCounter - steps, e.held ? 0 : 1);
        // Between physics steps the drawing goes by the fraction of the step that has passed.
        if (e.held) {
            EXPECT_FLOAT_EQ(ball.mDrawPos.y, ball.mPrevPos.y + (ball.mPos.y - ball.mPrevPos.y) * e.accum / 1000.0f);
        }
    }
}

TEST(BoardFrameTest, BallsLeaveTheFieldPastItsBounds)
{
    struct Case
    {
        float x, y;
        bool gone;
    };
    RefPtr<Ball> ball(new Ball(false));
    ball->SetRadius(6.0f);
    // Each bound is tried exactly and half a unit beyond: at radius 6 a centre at y 576 is still
    // in, 576.5 is out.
    for (const Case& c : {Case{325, 576, false}, Case{325, 576.5f, true}, Case{666, 300, false}, Case{666.5f, 300, true},
                          Case{-16, 300, false}, Case{-16.5f, 300, true}, Case{325, -16, false},
                          Case{325, -16.5f, true}}) {
        ball->PlaceAt(c.x, c.y);
        EXPECT_EQ(Board::BallLeftField(*ball), c.gone) << c.x << " " << c.y;
    }
}

TEST(BoardFrameTest, APressEndsThePauseAndOnlyThat)
{
    PlayHarness h;
    Aiming(h);
    Board& board = h.GetBoard();
    board.Pause(true);
    Update(h);
    board.MouseDown(400, 300, 0, 1);
    EXPECT_FALSE(board.IsPaused());
    EXPECT_FALSE(h.Rules().mFireRequested);
    // The press of the update in which the pause ended is no click either.
    board.Pause(true);
    board.Pause(false);
    board.MouseDown(400, 300, 0, 1);
    EXPECT_FALSE(h.Rules().mFireRequested);
    Update(h);
    board.MouseDown(400, 300, 0, 1);
    EXPECT_TRUE(h.Rules().mFireRequested);
    // The space bar toggles the pause.
    board.KeyChar(' ');
    EXPECT_TRUE(board.IsPaused());
    // If x ended the pause, the space after it would start a new one and the last check would
    // fail.
    board.KeyChar('x');
    board.KeyChar(' ');
    EXPECT_FALSE(board.IsPaused());
}
