/*
 * Turns mouse moves, nudges and clicks into a launcher angle and a fired ball. Mouse moves and
 * fire clicks only leave requests (mReaimFlag, mFireRequested); UpdateGun picks them up, turns the
 * launcher, runs the fire delay with an optional assist search, and then fires and calls
 * OnShotFired to reset the shot's state. Clicks made while a ball is in play are recorded in
 * mClickEvents, and FeedClicks sends them back through the same mouse handlers. Angles are in
 * radians with up positive, although field y grows downwards.
 */
#include "foundation/Geometry.h"
#include "foundation/Random.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/board/AIMgr.h"
#include "game/board/Board.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "game/physics/PegInfo.h"
#include <cmath>
#include <numbers>

namespace Lumo {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

} // namespace

// Keeps the aim out of an arc around straight up (PI/2) whose half-width is the launcher limit in
// degrees. With a limit of 80, the arc runs from 10 to 170 degrees: 60 becomes 10, 120 becomes
// 170, and exactly 90 goes to the low side.
void LogicMgr::SetAimAngle(float angle)
{
    angle = WrapRadians(angle);
    const float limit = static_cast<float>(GetLauncherAngleLimit()) * PI / 180.0f;
    const float low = PI / 2 - limit, high = PI / 2 + limit;
    if (angle > low && angle < high)
        angle = angle > PI / 2 ? high : low;
    mAimAngle = angle;
}

void LogicMgr::AimAtMouse(bool immediate)
{
    // Once mFiring is set the aim is frozen, so mouse moves during the fire delay cannot bend the
    // shot.
    if (mState == STATE_ZEN_SEARCH || mFiring)
        return;
    mReaimFlag = false;
    Gun& gun = mBoard.GetGun();
    SetAimAngle(SolveAim(static_cast<float>(GetMouseFieldX()), static_cast<float>(GetMouseFieldY())));
    if (immediate)
        gun.SetAngle(mAimAngle, true);
}

// Finds the angle whose falling path passes closest to the point: a direct line raised by an
// estimated drop, then refined by trying nearby angles.
float LogicMgr::SolveAim(float x, float y) const
{
    Gun& gun = mBoard.GetGun();
    const float gx = gun.GetX(), gy = gun.GetY();
    const float dx = x - gx, dy = y - gy;
    const float a0 = std::atan2(gy - y, x - gx);
    // The correction grows with the angle away from straight down and with squared distance. A
    // target 300 right and 300 down gives 0.785 * 180000 * 0.0000013, about 0.18 radians. The sign
    // set below raises the aim towards the horizontal on either side.
    float d = std::fabs(std::atan2(x - gx, y - gy)) * (dx * dx + dy * dy) * 0.0000013f;
    d = std::min(d, 1.0f);
    if (x < gx)
        d = -d;
    const float e = a0 + d;
    const float reach = gun.mMuzzleGap + gDefaultBallRadius + 6.0f;
    const float nx = gx + reach - x, ny = gy + 1.0f - y;
    if (nx * nx + ny * ny <= (reach + 10.0f) * (reach + 10.0f))
        return e;
    float best = e, bestError = 1000000.0f;
    const float speed = gun.mLaunchSpeed;
    // Twenty candidates, from 0.10 below the estimate to 0.09 above it. If none is usable, the
    // estimate itself is returned.
    for (int k = -10; k <= 9; ++k) {
        const float a = e + static_cast<float>(k) * 0.01f;
        const float c = std::cos(a), s = std::sin(a);
        const float lx = gx + reach * c, ly = gy - reach * s;
        const float tx = x - lx, ty = y - ly;
        float error = 0.0f;
        // A nearly vertical shot would divide by almost zero, so it skips the flight time and
        // keeps error 0, which no later candidate can beat.
        if (std::fabs(c) >= 0.001f) {
            const float t = tx / (c * speed);
            // t is the time to reach the target's x, and the error is the vertical miss at that
            // moment. A negative t means the shot flies away from the target; its error equals the
            // starting best and so never wins.
            error = t < 0.0f ? 1000000.0f : std::fabs(gGravity * t * t / 2.0f - s * speed * t - ty);
        }
        if (error < bestError) {
            bestError = error;
            best = a;
        }
    }
    return best;
}

