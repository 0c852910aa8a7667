/*
 * Models a zone that detects balls inside a rectangle or ellipse and can name another object as
 * the target to send them to. Contains is the test and reports an entry through the global contact
 * callback. The centre and size define the zone, while the box edges are derived from them, so
 * size changes go through SetSize and moves through Translate. Restoring a hole checks its chain
 * of targets before linking it, because the holes own one another by counted references.
 */
#include "game/physics/Hole.h"

#include <algorithm>

#include "foundation/DataSync.h"
#include "game/physics/Ball.h"
#include "game/physics/Mover.h"
#include "game/physics/PhysObjFactory.h"

namespace Lumo {

Hole::Hole()
{
    mShapeKind = SHAPE_HOLE;
    SetSize(100, 20);
}

Hole::~Hole() = default;

void Hole::SetSize(int32_t width, int32_t height)
{
    // The box is rebuilt with the size, since a stale one would disagree with the area that
    // Contains tests.
    mWidth = width;
    mHeight = height;
    SetBoxAround(mCentre.x, mCentre.y, width, height);
}

void Hole::Translate(float dx, float dy)
{
    mCentre = mCentre + Vector2{dx, dy};
    mLeft += dx;
    mRight += dx;
    mTop += dy;
    mBottom += dy;
}

void Hole::Update()
{
    PhysObj::Update();
    if (mEnteredCountdown > 0)
        mEnteredCountdown--;
}

// Follows the chain of targets from the given object; null gives false at once. The chain may run
// into a loop that leaves this hole out, so more than 1000 objects also count as reaching it,
// which ends the walk.
bool Hole::ReachedFrom(PhysObj* start) const
{
    int steps = 0;
    for (PhysObj* o = start; o; o = o->GetWarpTarget())
        if (o == this || ++steps > 1000)
            return true;
    return false;
}

bool Hole::Contains(Ball* ball)
{
    const float hw = static_cast<float>(mWidth) * 0.5f;
    const float hh = static_cast<float>(mHeight) * 0.5f;
    const float bx = ball->mPos.x;
    const float by = ball->mPos.y;
    // Edges count as inside. The negated form also rejects a position that is not a number, as
    // every comparison with it fails.
    if (!(mCentre.x - hw <= bx && bx <= mCentre.x + hw && mCentre.y - hh <= by && by <= mCentre.y + hh))
        return false;
    if (mCircular) {
        const float dy = by - mCentre.y;
        const float dx = bx - mCentre.x;
        // Ellipse test inside the box: for 100 by 20, an offset of 40 and 8 gives 0.64 + 0.64 =
        // 1.28 and is outside, though the rectangle holds it.
        if (dy * dy / (hh * hh) + dx * dx / (hw * hw) > 1.0f)
            return false;
    }
    // While Gun computes its guide no callback is set, so the simulated ball gets the same answer
    // without marking the hole as entered.
    if (gContactCallback) {
        gContactCallback(ball, this);
        MarkEntered();
    }
    return true;
}

void Hole::SyncState(DataSync& stream)
{
    PhysObj::SyncState(stream);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        // Zero values and a missing target are not written, so the reader clears them first;
        // otherwise old ones would survive.
        if (reading) {
            mEnteredCountdown = mScore = mOutDelay = 0;
            mTarget.Release();
        }
        bool hasCountdown = mEnteredCountdown != 0, noMover = !mMover, hasScore = mScore != 0;
        bool hasTarget = mTarget.Get() != nullptr, hasDelay = mOutDelay != 0;
        bool hasVel = mVel.x != 0.0f || mVel.y != 0.0f;
        sync.SyncBool(mCircular);
        sync.SyncBool(hasCountdown);
        sync.SyncBool(noMover);
        sync.SyncBool(hasScore);
        sync.SyncBool(hasTarget);
        sync.SyncBool(hasDelay);
        sync.SyncBool(hasVel);
        sync.ResetBits();
        // Read into copies, because the size must be checked before it is used and the box needs
        // the centre, which comes later in the record.
        int32_t width = mWidth, height = mHeight;
        sync.SyncLong(width);
        sync.SyncLong(height);
        if (hasCountdown)
            sync.SyncShort(mEnteredCountdown);
        if (hasScore)
            sync.SyncLong(mScore);
        if (hasDelay)
            sync.SyncLong(mOutDelay);
        if (hasTarget) {
            if (!reading) {
                sync.template SyncPointer<PhysObjMaker>(mTarget.Get());
            } else {
                PhysObj* target = sync.template SyncPointer<PhysObjMaker>(static_cast<PhysObj*>(nullptr));
                // Holes sending balls round in a circle would also hold each other for ever.
                if (ReachedFrom(target)) {
                    if (target != this)
                        KeepUntilNextRead(target);
                    throw DataReaderException();
                }
                mTarget = target;
            }
        }
        if (noMover) {
            sync.SyncFloat(mCentre.x);
            sync.SyncFloat(mCentre.y);
        } else if (reading) {
            // The record relies on a path that the base class should have restored already;
            // without one the hole has no position.
            if (!mMover)
                throw DataReaderException();
            // The path's current point, as balls and polygons take it: a restored moving bucket sits where it
            // was, not at its path's centre.
            mCentre = mMover->mCurrent;
        }
        if (hasVel) {
            sync.SyncFloat(mVel.x);
            sync.SyncFloat(mVel.y);
        } else if (reading) {
            mVel = {};
        }
        if (reading) {
            for (float v : {mCentre.x, mCentre.y, mVel.x, mVel.y})
                RequireFinite(v);
            // A zero or inverted size would divide by zero in the ellipse test and break the sweep.
            width = std::clamp(width, MIN_SIZE, MAX_SIZE);
            height = std::clamp(height, MIN_SIZE, MAX_SIZE);
        }
        // Comes last, so the box is built around the final centre with the checked size.
        SetSize(width, height);
    });
}

bool Hole::HandleEditVal(const std::string& key, bool set)
{
    if (PhysObj::HandleEditVal(key, set))
        return true;
    // The new size is passed to SetSize instead of being written straight to the fields, so the
    // box follows an edit.
    if (HandleZoneSizeKey(key, mWidth, mHeight, [this](int32_t w, int32_t h) { SetSize(w, h); }))
        return true;
    if (key == "hole_circular")
        return ValBool(mCircular);
    if (key == "hole_score")
        return ValInt(mScore);
    if (key == "hole_outdelay")
        return ValInt(mOutDelay);
    return false;
}

} // namespace Lumo
