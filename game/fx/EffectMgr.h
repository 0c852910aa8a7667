#pragma once
#include "foundation/RefPtr.h"
#include "game/physics/PhysObj.h"
#include "graphics/MemoryImage.h"
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Lumo {

class DataSync;

// One short-lived visual of the play field. Every effect is the same plain record; its type chooses how it
// looks and how it moves beyond velocity and gravity.
class Effect
{
public:
    static constexpr int32_t MAGIC_HAT = 32;
    static constexpr int32_t RIBBON = 7;
    static constexpr int32_t MASTER_BADGE = 35;
    static constexpr int32_t COIN_TOSS = 8;
    static constexpr int32_t CURVE_TRAIL = 18;
    static constexpr int32_t FEVER_LETTER = 31;
    static constexpr int32_t BALL_SHRINK = 34;
    static constexpr float MAX_FALL_SPEED = 10.0f;

    Effect() { Reset(); }
    Effect(const Effect& other);
    Effect& operator=(const Effect& other);
    virtual ~Effect() = default;

    // Every field but the three object references back to zero.
    void Reset();
    // One tick; false when the effect has ended.
    bool Update(bool slowMotionStep);
    // The fractional step of slow motion.
    bool UpdateScaled(float fraction);
    void Sync(DataSync& sync);
    Effect& SetLayer(int32_t layer)
    {
        mLayer = layer;
        return *this;
    }

    int32_t mLayer;
    int32_t mType;
    int32_t mAge;
    int32_t mEndTick;
    float mX, mY;
    float mVx, mVy;
    float mGravity;
    float mFParam1, mFParam2;
    int32_t mIParam1, mIParam2;
    int32_t mIParam3, mIParam4;
    bool mFullSpeed;
    std::unique_ptr<MemoryImage> mCache;
    RefPtr<PhysObj> mObj1, mObj2, mObj3;

private:
    void CopyFields(const Effect& other);
    // The per-tick step of the types that have one; their movement comes with their drawing.
    void TypeStep() {}
    void Move(float fraction);
};

// The Board's effects in five layers (-1 to 3), stepped once per update and saved with the game.
class EffectMgr
{
public:
    static constexpr int LAYER_COUNT = 5;
    static constexpr int TOP_LAYER = 2;

    EffectMgr() = default;
    virtual ~EffectMgr() = default;

    static int ClampLayer(int layer) { return layer < -1 ? -1 : (layer > 3 ? 3 : layer); }

    Effect& AddEffect(int32_t type, float x, float y, int layer, bool atFront);
    Effect& MoveToLayer(Effect& effect);
    Effect* FindEffect(int32_t type);
    void GetRibbons(std::vector<Effect*>& out);
    int RemoveEffects(int32_t type);
    void Clear();
    void Update(bool slowMotionStep);
    void UpdateScaled(float fraction);
    void Sync(DataSync& sync);

    std::list<Effect>& Layer(int layer) { return mLayers[static_cast<size_t>(ClampLayer(layer) + 1)]; }
    size_t Count() const;

private:
    static void SyncLayer(DataSync& sync, std::list<Effect>& list);

    std::array<std::list<Effect>, LAYER_COUNT> mLayers;
};

} // namespace Lumo
