/*
 * Finds a shot by firing many simulated balls in a private copy of the level, then turns the
 * launcher and asks the rules to fire. StartShotSearch sets up the copy and one ball for each
 * pairing of angle and launch delay, and Update then carries the search on, a few simulated steps
 * at a time. mStepCount measured against mHorizon tells the phases apart: below it the balls fly,
 * on reaching it Decide runs once, and past it the count goes on as a wait during which the gaze
 * and launcher move. The balls reach the search through GetAISearch, which is set only while
 * StepBalls runs. mRules may be null, and the code then uses neutral defaults.
 */
#include "game/board/AIMgr.h"
#include "foundation/DataSync.h"
#include "foundation/Geometry.h"
#include "foundation/FormatString.h"
#include "foundation/Random.h"
#include "game/board/Board.h"
#include "game/board/LightningRod.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysObjFactory.h"
#include "game/physics/Poly.h"
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <unordered_map>

namespace Lumo {

void AIDebug(const char* format, ...)
{
    // Tested before the formatting, so a call costs almost nothing while debug output is off.
    if (!Platform::IsDebugOutputOn())
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Platform::DebugOutput(text);
}

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float THREE_HALF_PI = 4.712389f;
constexpr float TWO_PI = 6.2831855f;

// Restores the image switch on every way out of the copy.
struct SkipImagesScope
{
    // The member initialiser runs before the constructor body, so this holds the value from before
    // the switch was set.
    bool mOld = gSkipObjectImages;
    SkipImagesScope() { gSkipObjectImages = true; }
    ~SkipImagesScope() { gSkipObjectImages = mOld; }
};

// Publishes the search to its balls for the duration of a call.
struct SearchScope
{
    AISearchContext* mOld = GetAISearch();
    explicit SearchScope(AISearchContext* search) { SetAISearch(search); }
    ~SearchScope() { SetAISearch(mOld); }
};

// Picks out the moving pieces that CopyLevel gathers in mBucketObjects, whose radius
// MirrorBucketSwing changes together.
bool IsBucketId(const std::string& id)
{
    return id == "freeball" || id == "freeballcover" || id == "bumperhole";
}

} // namespace

// Orders by height with the smallest y, the topmost, first, since y grows downwards. The
// comparison is strict, as the standard sorts require.
bool CompareByY(const PhysObj* a, const PhysObj* b)
{
    return b->GetCenter().y > a->GetCenter().y;
}

AIMgr::AIMgr(Board& board) : mBoard(board)
{
    mStepsPerUpdate = 10;
    mWaitSteps = 30;
    Reset();
}

AIMgr::~AIMgr()
{
    Reset();
}

// Empties the search for both the destructor and the start of a new one. mMoverParity and
// mBucketSwingTarget are left alone, which BeginSearch relies on, as it sets them before calling
// this.
void AIMgr::Reset()
{
    mSearching = false;
    mStepCount = 0;
    mChosenDelay = 0;
    mDecided = false;
    mDetonationStep = -1;
    mTopBalls.clear();
    // Guarded so that a second Reset, with nothing chosen in between, doesn't wipe out the
    // remembered ball.
    if (mChosenBall)
        mPreviousBall = mChosenBall;
    mChosenBall = nullptr;
    mCentreBall = nullptr;
    mChosenPartner = nullptr;
    mSimObjects.clear();
    mStaticObjects.clear();
    mBucketObjects.clear();
    mBalls.clear();
    mBroadPhase.Clear();
    mSimPegs.clear();
    mSimOrangeLeft.clear();
    mSimOthersLeft.clear();
    mSimBucket = nullptr;
    mLogicBuffer.clear();
    mLogicChain.clear();
    mLogicSeqs.clear();
}

int AIMgr::GetMultiplier(int orangeLeft) const
{
    return mRules != nullptr ? mRules->GetMultiplier(orangeLeft) : 1;
}

// Keeps an angle out of the arc around straight up, which lies between mMinAngle and mMaxAngle;
// what is allowed is the rest of the circle, through straight down. The left half is held to at
// least the maximum, the right half, turned to negative angles, to at most the minimum. With
// bounds of -5 and 185 degrees, 170 becomes 185, 20 becomes -5 and 300 comes back as -60.
float AIMgr::ClampAngle(float angle) const
{
    float r = WrapRadians(angle);
    if (r > HALF_PI && r < THREE_HALF_PI)
        return r < mMaxAngle ? mMaxAngle : r;
    if (r >= THREE_HALF_PI)
        r -= TWO_PI;
    return r > mMinAngle ? mMinAngle : r;
}

