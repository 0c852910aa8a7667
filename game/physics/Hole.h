#pragma once
#include <cstdint>

#include "foundation/RefPtr.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

class Graphics;

// A capture zone (rectangle or ellipse) that a ball falls into: the free-ball bucket, the fever buckets
// and teleporting holes. What a capture means is up to the rules; the hole tests, reports and blinks.
class Hole : public PhysObj
{
public:
    static constexpr int32_t MIN_SIZE = 1;
    static constexpr int32_t MAX_SIZE = 100000;
    static constexpr int32_t ENTERED_STEPS = 100;

    Hole();
    ~Hole() override;

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync) override;
    int GetType() const override { return 8; }
    void SetPosition(float x, float y) override { Translate(x - mCentre.x, y - mCentre.y); }
    void Translate(float dx, float dy) override;
    void SetVelocity(float vx, float vy) override { mVel = {vx, vy}; }
    void Update() override;
    float GetX() const override { return mCentre.x; }
    float GetY() const override { return mCentre.y; }
    bool ContainsBall(Ball* ball) override { return Contains(ball); }
    void DrawEditOutline(Graphics& g) override;
    void Draw(Graphics& g) override;
    PhysObj* GetWarpTarget() const override { return mTarget.Get(); }

    void SetSize(int32_t width, int32_t height);
    bool Contains(Ball* ball);
    // The plain look of a hole without art (and the editor's): fill, three outline rings, a black border
    // and the score; a blinking hole swaps the two colours. The editor's overlay leaves the fill out.
    void DrawShape(Graphics& g, uint32_t outlineColor, uint32_t fillColor, bool fill = true);
    // The score over the plain shape, in the (exchanged) outline colour with a shadow.
    void DrawScore(Graphics& g, uint32_t color);
    // True when following warp targets from start comes back here (or runs absurdly long).
    bool ReachedFrom(PhysObj* start) const;
    void MarkEntered() { mEnteredCountdown = ENTERED_STEPS; }
    // Lit while entered, alternating every 15 updates.
    bool IsBlinking() const { return mEnteredCountdown > 0 && (mEnteredCountdown / 15) % 2 == 0; }

    RefPtr<PhysObj> mTarget;
    int32_t mOutDelay = 0;
    int32_t mEnteredCountdown = 0;
    int32_t mScore = 0;
    Vector2 mCentre;
    Vector2 mVel;
    int32_t mWidth = 100;
    int32_t mHeight = 20;
    bool mCircular = false;
};

} // namespace Lumo