bool LogicMgr::NudgeAim(int notches)
{
    if (IsComputerTurn() || mState != STATE_AIMING)
        return true;
    Gun& gun = mBoard.GetGun();
    float step = 0.1f;
    const float g = gun.mBounceChange;
    // Single notches with the super guide get finer as the last bounce change grows: a step of 0.1
    // degrees with a change of 0.05 becomes 0.1 * 0.02 / 0.05 = 0.04. The g > 0 test also guards
    // the division.
    if (gun.mSuperGuide && g <= 1.0f && std::abs(notches) <= 1 && g > 0.0f)
        step = std::clamp(mAimStep * 0.02f / g, 0.01f, 0.1f);
    mAimStep = step;
    SetAimAngle(mAimAngle + step * PI / 180.0f * static_cast<float>(notches));
    // While this lock is above zero, ResumeMouseAim returns early, so a small mouse movement does
    // not undo the nudge.
    mInputLock = 30;
    mAimedByKeys = true;
    return true;
}

void LogicMgr::ResumeMouseAim()
{
    if (mInputLock > 0 || IsComputerTurn())
        return;
    mAimStep = 0.1f;
    // Any value above 1 fails the fine-step test in NudgeAim, so an old bounce change cannot
    // shrink the next nudge.
    mBoard.GetGun().mBounceChange = 1000.0f;
    mReaimFlag = true;
    mAimedByKeys = false;
}

bool LogicMgr::MouseMove(int x, int y)
{
    // A move reported at the very point of the last press is not taken as real movement and leaves
    // a nudged aim alone. The reset below makes this hold for one move only.
    if (x != mLastDownX || y != mLastDownY)
        ResumeMouseAim();
    mLastDownX = mLastDownY = -10000;
    return true;
}

bool LogicMgr::MouseDown(int x, int y, int button, bool fromFeed, bool fromComputer)
{
    mLastDownX = x;
    mLastDownY = y;
    if (button < 0 && mState != STATE_LEVEL_INTRO) {
        RefreshStatusLabel();
        return false;
    }
    // During a replay the player's own presses are swallowed and only those from FeedClicks act.
    if (mReplaying) {
        if (!fromFeed)
            return true;
        fromComputer = true;
    }
    if (mState == STATE_LEVEL_OVER && mEndBannerShown && mStateTicks < 100) {
        FinishBannerEffects();
        mBoard.Services().ContinueAfterLevel();
        // Moving the ticks to 100 makes the test above fail, so a second click cannot continue the
        // level end twice.
        mStateTicks = 100;
        if (mMessageTextId != 0) {
            mBoard.Texts().RemoveText(mMessageTextId);
            mMessageTextId = 0;
        }
        return true;
    }
    // Computer presses are stamped one tick earlier, for example 119 at tick 120, so FeedClicks
    // finds them due one tick sooner.
    if (!mReplaying && mState == STATE_BALL_IN_PLAY)
        mClickEvents.push_back({fromComputer ? mStateTicks - 1 : mStateTicks, false, button < 0});
    if (button > 0) {
        // The press only requests the shot; UpdateGun fires it. It is ignored on the computer's
        // turn and while the reload is running.
        if (mState == STATE_AIMING) {
            if (!IsComputerTurn() && mReloadTicks == 0)
                mFireRequested = true;
            return true;
        }
        if (mState != STATE_BALL_IN_PLAY) {
            SkipIntro();
            return true;
        }
        if (mStuckClickFlag) {
            mForceShotEnd = true;
            mStuckClickFlag = mFlightTicks > 1500;
            return true;
        }
        if (mBoard.mSlowMotion) {
            if (!mReplaying) {
                mReadyFlag = false;
                mBoard.mRampDelay = 0;
                mBoard.mRampUp = true;
            } else if (IsComputerTurn() && !fromComputer) {
                return true;
            }
        }
        if (mFlipHintFlag) {
            mFlipHintFlag = false;
            PlayerInfo* profile = mBoard.Services().GetProfile();
            if (!mReplaying && profile != nullptr && profile->mFirstShotPrompts < 100) {
                ++profile->mFirstShotPrompts;
                profile->mDirty = true;
            }
        }
        mFlippersUpFlag = true;
    }
    // Flippers come before the bomb: when this branch is taken it returns, so one click never does
    // both.
    if (PowerTurns(2) > 0 && mState != STATE_LEVEL_INTRO && !mBoard.GetGun().HasBall()) {
        FlipFlippers(true);
        return true;
    }
    if (mState == STATE_BALL_IN_PLAY && PowerTurns(11) > 0) {
        DetonateBomb();
    } else if (mState == STATE_BALL_IN_PLAY && mBoard.Services().GetAdventureProgress() == 0 && button > 0 &&
               !mFever && !mBoard.mSlowMotion && mMessageTextId == 0) {
        Gun& gun = mBoard.GetGun();
        FloatingText& t = ShowMessage(15, "You can only fire ^00FF00^one ball^oldclr^ at a time!^oldclr^", gun.GetX(),
                                      gun.GetY() + 110.0f);
        t.mColor = 0xFFFFFF;
        t.mEndTick = 200;
        t.mFadeOut = 10;
        t.mBlink = 30;
        // The kept id stops further clicks from stacking messages and lets OnShotFired remove the
        // text.
        mMessageTextId = t.mId;
        mBoard.Sounds().PlaySound(SOUND_MISS, 5);
    }
    return true;
}

