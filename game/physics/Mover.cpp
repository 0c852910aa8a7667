/*
 * Moves a point along a periodic path around an origin. GetPosition first takes over the movement
 * of a linked leader, then ComputeShape asks PhaseAtStep how far the cycle has come and evaluates
 * the formula for the type, and last the result is turned about the origin. StepsForTime works the
 * other way, from a phase to a number of steps. Followers read the leader's current position, so a
 * leader should be moved before them. SetLink and SyncState both refuse links that lead back to
 * the same mover.
 */
#include "game/physics/Mover.h"

#include <cmath>

#include "foundation/DataSync.h"

namespace Lumo {

namespace {

// Float values widened to double, as the path formulas use them.
constexpr double TWO_PI = 6.2831854820251465;
constexpr double HALF_PI = 1.5707963705062866;
constexpr float PI_F = 3.1415927f;

// Truncation keeps the sign: 1.75 gives 0.75 and -0.25 stays -0.25.
float Frac(float v)
{
    return v - std::trunc(v);
}

} // namespace

int32_t WrapMod(int64_t a, int32_t b)
{
    if (b <= 0)
        return 0;
    if (a >= 0)
        return static_cast<int32_t>(a % b);
    // The remainder operator follows the sign of the dividend, so a negative value is counted back
    // from b: -7 with 5 gives 5 - 2 = 3.
    return static_cast<int32_t>(b - ((-a) % b));
}

Mover::Mover()
{
    Reset();
}

void Mover::Reset()
{
    mType = 0;
    mOffset = 0;
    mRadius = 0;
    mTime = DEFAULT_TIME;
    mPhase = 0.0f;
    mMoveRotation = 0.0f;
    mRadius2 = 0;
    mPause1 = 0;
    mPhase1 = 0;
    mPause2 = 0;
    mPhase2 = 0;
    mMaxAngle = 0.0f;
    mPostDelayPhase = 0.0f;
    mRotation = 0.0f;
    mLink.Release();
    mCurrent = {};
    mOrigin = {};
    mAngle = 0.0f;
}

int32_t Mover::GetCycleLength() const
{
    // The second pause counts only when the first is on, the same rule as in PhaseAtStep and
    // StepsForTime.
    if (mPause1 <= 0)
        return mTime;
    return mTime + mPause1 + mPause2;
}

float Mover::PhaseAtStep(int32_t step) const
{
    const int64_t period = mTime;
    // A period of 0 can come from a record (the key keeps 20 and up); it has no phase to divide into.
    if (period <= 0)
        return 0.0f;
    const int64_t t = static_cast<int64_t>(step) + mOffset;
    int64_t moving = t;
    // Maps the clock with pauses to time spent moving. With period 100 and pauses of 20 and 30
    // steps at 25 and 75 percent, the cycle is 150, g1 is 25, g2 is 50 and e is 95. Then r 40
    // rests at 25, r 60 gives 40, r 110 rests at 75 and r 140 gives 90.
    if (mPause1 > 0) {
        const int64_t cycle = period + mPause1 + mPause2;
        if (cycle > 0) {
            const int64_t g1 = period * mPhase1 / 100;
            const int64_t g2 = period * (mPhase2 - mPhase1) / 100;
            const int64_t e = mPause1 + g1 + g2;
            // This shift moves the whole cycle, pauses included. mPhase is added only after the
            // pauses are worked out, so it changes where on the path they fall but not when.
            const int64_t shift = TruncateToInt32(mPostDelayPhase * static_cast<float>(cycle));
            const int64_t r = (shift + t) % cycle;
            if (r <= g1)
                moving = r;
            else if (r <= g1 + mPause1)
                moving = g1;
            else if (r <= e)
                moving = r - mPause1;
            else if (r <= e + mPause2)
                moving = g1 + g2;
            else
                moving = r - mPause1 - mPause2;
        }
    }
    // In double: a float sum stops counting whole steps exactly after 2^24 of them. fmod of the truncated
    // value is the C remainder (sign of the dividend) without an integer conversion that could overflow.
    const double whole =
        std::trunc(static_cast<double>(mPhase) * static_cast<double>(period) + static_cast<double>(moving));
    // With mPhase 0.25, period 100 and moving 90, the whole is 115 and the phase 0.15. A negative
    // whole gives a negative phase, so the result lies between -1 and 1.
    const double rem = std::fmod(whole, static_cast<double>(period));
    return static_cast<float>(rem) / static_cast<float>(period);
}

void Mover::GetPosition(int32_t step, float fraction)
{
    if (Mover* leader = mLink.Get()) {
        // Only the leader's change since the last call is added, so the follower keeps its own
        // distance and a repeated call with an unmoved leader adds nothing. A leader that went
        // from (10,0) to (13,0) shifts the origin by 3.
        const Vector2 moved = leader->mCurrent - mLinkPoint;
        mOrigin = mOrigin + moved;
        mCurrent = mCurrent + moved;
        mLinkPoint = leader->mCurrent;
    }
    const int32_t kind = mType < 0 ? -mType : mType;
    // Types 10 and above 15 have no shape; like type 0 they rest at the origin.
    if (mType == 0 || mTime <= 0 || kind == 10 || kind > 15) {
        mCurrent = mOrigin;
        mAngle = mRotation;
        return;
    }
    ComputeShape(step, fraction);
    // The finished shape is turned about the origin. An offset of (10,0) with a quarter turn
    // becomes (0,-10); types 8 and 9 have no offset to turn.
    if (mMoveRotation != 0.0f) {
        const float dx = mCurrent.x - mOrigin.x;
        const float dy = mCurrent.y - mOrigin.y;
        const float c = PCos(mMoveRotation);
        const float s = PSin(mMoveRotation);
        mCurrent.x = mOrigin.x + c * dx + s * dy;
        mCurrent.y = mOrigin.y + c * dy - s * dx;
    }
}

void Mover::ComputeShape(int32_t step, float fraction)
{
    const int32_t kind = mType < 0 ? -mType : mType;
    // A negative type uses the same formula with its sense reversed. Types 6 and 7 do not use the
    // sign, so -6 moves like 6.
    const float sign = mType < 0 ? -1.0f : 1.0f;
    // The fraction is a part of one step: 0.5 with a period of 100 adds 0.005. GetPosition has
    // already returned for a period of 0 or less, so the division is defined.
    const float d = PhaseAtStep(step) + fraction / static_cast<float>(mTime);
    const float theta = static_cast<float>(static_cast<double>(d) * TWO_PI * static_cast<double>(sign));
    const float r = static_cast<float>(mRadius);
    // Without a second radius the first serves both axes, which makes a circle of what would be an
    // ellipse. Without a maximum angle, half a turn is used.
    const float r2 = static_cast<float>(mRadius2 != 0 ? mRadius2 : mRadius);
    const float m = mMaxAngle != 0.0f ? mMaxAngle : PI_F;
    const float ox = mOrigin.x;
    const float oy = mOrigin.y;
    const float twoPiD = static_cast<float>(TWO_PI * static_cast<double>(d));

    auto circle = [&](float angle) { mCurrent = {ox + r * PCos(angle), oy - r2 * PSin(angle)}; };
    auto travel = [&](float angle) {
        // On an ellipse the direction of travel does not follow the angle evenly, so it is taken
        // from the tangent, which is the position formula evaluated a quarter turn ahead.
        if (mRadius != 0 && mRadius2 != 0) {
            const float tangent = static_cast<float>(static_cast<double>(angle) + HALF_PI);
            const float ty = r2 * PSin(tangent);
            const float tx = r * PCos(tangent);
            mAngle = mRotation + PAtan2(ty, tx);
        } else {
            mAngle = mRotation + angle;
        }
    };
    auto swing = [&]() {
        // Starting a quarter turn back makes the swing begin at 0, reach m at half the period and
        // return to 0, slowing at both ends. A quarter of the way through it stands at m / 2.
        const float inner = static_cast<float>(TWO_PI * static_cast<double>(d) - HALF_PI);
        return static_cast<float>((static_cast<double>(PSin(inner)) + 1.0) * static_cast<double>(m) * 0.5);
    };

    switch (kind) {
    case 1:
        mCurrent = {ox, oy - r2 * PSin(theta)};
        mAngle = mRotation;
        break;
    case 2:
        mCurrent = {ox + r * PCos(theta), oy};
        mAngle = mRotation;
        break;
    case 3:
        circle(theta);
        mAngle = mRotation;
        break;
    case 4:
        // The vertical wave runs twice for each horizontal one, which draws a figure eight on its
        // side. Type 5 exchanges the two rates and draws it upright.
        mCurrent = {ox + r * PCos(theta), oy - 0.5f * r2 * PSin(2.0f * theta)};
        mAngle = mRotation;
        break;
    case 5:
        mCurrent = {ox + r * PSin(2.0f * theta), oy - r2 * PSin(theta)};
        mAngle = mRotation;
        break;
    case 6: {
        const float a = swing();
        mCurrent = {ox + r * PCos(a), oy - r2 * PSin(a)};
        mAngle = mRotation;
        break;
    }
    case 7: {
        const float a = swing();
        mCurrent = {ox + r * PSin(a), oy - r2 * PCos(a)};
        mAngle = mRotation;
        break;
    }
    case 8:
        mCurrent = mOrigin;
        // A maximum angle holds the object at that fixed angle; without one it turns fully once
        // per period.
        mAngle = mMaxAngle != 0.0f ? mRotation + sign * mMaxAngle : mRotation + theta;
        break;
    case 9:
        mCurrent = mOrigin;
        mAngle = mRotation + sign * (mMoveRotation + m * PSin(twoPiD));
        break;
    case 11:
        // Runs straight and jumps back to the start when the period ends. A phase of 0.75 with a
        // radius of 200 is 150 above the origin for a positive type.
        mCurrent = {ox, oy - sign * r2 * Frac(d)};
        mAngle = mRotation;
        break;
    case 12:
        mCurrent = {ox + sign * r * Frac(d), oy};
        mAngle = mRotation;
        break;
    case 13:
        circle(theta);
        travel(theta);
        break;
    case 14: {
        // The phase already contains mPhase, which is taken out here so that it does not shift the
        // swing in time. It returns as the base angle, so 0.25 centres the arc a quarter turn
        // round. A whole turn left over from wrapping does not matter to the sine.
        const float swingPhase = PhaseAtStep(step) - mPhase;
        const float inner = static_cast<float>(TWO_PI * static_cast<double>(swingPhase));
        const float base =
            static_cast<float>(static_cast<double>(sign) * TWO_PI * static_cast<double>(mPhase));
        const float theta14 = sign * (mMoveRotation + m * PSin(inner)) + base;
        circle(theta14);
        travel(theta14);
        break;
    }
    case 15: {
        // The path adds waves that run three and four times per period. At phase 0 the weights 0.8
        // and 0.2 put the point one full radius to the right of the origin.
        const double c4 = PCos(4.0f * theta);
        const double c3 = PCos(3.0f * theta);
        const double s3 = PSin(3.0f * theta);
        const double s4 = PSin(4.0f * theta);
        const double rd = r;
        const double r2d = r2;
        mCurrent.x = static_cast<float>(ox + 0.800000011920929 * rd * c4 + 0.20000000298023224 * rd * c3);
        mCurrent.y = static_cast<float>(oy - 0.800000011920929 * r2d * s3 - 0.17725000530481339 * r2d * s4);
        break;
    }
    default:
        break;
    }
}

// Counts the steps from the given one until the path reaches the phase. With period 100 and no
// pauses or offset, phase 0.5 is 20 steps from step 30 and 80 steps from step 70.
int32_t Mover::StepsForTime(int32_t step, float phase) const
{
    const int32_t period = mTime;
    if (period <= 0)
        return 0;
    int64_t cycle = period;
    int64_t target = TruncateToInt32(static_cast<float>(period) * phase);
    if (mPause1 > 0) {
        cycle = static_cast<int64_t>(period) + mPause2 + mPause1;
        if (cycle <= 0)
            return 0;
        // Past a pause when the phase (a fraction) lies beyond the pause's place (a percentage).
        const float percent = phase * 100.0f;
        if (percent > static_cast<float>(mPhase1))
            target += mPause1;
        if (percent > static_cast<float>(mPhase2))
            target += mPause2;
    }
    // WrapMod takes a 32-bit divisor, so a longer cycle is answered with 0 instead of being cut
    // down.
    if (cycle > INT32_MAX)
        return 0;
    return WrapMod(target - mOffset - step, static_cast<int32_t>(cycle));
}

void Mover::MoveOriginBy(float dx, float dy)
{
    mOrigin = {mOrigin.x + dx, mOrigin.y + dy};
    // The current point moves along, so the object is in place even before the next GetPosition.
    mCurrent = {mCurrent.x + dx, mCurrent.y + dy};
}

void Mover::MoveOriginTo(float x, float y)
{
    MoveOriginBy(x - mOrigin.x, y - mOrigin.y);
}

bool Mover::HasLinkCycle() const
{
    const Mover* at = mLink.Get();
    for (int i = 0; at; i++) {
        // The limit also ends the walk when the chain runs into a loop that does not include this
        // mover.
        if (at == this || i >= MAX_LINK_CHAIN)
            return true;
        at = at->mLink.Get();
    }
    return false;
}

bool Mover::SetLink(Mover* leader)
{
    if (!leader) {
        mLink.Release();
        return true;
    }
    // The old leader is held by a counted reference, so it stays alive while the new link is tried
    // and can be put back. The link has to be set first because the cycle check starts from mLink.
    RefPtr<Mover> old = mLink;
    mLink = leader;
    if (HasLinkCycle()) {
        mLink = old;
        return false;
    }
    // Starting from the leader's present position keeps the follower from jumping when it is
    // linked.
    mLinkPoint = leader->mCurrent;
    return true;
}

bool Mover::HandleDegrees(float& member)
{
    // Requests carry degrees, while the member is kept in radians.
    if (IsSetRequest())
        member = DegreesToRadians(GetRequestNumber());
    else
        SetRequestNumber(RadiansToDegrees(member));
    return true;
}

bool Mover::HandleEditVal(const std::string& key, bool set)
{
    // Integer keys are held to what the record can store, so that a saved level reads back the same.
    if (key == "mover_type")
        return ValIntRange(mType, -128, 127);
    if (key == "mover_radius")
        return ValIntRange(mRadius, -32768, 32767);
    if (key == "mover_time")
        return ValIntRange(mTime, 20, 65000);
    if (key == "mover_radius2")
        return ValIntRange(mRadius2, -32768, 32767);
    if (key == "mover_offset")
        return ValIntRange(mOffset, -32768, 32767);
    if (key == "mover_pause1")
        return ValIntRange(mPause1, 0, 65535);
    if (key == "mover_phase1")
        return ValIntRange(mPhase1, 0, 100);
    if (key == "mover_pause2")
        return ValIntRange(mPause2, 0, 65535);
    if (key == "mover_phase2")
        return ValIntRange(mPhase2, 0, 100);
    if (key == "mover_phase") {
        if (set)
            mPhase = WrapFloat(static_cast<float>(GetRequestNumber()), 100.0f) / 100.0f;
        else
            SetRequestNumber(static_cast<double>(mPhase * 100.0f));
        return true;
    }
    if (key == "mover_postdelayphase") {
        if (set) {
            float v = static_cast<float>(GetRequestNumber() / 100.0);
            // The value is held between -1 and 1, so 150 percent becomes 1. The comparison with
            // itself fails only for NaN, which becomes 0.
            mPostDelayPhase = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : (v == v ? v : 0.0f));
        } else {
            SetRequestNumber(static_cast<double>(mPostDelayPhase * 100.0f));
        }
        return true;
    }
    if (key == "mover_moverotation")
        return HandleDegrees(mMoveRotation);
    if (key == "mover_maxangle")
        return HandleDegrees(mMaxAngle);
    if (key == "mover_rotation")
        return HandleDegrees(mRotation);
    return false;
}