// Takes the straight line to the object and raises it to allow for the ball's fall. The correction
// grows with the angle away from straight down and with the square of the distance, up to 1
// radian. For a peg 300 right and 300 below, the line is -0.785, the correction 0.785 * 180000 *
// 0.0000013 = 0.184, and the aim about -0.60.
float AIMgr::AimAngleAt(const PhysObj* object) const
{
    const Gun& gun = const_cast<Board&>(mBoard).GetGun();
    const float gx = gun.mPos.x, gy = gun.mPos.y;
    const Vector2 p = object->GetCenter();
    float base = std::atan2(gy - p.y, p.x - gx);
    float correction = std::fabs(std::atan2(p.x - gx, p.y - gy)) *
                       ((p.y - gy) * (p.y - gy) + (p.x - gx) * (p.x - gx)) * 0.0000013f;
    correction = std::min(correction, 1.0f);
    // On the left a higher aim means a smaller angle, so the sign turns over.
    if (p.x < gx)
        correction = -correction;
    return ClampAngle(base + correction);
}

void AIMgr::StartShotSearch(float centreAngle, int mode, int moverSteps)
{
    mGazeX = mRules != nullptr ? mRules->GetGazeX() : 325;
    mGazeY = 400;
    // The gaze sets out towards the farther side of the middle, 325.
    mGazeDirection = mGazeX < 325 ? 1 : -1;
    mMode = mode;
    // The copies skip their images and know they are a search's.
    SyncPurposeScope purpose(3);
    SkipImagesScope images;
    // Both scopes are still alive during this call, so they cover the level copy and also the
    // copies each ball loads for itself in AddBall.
    BeginSearch(centreAngle, moverSteps);
}

// Writes the board's objects to memory, reads them back as new ones and sorts these into three
// groups: objects with a logic text go to a buffer for the balls, those with a mover to
// mSimObjects, the rest to mStaticObjects. Expects the lists to be empty, as Reset leaves them.
void AIMgr::CopyLevel(int moverLead)
{
    // The private copy is read through the same records as a saved game.
    Board::ObjectList source(mBoard.Objects().begin(), mBoard.Objects().end());
    Board::ObjectList copy;
    {
        DataSync out;
        // Writer and reader must be given the same version, or the reader would expect another
        // record layout.
        out.SetVersion(Board::STATE_VERSION);
        DataWriter* writer = out.WriteToMemory(32);
        out.SyncRefPtrList<PhysObjMaker>(source);
        DataSync in;
        in.SetVersion(Board::STATE_VERSION);
        in.ReadFromMemory(writer->GetDataPtr(), writer->GetDataLen(), false);
        in.SyncRefPtrList<PhysObjMaker>(copy);
    }
    // The copy comes back in list order, so each original finds its copy by place.
    std::unordered_map<const PhysObj*, PhysObj*> copyOf;
    auto original = source.begin();
    for (auto it = copy.begin(); it != copy.end() && original != source.end(); ++it, ++original)
        copyOf[original->Get()] = it->Get();
    // Translates the rules' pegs to their copies in the same order. A peg without a copy is
    // dropped, so the result can be shorter than the input.
    auto mapped = [&copyOf](const std::vector<PhysObj*>& pegs) {
        std::vector<PhysObj*> out;
        for (PhysObj* peg : pegs) {
            auto found = copyOf.find(peg);
            if (found != copyOf.end())
                out.push_back(found->second);
        }
        return out;
    };
    if (mRules != nullptr) {
        mSimPegs = mapped(mRules->GetAllPegs());
        mSimOrangeLeft = mapped(mRules->GetOrangeLeft());
        mSimOthersLeft = mapped(mRules->GetOthersLeft());
    }
    if (PhysObj* bucket = FindFreeBallBucket(mBoard)) {
        auto found = copyOf.find(bucket);
        mSimBucket = found != copyOf.end() ? found->second : nullptr;
    }

    // Objects with a logic text change when a ball hits them, so every ball gets copies of its own. The
    // leaders their movers follow stay shared: they are registered first, and the copies refer to them.
    std::list<RefPtr<PhysObj>> logicObjects;
    std::vector<Mover*> chain;
    for (RefPtr<PhysObj>& object : copy) {
        if (object->GetShapeKind() == SHAPE_BALL)
            continue; // balls in flight and their companions stay out of the search
        // Marked before the logic objects are written, so the balls' own copies carry the mark too: the
        // reactions that sound or show on the live board skip them.
        object->mSimulationCopy = true;
        if (!object->mLogic.empty()) {
            logicObjects.push_back(object);
            // Its place in the add order, so its pairs sort as on the live board.
            mLogicSeqs.push_back(mBroadPhase.ReserveSeq());
            // The walk starts at the leader, so the object's own mover isn't added on its account.
            // The find keeps a leader shared by several objects from being registered twice, and
            // the link limit ends the walk even if the links form a ring.
            int links = 0;
            for (Mover* m = object->GetMover() ? object->GetMover()->GetLink() : nullptr;
                 m != nullptr && links < Mover::MAX_LINK_CHAIN; m = m->GetLink(), ++links)
                if (std::find(chain.begin(), chain.end(), m) == chain.end())
                    chain.push_back(m);
            // Skips the shared lists and the shared broad phase: only the reserved place stands
            // for this object there.
            continue;
        }
        if (object->GetMover() != nullptr) {
            mSimObjects.push_back(object);
            if (IsBucketId(object->mId))
                mBucketObjects.push_back(object);
            // Sets the mover to where it should be when the shot is really fired, not where it is
            // now.
            if (object->mMoving && moverLead > 0)
                object->SetMoverStep(object->mMoverStep + moverLead);
        } else {
            // Held but not updated in StepBalls; these take part only through the broad phase.
            mStaticObjects.push_back(object);
        }
        mBroadPhase.Add(object.Get());
    }
    // Leaves mLogicBuffer empty, which AddBall takes to mean that the balls need no copies of
    // their own.
    if (logicObjects.empty())
        return;
    DataSync out;
    out.SetVersion(Board::STATE_VERSION);
    DataWriter* writer = out.WriteToMemory(32);
    for (Mover* m : chain)
        out.GetIdForPointer(m);
    out.SyncRefPtrList<PhysObjMaker>(logicObjects);
    const uint8_t* data = static_cast<const uint8_t*>(writer->GetDataPtr());
    // The bytes are copied because AddBall reads them after the local stream is gone.
    mLogicBuffer.assign(data, data + writer->GetDataLen());
    mLogicChain = chain;
}

