/*
 * Keeps a set of objects in step: mObjects holds them all, mBalls holds the balls a second time
 * for the passes that concern balls alone, and the broad phase finds contacts. Add and Remove must
 * change all three together.
 */
#include "game/physics/PhysicsHarness.h"

#include <algorithm>

namespace Lumo {

PhysicsHarness::~PhysicsHarness()
{
    Clear();
}

void PhysicsHarness::Add(PhysObj* object)
{
    if (!object || mBroadPhase.Contains(object))
        return;
    mObjects.emplace_back(object);
    // The shape kind stands in for a type check, so an object that reports SHAPE_BALL has to be a
    // Ball.
    if (object->GetShapeKind() == SHAPE_BALL)
        mBalls.emplace_back(static_cast<Ball*>(object));
    mBroadPhase.Add(object);
}

void PhysicsHarness::Remove(PhysObj* object)
{
    if (!object)
        return;
    // The lists may hold the last references, and the pointer is still compared after the first
    // erase.
    RefPtr<PhysObj> keep(object);
    if (mWalking)
        mRemovedInWalk.push_back(keep);
    mBroadPhase.Remove(object);
    mObjects.remove_if([object](const RefPtr<PhysObj>& o) { return o.Get() == object; });
    mBalls.remove_if([object](const RefPtr<Ball>& b) { return b.Get() == object; });
}

void PhysicsHarness::Clear()
{
    mBroadPhase.Clear();
    mObjects.clear();
    mBalls.clear();
    mWalk.clear();
}

void PhysicsHarness::Step()
{
    mStepCount++;
    // An update may remove objects, including ones not yet updated: those are skipped, and kept alive
    // until the walk is over.
    mWalk.clear();
    for (const RefPtr<PhysObj>& object : mObjects)
        mWalk.push_back(object.Get());
    mWalking = true;
    for (PhysObj* object : mWalk) {
        if (!mRemovedInWalk.empty() &&
            std::any_of(mRemovedInWalk.begin(), mRemovedInWalk.end(),
                        [object](const RefPtr<PhysObj>& r) { return r.Get() == object; }))
            continue;
        object->Update();
    }
    mWalking = false;
    mRemovedInWalk.clear();

    mBroadPhase.Update();

    for (auto it = mBalls.begin(); it != mBalls.end();) {
        RefPtr<Ball> ball = *it;
        // Stepping on first keeps the iterator valid when Remove erases this ball's node.
        ++it;
        if (!ball->mMovedThisStep)
            ball->MoveByVelocity();
        const Vector2 p = ball->mPos;
        const float r = ball->mRadius;
        // The whole ball must be past a line: with radius 6 it leaves at the bottom once y exceeds
        // 576.
        if (p.y - r > FIELD_BOTTOM || p.x - r > FIELD_RIGHT || p.x + r < FIELD_LEFT || p.y + r < FIELD_TOP)
            Remove(ball.Get());
    }
}

} // namespace Lumo
