#pragma once
#include <cstdint>
#include <memory>

#include "game/look/BallSparks.h"
#include "game/physics/EditValObj.h"

namespace Lumo {

class Ball;
class Brick;
class DataSync;
class Graphics;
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

    // The picture index of the peg's state: type - 1, plus 4 when lit (0 .. 7 for the four types).
    int32_t GetLookIndex() const { return mType - 1 + (mHit ? 4 : 0); }
    // The flower pop and the pulse over the object.
    void DrawOverlay(Graphics& g, PhysObj* object);
    // The round peg's cell; outside the overlay pass also its countdown pulse or highlight.
    void DrawBallPeg(Graphics& g, Ball* ball, bool overlayPass);
    // The brick's look by peg state, with the same passes.
    void DrawBrickPeg(Graphics& g, Brick* brick, bool overlayPass);
    // The glow behind a lit coloured peg.
    void DrawPegGlow(Graphics& g, PhysObj* object);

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
    // Kept while the highlight target is 2 (the peg a bolt is predicted to strike) and until its last
    // sparks fade; drawing only, never saved.
    std::unique_ptr<BallSparks> mSparks;

private:
    void UpdateSparks();
    void DrawSparks(Graphics& g, float x, float y);
};

} // namespace Lumo
