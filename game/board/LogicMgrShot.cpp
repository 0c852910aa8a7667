/*
 * Runs a shot from the first contact to the booked score, and then the end of the level.
 * ProcessContacts turns collisions into hole and peg events; PegHit lights pegs, updates the lists
 * and scores them; StateBallInPlay watches the flight until no ball is left. FinishShot then sets
 * up the result texts, ClearNextLitPeg pops the lit pegs one at a time, and StateShotEnd applies
 * bonuses or penalties before adding the shot to the player's score. Text ids, mShotScore,
 * mLitPegs and mClearCountdown carry the state between these steps. The slow motion helpers at the
 * end manage the related sounds.
 */
#include "foundation/NumberHelpers.h"
#include "foundation/PathHelpers.h"
#include "foundation/Random.h"
#include "game/data/LevelInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/DebugMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Emitter.h"
#include "game/physics/GameHost.h"
#include "game/physics/Gun.h"
#include "game/physics/Hole.h"
#include "game/physics/PegInfo.h"
#include <algorithm>
#include <cmath>

namespace Lumo {

namespace {

// Green pegs have no case of their own and score 10 like ordinary ones.
int BasePoints(int pegType)
{
    switch (pegType) {
    case 2: return 100;
    case 3: return 500;
    default: return 10;
    }
}

} // namespace

// Fewer orange pegs left means a higher factor: 16 give 1, 12 give 2, 8 give 3, 5 give 5 and 3
// give 10. The factor 100 needs none left outside clear mode, where the other pegs still have to
// go.
int LogicMgr::GetMultiplier(int a) const
{
    if (a <= 0 && !mClearMode)
        return 100;
    return a <= 3 ? 10 : a <= 6 ? 5 : a <= 10 ? 3 : a <= 15 ? 2 : 1;
}

// Takes the orange pegs present when the shot began and returns how many must be hit for the
// award: 25 need 10, 7 need 5 and 5 need 4. Below 5 the result is -1, which no hit count equals.
int LogicMgr::OrangeAttackThreshold(int t)
{
    if (t > 30)
        return 15;
    if (t > 20)
        return 10;
    if (t > 15)
        return 9;
    if (t > 10)
        return 8;
    if (t >= 7)
        return t - 2;
    if (t >= 5)
        return t - 1;
    return -1;
}

int LogicMgr::GetMusicLevel(int a)
{
    return a <= 3 ? 6 : a <= 6 ? 5 : a <= 10 ? 4 : a <= 15 ? 3 : a <= 20 ? 2 : 1;
}

// Sets defaults and returns the text so that callers can override them; a negative font selects
// 66.
FloatingText& LogicMgr::ShowMessage(int font, const std::string& text, float x, float y)
{
    FloatingText& t = mBoard.Texts().AddText();
    t.mFontId = font < 0 ? 66 : font;
    t.mX = x;
    t.mY = y;
    t.mColor = MESSAGE_COLOR;
    t.mVy = -0.1f;
    t.mShadowColor = 0;
    t.mHAlign = t.mVAlign = 0;
    t.mEndTick = 100;
    t.mLayer = 1;
    t.SetText(text);
    return t;
}

// ---- Contacts ----

void LogicMgr::ProcessContacts()
{
    // Each contact first runs the effects tied to the object's id, then goes to one handler: hole,
    // peg, bucket rim or bumper. Holes are tested first, so a hole with the id "freeball" is a
    // catch and not a rim bounce.
    Board& board = mBoard;
    // Slow motion in fever is released once every ball is at y 400 or lower on the screen and no
    // faster than 3 units per step (9 is the speed squared).
    if (mFever && board.mSlowMotion && board.mTargetScale == 0) {
        bool slow = !board.Balls().empty();
        for (auto& ball : board.Balls())
            if (ball->mPos.y < 400.0f || ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y > 9.0f)
                slow = false;
        if (slow) {
            board.mTargetScale = 1000;
            board.mScaleStep = 1;
        }
    }
    // The contacts hold counted references: a ball a hole removes stays alive to the end of the loop, and
    // its later contacts are skipped.
    const std::vector<BroadPhase::Contact> contacts = board.Broad().GetContacts();
    for (const auto& [ballObj, object] : contacts) {
        if (!ballObj || !object || ballObj->GetShapeKind() != SHAPE_BALL)
            continue;
        Ball* ball = static_cast<Ball*>(ballObj.Get());
        if (board.FindPhysObj(ball, false) == board.Objects().end())
            continue;
        if (!object->mLogic.empty())
            object->OnBallHit(ball);
        const std::string& id = object->mId;
        if (id == "flipper") {
            // The flag credits the next newly lit peg to the flippers in PegHit. Lowering
            // mFlightTicks to 500 leaves the ball at least 1000 more ticks before StateBallInPlay
            // forces an end.
            ball->mRuleFlag2 = true;
            mFlightTicks = std::min(mFlightTicks, 500);
        } else if (id == "wall") {
            // The first touch stores its tick, and touches less than 10 ticks after it are not
            // counted as further wall hits.
            if (ball->mRuleInt3 <= 0)
                ball->mRuleInt3 = mStateTicks;
            else if (mStateTicks - ball->mRuleInt3 >= 10)
                ++ball->mRuleInt4;
        } else if (id == "freeballcover" && ball->mPassThrough) {
            ball->mRuleFlag3 = true;
            if (board.mChallenge == nullptr || !board.mChallenge->mFreeballCovered)
                object->SetActive(false);
            board.Sounds().PlaySound(SOUND_FIREBALLBOUNCE, 80);
        } else if (id == "lbump") {
            board.Effects().AddBumperFlash(object.Get());
        }
        if (object->GetShapeKind() == SHAPE_HOLE) {
            OnBallInHole(static_cast<Hole*>(object.Get()), ball);
        } else if (object->GetPeg() != nullptr) {
            PegHit(ball, object.Get(), false);
        } else if (id == "freeball") {
            if (ball->mPassThrough)
                board.Sounds().PlaySound(SOUND_FIREBALLBOUNCE, 1);
            // Bounces near the side edges are ignored. A positive mRuleInt1 later tells PegHit and
            // AddFlightEffects that the ball has touched the bucket rim.
            if (ball->mPos.x > 15.0f && ball->mPos.x < Board::FIELD_WIDTH - 15.0f) {
                if (ball->mRuleInt1 <= 0)
                    ball->mRuleInt1 = mStateTicks;
                else if (mStateTicks - ball->mRuleInt1 >= 10)
                    ++ball->mRuleInt2;
            }
        } else if (id == "bumperhole") {
            ball->mRuleFlag6 = true;
        }
        // A ball rolling along the object would repeat this sound at every step, so five steps
        // without such contact are needed, except for holes.
        if (object->mSound == 4 && (ball->mStepsSinceSoftContact >= 5 || object->GetShapeKind() == SHAPE_HOLE))
            board.Sounds().PlaySound(ball->mPassThrough ? SOUND_FIREBALLBOUNCE : SOUND_BUCKETHIT, 1);
        // Set after the handlers, so PegHit can still tell whether this peg is the shot's first
        // contact.
        mFirstContactDone = true;
    }
    board.Broad().ClearContacts();
}

// Handles one hit on a peg, with secondary set when a blast, bomb or bolt caused it instead of a
// touch. Secondary hits light and score the peg in the same way, but do not count towards aim,
// flipper, long shot or streak awards. The order matters: the multiplier is read before the peg
// leaves its list, the cleared test comes after, and a green peg's power acts last.
void LogicMgr::PegHit(Ball* ball, PhysObj* object, bool secondary)
{
    PegInfo* peg = object->GetPeg();
    if (!secondary && object->GetShapeKind() == SHAPE_POLY && ball->mStepsSinceContact == 0) {
        if (mStateTicks - ball->mLastHitTick < 20) {
            // Quick successive hits on polygon pegs open a streak window that is longer for a slow
            // ball: 7 at speed 10 or more, 10 at speed 4 and 12 at rest.
            const float speed = std::min(std::sqrt(ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y), 10.0f);
            ball->mHitWindow = 7 + static_cast<int32_t>((10.0f - speed) / 2.0f);
        }
        ball->mLastHitTick = mStateTicks;
    }
    const bool wasLit = peg->mHit;
    peg->AddHit();
    // A peg that is already lit only counts the extra touch; it scores nothing and triggers
    // nothing.
    if (wasLit) {
        if (peg->mHitAge < 20)
            ball->mLastImpactSpeed = 0.0f;
        return;
    }
    ball->mLastImpactSpeed = 0.0f;
    // Hiding the peg lets this ball fly on through it; companions bounce as usual.
    if (ball->mPassThrough && !ball->mIsCompanion)
        object->SetCollidableAndVisible(false);
    ++mLevelPegHits;
    const int type = peg->mType;
    if (!secondary && ball->mBallNumber == 0) {
        if (!mFirstContactDone && mGuideShownAtFire) {
            // The mouse position is converted to field coordinates. A first peg more than 60 units
            // away (3600 is 60 squared) means the guided shot missed its aim.
            const float dx = object->GetX() - static_cast<float>(mFireMouseX - Board::FIELD_X);
            const float dy = object->GetY() - static_cast<float>(mFireMouseY - Board::FIELD_Y);
            if (dx * dx + dy * dy > 3600.0f)
                mMissedAimPoint = true;
        }
        CheckLongShots(ball, object);
        if (ball->mRuleFlag2) {
            ball->mRuleFlag2 = false;
            // Testing for equality gives the award once, at the fourth such peg.
            if (++mFlipperPegHits == 4)
                AwardStyleShot(1, object->GetX(), object->GetY());
        }
    }
    if (!secondary && ball->mHitWindow > 0) {
        // Twelve hits in a row earn the award. The cheer comes at 16 for about one shot in five,
        // chosen by mShotRandomA, and at 20 in any case.
        const int streak = ++ball->mHitStreak;
        if (streak == 12)
            AwardStyleShot(2, object->GetX(), object->GetY());
        else if ((streak == 16 && mShotRandomA % 100 < 20) || streak == 20)
            ShowCheer();
    }
    // A newly lit peg guarantees at least 500 more ticks before the flight limit of 1500.
    mFlightTicks = std::min(mFlightTicks, 1000);
    // The peg being hit is still counted here, so it scores with the old factor: the eleventh-last
    // orange peg scores double, and the next one triple.
    mMultiplier = GetMultiplier(OrangeLeftCount());
    peg->SetHit(true);
    peg->StartGlow(0);
    if (!object->mId.empty())
        for (auto& emitter : mBoard.mEmitters)
            if (static_cast<Emitter*>(emitter.Get())->mTriggerObj == object->mId)
                static_cast<Emitter*>(emitter.Get())->Trigger();
    // Serves as the key for the erasures and keeps the peg alive until mLitPegs holds it.
    RefPtr<PhysObj> keep(object);
    if (type == 2) {
        mOrangeHitFlag = true;
        mBoard.Hud().StartTopBarBlink();
        mOrangeLeft.erase(keep);
        ++mOrangeHitsThisShot;
        // The peg has just left mOrangeLeft, so hits plus those remaining again gives the number
        // at the start of the shot.
        if (OrangeAttackThreshold(mOrangeHitsThisShot + OrangeLeftCount()) == mOrangeHitsThisShot)
            AwardStyleShot(3, object->GetX(), object->GetY());
        if (OrangeLeftCount() == 15 || OrangeLeftCount() == 5)
            mBoard.Services().SetMusicPitch(0);
        // The level only rises, so the music does not fall back if the orange count grows again.
        const int level = GetMusicLevel(OrangeLeftCount());
        if (level > mMusicLevel)
            mBoard.Services().SetMusicLevel(level);
        mMusicLevel = std::max(mMusicLevel, level);
    } else {
        mOthersLeft.erase(keep);
    }
    if (!mTwoPlayers && mOrangeLeft.empty() && mOthersLeft.empty()) {
        mAllPegsCleared = true;
        if (mFever || mMainBallHits.size() >= 2) {
            // The style award needs two or more recorded main ball hits, at least one of them on
            // an orange peg.
            const bool cool = mMainBallHits.size() >= 2 &&
                              std::any_of(mMainBallHits.begin(), mMainBallHits.end(),
                                          [](const MainBallHit& hit) { return hit.mPegType == 2; });
            if (cool)
                AwardStyleShot(4, ball->mPos.x, ball->mPos.y - 10.0f);
            if (mFever)
                ShowFeverBanner(cool ? 30 : 10);
        }
    }
    int v = BasePoints(type);
    // At the factor 100 a purple peg counts like an orange one, giving 10000 instead of 50000.
    if (mMultiplier >= 100 && v >= 500)
        v = 100;
    const int q = v * mMultiplier;
    mPegPointSum += q;
    // Keeps the shot score equal to the point sum times the number of pegs, leaving bonuses aside.
    // A first peg of 10 adds 10; a second of 100 adds 100 * 1 + 110 = 210, for 220 or 110 * 2.
    // This works because mShotPegHits is raised only afterwards.
    AddScore(q * mShotPegHits + mPegPointSum);
    mLitPegs.push_back(keep);
    ++mShotPegHits;
    FloatingText& text = mBoard.Texts().AddText();
    text.mFontId = mFever ? 15 : 66;
    text.mColor = MESSAGE_COLOR;
    text.mX = object->GetX();
    // A round peg's value sits at its lower edge.
    text.mY = object->GetY() + (object->GetShapeKind() == SHAPE_ROUND ? static_cast<Ball*>(object)->mRadius : 0.0f);
    if (mFever) {
        text.AddScaleKey(0, 0.2f);
        text.AddScaleKey(10, 1.6f);
        text.AddScaleKey(12, 1.3f);
        mBoard.Effects().AddSmallBurst(text.mX, text.mY);
    }
    text.mVy = 0.0f;
    text.mEndTick = 50;
    text.mVAlign = -1;
    text.mFadeOut = 10;
    text.SetText(std::to_string(q));
    mPegTextId = text.mId;
    // Notes how many balls the player had when this many pegs were left, with the index kept
    // inside the array.
    if (const int left = RequiredPegsLeft(); type == 2 && left < LevelStats::ORANGE_MARK_COUNT)
        mLevelStats.mOrangeMarks[left] = mBalls[Cur()];
    if (type == 3) {
        FloatingText& boost = ShowMessage(66, "Point Boost!", object->GetX(), object->GetY());
        boost.mVy = -0.5f;
        boost.mColor = 0xFF88FF;
        boost.mAge = -35;
        boost.mFadeOut = 10;
        mBoard.Sounds().PlaySound(SOUND_POINTBOOST, 1);
    }
    if (!secondary) {
        mBoard.Sounds().AddSound(0, 1, mShotScore < 25000 ? SOUND_PEGHIT : SOUND_PEGHIT2,
                                 static_cast<float>(mShotPegHits - 12), -1.0f);
        if (mShotScore >= 75000)
            mBoard.Sounds().AddSound(0, 1, SOUND_PEGHIT3, 0.0f, -1.0f);
    }
    // The mFever test makes this happen once. Both awards are given before StartFever changes the
    // state.
    if (!mFever && IsLevelCleared(true)) {
        AddLastPegCelebration(object->GetX(), object->GetY());
        if (mBoard.Balls().size() == 2)
            AwardStyleShot(5, object->GetX(), object->GetY());
        else if (ball->mRuleInt1 > 0)
            AwardStyleShot(11, object->GetX(), object->GetY());
        StartFever();
    }
    // Without an mFever test, this also applies when the last ordinary peg falls during fever,
    // raising the fever holes to 100000.
    if (!mTwoPlayers && mOrangeLeft.empty() && mOthersLeft.empty())
        for (auto& other : mBoard.Objects())
            if (other->GetType() == 8 && other->mId == "fever")
                static_cast<Hole*>(other.Get())->mScore = 100000;
    // The electric ball's first peg sends its bolt to the rod before a green peg's power acts, the order
    // in which the computer foresees it.
    if (ball->mSparkState && !secondary) {
        // Switched off before the strike, so that hits caused by the bolt find the charge already
        // spent.
        ball->SetSparkState(false);
        StrikeBolt(ball, object);
    }
    if (type == 4) {
        // Counted before TriggerPower, which uses the number to recognise the second green peg and
        // to select the slot prize.
        ++mGreensHitThisShot;
        mGreenEverHit = mGreenHitFlag = true;
        TriggerPower(ball, object);
    }
    // A secondary hit skips the bolt above but still uses up the charge.
    if (ball->mSparkState)
        ball->SetSparkState(false);
}

// The hole's score is added first, whatever follows. The ball is then removed, unless it warps to
// another hole or carries mRuleFlag5 into a fever hole.
void LogicMgr::OnBallInHole(Hole* hole, Ball* ball)
{
    AddScore(hole->mScore);
    if (hole->GetWarpTarget() != nullptr) {
        Effect& shrink = mBoard.Effects().AddEffect(Effect::BALL_SHRINK, ball->mPos.x, ball->mPos.y, 0, false);
        shrink.mEndTick = 10;
        shrink.mObj1 = ball;
        shrink.mObj2 = hole;
        shrink.mVx = ball->mVel.x;
        shrink.mVy = ball->mVel.y;
        // The ball is held for 10 steps, the same length as the shrinking effect.
        ball->HoldIn(hole->GetWarpTarget(), 10);
        return;
    }
    if (hole->mId == "freeball") {
        AwardFreeBall(hole, ball);
    } else if (hole->mId == "fever") {
        // Doubling affects only the size of the display, as the plain score was already added:
        // 100000 gives the largest fireworks, and so does 50000 with two players.
        const int value = mTwoPlayers ? hole->mScore * 2 : hole->mScore;
        const int size = value <= 10000 ? 0 : value <= 50000 ? 1 : 2;
        mBoard.Sounds().PlaySound(size == 2 ? SOUND_FIREWORKS2 : SOUND_FIREWORKS1, 1);
        mBoard.Effects().AddFeverFireworks(hole->GetX(), hole->GetY(), size);
        if (ball->mRuleFlag5)
            return;
    }
    mBoard.RemovePhysObj(ball);
}

// Sends eight sparkles out 45 degrees apart. The x and y speeds use separate random factors, so
// each path strays a little from its exact angle.
void LogicMgr::AddLastPegCelebration(float x, float y)
{
    mBoard.Effects().AddLargeBurst(x, y);
    mBoard.Sounds().PlaySound(SOUND_FEVERHIT, 1);
    for (int i = 0; i < 8; ++i) {
        const double a = i * 45 * 3.14159265358979323846 / 180.0;
        Effect& sparkle = mBoard.Effects().AddEffect(EFFECT_PEG_SPARKLE, x, y, 0, false);
        sparkle.mVx = static_cast<float>((0.75 + (NextRandom() % 10) / 20.0) * 4.0 * std::cos(a));
        sparkle.mVy = static_cast<float>((0.75 + (NextRandom() % 10) / 20.0) * 4.0 * std::sin(a));
        sparkle.mEndTick = 1000;
        sparkle.mGravity = gGravity;
    }
}

// Adds to the shot's score and rewards each threshold crossed on the way. Going from 20000 to
// 80000 passes both 25000 and 75000 and gives two rewards. Once the level is cleared, points still
// count but earn no more balls.
void LogicMgr::AddScore(int points)
{
    const int old = mShotScore;
    mShotScore += points;
    if (IsLevelCleared(false))
        return;
    const bool noFreeballs = mBoard.mChallenge != nullptr && mBoard.mChallenge->mNoFreeballs;
    static const int THRESHOLDS[3] = {25000, 75000, 125000};
    // The handles are bound while the game loads, so they are read here each time.
    const int SOUNDS[3] = {SOUND_EXTRABALL, SOUND_EXTRABALL2, SOUND_EXTRABALL3};
    for (int i = 0; i < 3; ++i) {
        const int t = THRESHOLDS[i];
        // Reaching a threshold exactly counts as crossing it, and starting from it does not, so
        // one threshold pays at most once while the score rises.
        if (!(old < t && t <= mShotScore))
            continue;
        // The display's free-ball indicator shows what was reached; the tube's ball count makes way for it.
        mBoard.Hud().mMeterPeak = mShotScore;
        mBoard.Hud().StartFreeBallIndicator();
        // With two players the reward is a style shot instead of a ball.
        if (mTwoPlayers)
            AwardStyleShot(19, 100.0f, 88.0f);
        else if (!noFreeballs)
            AddBalls(1);
        if (!noFreeballs) {
            mBoard.Sounds().PlaySound(SOUNDS[i], 1);
            ++mStats[Cur()][GameStats::FREE_BALLS + 1 + i];
            mScoreFreeBallFlag = true;
        }
    }
}

// The total cannot drop below zero: a deduction of 500 from 300 becomes 300. The challenge score
// receives the same limited change, for the first player only.
void LogicMgr::ApplyScoreDelta(int delta)
{
    int32_t& score = mScore[Cur()];
    if (delta < 0 && score + delta < 0)
        delta = -score;
    score += delta;
    if (Cur() == 0)
        mBoard.mChallengeScore += delta;
}

// ---- The flight and the shot's end ----

void LogicMgr::StateBallInPlay()
{
    ++mFlightTicks;
    // A flight of 1500 ticks is treated as stuck. Setting the counter back to 500 gives the next
    // forced attempt another 1000 ticks.
    if (mFlightTicks >= 1500 && (mFlightTicks - 1500) % 700 == 0) {
        mForceShotEnd = true;
        mFlightTicks = 500;
    }
    if (IsComputerTurn() && !mReplaying) {
        if (PowerTurns(2) > 0)
            ComputerFlippers();
        else if (mStateTicks == mComputerClickTick)
            MouseDown(0, 0, 1, true, true);
    }
    // The lift uses up its budget only while the flippers are up; y grows downwards, so lowering
    // the vertical speed pushes the ball upwards.
    if (mFlippersUpFlag && mFloatTicks > 0) {
        --mFloatTicks;
        for (auto& ball : mBoard.Balls())
            ball->mVel.y -= 2.0f * gGravity;
    }
    if (mSpareCountdown != 0)
        --mSpareCountdown;
    if (!mBoard.Balls().empty()) {
        TrackBalls();
        AddFlightEffects();
        CheckBallsSettled();
    } else if (mClearCountdown == 0) {
        // Reached when no ball is left and no peg clearing is still counting down.
        FinishShot();
    }
}

// Works as a small hold and release cycle: while a release is scheduled nothing else is
// considered, and after it at least 50 ticks pass before the next flip.
void LogicMgr::ComputerFlippers()
{
    if (mComputerFlipRelease >= 0) {
        if (mStateTicks == mComputerFlipRelease) {
            MouseUp(1, true);
            mComputerFlipRelease = -1;
            mComputerLastFlip = mStateTicks;
        }
        return;
    }
    if (mStateTicks - mComputerLastFlip < 50)
        return;
    const float ox = static_cast<float>(Board::FIELD_X), oy = static_cast<float>(Board::FIELD_Y);
    for (auto& ball : mBoard.Balls()) {
        const float x = ball->mPos.x, y = ball->mPos.y;
        // The limits are in screen coordinates, so the field's offset is subtracted. Only balls
        // low down and near the left or right flipper matter.
        if (!(y > 400.0f - oy && y < 550.0f - oy && (x > 640.0f - ox || x < 170.0f - ox)))
            continue;
        const float s = ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y;
        const bool flippedBefore = mComputerLastFlip >= 0;
        // The value s is the squared speed, so faster balls are more likely to get a reaction, and
        // a repeated flip is less likely than the first. A chance of 10 accepts rolls 0 to 10,
        // which is 11 in 100.
        const int chance = s < 6.0f ? (flippedBefore ? 2 : 10) : s <= 10.0f ? (flippedBefore ? 5 : 20) : (flippedBefore ? 10 : 40);
        if (chance < NextRandom() % 100)
            continue;
        const float vx = ball->mVel.x;
        // A ball far out, or not clearly moving inwards, may have the flipper held longer: 5 ticks
        // normally, sometimes 55 or 105.
        const bool longHold = x < 170.0f - ox ? (x < 130.0f - ox || vx <= 0.2f) : (x > 680.0f - ox || vx >= -0.2f);
        mComputerLastFlip = mStateTicks;
        MouseDown(0, 0, 1, true, true);
        mComputerFlipRelease = mStateTicks + 5;
        if (longHold) {
            const int r = NextRandom() % 100;
            mComputerFlipRelease += r < 10 ? 100 : r < 40 ? 50 : 0;
        }
        return;
    }
}

// Records position and speed during a live shot, and puts the balls back on the recorded path
// during a replay. A replay reads the track from its back, so the earliest tick must be stored
// last by then.
void LogicMgr::TrackBalls()
{
    for (auto& ball : mBoard.Balls()) {
        if (!mReplaying) {
            if (mBallTrack.size() < MAX_BALL_TRACK)
                mBallTrack.push_back(
                    {mStateTicks, ball->mBallNumber, ball->mPos.x, ball->mPos.y, ball->mVel.x, ball->mVel.y, false});
            continue;
        }
        // In a zen turn the recorded ticks are applied one tick later.
        const int d = mZenTurnFlag ? 1 : 0;
        while (!mBallTrack.empty() && mBallTrack.back().mTick + d < mStateTicks)
            mBallTrack.pop_back();
        // Matching entries are not removed here, because several balls may have entries for the
        // same tick.
        for (auto it = mBallTrack.rbegin(); it != mBallTrack.rend() && it->mTick + d <= mStateTicks; ++it)
            if (it->mBallId == ball->mBallNumber) {
                ball->mPos = {it->mX, it->mY};
                ball->mVel = {it->mVx, it->mVy};
                ball->UpdateBounds();
                break;
            }
    }
    // Needs at least one ball, which StateBallInPlay has checked. Positions outside the field are
    // ignored, so the last one inside it is remembered.
    const Ball& first = *mBoard.Balls().front();
    if (first.mPos.x > 0.0f && first.mPos.x < 640.0f && first.mPos.y > 0.0f && first.mPos.y < 520.0f) {
        mLastBallX = first.mPos.x;
        mLastBallY = first.mPos.y;
    }
}

void LogicMgr::AddFlightEffects()
{
    const bool accelerated = GetGameHost().Is3DAccelerated();
    for (auto& ball : mBoard.Balls()) {
        if (ball->mCaptureSteps > 0)
            continue;
        // After a rim contact this keeps the smallest y, which is the highest point the ball has
        // reached since.
        if (ball->mRuleInt1 > 0)
            ball->mRuleInt5 = std::min(ball->mRuleInt5, static_cast<int32_t>(ball->mPos.y));
        if (!ball->mPassThrough) {
            AddBallTrails(*ball);
            continue;
        }
        EffectMgr& effects = mBoard.Effects();
        if (accelerated) {
            Effect& flame = effects.AddEffect(EFFECT_FIREBALL_FLAME, ball->mPos.x, ball->mPos.y, 0, false);
            flame.mEndTick = 60;
            flame.mIParam1 = NextRandom() % 360;
            continue;
        }
        // Without the flames a slow fireball sheds fewer embers, so it does not smother itself.
        const float speed2 = ball->mVel.x * ball->mVel.x + ball->mVel.y * ball->mVel.y;
        const int period = speed2 < 1.0f ? 30 : speed2 < 4.0f ? 12 : 6;
        if (mStateTicks % period != 0)
            continue;
        Effect& ember = effects.AddEffect(EFFECT_EMBER, ball->mPos.x, ball->mPos.y, 0, false);
        ember.mEndTick = 100;
        ember.mGravity = 0.5f * gGravity;
        // The y speed is negated because the screen's y axis points down; a quarter turn is then
        // added to the direction of travel.
        ember.mFParam1 = std::atan2(-ball->mVel.y, ball->mVel.x) + 3.14159265f / 2.0f;
    }
}

// Frees balls that rest on lit pegs by starting to pop those pegs during the flight. Normally a
// ball that has been stuck for fewer than 50 steps prevents this; mForceShotEnd skips that test
// once.
void LogicMgr::CheckBallsSettled()
{
    if (mClearCountdown != 0)
        return;
    if (mForceShotEnd) {
        mForceShotEnd = false;
    } else {
        for (auto& ball : mBoard.Balls())
            if (!ball->mIsRound && ball->mStuckSteps < 50)
                return;
    }
    for (auto& ball : mBoard.Balls())
        ball->mStuckSteps = 0;
    // No peg can be popped to free the balls, so they are taken off and the next update finishes
    // the shot.
    if (mLitPegs.empty()) {
        mBoard.RemoveBalls();
        return;
    }
    // Pegs already popped in this shot stay counted: 8 hits with 5 still lit start from 3.
    mClearedCount = mShotPegHits - static_cast<int>(mLitPegs.size());
    mPendingClears = 0;
    ClearNextLitPeg();
}

bool LogicMgr::NoOrangePenaltyApplies() const
{
    return !mOrangeHitFlag &&
           (mTwoPlayers || (mBoard.mChallenge != nullptr && mBoard.mChallenge->mScorePenaltyForNoOrange != 0));
}

// Closes the flight and prepares the result display; the score itself is booked later by
// StateShotEnd.
void LogicMgr::FinishShot()
{
    mBoard.Characters().SetGlowingEyes(false);
    if (IsComputerTurn() && PowerTurns(2) > 0 && mComputerFlipRelease >= 0)
        FlipFlippers(false);
    mBoard.SetSlowMotion(false, Board::NORMAL_TIME_SCALE);
    // A replayed shot already carries its part: appending again would grow the snapshot each time.
    if (!mReplaying)
        SaveReplayState();
    // The extender skips the end of the shot and goes straight to reloading, so the points and lit
    // pegs stay as they are.
    if (mShotExtenderPending && !mFever) {
        if (mPegTextId != 0)
            mBoard.Texts().RemoveText(mPegTextId);
        mPegTextId = 0;
        Gun& gun = mBoard.GetGun();
        FloatingText& t = ShowMessage(66, "Shot Extender!", gun.GetX(), gun.GetY() + 60.0f);
        t.mVy = 0.0f;
        t.mEndTick = 200;
        t.mBlink = 120;
        mShotExtenderPending = false;
        // A ball is added when none is left, or when a single player's shot has reached 25000.
        if (mBalls[Cur()] <= 0 || (!mTwoPlayers && mShotScore >= 25000))
            AddBalls(1);
        mStatusLabel = "ShotExtender";
        SetState(STATE_RELOAD_WAIT);
        return;
    }
    mBoard.Hud().FlashFeverMeter();
    SetState(STATE_SHOT_END);
    for (int32_t* id : {&mPegTextId, &mMessageTextId})
        if (*id != 0) {
            mBoard.Texts().RemoveText(*id);
            *id = 0;
        }
    if ((mPegPointSum != 0 || mTwoPlayers) && !mFever) {
        const bool penalty = NoOrangePenaltyApplies();
        std::string line1, line2;
        int age = 0;
        if (penalty) {
            line1 = "No Orange";
            const int pct = mBoard.mChallenge != nullptr ? mBoard.mChallenge->mScorePenaltyForNoOrange : 0;
            line2 = pct != 0 ? std::to_string(pct) + "%" : "-25%";
            // Keeps the penalty lines waiting until StateShotEnd sets their age, after the pegs
            // have been cleared.
            age = -1000;
        } else {
            line1 = FormatThousands(mPegPointSum) + " x Pegs\n";
        }
        for (int line = 0; line < 2; ++line) {
            FloatingText& t = mBoard.Texts().AddText();
            t.mFontId = line == 0 ? 15 : 67;
            t.mColor = MESSAGE_COLOR;
            t.mX = 330.0f;
            t.mY = line == 0 ? 150.0f : 170.0f;
            t.mVy = 0.0f;
            t.mVAlign = -1;
            t.mEndTick = 100000;
            t.mFadeIn = 20;
            t.mAge = age;
            t.SetText(line == 0 ? line1 : line2);
            (line == 0 ? mPegTextId : mValueTextId) = t.mId;
        }
        ShowStylePointsText(330.0f, 170.0f);
    }
    // Replaces the running count with the pegs that are really lit or gone.
    int counted = 0;
    for (auto& peg : mAllPegs)
        if (peg->GetPeg()->mHit || !peg->mVisible)
            ++counted;
    mLevelPegHits = counted;
    if (IsLevelCleared(false)) {
        // Once the level is cleared, the pegs that were not hit join the list, so they are popped
        // along with the lit ones.
        mLitPegs.insert(mLitPegs.end(), mOthersLeft.begin(), mOthersLeft.end());
        mOthersLeft.clear();
    }
    if (mShotPegHits > 0) {
        mClearedCount = 0;
        // Pegs popped during the flight still have to appear in the tally: with 10 hits and 6
        // still lit, the other 4 become pending clears. The leftover pegs added above can make the
        // difference negative, hence the lower limit of 0.
        const int unlit = mShotPegHits - static_cast<int>(mLitPegs.size());
        if (NoOrangePenaltyApplies()) {
            mClearCountdown = 25;
            mClearedCount = unlit;
        } else {
            mPendingClears = std::max(0, unlit);
            mClearCountdown = 50;
        }
    }
}

// Counts one peg per call, pending ones first, since those have no peg left to remove. Each call
// sets the countdown for the next while something remains.
void LogicMgr::ClearNextLitPeg()
{
    if (mLitPegs.empty() && mPendingClears <= 0)
        return;
    int e = 0;
    if (mPendingClears <= 0) {
        RefPtr<PhysObj> peg = mLitPegs.front();
        mLastClearX = peg->GetX();
        mLastClearY = peg->GetY();
        // A peg that a passing fireball has already hidden is counted without a pop animation.
        if (peg->mVisible) {
            peg->GetPeg()->StartGlow(1);
            peg->mRemoval = 4;
        }
        mLitPegs.pop_front();
        e = static_cast<int>(mLitPegs.size());
    } else {
        --mPendingClears;
        e = static_cast<int>(mLitPegs.size()) + mPendingClears;
    }
    // The more pegs remain, the faster they go: 5 ticks apart below 30, 3 at 55 and 1 from 80
    // upwards.
    if (e > 0)
        mClearCountdown = e >= 80 ? 1 : e < 30 ? 5 : 8 - e / 10;
    mBoard.Sounds().PlaySound(SOUND_PEGPOP, 10);
    ++mClearedCount;
    if (FloatingText* value = mBoard.Texts().FindText(mValueTextId)) {
        int m = mShotPegHits - static_cast<int>(mLitPegs.size()) - mPendingClears;
        // When leftover pegs are popped too, the cleared count can exceed the hits, so it is
        // limited to the shot's own pegs.
        if (mOrangeHitFlag)
            m = std::min(mShotPegHits, mClearedCount);
        m = std::max(m, 1);
        if ((mOrangeHitFlag || !mTwoPlayers) && !mFever) {
            // Any extra score is shown from the beginning and only the peg product grows. With 3
            // hits, a sum of 120 and a score of 360, the second peg shows 240.
            value->SetText(FormatThousands(std::max(0, mShotScore - mShotPegHits * mPegPointSum) + m * mPegPointSum));
            if (FloatingText* pegText = mBoard.Texts().FindText(mPegTextId))
                pegText->SetText(FormatThousands(mPegPointSum) + " x " + std::to_string(m) +
                                 (m == 1 ? " Peg" : " Pegs"));
        } else if (mTwoPlayers && !mOrangeHitFlag) {
            for (int32_t id : {mPegTextId, mValueTextId, mStylePointsTextId})
                if (FloatingText* t = mBoard.Texts().FindText(id))
                    t->mAge = -1000;
        }
    }
    // The board has just changed, so a resting ball gets time to fall before the next peg is
    // taken.
    mFlightTicks = std::min(mFlightTicks, 500);
    for (auto& ball : mBoard.Balls())
        ball->mStuckSteps = 0;
}

// The text is made in advance but held back by its very low age until StateShotEnd releases it.
// With two players, style points need an orange hit.
void LogicMgr::ShowStylePointsText(float x, float y)
{
    if (!(mOrangeHitFlag || !mTwoPlayers) || mStylePoints <= 0)
        return;
    FloatingText& t = mBoard.Texts().AddText();
    t.mFontId = 15;
    t.mX = x;
    t.mY = y + 30.0f;
    t.mVy = 0.0f;
    t.mVAlign = -1;
    t.mEndTick = 100000;
    t.mFadeIn = 20;
    t.mAge = -10000;
    t.mColor = 0x890088;
    t.SetText(std::string(1, '+').append(FormatThousands(mStylePoints)).append(" Style Points"));
    mStylePointsTextId = t.mId;
}

// A percentage of 0 means the standard deduction of 25. The amount is rounded down to a multiple
// of 5: a score of 1010 loses 250. A positive percentage returns a gain.
int LogicMgr::PenaltyDeduction(int score, int percent)
{
    const double f = percent != 0 ? percent / 100.0 : -0.25;
    const int magnitude = 5 * static_cast<int>(std::floor(std::fabs(f) * score / 5.0));
    return f < 0 ? -magnitude : magnitude;
}

// Runs every tick and returns early until each stage is done: the fever count, peg clearing, bonus
// banners, then the penalty or coin toss, and finally the booking.
void LogicMgr::StateShotEnd()
{
    if (mFever && CountUpScore())
        return;
    if (mClearCountdown != 0)
        return;
    if (mSuperShotTurn && mSuperBannerTicks == 0 && (!mTwoPlayers || mOrangeHitFlag))
        mSuperBannerTicks = 1;
    if (mTripleScoreTurn && mTripleBannerTicks == 0 && (!mTwoPlayers || mOrangeHitFlag))
        mTripleBannerTicks = 1;
    // The banners run one after the other and apply their bonus at tick 75, so they multiply. A
    // score of 1000 becomes 1250 with a super shot and then 3750 when tripled.
    for (int32_t* ticks : {&mSuperBannerTicks, &mTripleBannerTicks}) {
        if (*ticks < 1 || *ticks > 124)
            continue;
        if (++*ticks == 75)
            if (FloatingText* value = mBoard.Texts().FindText(mValueTextId)) {
                std::string label;
                if (ticks == &mTripleBannerTicks) {
                    AddScore(2 * mShotScore);
                    label = "Score Tripled!";
                } else if (mUltraShotTurn) {
                    AddScore(mShotScore / 2);
                    label = "Ultra shot! +50%";
                } else {
                    // Dividing by 20 before multiplying by 5 keeps the bonus a multiple of 5: 1030
                    // gives 255.
                    AddScore((mShotScore / 20) * 5);
                    label = "Super shot! +25%";
                }
                if (FloatingText* pegText = mBoard.Texts().FindText(mPegTextId))
                    pegText->SetText(label);
                mShownShotScore = mShotScore;
                value->SetText(FormatThousands(mShotScore));
            }
        return;
    }
    const bool penalty = NoOrangePenaltyApplies();
    if (penalty) {
        const int pct = mBoard.mChallenge != nullptr ? mBoard.mChallenge->mScorePenaltyForNoOrange : 0;
        for (int32_t id : {mPegTextId, mValueTextId, mStylePointsTextId})
            if (FloatingText* t = mBoard.Texts().FindText(id))
                t->mAge = mShotPegHits > 0 ? -30 : 0;
        // A challenge may turn the deduction into a bonus; that one does not sound like a penalty.
        mBoard.Sounds().PlaySoundDelayed(pct > 0 ? SOUND_SKILLSHOT : SOUND_PENALTY, mShotPegHits > 0 ? 30 : 1);
        // Both are zeroed, so the booking further down adds nothing beyond the deduction.
        mShotScore = mStylePoints = 0;
        const int deduction = PenaltyDeduction(mScore[Cur()], pct);
        if (deduction != 0)
            ApplyScoreDelta(deduction);
    } else if (mShotScore <= 0 && mShotPegHits == 0 && !mTwoPlayers && !mBucketCatchFlag &&
               !(mBoard.mChallenge != nullptr && mBoard.mChallenge->mNoFreeballs)) {
        // A lone player whose shot hit no peg, scored nothing and missed the bucket gets a coin
        // toss, unless the challenge forbids free balls.
        mBoard.Sounds().PlaySound(SOUND_COINSPIN, 1);
        mBoard.Hud().InitMeterState();
        mBoard.Effects().AddCoinToss(325.0f, 280.0f, CoinTossWon());
        mCoinTossFlag = true;
        SetState(STATE_COIN_TOSS);
        return;
    }
    GameStats& stats = mStats[Cur()];
    if (mFever)
        stats[GameStats::FEVER_SHOT] = mShotScore;
    else
        stats.UpdateBest(mShotScore);
    mBoard.mLastShotScore = mShotScore + mStylePoints;
    mStyleTotal += mStylePoints;
    ApplyScoreDelta(mShotScore + mStylePoints);
    if (mFever)
        mBoard.Effects().EndFeverEffects();
    FloatingText* stylePoints = mBoard.Texts().FindText(mStylePointsTextId);
    // The result stays 30 ticks longer when there is a style line to read as well.
    const int h = stylePoints != nullptr ? 130 : 100;
    if (FloatingText* value = mBoard.Texts().FindText(mValueTextId)) {
        const int delay = value->mAge < 0 ? -value->mAge : 0;
        // Ages count from the text's start: a text shown since the shot ended (the clearing of its pegs
        // takes a while) holds, flies and ends counted from now, not from ticks it has already passed.
        const int from = std::max(value->mAge, 0);
        // The path counts from now but scale keys count from the text's start. At age 200 with h =
        // 100 the pause is 100 while the keys are 300 and 310; at age -30 both start at 130.
        value->AddPathPause(h + delay);
        value->AddPathPoint(Cur() == 0 ? 170 : 530, -60, 10);
        value->AddScaleKey(from + h + delay, 1.0f);
        value->AddScaleKey(from + h + delay + 10, 0.5f);
        value->mEndTick = from + h + delay + 10;
        // The counting is delayed until the value has flown off to the player's side.
        mBoard.Hud().SetCountUpDelay(h + delay + 10);
        if (FloatingText* pegText = mBoard.Texts().FindText(mPegTextId))
            pegText->mEndTick = std::max(pegText->mAge, 0) + h + delay;
    }
    // Booked even without a value text: left as it was made, the text would wait hidden and then
    // stand on the board for minutes.
    if (stylePoints != nullptr) {
        // Appears after 20 ticks, waits, and flies off in the same direction as the value; with h
        // = 130 it shrinks between 110 and 120.
        stylePoints->mAge = -20;
        stylePoints->AddPathPause(h - 20);
        stylePoints->AddPathPoint(Cur() == 0 ? 170 : 530, -60, 10);
        stylePoints->AddScaleKey(h - 20, 1.0f);
        stylePoints->AddScaleKey(h - 10, 0.5f);
        stylePoints->mEndTick = h;
    }
    mBoard.Hud().InitMeterState();
    SetState(STATE_AFTER_SHOT);
}

// Returns true while the fever count is still busy, which keeps StateShotEnd from going on.
bool LogicMgr::CountUpScore()
{
    const bool accelerated = GetGameHost().Is3DAccelerated();
    const int b = accelerated ? 120 : 100;
    if (mStateTicks <= 1) {
        Effect* star = mBoard.Effects().FindEffect(17);
        // The state clock is held at 0 until all lit pegs are gone and the effect found has at
        // most 30 ticks left; only then does the count's timeline start.
        if (mLitPegs.empty() && (star == nullptr || star->mEndTick - star->mAge <= 30)) {
            mStateTicks = 2;
            if (accelerated) {
                mBoard.Effects().AddFeverRainbow();
                mBoard.Sounds().PlaySound(SOUND_RAINBOW, 1);
            }
        } else
            mStateTicks = 0;
        return true;
    }
    if (mStateTicks == b - 50) {
        ShowFeverScoreTexts();
        return true;
    }
    if (mStateTicks <= b)
        return true;
    if (mCountUpStep > 0) {
        --mCountUpStep;
        return true;
    }
    // Once the score is fully shown, remaining balls are converted one per call, and the false
    // returned when none qualifies ends the count.
    if (mShownShotScore >= mShotScore)
        return ConvertBallToBonus(false);
    const int diff = mShotScore - mShownShotScore;
    // The step follows the remaining difference, fast at first and slower near the end: 12000 left
    // moves by 1000, 800 left by 100.
    const int step = diff <= 100 ? 10 : diff <= 1000 ? 100 : diff <= 10000 ? 200 : diff <= 100000 ? 1000 : 5000;
    mShownShotScore = std::min(mShownShotScore + step, mShotScore);
    mBoard.Sounds().PlaySound(SOUND_SCORECOUNTER, 10);
    FloatingText* value = mBoard.Texts().FindText(mValueTextId);
    if (value == nullptr)
        return false;
    value->mFontId = 57;
    value->SetText(FormatThousands(mShownShotScore));
    // Asks without converting anything whether a ball follows, and if so pauses 20 ticks before
    // the first one.
    if (mShownShotScore >= mShotScore && ConvertBallToBonus(true))
        mCountUpStep = 20;
    return true;
}

// Turns one spare ball into points, or with probe only tells whether that is possible. It needs at
// least two visible balls, and challenges with several opponents and a set number of balls are
// excluded.
bool LogicMgr::ConvertBallToBonus(bool probe)
{
    InterfaceMgr& hud = mBoard.Hud();
    if (hud.VisibleBallCount() < 2)
        return false;
    TrophyInfo* challenge = mBoard.mChallenge;
    if (challenge != nullptr && challenge->mOpponents.size() > 1 && challenge->mBalls != 0)
        return false;
    FloatingText* value = mBoard.Texts().FindText(mValueTextId);
    if (value == nullptr)
        return false;
    if (probe)
        return true;
    const int v = mTwoPlayers ? 5000 : 10000;
    const int top = hud.GetTopBallY();
    if (top >= 0) {
        FloatingText& t = mBoard.Texts().AddText();
        t.mFontId = 66;
        t.mColor = MESSAGE_COLOR;
        t.mX = static_cast<float>(hud.GetBallTubeX());
        t.mY = static_cast<float>(top);
        t.mEndTick = 100;
        t.mFadeOut = 10;
        t.mVy = -1.0f;
        t.SetText(std::string(1, '+').append(FormatThousands(v)));
    }
    hud.DropBall();
    // Added directly and not through AddScore. The shown score is kept equal, so the next call
    // finds nothing to count and moves on to the next ball.
    mShotScore += v;
    mShownShotScore = mShotScore;
    value->SetText(FormatThousands(mShotScore));
    mCountUpStep = 10;
    mBoard.Sounds().PlaySound(SOUND_POINTBOOST, 1);
    return true;
}

void LogicMgr::ShowFeverScoreTexts()
{
    mBoard.Effects().AddFeverScore();
    for (int line = 0; line < 2; ++line) {
        FloatingText& t = mBoard.Texts().AddText();
        t.mFontId = 69;
        t.mColor = MESSAGE_COLOR;
        t.mX = 325.0f;
        t.mY = line == 0 ? 175.0f : 205.0f;
        t.mVy = 0.0f;
        t.mVAlign = -1;
        t.mEndTick = 100000;
        if (line == 0) {
            t.AddScaleKey(0, 5.0f);
            t.AddScaleKey(30, 1.0f);
        }
        // Starts empty; CountUpScore writes the running score into the second line, found through
        // mValueTextId.
        t.SetText("");
        (line == 0 ? mPegTextId : mValueTextId) = t.mId;
    }
    ShowStylePointsText(325.0f, 260.0f);
}

// Meeting the goals of a mode 4 challenge also clears the level for a single player. Callers
// passing true, as PegHit does before starting fever, respect a challenge that forbids winning
// this way.
bool LogicMgr::IsLevelCleared(bool honourNoForceWin) const
{
    TrophyInfo* challenge = mBoard.mChallenge;
    if (mBoard.mMode == 4 && !mTwoPlayers && challenge != nullptr && mBoard.ChallengeGoalsMet(false))
        return !(honourNoForceWin && challenge->mNoForceWin);
    if (mClearMode)
        return mOrangeLeft.empty() && mOthersLeft.empty();
    return mOrangeLeft.empty();
}

bool LogicMgr::IsLevelWon() const
{
    // In a duel the first player must be strictly ahead; a tie is not a win.
    if (mTwoPlayers)
        return mScore[1] < mScore[0];
    return mClearMode ? mOrangeLeft.empty() && mOthersLeft.empty() : mOrangeLeft.empty();
}

int LogicMgr::GetTryBonus() const
{
    return mLevelTries == 0 ? 100000 : mLevelTries == 1 ? 50000 : mLevelTries == 2 ? 25000 : 0;
}

void LogicMgr::WriteLevelStats()
{
    const std::string key = GetFileName(mBoard.mLevelPath, true);
    if (mReplaying || (mBoard.mMode != 1 && mBoard.mMode != 2) || key.empty())
        return;
    LevelStats& record = mLevelStats;
    const bool cleared = IsLevelCleared(false);
    const int power = CurrentPowerOf(0);
    if (cleared) {
        ++record.mWins;
        // Scores are summed in whole thousands, so 1999 adds 1.
        record.mWinScoreSum += mScore[0] / 1000;
        record.mBestScore = mScore[0];
        record.mBestBucket = power;
    } else {
        ++record.mLosses;
        record.mLossScoreSum += mScore[0] / 1000;
        std::fill(std::begin(record.mOrangeMarks), std::end(record.mOrangeMarks), 0);
        record.mRemainingTotal = RequiredPegsLeft();
    }
    // A level changed by the developer switches or played from the editor is no measure of the real one.
    const bool altered = mBoard.Debug().mLevelAltered || mBoard.mEditorTestMode;
    mBoard.Services().WriteLevelStats(key, mBoard.mMode, cleared, power, record, altered);
}

// Settles the ace before the state changes, books the result unless this is a replay, then picks
// the banner: 3 for an ace with all pegs cleared, 1 for an ace alone, 2 for all pegs alone.
void LogicMgr::LevelOver()
{
    LevelInfo* level = mBoard.Services().GetCurrentLevelInfo();
    // The level's score target reached: "ace" (a duel never aces).
    const bool ace = mBoard.mMode != 3 && level != nullptr && IsLevelWon() && mScore[0] >= level->mAceScore;
    SetState(STATE_LEVEL_OVER);
    if (!mReplaying) {
        WriteLevelStats();
        mBoard.OnLevelEnd();
    }
    const int r = mBoard.EndLevelResult();
    if (r == 6)
        ShowEndBanner(0, false);
    else if ((r == 0 || r == 1) && mBoard.mMode != 6 && mBoard.mMode != 4 && (ace || mAllPegsCleared))
        ShowEndBanner(ace ? (mAllPegsCleared ? 3 : 1) : 2, false);
}

} // namespace Lumo