// Adds one candidate to the ball list, the stepped objects and the broad phase. BeginSearch must
// already have read the powers, counted the orange pegs and copied the level, since the ball takes
// its starting state from them.
void AIMgr::AddBall(float angle, int delay, bool bombActive)
{
    Gun& gun = mBoard.GetGun();
    const float r = gun.mLoadedBall ? gun.mLoadedBall->mRadius : gDefaultBallRadius;
    const float c = PCos(angle), s = PSin(angle);
    // The radius is part of the distance, so the ball's near edge, not its centre, starts at the
    // muzzle gap.
    const Vector2 muzzle = TurnVertex({gun.mBaseOffset + gun.mMuzzleGap + r, 1.0f}, c, s);
    RefPtr<AIBall> ball(new AIBall());
    ball->SetRadius(r);
    ball->PlaceAt(gun.mPos.x + muzzle.x, gun.mPos.y + muzzle.y);
    ball->mAngle = angle;
    ball->mOrangeLeft = mOrangeLeftCount;
    if (mFireballActive)
        ball->mPassThrough = true;
    if (mLightningActive)
        ball->mSparkState = true;
    if (mBallBounceMode > 0)
        ball->mBounceMode = mBallBounceMode;
    // Moves the tick off its unset value of -1.
    if (bombActive)
        ball->mSampleTick = 0;
    ball->mLaunchDelay = delay;
    ball->mLaunchVX = c * gun.mLaunchSpeed;
    // Negative because angles grow anticlockwise while y grows downwards.
    ball->mLaunchVY = -s * gun.mLaunchSpeed;
    // A delayed ball gets no velocity yet; its launch velocity and delay are stored in it for
    // later.
    if (delay == 0)
        ball->SetVelocity(ball->mLaunchVX, ball->mLaunchVY);
    mBalls.push_back(ball);
    mSimObjects.push_back(RefPtr<PhysObj>(ball.Get()));
    mBroadPhase.Add(ball.Get());
    if (!mLogicBuffer.empty())
        ball->LoadOwnObjects(mLogicBuffer, mLogicChain, mMoverLead);
}

