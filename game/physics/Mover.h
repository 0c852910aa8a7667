#pragma once
#include <cstdint>

#include "foundation/RefPtr.h"
#include "game/physics/EditValObj.h"
#include "game/physics/GameHelpers.h"

namespace Lumo {

class DataSync;
class Graphics;

// a % b for a >= 0; for a < 0, b - ((-a) % b), so that a negative multiple of b gives b. 0 when b <= 0.
int32_t WrapMod(int64_t a, int32_t b);

// Moves a level object along a closed path; turns the object's step into a point and an angle.
class Mover : public EditValObj
{
public:
    static constexpr int32_t DEFAULT_TIME = 200;
    // Bound on a chain of leaders; a longer chain is treated as a cycle.
    static constexpr int MAX_LINK_CHAIN = 1000;

    Mover();

    void Reset();
    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync);

    // The path phase 0..1 at a step (negative for negative offsets).
    float PhaseAtStep(int32_t step) const;
    // Computes the current point and the angle for a step plus a fraction of a step.
    void GetPosition(int32_t step, float fraction);
    // Steps from the step until the cycle reaches the phase.
    int32_t StepsForTime(int32_t step, float phase) const;
    // Period plus both pauses (the period alone without pauses).
    int32_t GetCycleLength() const;

    // The editor's display of the whole path, in the current colour.
    void DrawPath(Graphics& g);
    void MoveOriginBy(float dx, float dy);
    void MoveOriginTo(float x, float y);

    // Follows the leader from its current point; false (and nothing changed) when that would close a cycle.
    bool SetLink(Mover* leader);
    Mover* GetLink() const { return mLink.Get(); }
    // True when following leaders from here returns here (or the chain is absurdly long).
    bool HasLinkCycle() const;

    int32_t mType = 0;
    int32_t mOffset = 0;
    int32_t mRadius = 0;
    int32_t mTime = DEFAULT_TIME;
    float mPhase = 0.0f;
    float mMoveRotation = 0.0f;
    int32_t mRadius2 = 0;
    int32_t mPause1 = 0;
    int32_t mPhase1 = 0;
    int32_t mPause2 = 0;
    int32_t mPhase2 = 0;
    float mMaxAngle = 0.0f;
    float mPostDelayPhase = 0.0f;
    float mRotation = 0.0f;
    RefPtr<Mover> mLink;
    Vector2 mLinkPoint;
    Vector2 mCurrent;
    Vector2 mOrigin;
    float mAngle = 0.0f;

private:
    void ComputeShape(int32_t step, float fraction);
    bool HandleDegrees(float& member);
};

} // namespace Lumo
