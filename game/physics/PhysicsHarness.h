#pragma once
#include <list>

#include "foundation/RefPtr.h"
#include "game/physics/Ball.h"
#include "game/physics/BroadPhase.h"

namespace Lumo {

// One board's physics without the board: its objects, its balls and its broad phase, stepped in the
// board's order (object updates, the broad phase with each ball's collisions, the free moves, then the
// removal of balls that left the field).
class PhysicsHarness
{
public:
    // A ball beyond these lines has left the field.
    static constexpr float FIELD_BOTTOM = 570.0f;
    static constexpr float FIELD_RIGHT = 660.0f;
    static constexpr float FIELD_LEFT = -10.0f;
    static constexpr float FIELD_TOP = -10.0f;

    PhysicsHarness() = default;
    ~PhysicsHarness();
    PhysicsHarness(const PhysicsHarness&) = delete;
    PhysicsHarness& operator=(const PhysicsHarness&) = delete;

    void Add(PhysObj* object);
    void Remove(PhysObj* object);
    void Clear();
    void Step();

    const std::list<RefPtr<PhysObj>>& GetObjects() const { return mObjects; }
    const std::list<RefPtr<Ball>>& GetBalls() const { return mBalls; }
    BroadPhase& GetBroadPhase() { return mBroadPhase; }
    const std::vector<BroadPhase::Contact>& GetContacts() const { return mBroadPhase.GetContacts(); }
    int32_t GetStepCount() const { return mStepCount; }

private:
    std::list<RefPtr<PhysObj>> mObjects;
    std::list<RefPtr<Ball>> mBalls;
    BroadPhase mBroadPhase;
    // The update walk runs over a snapshot; what an update removes is held here until the walk ends.
    std::vector<PhysObj*> mWalk;
    std::vector<RefPtr<PhysObj>> mRemovedInWalk;
    bool mWalking = false;
    int32_t mStepCount = 0;
};

} // namespace Lumo
