#pragma once
#include "foundation/RefPtr.h"
#include "game/fx/EffectTypes.h"
#include "game/physics/PhysObj.h"
#include "graphics/MemoryImage.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

    // What every update reads (the age, the motion, the trail sparkles' parameters) comes first, so that in
    // the manager's line-aligned storage an update touches one cache line of most effects.
    int32_t mType;
    int32_t mAge;
    int32_t mEndTick;
    float mX, mY;
    float mVx, mVy;
    float mGravity;
    int32_t mIParam3, mIParam4;
    bool mFullSpeed;
    int32_t mLayer;
    float mFParam1, mFParam2;
    int32_t mIParam1, mIParam2;
    std::unique_ptr<MemoryImage> mCache;
    RefPtr<PhysObj> mObj1, mObj2, mObj3;

private:
    friend class EffectMgr;
    void CopyFields(const Effect& other);
    void Move(float fraction);
    bool Tick(bool slowMotionStep, const EffectContext& context, const EffectTypeTable& types);
    bool TickScaled(float fraction, const EffectContext& context, const EffectTypeTable& types);
};

// One layer's effects in drawing order. The effects themselves live in their manager's pool and keep their
// addresses until deleted; the layer holds pointers to them, so its walk reads them in sequence rather
// than chasing links. While the manager walks a layer, its deleted entries are null until the walk ends;
// the iterators step over them.
class EffectList
{
public:
    template <class E> class Iter
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Effect;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iter() = default;
        Iter(Effect* const* at, Effect* const* end) : mAt(at), mEnd(end) { Skip(); }
        E& operator*() const { return **mAt; }
        E* operator->() const { return *mAt; }
        Iter& operator++()
        {
            ++mAt;
            Skip();
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter& other) const { return mAt == other.mAt; }

    private:
        void Skip()
        {
            while (mAt != mEnd && *mAt == nullptr)
                ++mAt;
        }
        Effect* const* mAt = nullptr;
        Effect* const* mEnd = nullptr;
    };
    using iterator = Iter<Effect>;
    using const_iterator = Iter<const Effect>;

    iterator begin() { return iterator(First(), Last()); }
    iterator end() { return iterator(Last(), Last()); }
    const_iterator begin() const { return const_iterator(First(), Last()); }
    const_iterator end() const { return const_iterator(Last(), Last()); }
    size_t size() const { return mLive; }
    bool empty() const { return mLive == 0; }
    // Only on a layer that is not empty.
    Effect& front() { return *begin(); }
    const Effect& front() const { return *begin(); }
    Effect& back();
    const Effect& back() const { return const_cast<EffectList*>(this)->back(); }

private:
    friend class EffectMgr;
    Effect* const* First() const { return mSlots.data() + mHead; }
    Effect* const* Last() const { return mSlots.data() + mSlots.size(); }
    void PushBack(Effect* effect);
    void PushFront(Effect* effect);
    // Drops the null entries in place.
    void Compact();

    // Entries before mHead are room for front inserts, which then move nothing the walk has indexed.
    std::vector<Effect*> mSlots;
    size_t mHead = 0;
    size_t mLive = 0;
    // The walk's read and write positions: the entries it has kept are packed before mWrite.
    size_t mRead = 0, mWrite = 0;
    bool mHoles = false;
};

// Storage for effects in blocks, reused as effects end: the trails make and delete hundreds a tick.
class EffectPool
{
public:
    EffectPool() = default;
    ~EffectPool();
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;

    Effect* Make();
    Effect* Make(const Effect& copy);
    void Delete(Effect* effect);

private:
    static constexpr size_t BLOCK = 256;
    // Whole cache lines, so that an effect's first fields share its first line.
    struct alignas(64) Cell
    {
        unsigned char bytes[sizeof(Effect)];
    };
    void* Take();

    std::vector<std::unique_ptr<Cell[]>> mBlocks;
    std::vector<void*> mFree;
};

// The Board's effects in five layers (-1 to 3), stepped once per update and saved with the game.
class EffectMgr
{
public:
    static constexpr int LAYER_COUNT = 5;
    static constexpr int TOP_LAYER = 2;

    // The Board gives itself; a manager without one runs its effects as if no Board were shown.
    explicit EffectMgr(BoardView* board = nullptr) : mBoard(board) {}
    virtual ~EffectMgr();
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

    BoardView* GetBoard() const { return mBoard; }
    // What the effects of this manager see: its Board, itself and the game's 3D acceleration.
    EffectContext Context();

    EffectList& Layer(int layer) { return mLayers[static_cast<size_t>(ClampLayer(layer) + 1)]; }
    size_t Count() const;

private:
    Effect& Insert(EffectList& list, Effect* effect, bool atFront);
    // Takes the matching effects out of the layer and deletes them. In the layer being walked their entries
    // turn null until the walk ends, and the effect whose step is running is deleted once the step returns.
    template <class Pred> int RemoveIf(EffectList& list, Pred pred);
    void Release(std::vector<Effect*>& effects);
    template <class StepFn> void Walk(StepFn step);
    // The context of a walk, with its view of the Board's balls.
    EffectContext WalkContext();
    void SyncLayer(DataSync& sync, std::vector<Effect*>& effects);
    void AddBurst(float x, float y, int streaks, int stars, double streakSpeed, double streakBase,
                  double starSpeed);

    BoardView* mBoard;
    // Declared before the layers, so that it outlives the effects they point to.
    EffectPool mPool;
    std::array<EffectList, LAYER_COUNT> mLayers;
    // The layer being walked and the effect whose step is running.
    EffectList* mWalkList = nullptr;
    std::vector<Ball*> mBallView;
    std::vector<float> mBallPlaces;
    Effect* mStepping = nullptr;
    bool mSteppingRemoved = false;
};

} // namespace Lumo