bool LogicMgr::MouseUp(int button, bool fromFeed)
{
    if (!mReplaying && mState == STATE_BALL_IN_PLAY)
        mClickEvents.push_back({mStateTicks, true, button < 0});
    // Read before the flag is cleared, so a release without an earlier press does not move the
    // flippers.
    const bool wasUp = mFlippersUpFlag;
    if (button > 0)
        mFlippersUpFlag = false;
    if (IsComputerTurn() && !mReplaying && !fromFeed)
        return true;
    if (PowerTurns(2) > 0 && button > 0 && wasUp)
        FlipFlippers(false);
    RefreshStatusLabel();
    return true;
}

void LogicMgr::SkipIntro()
{
    if (mState != STATE_LEVEL_INTRO)
        return;
    mIntroSkipped = true;
    for (auto& peg : mAllPegs)
        if (peg->mVisible)
            peg->mRevealed = true;
    if (mBoard.IsIntroRunning())
        mBoard.FinishIntroCurves();
    RemoveMessageTexts();
    if (mPegTextId != 0) {
        mBoard.Texts().RemoveText(mPegTextId);
        mPegTextId = 0;
    }
    mBoard.Hud().ShowScoresNow();
    mBoard.Hud().SetBalls(mBalls[Cur()]);
}

// Delivers at most one due click per call, the first in list order; two clicks for tick 40
// therefore need two calls. The event is copied before erase destroys it, and the loop must end
// there because its iterator is no longer valid.
void LogicMgr::FeedClicks()
{
    for (auto it = mClickEvents.begin(); it != mClickEvents.end(); ++it) {
        if (it->mTick > mStateTicks)
            continue;
        const ClickEvent event = *it;
        mClickEvents.erase(it);
        if (event.mReleased)
            MouseUp(event.mRight ? -1 : 1, true);
        else
            MouseDown(0, 0, event.mRight ? -1 : 1, true, false);
        return;
    }
}

