#pragma once
#include "foundation/RefPtr.h"
#include "game/fx/EffectTypes.h"
#include "game/physics/PhysObj.h"
#include "graphics/MemoryImage.h"
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Lumo {

class DataSync;
class Graphics;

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
    // One tick; false when the effect has ended. Without a context the effect runs as if no Board were
    // shown.
    bool Update(bool slowMotionStep, const EffectContext& context);
    bool Update(bool slowMotionStep) { return Update(slowMotionStep, EffectContext{}); }
    // The fractional step of slow motion.
    bool UpdateScaled(float fraction, const EffectContext& context);
    bool UpdateScaled(float fraction) { return UpdateScaled(fraction, EffectContext{}); }
    // Draws the effect by its type; the caller draws only effects whose age is 0 or more.
    void Draw(Graphics& g, const EffectContext& context);
    void Draw(Graphics& g) { Draw(g, EffectContext{}); }
    // Ticks left before the end tick.
    int32_t Remaining() const { return mEndTick - mAge; }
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
    void TypeStep(const EffectContext& context);
    void Move(float fraction);
};

// The Board's effects in five layers (-1 to 3), stepped once per update and saved with the game.
class EffectMgr
{
public:
    static constexpr int LAYER_COUNT = 5;
    static constexpr int TOP_LAYER = 2;

    // The Board gives itself; a manager without one runs its effects as if no Board were shown.
    explicit EffectMgr(Board* board = nullptr) : mBoard(board) {}
    virtual ~EffectMgr() = default;
    EffectMgr(const EffectMgr&) = delete;
    EffectMgr& operator=(const EffectMgr&) = delete;

    static int ClampLayer(int layer) { return layer < -1 ? -1 : (layer > 3 ? 3 : layer); }

    Effect& AddEffect(int32_t type, float x, float y, int layer, bool atFront);
    Effect& MoveToLayer(Effect& effect);
    Effect* FindEffect(int32_t type);
    void GetRibbons(std::vector<Effect*>& out);
    int RemoveEffects(int32_t type);
    void Clear();
    void Update(bool slowMotionStep);
    void UpdateScaled(float fraction);
    // Every effect of the layer whose age is 0 or more, front to back; nothing for a layer outside -1..3.
    void Draw(int layer, Graphics& g);
    void Sync(DataSync& sync);

    // Builders: prepared groups of effects, most of them spread by draws from NextRandom.
    Effect& AddRibbon(int delay, float x, float y, int kind);
    Effect& AddMasterBadge(float x, float y);
    Effect& AddCoinToss(float x, float y, bool heads);
    void AddFeverBanner(float x, float y, bool withUltra, int delay);
    Effect& AddFeverScore();
    Effect& AddFeverRainbow();
    void EndFeverEffects();
    Effect& AddFeverRay(float x, float y);
    void AddFeverFireworks(float x, float y, int level);
    Effect& AddBubble(float x, float y);
    void AddLargeBurst(float x, float y);
    void AddSmallBurst(float x, float y);
    void AddDebrisSpray(float x, float y, float angle);
    void AddCurveRing(float x, float y);
    void AddSpaceBlast(float x, float y, int delay);
    void AddCatcherGlow(int delay, bool withPyramid);
    void AddCheerCharacter(int phrase, bool rightSide);
    void AddStyleStars(float x, float y);
    Effect* AddBumperFlash(PhysObj* bumper);

    Board* GetBoard() const { return mBoard; }
    // What the effects of this manager see: its Board, itself and the game's 3D acceleration.
    EffectContext Context();

    std::list<Effect>& Layer(int layer) { return mLayers[static_cast<size_t>(ClampLayer(layer) + 1)]; }
    size_t Count() const;

private:
    static void SyncLayer(DataSync& sync, std::list<Effect>& list);
    void AddBurst(float x, float y, int streaks, int stars, double streakSpeed, double streakBase,
                  double starSpeed);

    Board* mBoard;
    std::array<std::list<Effect>, LAYER_COUNT> mLayers;
};

} // namespace Lumo
