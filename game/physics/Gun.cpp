/*
 * Turns the launcher towards its target angle, holds and fires the loaded ball, and simulates
 * where a shot would go. Each Update measures the turn speed, moves the angle one step and, in
 * rules state 1, recomputes the guide from the new muzzle position. BuildShape derives the outline
 * and the muzzle from mAngle, so code that changes the angle calls it before using either.
 * ComputeGuide and PredictPath run a throwaway ball through the broad phase and swap the global
 * contact callback meanwhile; both must put it back before they return.
 */
#include "game/physics/Gun.h"

#include <algorithm>
#include <cmath>

#include "foundation/DataSync.h"
#include "foundation/Geometry.h"
#include "game/physics/Ball.h"
#include "game/physics/BroadPhase.h"
#include "game/physics/GameHost.h"
#include "game/physics/PegInfo.h"

namespace Lumo {

namespace {
constexpr float TWO_PI_F = 6.2831855f;
constexpr float PI_F = 3.1415927f;
constexpr float HALF_PI_F = 1.5707964f;

// Only lowers the angle: a negative one comes back unchanged, and exactly one full turn stays as
// it is.
float WrapAtMostTwoPi(float a)
{
    while (a > TWO_PI_F)
        a -= TWO_PI_F;
    return a;
}

int Sign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

// The prediction's record of the first peg that it would light.
PhysObj* gPredictHit = nullptr;
// Keeps the first visible peg not yet hit and ignores later contacts, so the order of contacts
// decides the result.
void OnPredictHit(Ball*, PhysObj* object)
{
    if (gPredictHit || !object->mVisible)
        return;
    if (PegInfo* peg = object->GetPeg(); peg && !peg->mHit)
        gPredictHit = object;
}
} // namespace

// The start is lowered by whole turns until it is not above the target, then a turn of more than
// half a circle is taken the other way. From 6.2 to 0.1 the start becomes about -0.083 and the
// result 0.183, not -6.1.
float AngleDelta(float from, float to)
{
    to = WrapAtMostTwoPi(to);
    while (from > to)
        from -= TWO_PI_F;
    float d = to - from;
    if (d > PI_F)
        d -= TWO_PI_F;
    return d;
}

Gun::Gun()
{
    BuildShape();
}

Gun::~Gun()
{
    mAimChanges.clear();
    mGuidePoints.clear();
    mLoadedBall.Release();
}

void Gun::Reset()
{
    mLaunchSpeed = 4.0f;
    mLoadedBall.Release();
    mGuidePoints.clear();
    mAimChanges.clear();
    // The value 1000 means that no bounce direction has been measured yet, so the next measurement
    // has nothing to compare with.
    mBounceChange = 1000.0f;
    mTick = 0;
    mSuperGuide = mBallMadePassThrough = mExtendedGuide = false;
    mMeasureBounce = true;
}

void Gun::BuildShape()
{
    const float px = mPos.x;
    const float py = mPos.y;
    const float r = mLoadedBall ? mLoadedBall->mRadius : gDefaultBallRadius;
    const float c = PCos(mAngle);
    const float s = PSin(mAngle);
    // Gives an offset from the pivot, not a field position; the vertices are stored that way, and
    // only the muzzle has the pivot added back.
    auto turn = [&](float x, float y) {
        const Vector2 d = TurnVertex({x - px, y - py}, c, s);
        return d;
    };
    const Vector2 tip = turn(px + mBaseOffset + mTipLength, py);
    const Vector2 c1 = turn(px + mBaseOffset, py - mHalfWidth);
    const Vector2 c2 = turn(px + mBaseOffset, py + mHalfWidth);
    const Vector2 muzzle = turn(px + mBaseOffset + mMuzzleGap + r, py + 1.0f);
    // The aim is already worked into the vertices, so a rotation left here would turn the shape
    // twice.
    mRotation = 0.0f;
    // The tip is repeated at the end to close the outline.
    mVertices = {tip, c1, c2, tip};
    RebuildEdges();
    mMuzzleX = px + muzzle.x;
    mMuzzleY = py + muzzle.y;
    // The ball has to follow the muzzle on every rebuild, since Fire releases it from wherever it
    // sits.
    if (mLoadedBall)
        mLoadedBall->PlaceAt(mMuzzleX, mMuzzleY);
}

bool Gun::SetAngle(float angle, bool immediate)
{
    if (angle == mAngle)
        return false;
    if (immediate) {
        mAimChanges.clear();
        mAngle = mTargetAngle = angle;
        // Puts the steady tick far outside the nine-tick window in Fire, so a shot after a direct
        // jump uses the new angle and not an older steady one.
        mSteadyTick = mTick - 1000;
        BuildShape();
        return true;
    }
    if (angle == mTargetAngle)
        return true;
    const float delta = AngleDelta(mAngle, angle);
    // The delta runs from the current angle, so it already includes what is left of an earlier
    // turn the same way; keeping both would count that part twice. A turn the other way stays and
    // offsets it in the sum.
    if (!mAimChanges.empty() && Sign(mAimChanges.back().first) == Sign(delta))
        mAimChanges.clear();
    mAimChanges.emplace_back(delta, mTick);
    mTargetAngle = angle;
    return true;
}

void Gun::LoadBall(Ball* ball)
{
    mLoadedBall = ball;
    mBallMadePassThrough = false;
    BuildShape();
}

void Gun::SetBallPassThrough()
{
    if (!mLoadedBall)
        return;
    mLoadedBall->SetPassThrough();
    mBallMadePassThrough = true;
    BuildShape();
}

void Gun::SetSuperGuide(bool on)
{
    mSuperGuide = on;
    mGuidePoints.clear();
}

bool Gun::IsHitBeyondGuide() const
{
    // No contact was found in the simulated steps: that counts as beyond the short guide, but not
    // beyond the super guide.
    if (mFirstHitStep == -1)
        return !mSuperGuide;
    return mFirstHitStep > GetGuideLength();
}

float Gun::GetTurnSpeed()
{
    // Reading the speed also drops changes more than 20 ticks old, so the list stays short.
    while (!mAimChanges.empty() && mTick - mAimChanges.front().second > 20)
        mAimChanges.pop_front();
    if (mAimChanges.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const auto& change : mAimChanges)
        sum += change.first;
    // Radians per tick since the oldest change kept: 0.3 and -0.1 with the oldest 4 ticks back
    // give 0.05. The minimum of 1 avoids a division by zero when the only change came in this
    // tick.
    return sum / static_cast<float>(std::max(1, mTick - mAimChanges.front().second));
}

void Gun::TrackSteadyAim()
{
    if (mAngle != mLastAngle) {
        mUnchangedCount = 0;
        mLastAngle = mAngle;
        return;
    }
    // Both Update and InterpolateDraw get here, so this counts checks and not ticks. From the
    // thirtieth unchanged check on, the steady angle and its tick are renewed each time.
    mUnchangedCount = CountUp(mUnchangedCount);
    if (mUnchangedCount >= STEADY_CHECKS) {
        mSteadyAngle = mAngle;
        mSteadyTick = mTick;
    }
}

void Gun::TurnTowardsTarget()
{
    if (mAngle == mTargetAngle)
        return;
    // Angles below a quarter turn are lifted by a full turn, so the launcher swings through the
    // bottom and never across straight up. From 0.1 to 6.2 it compares 6.383 with 6.2 and turns
    // back by a small step instead of going nearly all the way round.
    const float a = mAngle < HALF_PI_F ? mAngle + TWO_PI_F : mAngle;
    const float t = mTargetAngle < HALF_PI_F ? mTargetAngle + TWO_PI_F : mTargetAngle;
    bool arrived;
    if (t > a) {
        mAngle += TURN_STEP;
        arrived = t <= a + TURN_STEP;
    } else {
        mAngle -= TURN_STEP;
        arrived = t >= a - TURN_STEP;
    }
    // Taking over the exact target ends the turn; steps of 0.2 alone would keep passing it, as the
    // test above is for equality.
    if (arrived)
        mAngle = mTargetAngle = WrapRadians(mTargetAngle);
    BuildShape();
}

void Gun::Update()
{
    Poly::Update();
    if (mLoadedBall)
        mLoadedBall->UpdateSparks();
    mTick = CountUp(mTick);
    const Vector2 e = mEdges.empty() ? Vector2{} : mEdges[0]->mVel;
    const float s = GetTurnSpeed();
    if (mLoadedBall) {
        // The held ball moves at right angles to the aim in proportion to the turn speed, plus the
        // velocity of the launcher's first edge.
        const float a = mAngle + HALF_PI_F;
        mLoadedBall->SetVelocity(10.0f * s * PCos(a) + e.x, e.y - 10.0f * s * PSin(a));
    }
    mAngularStep = s;
    GameHost& host = GetGameHost();
    if (!host.IsSlowMotionStep())
        TrackSteadyAim();
    TurnTowardsTarget();
    if (host.GetRulesState() == 1)
        ComputeGuide();
    // A nonzero fired speed marks a shot whose guide may still be drawn; it expires when play ends
    // or after 150 ticks.
    if (mFiredSpeed != 0.0f && (host.GetRulesState() != 2 || host.GetRulesStateTimer() > 150))
        mFiredSpeed = 0.0f;
}

void Gun::InterpolateDraw(float fraction)
{
    Poly::InterpolateDraw(fraction);
    TrackSteadyAim();
}

RefPtr<Ball> Gun::Fire()
{
    if (!mLoadedBall)
        return RefPtr<Ball>();
    const float entryAngle = mAngle;
    bool changed = false;
    // Unsigned, so that a distant steady tick cannot overflow the difference.
    if (static_cast<uint32_t>(mTick) - static_cast<uint32_t>(mSteadyTick) <= 9u && mSteadyAngle != mAngle) {
        // The aim moved within nine ticks of being steady, so the shot takes the steady angle and
        // a last-moment twitch does not spoil it. The muzzle and guide are rebuilt for that angle
        // before the shot data is recorded.
        mAngle = mSteadyAngle;
        changed = true;
        BuildShape();
        if (mSuperGuide)
            ComputeGuide();
    }
    // This second reference keeps the ball alive when the launcher lets go of it.
    RefPtr<Ball> ball = mLoadedBall;
    mLoadedBall.Release();
    mFiredAngle = mAngle;
    mFiredX = mMuzzleX;
    mFiredY = mMuzzleY;
    mFiredSpeed = mLaunchSpeed;
    ball->SetVelocity(PCos(mAngle) * mLaunchSpeed, -PSin(mAngle) * mLaunchSpeed);
    if (changed) {
        // The launcher returns to the angle it showed before, while mFiredAngle keeps the one
        // really used.
        mAngle = entryAngle;
        BuildShape();
    }
    return ball;
}

RefPtr<Ball> Gun::MakeGuideBall() const
{
    RefPtr<Ball> ball(new Ball(false));
    ball->SetRadius(mLoadedBall ? mLoadedBall->mRadius : gDefaultBallRadius);
    ball->PlaceAt(mMuzzleX, mMuzzleY);
    ball->mIsRealBall = false;
    ball->SetVelocity(PCos(mAngle) * mLaunchSpeed, -PSin(mAngle) * mLaunchSpeed);
    return ball;
}

void Gun::ComputeGuide()
{
    mGuidePoints.clear();
    mFirstHitStep = mCaptureStep = -1;
    GameHost& host = GetGameHost();
    BroadPhase* bp = host.GetBroadPhase();
    if (!bp)
        return;
    RefPtr<Ball> ball = MakeGuideBall();
    const int32_t steps = mExtendedGuide ? EXTENDED_GUIDE_STEPS : GUIDE_STEPS;
    // Cleared first, so that the value read after the loop speaks for this run alone.
    bp->mWarpedThroughHole = false;
    bp->mQueryIgnoresPegs = mLoadedBall && mLoadedBall->mPassThrough;
    bp->mGuideBounceMode = mLoadedBall ? mLoadedBall->mBounceMode : 0;
    if (bp->mQueryIgnoresPegs)
        ball->mPassThrough = true;
    if (bp->mGuideBounceMode != 0)
        ball->mBounceMode = bp->mGuideBounceMode;
    const ContactCallback savedCallback = gContactCallback;
    // Without a callback, the simulated contacts are not reported to the game.
    gContactCallback = nullptr;
    bp->Query(ball.Get());
    mHitIsMoving = false;
    const float limitY = host.GetFieldBottom() + 20.0f;
    int32_t hits = 0;
    int32_t countdown = 0;
    for (int32_t j = 0; j < steps; j++) {
        ball->Update();
        Vector2 contact;
        if (bp->QueryBall(ball.Get(), &contact)) {
            if (hits == 0) {
                mFirstHitStep = j;
                mFirstHitX = contact.x;
                mFirstHitY = contact.y;
                // What was hit: a collected object on a running path that touches the ball.
                bool moving = false;
                for (PhysObj* o : bp->GetQueryResults())
                    if (o->GetMover() && o->mMoving && o->mCollidable && o->mRight >= ball->mLeft - 2.0f &&
                        o->mLeft <= ball->mRight + 2.0f && o->mBottom >= ball->mTop - 2.0f &&
                        o->mTop <= ball->mBottom + 2.0f)
                        moving = true;
                if (mMeasureBounce) {
                    const Vector2 n = Normalize(ball->mVel);
                    float change = 1.0f;
                    // The absolute dot product treats opposite directions as equal, so the change
                    // runs from nearly 0 for parallel to 1 for a right angle: 60 degrees apart
                    // gives 0.667. A first measurement counts as 1.
                    if (mBounceChange < 1000.0f) {
                        // A unit vector dotted with itself can exceed 1 in float: clamp before acos.
                        const float dot =
                            std::clamp(std::fabs(mBounceDirX * n.x + mBounceDirY * n.y), 0.0f, 1.0f);
                        change = std::clamp(PAcos(dot) / HALF_PI_F, 0.0001f, 1.0f);
                    }
                    mBounceChange = change;
                    mBounceDirX = n.x;
                    mBounceDirY = n.y;
                    mMeasureBounce = false;
                }
                mBounceHeading = PAtan2(ball->mVel.y, ball->mVel.x);
                if (moving) {
                    mHitIsMoving = true;
                    if (!(countdown >= 1 && countdown <= 5))
                        countdown = 5;
                }
            }
            hits++;
            // The countdown includes the contact step itself: 1 ends the path right there, 5
            // allows four more points after a moving object, and 140 lets the super guide follow
            // the rebound.
            if (hits == 1 && countdown == 0)
                countdown = mSuperGuide ? 140 : 1;
        }
        if (mCaptureStep == -1 && bp->mWarpedThroughHole)
            mCaptureStep = j;
        // A second step with contact ends the path before its point is stored.
        if (hits > 1)
            break;
        if (ball->mPos.y > limitY)
            break;
        mGuidePoints.push_back(ball->mPos);
        if (countdown != 0 && --countdown == 0)
            break;
    }
    mGuideNotCaptured = !bp->mWarpedThroughHole;
    bp->mQueryIgnoresPegs = false;
    bp->mGuideBounceMode = 0;
    gContactCallback = savedCallback;
}

RefPtr<PhysObj> Gun::PredictPath()
{
    BroadPhase* bp = GetGameHost().GetBroadPhase();
    if (!bp)
        return RefPtr<PhysObj>();
    RefPtr<Ball> ball = MakeGuideBall();
    const ContactCallback savedCallback = gContactCallback;
    gPredictHit = nullptr;
    gContactCallback = OnPredictHit;
    bp->Query(ball.Get());
    RefPtr<PhysObj> result;
    for (int32_t i = 0; i < PREDICT_STEPS && !gPredictHit; i++) {
        ball->Update();
        bp->QueryBall(ball.Get(), nullptr);
    }
    // The counted reference is taken before the global is cleared, so the peg found outlives this
    // run.
    result = gPredictHit;
    gPredictHit = nullptr;
    gContactCallback = savedCallback;
    return result;
}

void Gun::SyncState(DataSync& stream)
{
    Poly::Sync(stream, false);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        // A tick of zero is not written, so a reader must start from zero to get the same value.
        if (reading)
            mTick = 0;
        bool hasTick = mTick != 0, hasShot = mFiredSpeed != 0.0f;
        sync.SyncBool(hasTick);
        sync.SyncBool(mSuperGuide);
        sync.SyncBool(hasShot);
        sync.SyncBool(mGuideNotCaptured);
        sync.SyncBool(mBallMadePassThrough);
        sync.SyncBool(mExtendedGuide);
        sync.ResetBits();
        if (hasTick)
            sync.SyncLong(mTick);
        if (hasShot) {
            sync.SyncFloat(mFiredAngle);
            sync.SyncFloat(mFiredX);
            sync.SyncFloat(mFiredY);
            sync.SyncFloat(mFiredSpeed);
        } else if (reading) {
            mFiredSpeed = 0.0f;
        }
        sync.SyncFloat(mAngle);
        sync.SyncRefPtr(mLoadedBall);
        if (reading) {
            for (float v : {mFiredAngle, mFiredX, mFiredY, mFiredSpeed, mAngle})
                RequireFinite(v);
            // The reference may restore another kind of object, which must not be held as a ball
            // to launch.
            if (mLoadedBall && !mLoadedBall->IsMovingBall())
                throw DataReaderException();
            BuildShape();
            // The target is not part of the record, so a restored launcher starts at rest instead
            // of turning to an old target.
            mTargetAngle = mAngle;
        }
    });
}

} // namespace Lumo
