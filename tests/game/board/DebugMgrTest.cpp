/*
 * Runs DebugMgr on a Board, with fakes for the rules and the mouse. The fixture puts each peg both
 * on the board and into one of FakeRules' lists, which ApplyLevelSettings trims to the chosen
 * targets; MouseDown, Update and MouseUp drag a ball between them. The count from
 * DebugLevelSetupCount is kept outside the manager and goes up with earlier tests, so tests
 * compare it with an earlier reading or use its parity, not a fixed number.
 */
#include "game/board/DebugMgr.h"
#include "game/StandIns.h"

#include "game/board/Board.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Lumo;

// The rules' peg lists and power switches as plain lists and counters.
struct FakeRules : DebugRulesView
{
    std::vector<PhysObj*> others, oranges;
    int stateTicks = 0, flipperTurns = 0, cornerClears = 0;
    std::vector<std::pair<int, bool>> switches;
    bool bumpers = true;

    // Returned by value, so a caller can walk its copy while the Remove methods change the list
    // itself.
    std::vector<PhysObj*> OthersLeft() override { return others; }
    std::vector<PhysObj*> OrangeLeft() override { return oranges; }
    void RemoveFromOthers(PhysObj* peg) override
    {
        // The peg must be in the list, since erasing the end position is undefined.
        others.erase(std::find(others.begin(), others.end(), peg));
    }
    void RemoveFromOranges(PhysObj* peg) override
    {
        oranges.erase(std::find(oranges.begin(), oranges.end(), peg));
    }
    void SetStateTicks(int ticks) override { stateTicks = ticks; }
    void SetBucketBumpers(bool on) override { bumpers = on; }
    int GetFlipperTurns() override { return flipperTurns; }
    void SetFlipperTurns(int turns) override { flipperTurns = turns; }
    void ClearFlipperCorners() override { ++cornerClears; }
    // Kept in call order, so a test can check that a switch went on before it went off.
    void ApplyPowerSwitch(int power, bool on) override { switches.emplace_back(power, on); }
};

// Supplies the pointer position that Update follows; MouseDown gets its position as arguments
// instead.
struct MouseHost : GameHost
{
    int x = 0, y = 0;
    bool HasBoard() const override { return true; }
    int GetLastMouseX() const override { return x; }
    int GetLastMouseY() const override { return y; }
};

class DebugMgrTest : public ::testing::Test
{
protected:
    DebugMgrTest()
    {
        SetGameHost(&mHost);
        mDebug.SetRulesView(&mRules);
    }
    // The host is global, so it is cleared here, before the mHost member it points to is
    // destroyed.
    ~DebugMgrTest() override { SetGameHost(nullptr); }

    PhysObj* AddPeg(int type)
    {
        RefPtr<Ball> peg(new Ball(true));
        peg->mPeg = new PegInfo();
        peg->mPeg->mType = type;
        mBoard.AddPhysObj(peg.Get());
        (type == 2 ? mRules.oranges : mRules.others).push_back(peg.Get());
        // The local reference ends here; the one held by the board keeps the peg alive for the
        // caller.
        return peg.Get();
    }
    Ball* AddBall(float x, float y)
    {
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(x, y);
        mBoard.AddPhysObj(ball.Get());
        return ball.Get();
    }

    MouseHost mHost;
    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
    FakeRules mRules;
    // Declared last, because it is built on mBoard, which must exist first and be destroyed later.
    DebugMgr mDebug{mBoard};
};

TEST_F(DebugMgrTest, SwitchedOffItChangesNothing)
{
    AddPeg(2);
    AddPeg(1);
    Ball* ball = AddBall(100, 100);
    int before = DebugLevelSetupCount();
    mDebug.ApplyLevelSettings();
    // The setup count rises even though every switch is off; the lists below must stay as they
    // were.
    EXPECT_EQ(DebugLevelSetupCount(), before + 1);
    EXPECT_EQ(mRules.oranges.size(), 1u);
    EXPECT_EQ(mRules.others.size(), 1u);
    EXPECT_FALSE(mDebug.mLevelAltered);
    EXPECT_TRUE(mRules.switches.empty());
    // Window coordinates exactly over the ball, so it is the missing drag switch that makes the
    // press fall through.
    EXPECT_FALSE(mDebug.MouseDown(75 + 100, 40 + 100, 1)); // falls through to the rules
    EXPECT_FALSE(mDebug.MouseUp());
    EXPECT_FALSE(ball->mIsRound);
}