// Collects angles for a normal turn: aimed ones at the orange pegs when fewer than 10 are left or
// the skill is negative, one at each green peg, and random ones unless the skill is negative.
std::vector<float> AIMgr::TurnCandidates(const std::vector<PhysObj*>& orangeLeft,
                                         const std::vector<PhysObj*>& greens, int skill)
{
    std::vector<float> angles;
    const int n = static_cast<int>(orangeLeft.size());
    int randomCount = 30;
    if (n < 10 || skill < 0) {
        // The fewer orange pegs, the more angles around each. One peg gives 10 entries: the aim,
        // the aim again from i = 0, and four on each side at 0.01 radian apart.
        int spread = n == 1 ? 5 : n == 2 ? 2 : n == 3 ? 1 : 0;
        for (PhysObj* peg : orangeLeft) {
            float a = AimAngleAt(peg);
            angles.push_back(a);
            for (int i = 0; i < spread; ++i) {
                if (i > 0)
                    angles.push_back(ClampAngle(a - 0.01f * i));
                angles.push_back(ClampAngle(a + 0.01f * i));
            }
        }
        // Without a spread the aimed angles count against the 30: with 6 orange pegs, 24 random
        // ones follow.
        if (spread == 0)
            randomCount = 30 - n;
    }
    for (PhysObj* peg : greens)
        angles.push_back(AimAngleAt(peg));
    if (skill >= 0) {
        // With 30 orange pegs left and no spread nothing is random: no division by a count of 0.
        const float step = randomCount >= 1 ? (360 - (mMaxAngleDeg - mMinAngleDeg)) / randomCount : 0;
        const int g = randomCount >= 1 ? std::max(1, static_cast<int>(std::ceil(step))) : 1;
        // Cuts the allowed arc into equal slices and draws one angle near each, going down from
        // the minimum. With bounds of -5 and 185 degrees and 30 draws, a slice is 170 / 30 = 5.67
        // degrees and coarse runs from 0 to 5. Draws that fall just outside the arc are pulled
        // back by ClampAngle.
        for (int k = 0; k < randomCount; ++k) {
            int coarse = NextRandom() % g;
            int fine = NextRandom() % 1000;
            double degrees = mMinAngleDeg - k * step - coarse + fine / 1000.0;
            angles.push_back(ClampAngle(DegreesToRadians(degrees)));
        }
    }
    return angles;
}