void LogicMgr::UpdateGun()
{
    Gun& gun = mBoard.GetGun();
    if (mReaimFlag && !mReplaying) {
        // Cleared even when a dialog blocks the aiming, so that request is dropped, not postponed.
        mReaimFlag = false;
        if (!mBoard.EndLevelDialogInManager() && !mBoard.mDialogOpen)
            AimAtMouse(false);
    }
    // SetAngle must stay the first operand: it turns the launcher on every call, whatever the
    // ember conditions say.
    if (gun.SetAngle(mAimAngle, false) && gun.HasBall() && PowerTurns(12) > 0 && mState == STATE_AIMING) {
        // Embers come off faster while the launcher still swings far from the aim.
        float behind = std::fabs(gun.mTargetAngle - gun.mAngle) * 180.0f / 3.14159265f;
        if (behind > 180.0f)
            behind = 360.0f - behind;
        const int period = behind > 3.0f ? 5 : 10;
        if (mBoard.mStepCounter % period == 0) {
            const Ball& loaded = *gun.mLoadedBall;
            Effect& ember = mBoard.Effects().AddEffect(EFFECT_EMBER, loaded.mPos.x, loaded.mPos.y, 0, false);
            ember.mVy = -1.0f;
            ember.mEndTick = 100;
            ember.mGravity = 0.5f * gGravity;
        }
    }
    if (gun.mLoadedBall && gun.mLoadedBall->mSparkState)
        mPowerTarget = gun.PredictPath();
    else
        mPowerTarget = nullptr;
    // Requests made during the delay are discarded, so an impatient second click does not queue
    // another shot.
    if (mFireDelay > 0) {
        --mFireDelay;
        mFireRequested = false;
    } else if (mFireRequested) {
        mFireRequested = false;
        mFiring = true;
        mFireMouseX = mBoard.Services().GetMouseX();
        mFireMouseY = mBoard.Services().GetMouseY();
        if (PowerTurns(7) <= 0) {
            // Must be set before MaybeAssist, because RunAssistSearch derives its step budget from
            // it.
            mFireDelay = 8;
            mAssistFound = MaybeAssist();
            return;
        }
    }
    if (mFireDelay != 0 || !mFiring)
        return;
    // The launcher fires once it has finished turning to the aim.
    const bool ready = gun.HasBall() && gun.mAngle == gun.mTargetAngle;
    // mFiring stays set here, so the shot is tried again on later calls until the launcher is
    // ready.
    if (!ready || mBoard.IsHeldStep() || mState == STATE_ZEN_SEARCH)
        return;
    // Saved before the branch below switches the guide on, so it holds what the player actually
    // saw.
    mGuideShownAtFire = gun.mSuperGuide;
    if (PowerTurns(7) > 0) {
        SetState(STATE_ZEN_SEARCH);
        gun.SetSuperGuide(true);
        gun.SetAngle(mAimAngle, true);
        gun.PredictPath();
        return;
    }
    const bool assisted = mAssistFound;
    mFiring = mFireRequested = mAssistFound = false;
    mFireDelay = 0;
    RefPtr<Ball> ball = gun.Fire();
    // Without a ball nothing is counted: OnShotFired, which takes the ball from the player, has
    // not run yet.
    if (!ball)
        return;
    mBoard.Broad().SortAxes();
    mBoard.AddPhysObj(ball.Get());
    OnShotFired();
    if (assisted)
        gun.SetAngle(mAimAngle, true);
    mAssistAngle = 0.0f;
    mBoard.Sounds().PlaySound(ball->mPassThrough || ball->mSparkState ? SOUND_FIREBALLSHOT : SOUND_CANNONSHOT, 1);
    mBoard.Effects().AddDebrisSpray(ball->mPos.x, ball->mPos.y, mAimAngle);
    mFirstAimFlag = false;
}