void Mover::SyncState(DataSync& stream)
{
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        // Zero fields are absent from the record, so without this reset a reused mover would keep
        // old values in them.
        if (reading)
            Reset();
        NestedRecordGuard depth(reading);

        sync.SyncByteSigned(mType);
        sync.SyncFloat(mOrigin.x);
        sync.SyncFloat(mOrigin.y);
        sync.SyncShort(mTime);

        // Flags come first and say which fields follow, in two groups that each end with
        // ResetBits. Their order and the order of the fields are the format, so both must stay as
        // they are for existing records to load.
        bool hasOffset = mOffset != 0, hasRadius = mRadius != 0, hasPhase = mPhase != 0.0f;
        bool hasMoveRot = mMoveRotation != 0.0f, hasRadius2 = mRadius2 != 0, hasPause1 = mPause1 != 0;
        bool hasPause2 = mPause2 != 0, hasPhase1 = mPhase1 != 0;
        sync.SyncBool(hasOffset);
        sync.SyncBool(hasRadius);
        sync.SyncBool(hasPhase);
        sync.SyncBool(hasMoveRot);
        sync.SyncBool(hasRadius2);
        sync.SyncBool(hasPause1);
        sync.SyncBool(hasPause2);
        sync.SyncBool(hasPhase1);
        sync.ResetBits();

        bool hasPhase2 = mPhase2 != 0, hasPostDelay = mPostDelayPhase != 0.0f,
             hasMaxAngle = mMaxAngle != 0.0f;
        bool hasAngle = mAngle != 0.0f, hasLink = mLink.Get() != nullptr, hasCurrent = !(mCurrent == mOrigin);
        bool hasRotation = mRotation != 0.0f;
        sync.SyncBool(hasPhase2);
        sync.SyncBool(hasPostDelay);
        sync.SyncBool(hasMaxAngle);
        sync.SyncBool(hasAngle);
        sync.SyncBool(hasLink);
        sync.SyncBool(hasCurrent);
        sync.SyncBool(hasRotation);
        sync.ResetBits();

        if (hasOffset)
            sync.SyncShortSigned(mOffset);
        if (hasRadius)
            sync.SyncShortSigned(mRadius);
        if (hasPhase)
            sync.SyncFloat(mPhase);
        if (hasMoveRot)
            sync.SyncFloat(mMoveRotation);
        if (hasRadius2)
            sync.SyncShortSigned(mRadius2);
        if (hasPause1)
            sync.SyncShort(mPause1);
        if (hasPause2)
            sync.SyncShort(mPause2);
        if (hasPhase1)
            sync.SyncByteSigned(mPhase1);
        if (hasPhase2)
            sync.SyncByteSigned(mPhase2);
        if (hasPostDelay)
            sync.SyncFloat(mPostDelayPhase);
        if (hasMaxAngle)
            sync.SyncFloat(mMaxAngle);
        if (hasAngle)
            sync.SyncFloat(mAngle);
        if (hasRotation)
            sync.SyncFloat(mRotation);
        if (hasLink) {
            // The last seen leader position travels with the link, so the first GetPosition after
            // loading adds only what the leader has moved since.
            sync.SyncFloat(mLinkPoint.x);
            sync.SyncFloat(mLinkPoint.y);
            if (!reading) {
                sync.SyncPointer(mLink.Get());
            } else if (Mover* leader = sync.SyncPointer(static_cast<Mover*>(nullptr))) {
                // A leader that leads back here would follow itself for ever and never be freed.
                int chain = 0;
                for (const Mover* at = leader; at; at = at->mLink.Get()) {
                    if (at == this || ++chain > MAX_LINK_CHAIN) {
                        KeepUntilNextRead(leader);
                        throw DataReaderException();
                    }
                }
                mLink = leader;
            }
        }
        if (hasCurrent) {
            sync.SyncFloat(mCurrent.x);
            sync.SyncFloat(mCurrent.y);
        } else if (reading) {
            // An absent current position means that it equalled the origin when written, not that
            // it was zero.
            mCurrent = mOrigin;
        }
        if (reading) {
            for (float v : {mOrigin.x, mOrigin.y, mPhase, mMoveRotation, mPostDelayPhase, mMaxAngle, mAngle,
                            mRotation, mLinkPoint.x, mLinkPoint.y, mCurrent.x, mCurrent.y})
                RequireFinite(v);
        }
    });
}

} // namespace Lumo