// The order matters: Reset, then the rules' state and angle limits, then the level copy, then the
// candidates, each of which depends on what came before.
void AIMgr::BeginSearch(float centreAngle, int moverSteps)
{
    mMoverParity = mBoard.mStepCounter + 1;
    mBucketSwingTarget = mRules != nullptr ? mRules->GetBucketMoverTarget() : 0;
    Reset();
    mSearching = true;
    mHorizon = 500;
    // Starts as the gun's present angle, so TurnLauncher has nothing to do unless another is
    // chosen.
    mChosenAngle = mBoard.GetGun().mAngle;

    AIRulesView* rules = mRules;
    mPower = rules ? rules->GetPower() : 0;
    mPowerHasTurns = rules && rules->GetPowerTurns(mPower) > 0;
    mGuideActive = rules && rules->GetPowerTurns(1) > 0;
    mFireballActive = rules && rules->GetPowerTurns(12) > 0;
    mLightningActive = rules && rules->GetPowerTurns(14) > 0;
    mBallBounceMode = rules ? rules->GetBounceMode() : 0;
    const bool bomb = rules && rules->GetPowerTurns(11) > 0;
    mComputer = rules && rules->IsComputer();
    mDuel = rules && rules->IsDuel();
    mShotRandomA = rules ? rules->GetShotRandomA() : 0;
    // Zen and assist searches always look with the best eyes.
    mSkill = mMode == MODE_TURN ? (rules ? rules->GetSkill() : 0) : 10;

    // These bounds must be set before the first ClampAngle call below.
    const double limit = GetLauncherAngleLimit();
    mMinAngleDeg = static_cast<float>(90 - limit);
    mMaxAngleDeg = static_cast<float>(90 + limit);
    mMinAngle = static_cast<float>(mMinAngleDeg * 3.1415927 / 180);
    mMaxAngle = static_cast<float>(mMaxAngleDeg * 3.1415927 / 180);

    bool greenPeg = false;
    if (rules != nullptr)
        for (PhysObj* peg : rules->GetAllPegs())
            greenPeg = greenPeg || (peg->GetPeg() != nullptr && peg->GetPeg()->mType == 4);
    // Power 11, active or still to be had from a green peg, gets twice the flight time.
    if (bomb || (greenPeg && mPower == 11))
        mHorizon = 1000;
    // Estimates the updates until the shot, so that the copy shows the level as it will be then.
    // With 500 steps at 10 an update and a wait of 30, this gives 50 + 30 - 1 = 79, and the
    // increment below makes it 80. A caller's moverSteps replaces the estimate but still gets the
    // increment.
    int lead = mHorizon / std::max(1, mStepsPerUpdate) + mWaitSteps - 1;
    if (moverSteps > 0)
        lead = moverSteps;
    if (mWaitSteps > 0)
        ++lead;
    lead = std::max(0, lead);
    mMoverLead = lead;
    CopyLevel(lead);
    mOrangeLeftCount = static_cast<int>(mSimOrangeLeft.size());
    // The bucket's radius isn't part of the mover step set in CopyLevel, so it is brought forward
    // separately by the same lead.
    if (mBucketSwingTarget != 0)
        MirrorBucketSwing(lead);

    std::vector<float> angles;
    int firstDelay = 0, lastDelay = 0, delayStep = 1;
    if (mMode != MODE_TURN) {
        // Tries a narrow fan in steps of 0.001 radian: 241 angles for zen, otherwise 7 for a
        // beginner and 5 for others. The count is odd, so the middle one is the centre angle
        // itself.
        int b = mMode == MODE_ZEN ? 120 : (rules && rules->IsBeginner() ? 3 : 2);
        for (int i = -b; i <= b; ++i)
            angles.push_back(ClampAngle(centreAngle + i * 0.001f));
    } else if (mLightningActive) {
        Mover* mover = mSimBucket ? mSimBucket->GetMover() : nullptr;
        // The bolt's target hangs on the bucket, so the moment of firing matters as well as the
        // angle. Delays cover the bucket mover's time in about ten parts: 2000 gives steps of 200
        // and 11 delays for each angle.
        lastDelay = mover != nullptr && mover->mTime > 0 ? mover->mTime : 2000;
        delayStep = std::max(1, lastDelay / 10);
        std::vector<PhysObj*> targets;
        for (PhysObj* peg : mSimPegs)
            if (peg->GetShapeKind() == SHAPE_ROUND && !peg->GetPeg()->mHit)
                targets.push_back(peg);
        std::stable_sort(targets.begin(), targets.end(), CompareByY);
        // Keeps the 15 topmost, as each target is multiplied by its spread and by the delays: 3
        // targets make 3 * 7 angles, and with 11 delays 231 balls.
        if (targets.size() > 15)
            targets.resize(15);
        const int n = static_cast<int>(targets.size());
        int spread = 0;
        if (n < 10 || mSkill < 0)
            spread = n < 4 ? 3 : n < 7 ? 2 : 1;
        for (PhysObj* peg : targets) {
            float a = AimAngleAt(peg);
            angles.push_back(a);
            for (int i = 1; i <= spread; ++i) {
                angles.push_back(ClampAngle(a - 0.02f * i));
                angles.push_back(ClampAngle(a + 0.02f * i));
            }
        }
    } else {
        std::vector<PhysObj*> greens;
        for (PhysObj* peg : mSimOthersLeft)
            if (peg->GetPeg() != nullptr && peg->GetPeg()->mType == 4)
                greens.push_back(peg);
        angles = TurnCandidates(mSimOrangeLeft, greens, mSkill);
    }
    const int perAngle = (lastDelay - firstDelay) / delayStep + 1;
    AIDebug("\n--- Check %d angles, %d to %d, incr %d (%d/ball)\n\n", static_cast<int>(angles.size()),
            firstDelay, lastDelay, delayStep, perAngle);
    for (size_t i = 0; i < angles.size(); ++i)
        for (int delay = firstDelay; delay <= lastDelay; delay += delayStep) {
            AddBall(angles[i], delay, bomb);
            if (mMode != MODE_TURN && angles.size() % 2 == 1 && i == angles.size() / 2)
                mCentreBall = mBalls.back();
        }
    // Added last, so that the ball with the longest delay still has the full flight time, and
    // after the mover lead was worked out from the shorter horizon.
    mHorizon += lastDelay;
}

