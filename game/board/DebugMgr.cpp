/*
 * Lets a developer drag balls and change a level as it starts. The mouse calls take and drop a
 * ball, and Update, run once a step, moves that ball after the pointer. ApplyLevelSettings trims
 * pegs and switches the fever objects and flippers, reaching the rules only through the
 * DebugRulesView. A held ball is marked by mIsRound, so each path that lets go of it clears that
 * flag first.
 */
#include "game/board/DebugMgr.h"
#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/physics/GameHost.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

constexpr int PEG_GREEN = 4;
constexpr int POWER_FLIPPERS = 2;

int gLevelSetups = 0;

bool IsGreen(PhysObj* peg)
{
    return peg->GetPeg() != nullptr && peg->GetPeg()->mType == PEG_GREEN;
}

void SetCursorKind(int kind)
{
    if (gLumoAppBase != nullptr)
        gLumoAppBase->SetCursor(kind);
}

} // namespace

int DebugLevelSetupCount()
{
    return gLevelSetups;
}

DebugMgr::DebugMgr(Board& board) : mBoard(board)
{
    Reset();
}

DebugMgr::~DebugMgr() = default;

void DebugMgr::Reset()
{
    // The flag goes before the pointer, since afterwards nothing here could find the ball to free
    // it. The drag, fever and peg-count switches keep their values.
    if (mHeldBall)
        mHeldBall->mIsRound = false;
    mHeldBall = nullptr;
    mCountdown = 0;
    mLevelAltered = false;
    mFlippersForever = false;
}

void DebugMgr::Grab(float x, float y)
{
    Ball* nearest = nullptr;
    float best = 0;
    for (const RefPtr<Ball>& ball : mBoard.Balls()) {
        if (ball->mIsRound)
            continue;
        float dx = ball->mPos.x - x, dy = ball->mPos.y - y;
        float distance = std::sqrt(dx * dx + dy * dy);
        // Small balls get a generous reach: a radius of 6 gives 8, raised to 20, while a radius of
        // 30 gives 32.
        float reach = std::max(20.0f, std::trunc(ball->mRadius + 2));
        if (distance <= reach && (nearest == nullptr || distance < best)) {
            nearest = ball.Get();
            best = distance;
        }
    }
    // The search above skipped the ball held so far, so a new press either moves the hold to
    // another ball or ends it.
    if (mHeldBall)
        mHeldBall->mIsRound = false;
    mHeldBall = nearest;
    // A held ball neither falls nor sweeps for collisions.
    if (mHeldBall)
        mHeldBall->mIsRound = true;
}

bool DebugMgr::MouseDown(int x, int y, int clickCount)
{
    if (!mDragEnabled || clickCount <= 0)
        return false;
    float fx = static_cast<float>(BoardToFieldX(x)), fy = static_cast<float>(BoardToFieldY(y));
    Grab(fx, fy);
    if (mHeldBall) {
        mGrabDX = mHeldBall->mPos.x - fx;
        mGrabDY = mHeldBall->mPos.y - fy;
    }
    // The press counts as taken even when no ball was within reach.
    return true;
}

bool DebugMgr::MouseUp()
{
    if (!mDragEnabled)
        return false;
    // The dropped ball falls again: left marked as held it would hang in the air for good.
    if (mHeldBall)
        mHeldBall->mIsRound = false;
    mHeldBall = nullptr;
    return true;
}

bool DebugMgr::MouseEnter()
{
    if (mDragEnabled)
        SetCursorKind(1);
    return false;
}

bool DebugMgr::MouseLeave()
{
    if (mDragEnabled)
        SetCursorKind(0);
    return false;
}

void DebugMgr::Update()
{
    if (mBoard.mSkipStep)
        return;
    if (mCountdown > 0) {
        int was = mCountdown--;
        if ((was == 2 || was == 4) && mRules != nullptr)
            mRules->SetStateTicks(100);
        if (was == 6) {
            // Balls are gathered first because removing one could change the list being walked. A
            // held ball is spared.
            std::vector<Ball*> loose;
            for (const RefPtr<Ball>& ball : mBoard.Balls())
                if (!ball->mIsRound)
                    loose.push_back(ball.Get());
            for (Ball* ball : loose)
                mBoard.RemovePhysObj(ball);
        }
    }
    if (mHeldBall) {
        // The velocity is measured before PlaceAt moves the ball. Only the speed is capped, not
        // the move: an offset of (30, 40) has length 50 and becomes (6, 8).
        float tx = GetMouseFieldX() + mGrabDX, ty = GetMouseFieldY() + mGrabDY;
        float vx = tx - mHeldBall->mPos.x, vy = ty - mHeldBall->mPos.y;
        float length = std::sqrt(vx * vx + vy * vy);
        if (length > 10) {
            vx *= 10 / length;
            vy *= 10 / length;
        }
        mHeldBall->PlaceAt(tx, ty);
        mHeldBall->SetVelocity(vx, vy);
    }
}

void DebugMgr::ApplyLevelSettings()
{
    ++gLevelSetups;
    if (mOtherPegTarget >= 0 && mRules != nullptr) {
        mLevelAltered = true;
        bool keptOneGreen = false;
        std::vector<PhysObj*> others = mRules->OthersLeft();
        size_t left = others.size();
        for (PhysObj* peg : others) {
            if (left <= static_cast<size_t>(mOtherPegTarget))
                break;
            if (IsGreen(peg)) {
                // A kept green still counts in left, so other pegs go in its place: of 10 pegs
                // with 2 green, a target of 3 removes 7 others. A target of 1 saves the first
                // green on odd setups only; on even ones the last peg in set order stays.
                bool keep =
                    mOtherPegTarget >= 2 || (mOtherPegTarget == 1 && gLevelSetups % 2 == 1 && !keptOneGreen);
                if (keep) {
                    keptOneGreen = true;
                    continue;
                }
            }
            peg->SetCollidableAndVisible(false);
            mRules->RemoveFromOthers(peg);
            --left;
        }
    }
    if (mOrangePegTarget >= 0 && mRules != nullptr) {
        mLevelAltered = true;
        std::vector<PhysObj*> oranges = mRules->OrangeLeft();
        // The first pegs in set order go: 25 oranges with a target of 10 lose indices 0 to 14.
        for (size_t i = 0; i + mOrangePegTarget < oranges.size(); ++i) {
            oranges[i]->SetCollidableAndVisible(false);
            mRules->RemoveFromOranges(oranges[i]);
        }
    }
    if (mShowFever) {
        mLevelAltered = true;
        if (mRules != nullptr)
            mRules->SetBucketBumpers(false);
        for (const auto& object : mBoard.Objects()) {
            if (object->mId != "fever")
                continue;
            object->SetCollidableAndVisible(true);
            if (Mover* mover = object->GetMover())
                object->SetMoverStep(mover->mTime / 2);
        }
    }
    if (mFlippersForever && mRules != nullptr) {
        mLevelAltered = true;
        int turns = 0;
        // Turns already present flip the switch's meaning: they are taken away and the switch
        // turns itself off.
        if (mRules->GetFlipperTurns() == 0) {
            turns = 1000;
            mRules->SetFlipperTurns(turns);
            mRules->ClearFlipperCorners();
        } else {
            mRules->SetFlipperTurns(0);
            mFlippersForever = false;
        }
        mRules->ApplyPowerSwitch(POWER_FLIPPERS, turns > 0);
    }
}

} // namespace Lumo
