/*
 * Advances the Board by one frame and passes mouse input to the rules. Update settles the intro,
 * pause and fast-forward state, then runs one or more steps, each going through slow motion, the
 * managers, physics and zoom in that order. UpdateSlowMotion sets mSkipStep, which the later
 * stages read to decide whether the game moves on or is only redrawn between two positions.
 * StepPhysics looks ahead with a probe ball and starts slow motion when a ball is about to reach
 * the last pegs. SetSlowMotion resets the shared timing fields.
 */
#include "game/board/Board.h"
#include "game/board/AIMgr.h"
#include "game/board/BoardHost.h"
#include "game/board/CharacterMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/fx/VexilButton.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"
#include <algorithm>

namespace Lumo {

// Any ramp, target scale or partial step is dropped, so a caller wanting a ramp must set it up
// after this call. Switching off also ends the fever sound and cancels a zoom that is still
// growing.
void Board::SetSlowMotion(bool on, int scale)
{
    mSlowMotion = on;
    mRampUp = false;
    mRampDelay = 0;
    mSkipStep = false;
    mTimeAccum = 0;
    mTimeScale = scale;
    mTargetScale = 0;
    if (!on) {
        if (mLogicMgr->mSlowMoThisShot) {
            mLogicMgr->StopFeverSound();
            mLogicMgr->mSlowMoThisShot = false;
        }
        mZoomRequest = false;
    }
}

void Board::Update()
{
    ActivateHost();
    ++mUpdateCounter;
    // Read before Widget::Update and kept, since it decides further down whether the intro may run
    // in this frame.
    const bool sliding = mServices->ReleaseSlide(this);
    Widget::Update();
    if (IsEditorShown())
        return;
    // The level's introduction starts once the Board stands in place.
    if (!sliding) {
        // Holding the right button runs the intro eight times as fast.
        const int n = mRightButtonDown ? 8 : 1;
        for (int i = 0; i < 5; ++i) {
            CurvedVal& curve = mIntroCurves[static_cast<size_t>(i)];
            curve.mCurTime += n * curve.mIncrement;
        }
        // The duel curves wait for open dialogs and the rules' countdown, and advance by single
        // steps even when sped up.
        if (mDuelIntro && !mServices->IsDialogShown() && mLogicMgr->mIntroCountdown == 0)
            for (int i = 5; i < INTRO_CURVES; ++i)
                for (int k = 0; k < n; ++k)
                    mIntroCurves[static_cast<size_t>(i)].Step();
    }
    // Until the first curve is a fifth of the way through, the frame ends here and no game step
    // runs.
    if (mIntroCurves[0].GetProgress() < 0.2) {
        MarkDirty();
        return;
    }
    // The fade climbs to 10 while paused and falls back afterwards, so this block must keep
    // running after the pause ends. An open dialog drops it to 0 at once.
    if (mPauseFade != 0 || IsPaused()) {
        const int before = mPauseFade;
        if (mServices->IsDialogShown())
            mPauseFade = 0;
        else if (IsPaused())
            mPauseFade = std::min(mPauseFade + 1, 10);
        else
            mPauseFade = std::max(mPauseFade - 1, 0);
        if (mPauseFade != before)
            MarkDirty();
    }
    if (mStageDialogTicks > 0)
        --mStageDialogTicks;
    UpdateAimAreaHover();
    int steps = 1;
    // Fast-forward turns slow motion off first; otherwise some of the extra steps would be skipped
    // ones. The right button speeds things up only while no ball is in play.
    if (mLogicMgr->mReplaying && mReplayDialog->IsFastForwardHeld()) {
        SetSlowMotion(false, NORMAL_TIME_SCALE);
        mReplayHold = 0;
        steps = 4;
    } else if (mRightButtonDown && mLogicMgr->mState != LogicMgr::STATE_BALL_IN_PLAY) {
        SetSlowMotion(false, NORMAL_TIME_SCALE);
        steps = 8;
    }
    for (int i = 0; i < steps; ++i) {
        // While paused or with the slot machine open, only the characters animate, and once per
        // frame whatever the step count.
        if (IsPaused() || mSlotMachineDialog->IsInManager()) {
            if (mCharacters->UpdateFrame())
                MarkDirty();
            break;
        }
        if (mUpKeyHeld)
            mLogicMgr->NudgeAim(-5);
        if (mDownKeyHeld)
            mLogicMgr->NudgeAim(5);
        // A replay's opening hold uses up whole steps through the continue, so neither rules nor
        // physics move. Outside a replay a leftover hold is discarded and the step goes on.
        if (mReplayHold > 0) {
            if (mLogicMgr->mReplaying) {
                if (mCharacters->UpdateFrame())
                    MarkDirty();
                --mReplayHold;
                continue;
            }
            mReplayHold = 0;
        }
        // This has to come first in the step, because mSkipStep is read by the counter, the
        // managers and the physics below.
        UpdateSlowMotion();
        if (!mSkipStep)
            ++mStepCounter;
        if (mShakeTicks > 0)
            --mShakeTicks;
        UpdateManagers();
        // The managers have just run, so a search state entered there already keeps the physics
        // still in this step.
        if (mLogicMgr->mState != LogicMgr::STATE_ZEN_SEARCH)
            StepPhysics(i < steps - 1);
        UpdateZoom();
        MarkDirty();
    }
    if (mRestoreButtons)
        mReplayDialog->SetButtonsActive(true);
    mRestoreButtons = false;
    const bool enable = (mLogicMgr->mState == LogicMgr::STATE_AIMING || mLogicMgr->mState == LogicMgr::STATE_LEVEL_OVER) &&
                        !mSnapshots.empty();
    // The two flags have opposite senses, so equality means the button is out of date. It is left
    // alone while paused.
    if (enable == mReplayButtonDisabled && !IsPaused()) {
        mReplayButtonDisabled = !enable;
        if (mReplayButtonWidget)
            mReplayButtonWidget->SetDisabled(!enable);
        MarkDirty();
    }
    UpdateGoalPanels();
}

void Board::UpdateManagers()
{
    // A replay does not run the computer player's own update.
    if (!mLogicMgr->mReplaying)
        mAIMgr->Update();
    mDebugMgr->Update();
    mLogicMgr->Update();
    // On a skipped step the characters and sounds do only their timer and fade work, which keeps
    // those in real time while the game is slowed.
    if (!mSkipStep) {
        UpdateCharacterGaze(false);
        mCharacters->Update();
        mEffectMgr->Update(mSlowMotion);
        mSoundMgr->Update();
    } else {
        mCharacters->TickTurnTimer();
        mSoundMgr->UpdateFades();
    }
    // The factor is the share of normal speed: an mTimeScale of 250 gives 0.25. It runs on skipped
    // steps too.
    if (mSlowMotion)
        mEffectMgr->UpdateScaled(static_cast<float>(mTimeScale) / 1000.0f);
    mFloatingTextMgr->Update();
    mInterfaceMgr->Update();
}

void Board::UpdateCharacterGaze(bool force)
{
    const LogicMgr& rules = *mLogicMgr;
    CharacterGazeInput in;
    in.mRulesState = rules.mState;
    in.mBallInPlay = !mBalls.empty();
    // The ball position is filled in only if there is a ball, as front() on an empty list is
    // undefined.
    if (in.mBallInPlay) {
        in.mBallX = mBalls.front()->mPos.x;
        in.mBallY = mBalls.front()->mPos.y;
    }
    in.mLastBallX = rules.mLastBallX;
    in.mLastBallY = rules.mLastBallY;
    in.mReplaying = rules.mReplaying;
    in.mComputerTurn = rules.IsComputerTurn();
    in.mHasAimTarget = mAIMgr->GetAimTarget(in.mAimX, in.mAimY);
    in.mDemoMode = mMode == 6;
    in.mMouseX = static_cast<float>(GetMouseFieldX());
    in.mMouseY = static_cast<float>(GetMouseFieldY());
    in.mFieldX = FIELD_X;
    in.mFieldY = FIELD_Y;
    mCharacters->UpdateGaze(in, force);
}

// The scale is in thousandths of a step per call. At 250 the sum reaches 1000 on the fourth call,
// so three steps are skipped and one runs; the remainder carries over, which keeps the average
// speed exact.
void Board::UpdateSlowMotion()
{
    if (!mSlowMotion)
        return;
    mTimeAccum += mTimeScale;
    if (mTimeAccum < 1000) {
        mSkipStep = true;
    } else {
        mSkipStep = false;
        mTimeAccum %= 1000;
    }
    if (mRampUp) {
        mTimeScale += 20;
        // The ramp adds 20 per call and this window is 20 wide, so a ramp starting below it lands
        // inside exactly once and the call is made once.
        if (mTimeScale >= 900 && mTimeScale <= 919 && mLogicMgr->mReadyFlag)
            mLogicMgr->StartSlowMotionLoop();
        if (mTimeScale >= 1000) {
            SetSlowMotion(false, NORMAL_TIME_SCALE);
            return;
        }
    } else if (mRampDelay > 0 && --mRampDelay == 0) {
        mRampUp = true;
    }
    // A target of 0 means none is set. The direction is chosen before the step, and an overshoot
    // is clamped to the target.
    if (mTargetScale != 0) {
        const bool up = mTimeScale <= mTargetScale;
        mTimeScale += up ? mScaleStep : -mScaleStep;
        if (up ? mTimeScale >= mTargetScale : mTimeScale <= mTargetScale) {
            mTimeScale = mTargetScale;
            mTargetScale = 0;
        }
        if (up && mTimeScale >= 1000)
            SetSlowMotion(false, NORMAL_TIME_SCALE);
    }
}

// The ball's near edge must be more than 10 units outside, so the whole ball is out: with radius
// 6, the left side is crossed once x drops below -16.
bool Board::BallLeftField(const Ball& ball)
{
    const float r = ball.mRadius;
    return ball.mPos.y - r > FIELD_HEIGHT + 10 || ball.mPos.x - r > FIELD_WIDTH + 10 || ball.mPos.x + r < -10 ||
           ball.mPos.y + r < -10;
}

void Board::StepPhysics(bool extra)
{
    if (!mSkipStep) {
        // Cleared on every way out, so no later step runs as a slow-motion one by mistake.
        struct SlowStep
        {
            BoardHost& host;
            SlowStep(BoardHost& h, bool on) : host(h) { host.mSlowMotionStep = on; }
            ~SlowStep() { host.mSlowMotionStep = false; }
        } slowStep(*mHost, mSlowMotion);
        // Objects added meanwhile (a companion) join the walk at the end of the list.
        for (auto& object : mObjects)
            object->Update();
        // In the extra steps of a fast-forward with no ball in play, only the objects advance. The
        // early return also leaves out the contacts below.
        if (extra && mLogicMgr->mState != LogicMgr::STATE_BALL_IN_PLAY)
            return;
        mGun->Update();
        mBroadPhase->Update();
        LogicMgr& rules = *mLogicMgr;
        const int left = rules.RequiredPegsLeft();
        const int power = rules.CurrentPower();
        // A cheap filter before the costly prediction: one peg left, or few enough that power 9 or
        // 5 might finish the level.
        bool armed = rules.mReadyFlag && (left == 1 || (power == 9 && left <= (rules.mClearMode ? 3 : 2)) ||
                                          (power == 5 && left <= 5));
        // The next ball is taken before this one is handled: it may be removed.
        const std::vector<RefPtr<Ball>> balls(mBalls.begin(), mBalls.end());
        // The copied references keep a ball alive through its own removal from mBalls.
        for (const RefPtr<Ball>& ball : balls) {
            if (!ball->mMovedThisStep)
                ball->MoveByVelocity();
            if (BallLeftField(*ball)) {
                RemovePhysObj(ball.Get());
                continue;
            }
            // Clearing armed limits this to one trigger per step. If slow motion already runs,
            // only the zoom hold is stretched, to at least 20.
            if (armed && mBalls.size() <= 3 && WillHitLastPegs(ball.Get())) {
                armed = false;
                if (mSlowMotion)
                    mZoomHold = std::max(mZoomHold, 20);
                else
                    rules.StartSlowMotion();
            }
        }
    }
    // On skipped steps this is the only movement seen: an mTimeAccum of 500 passes 0.5 as the
    // fraction.
    if (mSlowMotion)
        for (auto& object : mObjects)
            object->InterpolateDraw(static_cast<float>(mTimeAccum) / 1000.0f);
    mLogicMgr->ProcessContacts();
}

// Collects the pegs whose hit could end the level, then moves a copy of the ball up to four steps
// ahead. The real ball is not changed.
bool Board::WillHitLastPegs(Ball* ball)
{
    LogicMgr& rules = *mLogicMgr;
    std::vector<PhysObj*> targets;
    if (rules.RequiredPegsLeft() == 1)
        if (PhysObj* last = rules.FirstRequiredPeg())
            targets.push_back(last);
    const int power = rules.CurrentPower();
    if (power == 5 || power == 9) {
        int greens = 0;
        for (auto& peg : rules.mOthersLeft) {
            if (greens >= 2)
                break;
            if (peg->GetPeg()->mType != 4 || peg->GetPeg()->mHit)
                continue;
            bool accept = false;
            if (power == 5) {
                accept = true;
                auto near = [&](const RefPtr<PhysObj>& other) {
                    const float dx = other->GetX() - peg->GetX(), dy = other->GetY() - peg->GetY();
                    // Squared distance avoids a root: 10000 is 100 units, so offsets of 60 and 80
                    // just qualify. One remaining peg out of reach rules this green peg out.
                    return dx * dx + dy * dy <= 10000.0f;
                };
                if (rules.mClearMode) {
                    for (auto& other : rules.mAllPegs)
                        if (other->mVisible && !other->GetPeg()->mHit && !near(other))
                            accept = false;
                } else {
                    for (auto& other : rules.mOrangeLeft)
                        if (!near(other))
                            accept = false;
                }
            } else {
                accept = rules.mClearMode ? rules.mOthersLeft.size() == 1 : rules.OrangeLeftCount() < 3;
            }
            if (accept) {
                targets.push_back(peg.Get());
                ++greens;
            }
        }
    }
    if (targets.empty())
        return false;
    RefPtr<Ball> probe(new Ball(false));
    probe->SetRadius(ball->mRadius);
    probe->PlaceAt(ball->mPos.x, ball->mPos.y);
    probe->SetVelocity(ball->mVel.x, ball->mVel.y);
    probe->mIsRealBall = false;
    probe->mPassThrough = ball->mPassThrough;
    probe->mBounceMode = ball->mBounceMode;
    const ContactCallback saved = gContactCallback;
    // With the callback off, the probe's contacts are not reported as real ones. It must be
    // restored before returning, so the loop leaves by break and not by return.
    gContactCallback = nullptr;
    bool hit = false;
    for (int i = 0; i < 4 && !hit; ++i) {
        probe->Update();
        mBroadPhase->QueryBall(probe.Get(), nullptr);
        if (probe->mPos.y >= FIELD_HEIGHT + 20)
            break;
        for (PhysObj* target : targets)
            if (Ball::WillHit(probe.Get(), target, 1.0f, 10.0f)) {
                hit = true;
                break;
            }
    }
    gContactCallback = saved;
    return hit;
}

void Board::UpdateZoom()
{
    if (!mBalls.empty()) {
        const Ball& first = *mBalls.front();
        mZoomCenterX = FIELD_X + first.mDrawPos.x;
        mZoomCenterY = FIELD_Y + first.mDrawPos.y;
        // Below 400 the centre moves twice as fast as the ball, up to 610: a height of 450 gives
        // 500. Both formulas agree at 400, so the view does not jump.
        if (mZoomCenterY > 400.0f)
            mZoomCenterY = std::min(2.0f * mZoomCenterY - 400.0f, 610.0f);
    }
    if (mSlowMotion && mZoomRequest) {
        // The zoom follows one ball, so a second one cancels the request. Otherwise it grows by
        // 0.02 a step, about 50 steps from nothing to full.
        if (mBalls.size() > 1) {
            mZoomRequest = false;
        } else {
            mZoom += 0.02f;
            if (mZoom >= 1.0f) {
                mZoom = 1.0f;
                mZoomHold = 10;
                mZoomRequest = false;
            }
        }
    } else if (mZoom > 0.0f) {
        // Once slow motion ends, the hold is dropped and the zoom shrinks at once. During it, the
        // hold runs out first, and fever makes the shrinking slower.
        if (!mSlowMotion) {
            mZoomHold = 0;
            mZoom -= 0.01f;
        } else if (mZoomHold >= 0) {
            --mZoomHold;
        } else {
            mZoom -= mLogicMgr->mFever ? 0.003f : 0.01f;
        }
        mZoom = std::max(mZoom, 0.0f);
    }
    const int overlay = mZoomOverlay;
    if (mZoomEnabled && (mZoom > 0.1f || (mZoom > 0.0f && mZoomRequest)))
        mZoomOverlay = std::min(mZoomOverlay + 1, 20);
    else if (mZoomOverlay > 0)
        --mZoomOverlay;
    // The replay dialog is placed again only when the overlay changed, since its position need not
    // follow otherwise.
    if (mZoomOverlay != overlay && mReplayDialog->IsVisible())
        PlaceReplayDialog();
}

// ---- Input as the widget manager gives it ----

void Board::MouseMove(int x, int y)
{
    ActivateHost();
    Widget::MouseMove(x, y);
    // The computer's search turns the launcher itself.
    if (!mAIMgr->mSearching)
        mLogicMgr->MouseMove(x, y);
}

void Board::MouseDown(int x, int y, int button, int clickCount)
{
    ActivateHost();
    Widget::MouseDown(x, y, button, clickCount);
    if (IgnoresPressNow())
        return;
    if (mDebugMgr->MouseDown(x, y, clickCount))
        return;
    // The click that ends a pause is used up here and does not also reach the rules as a shot.
    if (IsPaused()) {
        Pause(false);
        return;
    }
    // The widget buttons: 0 left, 1 right, 2 middle; the rules take 1 for the left and -1 for the right.
    const bool right = button == 1;
    // Set before the dialog test, so holding the button is noted even when the rules do not get
    // the press.
    if (right)
        mRightButtonDown = true;
    if (button == 2 || mDialogOpen || mSlotMachineDialog->IsInManager())
        return;
    mLogicMgr->MouseDown(x, y, right ? -1 : 1, false, false);
}

void Board::MouseUp(int x, int y, int button, int clickCount)
{
    ActivateHost();
    Widget::MouseUp(x, y, button, clickCount);
    const bool right = button == 1;
    // Released before the debug manager can take the event, so the fast-forward cannot stay stuck
    // on.
    if (right)
        mRightButtonDown = false;
    if (mDebugMgr->MouseUp())
        return;
    if (button != 2)
        mLogicMgr->MouseUp(right ? -1 : 1, false);
}

void Board::MouseEnter()
{
    Widget::MouseEnter();
    mDebugMgr->MouseEnter();
}

void Board::MouseLeave()
{
    Widget::MouseLeave();
    mDebugMgr->MouseLeave();
}

} // namespace Lumo