// Takes a reference before the raw pointer is handed on. The new ball is given no copies here,
// unlike one from AddBall.
void AIMgr::AddSplitBall(AIBall* ball)
{
    RefPtr<AIBall> held(ball);
    mBalls.push_back(held);
    mSimObjects.push_back(RefPtr<PhysObj>(ball));
    mBroadPhase.Add(ball);
}

// Measures from the bucket's copy, so the target follows the simulated bucket. The outputs are
// untouched on false.
bool AIMgr::GetBoltTarget(float& x, float& y) const
{
    if (mSimBucket == nullptr)
        return false;
    x = GetBucketAimX(mBoard, mSimBucket);
    y = GetBucketAimY(mBoard, mSimBucket);
    return true;
}

// Moves the bucket pieces' radius towards the target, by half the steps plus one when the counter
// was odd. Single steps thus alternate between 1 and 0, and a lead of 80 from an odd counter moves
// it by 41. Callers check first that the target isn't 0.
void AIMgr::MirrorBucketSwing(int steps)
{
    int old = mMoverParity;
    mMoverParity += steps;
    int d = steps / 2 + (old % 2 != 0 ? 1 : 0);
    if (d <= 0)
        return;
    bool differed = false;
    for (RefPtr<PhysObj>& object : mBucketObjects) {
        Mover* mover = object->GetMover();
        if (mover == nullptr || mover->mRadius == mBucketSwingTarget)
            continue;
        differed = true;
        // Clamped at the target, so a large lead can't carry the radius past it.
        if (mover->mRadius < mBucketSwingTarget)
            mover->mRadius = std::min(mBucketSwingTarget, mover->mRadius + d);
        else
            mover->mRadius = std::max(mBucketSwingTarget, mover->mRadius - d);
    }
    // All pieces have arrived, and a target of 0 stops further calls from StepBalls.
    if (!differed)
        mBucketSwingTarget = 0;
}

// Takes the ball out of play at once but leaves it in mSimObjects, which StepBalls clears of
// discarded balls on its next pass.
void AIMgr::Discard(AIBall* ball)
{
    mBroadPhase.Remove(ball);
    ball->mState = AIBall::DISCARDED;
    mBalls.remove_if([ball](const RefPtr<AIBall>& b) { return b.Get() == ball; });
}

// Keeps mTopBalls in falling order of mEarlyScore, at most 13 long, with a newcomer ahead of its
// equals. Given 90 and 50, a new 50 goes in second, while a 40 is discarded even though there is
// room.
void AIMgr::RankTopBall(AIBall* ball)
{
    size_t place = mTopBalls.size();
    while (place > 0 && mTopBalls[place - 1]->mEarlyScore <= ball->mEarlyScore)
        --place;
    if (place == mTopBalls.size() && !mTopBalls.empty()) {
        AIDebug("== stop checking ball (%d vs %d), %d balls remaining\n", ball->mScore,
                mTopBalls.back()->mEarlyScore, static_cast<int>(mBalls.size()));
        Discard(ball);
        return;
    }
    if (mTopBalls.size() >= 13) {
        Discard(mTopBalls.back().Get());
        mTopBalls.pop_back();
        place = std::min(place, mTopBalls.size());
    }
    mTopBalls.insert(mTopBalls.begin() + static_cast<std::ptrdiff_t>(place), RefPtr<AIBall>(ball));
}

// Runs one simulated step: bucket swing, object updates, contact search, ball movement, then the
// scoring of contacts. Contacts are found before the balls move, so they belong to the positions
// the updates left.
void AIMgr::StepBalls()
{
    ++mStepCount;
    SearchScope search(this);
    if (mBucketSwingTarget != 0)
        MirrorBucketSwing(1);
    for (auto it = mSimObjects.begin(); it != mSimObjects.end();) {
        PhysObj* object = it->Get();
        auto* ball = dynamic_cast<AIBall*>(object);
        if (ball != nullptr && ball->mState == AIBall::DISCARDED) {
            mBroadPhase.Remove(object);
            it = mSimObjects.erase(it);
            continue;
        }
        object->Update();
        ++it;
    }
    mBroadPhase.Update();
    // A copy: ranking may discard balls from the list.
    std::vector<RefPtr<AIBall>> balls(mBalls.begin(), mBalls.end());
    for (RefPtr<AIBall>& ball : balls) {
        // Holds once for a ball, on the step after its first peg contact, because contacts are
        // scored at the end of a step. The score so far then decides whether the ball is worth
        // following.
        if (mMode == MODE_TURN && mLightningActive && ball->mPegHitCount > 0 && ball->mEarlyScore < 0) {
            ball->mEarlyScore = ball->mScore;
            RankTopBall(ball.Get());
        }
        if (ball->mState == AIBall::FLYING) {
            if (!ball->mMovedThisStep)
                ball->MoveByVelocity();
        } else if (ball->mState == AIBall::FINISHED) {
            // A finished ball can't be hit any more but stays in mBalls with its score.
            mBroadPhase.Remove(ball.Get());
            ball->mState = AIBall::RETIRED;
        }
    }
    for (const BroadPhase::Contact& contact : mBroadPhase.GetContacts())
        if (auto* ball = dynamic_cast<AIBall*>(contact.first.Get()))
            if (ball->mState != AIBall::DISCARDED)
                ball->OnBallHit(contact.second.Get());
}

