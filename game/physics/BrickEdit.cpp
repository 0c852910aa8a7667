/*
 * Supports building chains of bricks in the editor, where neighbours share an end. Joining,
 * finding a shared edge and starting a new brick compare the four corners of two bricks and then
 * set anchor flags or place one of them. PickHandle decides what a drag will do and DragHandle
 * carries it out, either reshaping the free end through SnapTo or moving the brick's point.
 * Corners are read from the built edges, so a brick without them is left alone by these
 * comparisons.
 */
#include <algorithm>
#include <cmath>

#include "game/physics/Brick.h"

namespace Lumo {

namespace {

// Corners closer than this (squared) count as one.
constexpr float SAME_CORNER_SQ = 0.01f;

struct Corners
{
    // Indices 0 and 1 are the start end, 2 and 3 the far end; the tests below for last <= 1 and
    // nearest >= 2 depend on this order.
    Vector2 p[4]; // start inner, start outer, end inner, end outer
};

bool GetCorners(Brick* brick, Corners& c)
{
    return brick->GetCornerPoints(c.p[0], c.p[1], c.p[2], c.p[3]);
}

bool SameCorner(const Vector2& a, const Vector2& b)
{
    return (a - b).LengthSquared() < SAME_CORNER_SQ;
}

// How many of mine, shifted by d, meet one of theirs.
int CountMeeting(const Corners& mine, const Vector2& d, const Corners& theirs)
{
    int count = 0;
    for (const Vector2& m : mine.p)
        for (const Vector2& t : theirs.p)
            if (SameCorner(m + d, t)) {
                count++;
                // A corner counts once even when it meets several of the other's.
                break;
            }
    return count;
}

} // namespace

void Brick::SnapTo(float x, float y, bool changeAngle, bool changeRadius)
{
    // Exactly one end must be anchored, as the other is the one that moves.
    if (mStartAnchored == mEndAnchored)
        return;
    Corners c;
    if (!GetCorners(this, c))
        return;
    const Vector2 target{x, y};
    if (changeRadius) {
        // The distance is taken from the middle of the anchored end. For a slab the radius is its
        // length, so this makes it reach to the target.
        const Vector2 mid = mStartAnchored ? (c.p[0] + c.p[1]) * 0.5f : (c.p[2] + c.p[3]) * 0.5f;
        mRadius = std::max(5.0f, std::sqrt((target - mid).LengthSquared()));
    }
    if (changeAngle) {
        // The circle's centre lies behind the brick's point, opposite to its rotation, by the
        // radius plus half the thickness.
        const Vector2 centre = mPos + BrickDirection(mBrickRotation + 180.0f) * (mRadius + mThickness / 2.0f);
        const Vector2 d = target - centre;
        const float o = static_cast<float>(RadiansToDegrees(PAtan2(-d.y, d.x)));
        // The angle is the sweep from the anchored end to the target. With the start at 75 degrees
        // a target at 120 gives 45, while one at 60 gives -15, which wraps to 345.
        const float angle =
            mEndAnchored ? mBrickRotation + mAngle / 2.0f - o : o - (mBrickRotation - mAngle / 2.0f);
        mAngle = WrapDegrees360(angle);
    }
    RebuildAnchored();
}

void Brick::JoinWith(Brick* other)
{
    Corners mine, theirs;
    if (!GetCorners(this, mine) || !GetCorners(other, theirs))
        return;
    int count = 0;
    int last = -1;
    for (int i = 0; i < 4; i++)
        for (const Vector2& m : mine.p)
            if (SameCorner(theirs.p[i], m)) {
                count++;
                last = i;
                break;
            }
    if (count != 2)
        return;
    // With two matches, a last index of 0 or 1 means both are the other brick's start corners, so
    // this brick's far end is the one it touches.
    if (last <= 1) {
        mEndAnchored = true;
        other->mStartAnchored = true;
    } else {
        mStartAnchored = true;
        other->mEndAnchored = true;
    }
}

bool Brick::FindSharedEdge(Brick* other, Vector2& bestOffset, float& bestDistSq)
{
    Corners mine, theirs;
    if (!GetCorners(this, mine) || !GetCorners(other, theirs))
        return false;
    bool found = false;
    for (const Vector2& t : theirs.p)
        for (const Vector2& m : mine.p) {
            const Vector2 d = t - m;
            const float distSq = d.LengthSquared();
            // The caller's bestDistSq is the limit to beat and is lowered on success, so one
            // search can run over several bricks. Without a match both outputs keep their values.
            if (distSq < bestDistSq && CountMeeting(mine, d, theirs) == 2) {
                bestDistSq = distSq;
                bestOffset = d;
                found = true;
            }
        }
    return found;
}

void Brick::NearestCorner(Brick* newBrick, float x, float y, bool reversed)
{
    Corners c;
    if (!GetCorners(this, c))
        return;
    const Vector2 at{x, y};
    int nearest = 0;
    for (int i = 1; i < 4; i++)
        if ((c.p[i] - at).LengthSquared() < (c.p[nearest] - at).LengthSquared())
            nearest = i;
    const bool farEnd = nearest >= 2;
    int whichEnd;
    if (farEnd) {
        mEndAnchored = true;
        (reversed ? newBrick->mEndAnchored : newBrick->mStartAnchored) = true;
        whichEnd = 0;
    } else {
        mStartAnchored = true;
        (reversed ? newBrick->mStartAnchored : newBrick->mEndAnchored) = true;
        whichEnd = 1;
    }
    // Must be set before FitEndToEdge, whose BuildShape may already render the look. A reversed
    // brick has inner and outer swapped, so its flag is the opposite of this one's.
    newBrick->mTexFlip = mTexFlip != reversed;
    const Vector2& outer = farEnd ? c.p[3] : c.p[1];
    const Vector2& inner = farEnd ? c.p[2] : c.p[0];
    newBrick->FitEndToEdge(outer, inner, whichEnd, reversed);
}

void Brick::PickHandle(float x, float y)
{
    if (mStartAnchored && mEndAnchored)
        return;
    if (mStartAnchored || mEndAnchored) {
        mEditorHandle = -2;
        return;
    }
    // A press more than 10 away from the brick's point picks handle 0, a nearer one -1. With one
    // end anchored the handle is -2 at any distance.
    mEditorHandle = (Vector2{x, y} - mPos).LengthSquared() > 100.0f ? 0 : -1;
}

void Brick::DragHandle(float x, float y)
{
    if (mEditorHandle == -2) {
        const bool slab = mBrickType == 5;
        // A slab is stretched by its radius, the other types are swept by their angle.
        SnapTo(static_cast<float>(TruncateToInt32(x)), static_cast<float>(TruncateToInt32(y)), !slab, slab);
        return;
    }
    const Vector2 before = mPos;
    Poly::DragHandle(x, y);
    // The offset follows the point so that the outline stays in place at the next rebuild. Moving
    // the point 4 right adds 4 to the offset, which puts an unrotated brick's vertices 4 further
    // left of it.
    mOffsetX += mPos.x - before.x;
    mOffsetY += mPos.y - before.y;
}

} // namespace Lumo