TEST_F(DebugMgrTest, DraggingHoldsTheNearestBallAndCapsItsSpeed)
{
    mDebug.mDragEnabled = true;
    Ball* far = AddBall(300, 300);
    Ball* near = AddBall(100, 100);
    // Empty field: handled, nothing held.
    EXPECT_TRUE(mDebug.MouseDown(75 + 500, 40 + 500, 1));
    EXPECT_EQ(mDebug.mHeldBall.Get(), nullptr);
    // The same spot with a last argument of 0 is not taken, although a ball lies there.
    EXPECT_FALSE(mDebug.MouseDown(75 + 100, 40 + 100, 0));

    // Pressed 10 to the right of the ball's centre, which is near enough. mIsRound marks the ball
    // for as long as it is held.
    EXPECT_TRUE(mDebug.MouseDown(75 + 110, 40 + 100, 1));
    ASSERT_EQ(mDebug.mHeldBall.Get(), near);
    EXPECT_TRUE(near->mIsRound);
    EXPECT_FALSE(far->mIsRound);
    mHost.x = 75 + 150;
    mHost.y = 40 + 100;
    mDebug.Update();
    EXPECT_FLOAT_EQ(near->mPos.x, 140); // the grab offset of -10 kept
    EXPECT_FLOAT_EQ(near->mVel.x, 10);  // 40 units in one step, capped
    EXPECT_TRUE(mDebug.MouseUp());
    EXPECT_EQ(mDebug.mHeldBall.Get(), nullptr);
    EXPECT_FALSE(near->mIsRound);
}

TEST_F(DebugMgrTest, TrimmingPegsAndTheScriptedCleanUp)
{
    mDebug.mOrangePegTarget = 0;
    mDebug.mOtherPegTarget = 1;
    PhysObj* orange1 = AddPeg(2);
    PhysObj* orange2 = AddPeg(2);
    // The other pegs stand in the order green, blue, green, so the one that survives shows how
    // greens were treated.
    PhysObj* green1 = AddPeg(4);
    PhysObj* blue = AddPeg(1);
    PhysObj* green2 = AddPeg(4);
    mDebug.ApplyLevelSettings();
    EXPECT_TRUE(mDebug.mLevelAltered);
    EXPECT_TRUE(mRules.oranges.empty());
    EXPECT_FALSE(orange1->mVisible || orange1->mCollidable || orange2->mVisible);
    // To one other peg: on an odd setup count the first green stays; on an even one greens go too.
    ASSERT_EQ(mRules.others.size(), 1u);
    bool odd = DebugLevelSetupCount() % 2 == 1;
    // Pegs go from the front of the list. On an even count green1 and blue go; on an odd one
    // green1 is passed over, and blue and green2 go.
    EXPECT_EQ(mRules.others[0], odd ? green1 : green2);
    EXPECT_FALSE(blue->mVisible);

    // Not to be read after the update below, which takes the ball off the board and may free it.
    Ball* loose = AddBall(50, 50);
    Ball* held = AddBall(60, 60);
    // The mark of a held ball exempts it from the clean-up.
    held->mIsRound = true;
    // The three updates run at 6, 5 and 4: the first clears the loose ball, the third sets the
    // rules' ticks.
    mDebug.mCountdown = 6;
    mDebug.Update();
    EXPECT_EQ(mBoard.Balls().size(), 1u);
    EXPECT_EQ(mBoard.Balls().front().Get(), held);
    (void)loose;
    mDebug.Update();
    mDebug.Update();
    EXPECT_EQ(mRules.stateTicks, 100); // at the count of 4
}

TEST_F(DebugMgrTest, PermanentFlippersToggle)
{
    mDebug.mFlippersForever = true;
    mDebug.ApplyLevelSettings();
    EXPECT_EQ(mRules.flipperTurns, 1000);
    EXPECT_TRUE(mDebug.mFlippersForever);
    EXPECT_EQ(mRules.cornerClears, 1);
    // The flag is still set, but turns are already running, so this second call takes them back to
    // 0 and clears the flag.
    mDebug.ApplyLevelSettings();
    EXPECT_EQ(mRules.flipperTurns, 0);
    EXPECT_FALSE(mDebug.mFlippersForever);
    EXPECT_EQ(mRules.switches, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
    // The flag does not survive a reset; the switches do.
    mDebug.mFlippersForever = true;
    mDebug.mDragEnabled = true;
    mDebug.Reset();
    EXPECT_FALSE(mDebug.mFlippersForever);
    EXPECT_TRUE(mDebug.mDragEnabled);
}

} // namespace
