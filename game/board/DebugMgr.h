#pragma once
#include "foundation/RefPtr.h"
#include <vector>

namespace Lumo {

class Ball;
class Board;
class PhysObj;

// What the debug switches change in the rules at a level's start. The rules give the real view; without
// one the switches that need the rules change nothing.
class DebugRulesView
{
public:
    virtual ~DebugRulesView() = default;
    // The non-orange and the orange pegs still standing, in the rules' set order.
    virtual std::vector<PhysObj*> OthersLeft() = 0;
    virtual std::vector<PhysObj*> OrangeLeft() = 0;
    virtual void RemoveFromOthers(PhysObj* peg) = 0;
    virtual void RemoveFromOranges(PhysObj* peg) = 0;
    virtual void SetStateTicks(int ticks) = 0;
    virtual void SetBucketBumpers(bool on) = 0;
    // The current player's turns of the flippers power.
    virtual int GetFlipperTurns() = 0;
    virtual void SetFlipperTurns(int turns) = 0;
    // Clears the flag that the corners were cleared, then clears them.
    virtual void ClearFlipperCorners() = 0;
    virtual void ApplyPowerSwitch(int power, bool on) = 0;
};

// Developer switches of a Board: dragging balls with the mouse, trimming a level's pegs to given counts,
// showing the fever objects and permanent flippers. With every switch off it changes nothing.
class DebugMgr
{
public:
    explicit DebugMgr(Board& board);
    virtual ~DebugMgr();

    void SetRulesView(DebugRulesView* rules) { mRules = rules; }
    void Reset();
    // Window coordinates; true when the press was taken for dragging.
    bool MouseDown(int x, int y, int clickCount);
    bool MouseUp();
    bool MouseEnter();
    bool MouseLeave();
    void Update();
    void ApplyLevelSettings();
    void Grab(float x, float y);

    bool mDragEnabled = false;
    bool mShowFever = false;
    RefPtr<Ball> mHeldBall;
    float mGrabDX = 0;
    float mGrabDY = 0;
    int mOtherPegTarget = -1;
    int mOrangePegTarget = -1;
    int mCountdown = 0;
    bool mLevelAltered = false;
    bool mFlippersForever = false;

private:
    Board& mBoard;
    DebugRulesView* mRules = nullptr;
};

// Level setups since the process started; its parity decides which green peg a trim to one keeps.
int DebugLevelSetupCount();

} // namespace Lumo