void LogicMgr::OnShotFired()
{
    mFirstContactDone = mMissedAimPoint = mCheerShown = mForceShotEnd = false;
    mLastStyleTick = -1000;
    SetState(STATE_BALL_IN_PLAY);
    mMainBallHits.clear();
    if (!mBoard.Debug().mDragEnabled && !mBoard.Services().IsScreenSaver())
        mBoard.Services().SetArrowCursor();
    ++mStats[Cur()][GameStats::SHOTS];
    for (auto& peg : mOrangeLeft)
        if (peg->GetPeg()->mPulseKind == 10)
            peg->GetPeg()->mPulseKind = 0;
    if (mMessageTextId != 0) {
        mBoard.Texts().RemoveText(mMessageTextId);
        mMessageTextId = 0;
    }
    AddBalls(-1);
    mComputerLastFlip = -1000;
    mComputerFlipRelease = mPowerTimeA = mPowerTimeB = -1;
    mShotRandomA = NextRandom();
    mShotRandomB = NextRandom();
    mBoard.Hud().ResetFeverMeter();
    mClickEvents.clear();
    mBallTrack.clear();
    // Comes last, after the ball is spent, the shot's random numbers are drawn and the click and
    // track lists are emptied.
    mBoard.PushSnapshot();
}

void LogicMgr::AddBalls(int n, bool singleDrop)
{
    int32_t& balls = mBalls[Cur()];
    // The count stops at zero. Only gains reach the display, and singleDrop announces one ball
    // there even when n is 3 and the count rises by 3.
    balls = std::max(balls + n, 0);
    // The callers play the sound of what earned the balls.
    if (n > 0)
        mBoard.Hud().AddBalls(singleDrop ? 1 : n);
}

} // namespace Lumo

namespace Lumo {

// Outside stage 0 the first try is not counted: four tries become three and give 2. In stage 0 the
// first level starts at 6, which no branch changes; later levels start at 0 and rise to 1, 2 and 3
// at two, three and four tries.
int LogicMgr::AssistBallThreshold(int tries, int stageIndex, int levelIndex)
{
    int b = 0;
    if (stageIndex != 0)
        tries -= 1;
    else
        b = levelIndex > 0 ? 0 : 6;
    if (tries >= 4 && b <= 2)
        b = 3;
    else if (tries > 2 && b < 2)
        b = 2;
    else if (tries > 1 && b == 0)
        b = 1;
    return b;
}

bool LogicMgr::MaybeAssist()
{
    if (mSuperShotTurn || mUltraShotTurn)
        return RunAssistSearch(true);
    PlayerInfo* profile = mBoard.Services().GetProfile();
    if (mBoard.mMode != 1 || profile == nullptr || profile->mAdventureCompletions > 0)
        return false;
    LevelInfo* level = mBoard.Services().GetCurrentLevelInfo();
    const int b = AssistBallThreshold(mLevelTries, mBoard.Services().GetCurrentAdventureStage(),
                                      level != nullptr ? level->mLevelIndex : 0);
    // The ball about to be fired is still in mBalls, since OnShotFired deducts it later. A
    // threshold of 2 helps with two balls left but not with three.
    return b >= mBalls[Cur()] && RunAssistSearch(true);
}

bool LogicMgr::RunAssistSearch(bool background)
{
    if (mAimedByKeys)
        return false;
    AIMgr& opponent = mBoard.Opponent();
    mAssistAngle = mAimAngle;
    opponent.mChosenDelay = 0;
    opponent.mWaitSteps = 0;
    if (background) {
        // The search must end within the fire delay; without one it runs at once.
        opponent.mStepsPerUpdate = mFireDelay > 0 ? 600 / mFireDelay : 10000;
        // With the usual delay of 8 the budget is 600 / 8 = 75 steps per update.
        opponent.StartShotSearch(mAimAngle, AIMgr::MODE_ASSIST, mFireDelay);
    } else {
        opponent.mStepsPerUpdate = 10000;
        opponent.StartShotSearch(mAimAngle, AIMgr::MODE_ZEN, -1);
        opponent.Update();
    }
    mBoard.Services().ClearUpdateBacklog();
    // The search aims the rules where it would shoot; the exchange leaves the player's own aim in aimAngle
    // and the chosen one in assistAngle.
    std::swap(mAimAngle, mAssistAngle);
    // True means that a search was started, not that it found a shot.
    return true;
}

} // namespace Lumo