// Moves the gun a tenth of the remaining way, at least 0.02 and at most 0.4 radian, so it slows
// down near the target.
void AIMgr::TurnLauncher()
{
    Gun& gun = mBoard.GetGun();
    if (gun.mAngle == mChosenAngle)
        return;
    float target = mChosenAngle, current = gun.mAngle;
    // Lifting right-hand angles by a full turn makes the allowed arc one unbroken range, so the
    // gun swings through straight down and not over the top. From 3.5 to -0.5 it heads for 5.78,
    // with a first step of 0.228.
    if (target < HALF_PI)
        target += TWO_PI;
    if (current < HALF_PI)
        current += TWO_PI;
    float step = std::clamp(0.1f * std::fabs(target - current), 0.02f, 0.4f);
    float next;
    if (std::fabs(target - current) <= step)
        next = WrapRadians(target);
    else
        next = current + (target > current ? step : -step);
    gun.SetAngle(next, true);
    if (mRules != nullptr)
        mRules->SetAimAngle(gun.mAngle);
}

void AIMgr::Update()
{
    if (!mSearching)
        return;
    if (mStepCount < mHorizon) {
        // The last batch is cut short so the count lands exactly on the horizon.
        int steps = std::min(mHorizon - mStepCount, mStepsPerUpdate);
        for (int i = 0; i < steps; ++i)
            StepBalls();
        mGazeX += 5.0f * mGazeDirection;
        if (mGazeX > 650) {
            mGazeX = 650;
            mGazeDirection = -1;
        } else if (mGazeX < 0) {
            mGazeX = 0;
            mGazeDirection = 1;
        }
    } else if (!mBoard.mSkipStep) {
        ++mStepCount;
    }
    // A skipped board step may still simulate, but deciding, turning and firing wait for the board
    // to move on, as the mover lead is counted in its steps.
    if (mBoard.mSkipStep)
        return;
    if (mStepCount >= mHorizon && !mDecided) {
        mDecided = true;
        Decide();
    }
    if (mStepCount > mHorizon) {
        // The launcher rests for the first 20 counts after the horizon, while the gaze already
        // moves to its target by up to 10 a time.
        if (mStepCount - mHorizon >= 20)
            TurnLauncher();
        auto approach = [](float& value, float target) {
            value = std::fabs(target - value) <= 10 ? target : value + (target > value ? 10.0f : -10.0f);
        };
        approach(mGazeX, mGazeTargetX);
        approach(mGazeY, mGazeTargetY);
    }
    // Fires 30 counts after the horizon for a shot without delay; a delay of 200 makes it 30 + 200
    // - 20 = 210. The exact angle is set first, in case TurnLauncher hasn't finished.
    if (mStepCount == mWaitSteps + mChosenDelay + mHorizon - mChosenDelay / 10) {
        mBoard.GetGun().SetAngle(mChosenAngle, true);
        mSearching = false;
        if (mRules != nullptr) {
            mRules->SetAimAngle(mChosenAngle);
            if (mRules->GetState() != 10)
                mRules->RequestFire();
        }
    }
}

bool AIMgr::GetAimTarget(float& x, float& y) const
{
    // The gaze is reported only after the decision; its sweep during the simulation stays hidden
    // and merely sets where it starts from.
    if (!mSearching || mStepCount <= mHorizon)
        return false;
    x = mGazeX;
    y = mGazeY;
    return true;
}

} // namespace Lumo
