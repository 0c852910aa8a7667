#pragma once
#include <cstdint>

#include "game/physics/EditValObj.h"

namespace Lumo {

class DataSync;
class PhysObj;

// What makes a level object a peg: its colour type, whether the ball lit it, and its counters.
class PegInfo : public EditValObj
{
public:
    // A crumbling peg counts its hits up to here, then runs its timer on to CRUMBLE_END.
    static constexpr int32_t MAX_HITS = 3;
    static constexpr int32_t CRUMBLE_END = 100;

    PegInfo() = default;

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync);

    void SetHit(bool on);
    int32_t AddHit();
    void ClearCounters();
    void StartGlow(int32_t kind);
    void StartCountdownGlow(int32_t pulses);
    // One physics step of the peg's counters.
    void Update(PhysObj* object);

    int32_t mType = 1;
    bool mHit = false;
    bool mVariable = true;
    bool mCrumble = false;
    bool mFlower = false;
    int32_t mHitAge = 0;
    int32_t mHitCount = 0;
    int32_t mPulseCounter = 0;
    int32_t mPulseKind = 0;
    float mHighlight = 0.0f;
    float mHighlightTarget = 0.0f;
};

} // namespace Lumo