namespace Lumo {

void LogicMgr::StartSlowMotion()
{
    mBoard.SetSlowMotion(true, 100);
    mBoard.mRampDelay = 100;
    mBoard.mZoomRequest = true;
    mBoard.Sounds().DuckMusic(75);
    // The pointer is cleared after the fade, so StartSlowMotionLoop can fetch a new sound instance
    // later.
    if (mSlowMoSoundB != nullptr) {
        mBoard.Sounds().FadeOutSound(mSlowMoSoundB);
        mSlowMoSoundB = nullptr;
    }
    mBoard.Sounds().PlaySound(SOUND_SLOWMO, 30);
    // Only a single ball moving at speed 1 or more marks the shot as having used slow motion; an
    // almost resting ball does not.
    if (mBoard.Balls().size() == 1 && !mSlowMoThisShot) {
        const Ball& ball = *mBoard.Balls().front();
        if (ball.mVel.x * ball.mVel.x + ball.mVel.y * ball.mVel.y >= 1.0f)
            mSlowMoThisShot = true;
    }
}

void LogicMgr::StartSlowMotionLoop()
{
    // An instance already held is kept, so repeated calls do not request another one.
    if (mSlowMoSoundB == nullptr)
        mSlowMoSoundB = mBoard.Services().GetSoundInstance(SOUND_SLOWMO);
}

// Can be called repeatedly: without a held sound it does nothing.
void LogicMgr::StopFeverSound()
{
    if (mSlowMoSoundA != nullptr) {
        mBoard.Sounds().FadeOutSound(mSlowMoSoundA);
        mSlowMoSoundA = nullptr;
    }
}

} // namespace Lumo
