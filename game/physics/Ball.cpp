/*
 * Holds the state of a ball between moves and writes or reads it as a saved record. Update
 * prepares a step but leaves a free ball where it is: it counts timers, adds gravity, caps the
 * speed and widens the bounds over the coming path, and Ball::CheckCollisions then does the
 * moving. HoldIn, AddCompanion and SetSparkState only set state that later Update calls work
 * through. Radius, position and bounds belong together, so code that changes one of the first two
 * has to bring the bounds up to date.
 */
#include "game/physics/Ball.h"

#include <cmath>
#include <limits>

#include "foundation/DataSync.h"
#include "game/physics/GameHost.h"
#include "game/physics/Mover.h"
#include "game/physics/PhysObjFactory.h"
#include "sound/SoundInstance.h"

namespace Lumo {

// From rest, a free ball at this value gains 15 in 300 steps, which is where Update caps its
// speed.
float gGravity = 0.05f;
float gDefaultBallRadius = 6.0f;

namespace {

// NaN fails both comparisons and comes back unchanged, so a caller must test for finite values
// first. A radius of 1 becomes 2, and 500 becomes 200.
float ClampRadius(float r)
{
    return r < Ball::MIN_RADIUS ? Ball::MIN_RADIUS : (r > Ball::MAX_RADIUS ? Ball::MAX_RADIUS : r);
}

} // namespace

// The shape kind stays as chosen here, while mIsRound can change later when a record is read. The
// radius must be set before SetPosition, which works the bounds out from it.
Ball::Ball(bool round)
{
    mShapeKind = round ? SHAPE_ROUND : SHAPE_BALL;
    mIsRound = round;
    mBallNumber = mSerial;
    mRadius = gDefaultBallRadius;
    SetPosition(0.0f, 0.0f);
    SetVelocity(0.0f, 0.0f);
}

Ball::~Ball()
{
    GameHost& host = GetGameHost();
    if (mFireballSound)
        host.ReleaseSound(mFireballSound);
    if (mSparkSound)
        host.ReleaseSound(mSparkSound);
}

void Ball::SetPosition(float x, float y)
{
    mPos = {x, y};
    UpdateBounds();
}

// Gives the tight box of the ball where it stands. Update replaces it with a box that also covers
// the coming move.
void Ball::UpdateBounds()
{
    mLeft = mPos.x - mRadius;
    mTop = mPos.y - mRadius;
    mRight = mPos.x + mRadius;
    mBottom = mPos.y + mRadius;
}

void Ball::Translate(float dx, float dy)
{
    mPos = {mPos.x + dx, mPos.y + dy};
    PhysObj::Translate(dx, dy);
}

// Fraction 0 draws at the previous place and 1 at the present one: from x 100 to x 104, a fraction
// of 0.25 gives 101. A round object is left to the base class.
void Ball::InterpolateDraw(float fraction)
{
    PhysObj::InterpolateDraw(fraction);
    if (!mIsRound)
        mDrawPos = {fraction * mPos.x + (1.0f - fraction) * mPrevPos.x,
                    fraction * mPos.y + (1.0f - fraction) * mPrevPos.y};
}

// With both ends equal, InterpolateDraw gives the same place for every fraction, so a jump is not
// drawn as a slide.
void Ball::ResetPrevPosition()
{
    mPrevPos = mPos;
    mDrawPos = mPos;
}

// The hat jumps along too; otherwise it would ease over from the old place during the next steps.
void Ball::PlaceAt(float x, float y)
{
    SetPosition(x, y);
    mPrevPos = mDrawPos = mHatPos = mPos;
}

// Hides the ball and takes it out of collisions until Update has counted the steps down. With 3
// steps, the first two updates return early and the third releases the ball at the captor's place
// at that time. Fewer than 1 step means placing it at once, and a null object changes nothing.
void Ball::HoldIn(PhysObj* object, int32_t steps)
{
    if (!object)
        return;
    if (steps < 1) {
        PlaceAt(object->GetX(), object->GetY());
        return;
    }
    mCollidable = false;
    mVisible = false;
    mCaptureSteps = steps;
    mCapturedBy = object;
}

void Ball::SetRadius(float r)
{
    mRadius = r;
    UpdateBounds();
}

void Ball::SetPassThrough()
{
    mPassThrough = true;
    mRadius = FIREBALL_RADIUS;
    StartFireballSound();
}

// Can be called again while the loop plays: the sound is made once and started only when silent. A
// ball that is not mIsRealBall makes none, so the pointer may still be null at the second test.
void Ball::StartFireballSound()
{
    if (!mFireballSound && mIsRealBall)
        mFireballSound = GetGameHost().CreateFireballLoop();
    if (mFireballSound && !mFireballSound->IsPlaying())
        mFireballSound->Play(true, false);
}

// The pointer is cleared after the release so that the destructor does not release the sound a
// second time.
void Ball::StopFireballSound()
{
    if (mFireballSound)
        GetGameHost().ReleaseSound(mFireballSound);
    mFireballSound = nullptr;
}

// Switching off ends the sound at once, but sparks already flying live on until UpdateSparks finds
// none left.
void Ball::SetSparkState(bool on)
{
    mSparkState = on;
    if (on)
        mSparkSteps = 0;
    else
        ReleaseLoopSound();
}

void Ball::ReleaseLoopSound()
{
    if (mSparkSound)
        GetGameHost().ReleaseSound(mSparkSound);
    mSparkSound = nullptr;
    mSparkSteps = 0;
}

// Without create, only the hat is switched on. A second call keeps the companion there is.
void Ball::AddCompanion(bool create)
{
    mHasHat = true;
    if (create && !mCompanion) {
        RefPtr<Ball> companion(new Ball(false));
        companion->mIsCompanion = true;
        // The flag is set directly because SetPassThrough would also change the radius and start
        // the fireball sound.
        companion->mPassThrough = true;
        companion->mCollidable = false;
        companion->SetRadius(COMPANION_RADIUS);
        mCompanion = companion;
        GetGameHost().AddPhysObj(companion.Get());
    }
    // The hat starts 200 above and 200 to one side, then eases in: a ball at x 400 gets it at 200,
    // one at x 100 gets it at 300.
    mHatPos = {mPos.x > 325.0f ? mPos.x - 200.0f : mPos.x + 200.0f, mPos.y - 200.0f};
}

void Ball::UpdateSparks()
{
    // Only the countdown is state; the overlay draws from the drawing-only generator.
    if (mSparkSteps > 0)
        mSparkSteps--;
    if (mSparkState) {
        if (!mSparks)
            mSparks = std::make_unique<BallSparks>();
        mSparks->Update(true);
    } else if (mSparks) {
        // The list is tested before the update, so the object goes one step after its last spark
        // has died.
        if (mSparks->mSparks.empty())
            mSparks.reset();
        else
            mSparks->Update(false);
    }
}

// Every tenth step the place is compared with up to five earlier ones. Having moved 2 units or
// more from one of them restarts the count, so a high mStuckSteps means the ball has hardly moved
// for long.
void Ball::StuckTest()
{
    mStuckSteps = CountUp(mStuckSteps);
    if (mStuckSteps % 10 != 0)
        return;
    int32_t n = mStuckSteps / 10;
    // Count 20 gives n = 2: the place goes into entry 1 and is compared with entry 0. From 60 on n
    // stays 6, nothing more is stored and all five entries are compared. The lower bound keeps the
    // index valid for a negative count from a record.
    n = n < 1 ? 1 : (n > 6 ? 6 : n);
    if (n <= 5)
        mStuckHistory[n - 1] = mPos;
    bool heldBack = mStuckHoldBack;
    mStuckHoldBack = false;
    for (int32_t i = 0; i + 1 < n; i++) {
        const float dx = mPos.x - mStuckHistory[i].x;
        const float dy = mPos.y - mStuckHistory[i].y;
        const float d2 = dx * dx + dy * dy;
        if (d2 >= 4.0f) {
            mStuckSteps = 0;
            break;
        }
        // A drift of 0.2 to 2 units only delays the count by 5 steps. The flag blocks a second
        // delay at the next test, so a slowly creeping ball still gets ahead: 20 falls to 15,
        // reaches 20 again and goes on to 30.
        if (d2 >= 0.04f && !heldBack) {
            mStuckSteps -= 5;
            mStuckHoldBack = true;
            heldBack = true;
        }
    }
}

void Ball::Update()
{
    UpdateSparks();
    // A companion is placed by its owner, so it only counts its age here; CanCollideWith reads
    // that count.
    if (mIsCompanion) {
        mMoverStep = CountUp(mMoverStep);
        return;
    }
    if (mIsRound) {
        mPrevPos = mPos;
        PhysObj::Update();
        mMovedThisStep = true;
        return;
    }
    PhysObj::Update();
    mStepsSinceContact = CountUp(mStepsSinceContact);
    mStepsSinceSoftContact = CountUp(mStepsSinceSoftContact);
    if (mHitWindow > 0) {
        mHitWindow--;
        if (mHitWindow == 0)
            mHitStreak = 0;
    }
    StuckTest();
    mPrevPos = mPos;
    // Waiting in a captor must not count as being stuck, so the count is cleared on each held
    // step. The velocity is left alone and carries on after the release.
    if (mCaptureSteps > 0) {
        mStuckSteps = 0;
        mCaptureSteps--;
        if (mCaptureSteps > 0) {
            mMovedThisStep = true;
            return;
        }
        SetCollidableAndVisible(true);
        // PlaceAt also resets the previous place, so the ball is not drawn sliding in from where
        // it was caught.
        if (PhysObj* captor = mCapturedBy.Get()) {
            PlaceAt(captor->GetX(), captor->GetY());
            mCapturedBy.Release();
        }
    }
    mVel.y += gGravity;
    if (mHasHat) {
        // The hat may hang at most 2 below the ball, then closes a quarter of the gap: over a
        // resting ball 200 becomes 150, then 112.5.
        if (mHatPos.y > mPos.y + 2.0f)
            mHatPos.y = mPos.y + 2.0f;
        mHatPos.x += (mPos.x - mHatPos.x) * 0.25f;
        mHatPos.y += (mPos.y - mHatPos.y) * 0.25f;
        if (Ball* companion = mCompanion.Get())
            companion->SetPosition(mHatPos.x, mHatPos.y - 21.0f);
    }
    // Only the length is cut: (18, 24) becomes (9, 12). This must come before the bounds, which
    // use the final velocity.
    if (mVel.LengthSquared() > MAX_SPEED_SQUARED)
        mVel = Normalize(mVel) * MAX_SPEED;
    // The box grows only on the side the ball is heading for: at x 100 with radius 6 and speed 3
    // it runs from 94 to 109.
    mLeft = mPos.x - mRadius + (mVel.x < 0.0f ? mVel.x : 0.0f);
    mRight = mPos.x + mRadius + (mVel.x > 0.0f ? mVel.x : 0.0f);
    mTop = mPos.y - mRadius + (mVel.y < 0.0f ? mVel.y : 0.0f);
    mBottom = mPos.y + mRadius + (mVel.y > 0.0f ? mVel.y : 0.0f);
    mMovedThisStep = false;
    mBouncedThisStep = false;
    mDrawPos = mPos;
}

bool Ball::HandleEditVal(const std::string& key, bool set)
{
    // Refused before the base class sees the key, so a moving ball cannot be given mover values
    // through it.
    if (mShapeKind == SHAPE_BALL && KeyStartsWith("mover_", key))
        return false;
    if (PhysObj::HandleEditVal(key, set))
        return true;
    if (key == "ball_radius") {
        ValFloatRange(mRadius, MIN_RADIUS, MAX_RADIUS);
        if (set)
            UpdateBounds();
        return true;
    }
    return false;
}

// Captor and companion are read without a reference first: one that leads back to this ball would make a
// cycle of counted references that is never freed.
bool Ball::ReachesThis(const PhysObj* start) const
{
    const PhysObj* at = start;
    // Captors are followed by the loop and companions by recursion. A captor chain that reaches
    // the limit counts as leading back, so a loop that misses this ball is refused too instead of
    // being followed forever.
    for (int i = 0; at && i < Mover::MAX_LINK_CHAIN; i++) {
        if (at == this)
            return true;
        // The cast below is valid only for these two kinds, so the walk ends at anything else.
        if (at->GetShapeKind() != SHAPE_BALL && at->GetShapeKind() != SHAPE_ROUND)
            return false;
        const Ball* ball = static_cast<const Ball*>(at);
        if (ball->mCompanion && ReachesThis(ball->mCompanion.Get()))
            return true;
        at = ball->mCapturedBy.Get();
    }
    return at != nullptr;
}

void Ball::SyncHolder(DataSync& sync, RefPtr<PhysObj>& holder)
{
    if (!sync.IsReading()) {
        sync.SyncPointer<PhysObjMaker>(holder.Get());
        return;
    }
    PhysObj* object = sync.SyncPointer<PhysObjMaker>(static_cast<PhysObj*>(nullptr));
    // The test comes before the assignment, so a refused object never becomes a counted reference
    // of this ball.
    if (ReachesThis(object)) {
        KeepUntilNextRead(object);
        throw DataReaderException();
    }
    holder = object;
}

void Ball::SyncCompanion(DataSync& sync)
{
    if (!sync.IsReading()) {
        sync.SyncPointer(mCompanion.Get());
        return;
    }
    Ball* companion = sync.SyncPointer(static_cast<Ball*>(nullptr));
    if (ReachesThis(companion)) {
        KeepUntilNextRead(companion);
        throw DataReaderException();
    }
    mCompanion = companion;
}

// The order of the calls is the record's format, shared by writing and reading. Flags come first
// and say which optional values follow; version tests skip what older records do not hold.
void Ball::SyncState(DataSync& stream)
{
    PhysObj::SyncState(stream);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        const int version = sync.GetVersion();
        // Values whose flag is off are not in the record, so they must be back at their defaults
        // before the read.
        if (reading) {
            mStepsSinceContact = mStepsSinceSoftContact = NO_CONTACT;
            mRuleFlag5 = false;
            mCaptureSteps = mHitWindow = mHitStreak = 0;
            mLastHitTick = -1000;
            mCapturedBy.Release();
            mBouncedThisStep = false;
            mLastImpactSpeed = 0.0f;
            mRuleFlag1 = false;
        }
        bool noMover = !mMover, hasContact = mStepsSinceContact < NO_CONTACT;
        bool hasSoftContact = mStepsSinceSoftContact < NO_CONTACT, hasCapture = mCaptureSteps != 0;
        bool hasCapturer = mCapturedBy.Get() != nullptr, hasWindow = mHitWindow != 0;
        bool hasStreak = mHitStreak != 0, hasLastHit = mLastHitTick != -1000;
        sync.SyncBool(mIsRound);
        sync.SyncBool(noMover);
        sync.SyncBool(hasContact);
        sync.SyncBool(mRuleFlag5);
        sync.SyncBool(mIsRealBall);
        sync.SyncBool(hasCapture);
        sync.SyncBool(hasCapturer);
        sync.SyncBool(mPassThrough);
        sync.ResetBits();
        if (version >= 82) {
            sync.SyncBool(hasSoftContact);
            sync.ResetBits();
        } else {
            hasSoftContact = false;
        }
        // A ball on a mover stores no place of its own; it is taken from the mover, which must
        // exist by now.
        if (noMover) {
            sync.SyncFloat(mPos.x);
            sync.SyncFloat(mPos.y);
        } else if (reading) {
            if (!mMover)
                throw DataReaderException();
            mPos = mMover->mCurrent;
        }
        sync.SyncFloat(mRadius);
        if (reading) {
            RequireFinite(mPos.x);
            RequireFinite(mPos.y);
            RequireFinite(mRadius);
            // A radius out of the editor's range (absurd data) would pair the ball with the whole field.
            mRadius = ClampRadius(mRadius);
        }

        if (mShapeKind == SHAPE_BALL) {
            for (Vector2* v : {&mPrevPos, &mVel, &mDrawPos}) {
                sync.SyncFloat(v->x);
                sync.SyncFloat(v->y);
            }
            sync.SyncLong(mStuckSteps);
            sync.SyncFloat(mStuckHistory[0].x);
            sync.SyncFloat(mStuckHistory[0].y);
            if (version >= 12) {
                for (int i = 1; i < 5; i++) {
                    sync.SyncFloat(mStuckHistory[i].x);
                    sync.SyncFloat(mStuckHistory[i].y);
                }
            }
            if (version >= 13) {
                sync.SyncBool(mStuckHoldBack);
                sync.SyncBool(mHasBounced);
                sync.SyncBool(hasWindow);
                sync.SyncBool(hasLastHit);
                sync.SyncBool(hasStreak);
                sync.SyncBool(mBouncedThisStep);
                sync.SyncBool(mRuleFlag2);
                sync.SyncBool(mRuleFlag3);
                sync.ResetBits();
            } else {
                // Older records hold neither these flags nor their values; a flag left on would
                // read bytes that belong to the next field.
                hasWindow = hasLastHit = hasStreak = false;
            }
            if (version >= 24)
                sync.SyncLong(mBallNumber);
            bool hasRuleInts = mRuleInt1 != 0;
            if (version >= 30) {
                sync.SyncBool(mRuleFlag4);
                sync.SyncBool(mHasHat);
                sync.SyncBool(mIsCompanion);
                sync.SyncBool(hasRuleInts);
                sync.SyncBool(mRuleFlag6);
                sync.SyncBool(mSparkState);
                sync.ResetBits();
            } else {
                hasRuleInts = false;
            }
            if (hasContact)
                sync.SyncLong(mStepsSinceContact);
            if (hasSoftContact)
                sync.SyncLong(mStepsSinceSoftContact);
            if (hasCapture)
                sync.SyncLong(mCaptureSteps);
            if (hasCapturer)
                sync.Nested([&](DataSync& s) { SyncHolder(s, mCapturedBy); });
            if (hasWindow)
                sync.SyncLong(mHitWindow);
            if (hasLastHit)
                sync.SyncLong(mLastHitTick);
            if (hasStreak)
                sync.SyncLong(mHitStreak);
            if (hasRuleInts) {
                sync.SyncLong(mRuleInt1);
                sync.SyncLong(mRuleInt2);
                if (version >= 63)
                    sync.SyncLong(mRuleInt5);
            }
            if (mHasHat)
                sync.Nested([&](DataSync& s) { SyncCompanion(s); });
            if (version >= 67)
                sync.SyncLong(mBounceMode);
            if (version >= 75) {
                sync.SyncLong(mRuleInt3);
                sync.SyncLong(mRuleInt4);
            }
            if (reading) {
                for (const Vector2& v : {mPrevPos, mVel, mDrawPos, mStuckHistory[0], mStuckHistory[1],
                                         mStuckHistory[2], mStuckHistory[3], mStuckHistory[4]}) {
                    RequireFinite(v.x);
                    RequireFinite(v.y);
                }
            }
        }
        if (reading) {
            // A round object is static whatever its record says; only a held moving ball may clear the flag.
            if (mShapeKind == SHAPE_ROUND)
                mIsRound = true;
            // Bounds, hat place and fireball sound are not in the record and are rebuilt from what
            // was read.
            UpdateBounds();
            mHatPos = mPos;
            if (mPassThrough)
                StartFireballSound();
        }
    });
}

} // namespace Lumo
