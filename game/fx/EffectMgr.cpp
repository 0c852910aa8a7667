#include "game/fx/EffectMgr.h"
#include "foundation/DataSync.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/BoardView.h"
#include "game/fx/CurveTrailStep.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/GameHost.h"
#include "game/physics/PhysObjFactory.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <iterator>
#include <new>

namespace Lumo {

Effect::Effect(const Effect& other)
{
    CopyFields(other);
}

Effect& Effect::operator=(const Effect& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

void Effect::CopyFields(const Effect& other)
{
    mLayer = other.mLayer;
    mType = other.mType;
    mAge = other.mAge;
    mEndTick = other.mEndTick;
    mX = other.mX;
    mY = other.mY;
    mVx = other.mVx;
    mVy = other.mVy;
    mGravity = other.mGravity;
    mFParam1 = other.mFParam1;
    mFParam2 = other.mFParam2;
    mIParam1 = other.mIParam1;
    mIParam2 = other.mIParam2;
    mIParam3 = other.mIParam3;
    mIParam4 = other.mIParam4;
    mFullSpeed = other.mFullSpeed;
    // The prepared image belongs to the original; a copy builds its own when drawn.
    mCache.reset();
    mObj1 = other.mObj1;
    mObj2 = other.mObj2;
    mObj3 = other.mObj3;
}

void Effect::Reset()
{
    mLayer = mType = mAge = mEndTick = 0;
    mX = mY = mVx = mVy = mGravity = mFParam1 = mFParam2 = 0.0f;
    mIParam1 = mIParam2 = mIParam3 = mIParam4 = 0;
    mFullSpeed = false;
    mCache.reset();
}

inline void Effect::Move(float fraction)
{
    mX += mVx * fraction;
    mY += mVy * fraction;
    if (mGravity > 0.0f) {
        mVy += mGravity * fraction;
        if (mVy > MAX_FALL_SPEED)
            mVy = MAX_FALL_SPEED;
    }
}

void Effect::Draw(Graphics& g, const EffectContext& context)
{
    if (EffectDrawFn draw = GetEffectTypes().Get(mType).draw)
        draw(*this, g, context);
}

inline bool Effect::Tick(bool slowMotionStep, const EffectContext& context, const EffectTypeTable& types)
{
    if (slowMotionStep && mFullSpeed)
        return true;
    mAge = CountUp(mAge);
    if (mAge < 0) {
        if (mType == FEVER_LETTER)
            if (const EffectStepFn step = types.Get(mType).step)
                step(*this, context);
        return true;
    }
    if (mEndTick != 0 && mAge > mEndTick)
        return false;
    if (mType == CURVE_TRAIL) {
        if (slowMotionStep)
            return true;
        StepCurveTrail(*this, context);
    } else {
        if (const EffectStepFn step = types.Get(mType).step)
            step(*this, context);
        if (mType == BALL_SHRINK)
            return true;
    }
    if (slowMotionStep)
        return true;
    Move(1.0f);
    return true;
}

inline bool Effect::TickScaled(float fraction, const EffectContext& context, const EffectTypeTable& types)
{
    if (mFullSpeed)
        return Tick(false, context, types);
    if (mAge < 0)
        return true;
    if (mType == CURVE_TRAIL)
        StepCurveTrail(*this, context);
    Move(fraction);
    return true;
}

bool Effect::Update(bool slowMotionStep, const EffectContext& context)
{
    return Tick(slowMotionStep, context, GetEffectTypes());
}

bool Effect::UpdateScaled(float fraction, const EffectContext& context)
{
    return TickScaled(fraction, context, GetEffectTypes());
}

void Effect::Sync(DataSync& stream)
{
    stream.SyncRecord([&](auto& sync) {
        if (sync.IsReading())
            Reset();
        int version = sync.GetVersion();
        sync.SyncBytes(&mType, 4);
        sync.SyncLong(mAge);
        sync.SyncLong(mEndTick);
        if (sync.IsReading()) {
            // The draw steps scale ages and what remains of them by up to a few hundred (fades, colours).
            constexpr int32_t EFFECT_TICK_LIMIT = 1 << 21; // about ten hours of play
            mAge = std::clamp(mAge, -EFFECT_TICK_LIMIT, EFFECT_TICK_LIMIT);
            mEndTick = std::clamp(mEndTick, -EFFECT_TICK_LIMIT, EFFECT_TICK_LIMIT);
        }
        auto syncPlace = [&](float& v) {
            sync.SyncFloat(v);
            if (sync.IsReading())
                RequireCoordinate(v);
        };
        syncPlace(mX);
        syncPlace(mY);
        if (version <= 16) {
            syncPlace(mVx);
            syncPlace(mVy);
            sync.SyncShort(mIParam1);
            return;
        }
        bool hasVx = mVx != 0.0f, hasVy = mVy != 0.0f, hasI1 = mIParam1 != 0, hasGravity = mGravity != 0.0f;
        bool hasI2 = mIParam2 != 0, hasF1 = mFParam1 != 0.0f, hasF2 = mFParam2 != 0.0f, hasI3 = mIParam3 != 0;
        sync.SyncBool(hasVx);
        sync.SyncBool(hasVy);
        sync.SyncBool(hasI1);
        sync.SyncBool(hasGravity);
        sync.SyncBool(hasI2);
        sync.SyncBool(hasF1);
        sync.SyncBool(hasF2);
        sync.SyncBool(hasI3);
        sync.ResetBits();
        bool hasObj1 = mObj1.Get() != nullptr, hasObj2 = mObj2.Get() != nullptr,
             hasObj3 = mObj3.Get() != nullptr;
        bool hasI4 = mIParam4 != 0;
        if (version >= 44) {
            sync.SyncBool(hasObj1);
            sync.SyncBool(mFullSpeed);
            sync.SyncBool(hasObj2);
            sync.SyncBool(hasI4);
            sync.SyncBool(hasObj3);
            sync.ResetBits();
        } else {
            hasObj1 = hasObj2 = hasObj3 = hasI4 = false;
        }
        if (hasVx)
            syncPlace(mVx);
        if (hasVy)
            syncPlace(mVy);
        if (hasI1)
            sync.SyncLong(mIParam1);
        if (hasGravity)
            syncPlace(mGravity);
        if (hasI2)
            sync.SyncLong(mIParam2);
        if (hasF1)
            syncPlace(mFParam1);
        if (hasF2)
            syncPlace(mFParam2);
        if (hasI3)
            sync.SyncByte(mIParam3);
        auto syncObj = [&](bool present, RefPtr<PhysObj>& obj) {
            if (!present)
                return;
            if (sync.IsReading())
                obj = sync.template SyncPointer<PhysObjMaker>(static_cast<PhysObj*>(nullptr));
            else
                sync.template SyncPointer<PhysObjMaker>(obj.Get());
        };
        syncObj(hasObj1, mObj1);
        syncObj(hasObj2, mObj2);
        syncObj(hasObj3, mObj3);
        if (hasI4)
            sync.SyncByte(mIParam4);
        if (version >= 35)
            sync.SyncByteSigned(mLayer);
    });
}

Effect& EffectList::back()
{
    Effect* const* at = Last();
    while (*(at - 1) == nullptr)
        --at;
    return **(at - 1);
}

void EffectList::PushBack(Effect* effect)
{
    mSlots.push_back(effect);
    ++mLive;
}

void EffectList::PushFront(Effect* effect)
{
    if (mHead == 0) {
        // Room for as many front inserts again as the layer holds; the walk's positions move with it.
        const size_t room = std::max<size_t>(16, mSlots.size());
        mSlots.insert(mSlots.begin(), room, nullptr);
        mHead += room;
        mRead += room;
        mWrite += room;
    }
    mSlots[--mHead] = effect;
    ++mLive;
}

void EffectList::Compact()
{
    auto kept = std::remove(mSlots.begin() + static_cast<std::ptrdiff_t>(mHead), mSlots.end(), nullptr);
    mSlots.erase(kept, mSlots.end());
    mHoles = false;
}

EffectPool::~EffectPool() = default;

void* EffectPool::Take()
{
    if (mFree.empty()) {
        mBlocks.push_back(std::make_unique<Cell[]>(BLOCK));
        Cell* block = mBlocks.back().get();
        // Handed out from the block's start, so that effects made together lie together.
        for (size_t i = BLOCK; i-- > 0;)
            mFree.push_back(&block[i]);
    }
    void* cell = mFree.back();
    mFree.pop_back();
    return cell;
}

Effect* EffectPool::Make()
{
    void* cell = Take();
    try {
        return new (cell) Effect();
    } catch (...) {
        mFree.push_back(cell);
        throw;
    }
}

Effect* EffectPool::Make(const Effect& copy)
{
    void* cell = Take();
    try {
        return new (cell) Effect(copy);
    } catch (...) {
        mFree.push_back(cell);
        throw;
    }
}

void EffectPool::Delete(Effect* effect)
{
    effect->~Effect();
    mFree.push_back(effect);
}

EffectMgr::~EffectMgr()
{
    Clear();
}

Effect& EffectMgr::Insert(EffectList& list, Effect* effect, bool atFront)
{
    try {
        if (atFront)
            list.PushFront(effect);
        else
            list.PushBack(effect);
    } catch (...) {
        mPool.Delete(effect);
        throw;
    }
    return *effect;
}

template <class Pred> int EffectMgr::RemoveIf(EffectList& list, Pred pred)
{
    int removed = 0;
    for (size_t i = list.mHead; i < list.mSlots.size(); ++i) {
        Effect* e = list.mSlots[i];
        if (e == nullptr || !pred(*e))
            continue;
        list.mSlots[i] = nullptr;
        --list.mLive;
        ++removed;
        if (e == mStepping)
            mSteppingRemoved = true;
        else
            mPool.Delete(e);
    }
    if (removed != 0) {
        if (&list == mWalkList)
            list.mHoles = true;
        else
            list.Compact();
    }
    return removed;
}

void EffectMgr::Release(std::vector<Effect*>& effects)
{
    for (Effect* e : effects)
        if (e != nullptr)
            mPool.Delete(e);
    effects.clear();
}

Effect& EffectMgr::AddEffect(int32_t type, float x, float y, int layer, bool atFront)
{
    layer = ClampLayer(layer);
    Effect& effect = Insert(Layer(layer), mPool.Make(), atFront);
    effect.mType = type;
    effect.mX = x;
    effect.mY = y;
    effect.mLayer = layer;
    effect.mEndTick = 100;
    return effect;
}

Effect& EffectMgr::MoveToLayer(Effect& effect)
{
    if (ClampLayer(effect.mLayer) == TOP_LAYER)
        return effect;
    EffectList& from = Layer(effect.mLayer);
    Effect& copy = Insert(Layer(TOP_LAYER), mPool.Make(effect), false);
    copy.mLayer = TOP_LAYER;
    Effect* old = &effect;
    RemoveIf(from, [old](const Effect& e) { return &e == old; });
    return copy;
}

Effect* EffectMgr::FindEffect(int32_t type)
{
    for (auto& list : mLayers)
        for (Effect& e : list)
            if (e.mType == type)
                return &e;
    return nullptr;
}

void EffectMgr::GetRibbons(std::vector<Effect*>& out)
{
    for (auto& list : mLayers)
        for (Effect& e : list)
            if (e.mType == Effect::RIBBON)
                out.push_back(&e);
}

int EffectMgr::RemoveEffects(int32_t type)
{
    int removed = 0;
    for (auto& list : mLayers)
        removed += RemoveIf(list, [type](const Effect& e) { return e.mType == type; });
    return removed;
}

void EffectMgr::Clear()
{
    for (auto& list : mLayers)
        RemoveIf(list, [](const Effect&) { return true; });
}

EffectContext EffectMgr::Context()
{
    return EffectContext{mBoard, this, GetGameHost().Is3DAccelerated()};
}

// The walk visits what a step appends to the layer being walked or a later one in the same pass (the end
// is read again after every step), and what lands at the front of a later layer, but not what lands at
// the front of the layer being walked or of one already passed. Deleted effects leave at once: their
// entries turn null, and the kept ones are packed down behind the walk.
template <class StepFn> void EffectMgr::Walk(StepFn step)
{
    constexpr size_t PREFETCH_AHEAD = 6;
    struct Done
    {
        EffectMgr& mgr;
        ~Done()
        {
            // A step that threw after its own effect was removed leaves that effect to be deleted here.
            if (mgr.mStepping != nullptr && mgr.mSteppingRemoved)
                mgr.mPool.Delete(mgr.mStepping);
            mgr.mWalkList = nullptr;
            mgr.mStepping = nullptr;
            mgr.mSteppingRemoved = false;
        }
    } done{*this};
    for (EffectList& list : mLayers) {
        mWalkList = &list;
        // The positions are kept here and handed to the list only around a step that may move them.
        size_t read = list.mHead, write = list.mHead;
        Effect** slots = list.mSlots.data();
        size_t end = list.mSlots.size();
        while (read < end) {
            // The effects lie scattered over the pool: ask for one a few entries ahead while this one steps.
            if (read + PREFETCH_AHEAD < end)
                __builtin_prefetch(slots[read + PREFETCH_AHEAD]);
            Effect* e = slots[read];
            if (e != nullptr) {
                bool kept;
                if (e->mType == Effect::CURVE_TRAIL) {
                    // A curve trail's step neither adds nor removes an effect, so nothing of the walk moves:
                    // the thousands of trail sparkles a tick step without its bookkeeping.
                    kept = step(*e);
                } else {
                    list.mRead = read;
                    list.mWrite = write;
                    mStepping = e;
                    kept = step(*e);
                    mStepping = nullptr;
                    // A front insert or an append during the step may have moved the entries.
                    read = list.mRead;
                    write = list.mWrite;
                    slots = list.mSlots.data();
                    end = list.mSlots.size();
                    if (mSteppingRemoved) {
                        mSteppingRemoved = false;
                        mPool.Delete(e);
                        ++read;
                        continue;
                    }
                }
                if (!kept) {
                    slots[read] = nullptr;
                    --list.mLive;
                    mPool.Delete(e);
                } else if (write != read) {
                    slots[write++] = e;
                    slots[read] = nullptr;
                } else {
                    ++write;
                }
            }
            ++read;
        }
        list.mRead = read;
        list.mWrite = write;
        list.mSlots.resize(write);
        if (list.mHoles)
            list.Compact();
    }
}

EffectContext EffectMgr::WalkContext()
{
    EffectContext context = Context();
    mBallView.clear();
    mBallPlaces.clear();
    if (mBoard != nullptr) {
        context.ballList = &mBoard->Balls();
        context.heldStep = mBoard->IsHeldStep();
        for (const RefPtr<Ball>& ball : mBoard->Balls()) {
            mBallView.push_back(ball.Get());
            mBallPlaces.push_back(ball->GetX());
            mBallPlaces.push_back(ball->GetY());
        }
    }
    context.balls = mBallView.data();
    context.ballPlaces = mBallPlaces.data();
    context.ballCount = mBallView.size();
    return context;
}

void EffectMgr::Update(bool slowMotionStep)
{
    const EffectContext context = WalkContext();
    const EffectTypeTable& types = GetEffectTypes();
    // A walk for each value, so that the thousands of ticks do not test it.
    if (slowMotionStep)
        Walk([&](Effect& e) { return e.Tick(true, context, types); });
    else
        Walk([&](Effect& e) { return e.Tick(false, context, types); });
}

void EffectMgr::UpdateScaled(float fraction)
{
    const EffectContext context = WalkContext();
    const EffectTypeTable& types = GetEffectTypes();
    Walk([&](Effect& e) { return e.TickScaled(fraction, context, types); });
}

void EffectMgr::Draw(int layer, Graphics& g)
{
    if (layer < -1 || layer > 3)
        return;
    EffectContext context = Context();
    const EffectTypeTable& types = GetEffectTypes();
    const EffectList& list = mLayers[static_cast<size_t>(layer + 1)];
    // No effect writes the trails' pictures while a layer draws: a target that checks the copies it keeps
    // of them against their texels checks each once for the layer.
    Image* const stable[] = {IMAGE_SMOKE, IMAGE_SPACESTAR, IMAGE_FEVERTRAIL, IMAGE_STREAK, IMAGE_CURVE};
    struct Hold
    {
        Image* target;
        ~Hold()
        {
            if (target != nullptr)
                target->HoldSources(nullptr, 0);
        }
    } hold{g.mDestImage};
    if (g.mDestImage != nullptr)
        g.mDestImage->HoldSources(stable, static_cast<int>(std::size(stable)));
    // As in the walk: the effects lie scattered over the pool, so one a few entries ahead is asked for
    // while this one draws.
    constexpr ptrdiff_t PREFETCH_AHEAD = 6;
    Effect* const* const first = list.First();
    Effect* const* const last = list.Last();
    // Neighbours drawn as additive squares (the trails' sparks, thousands in fever) are filled as one run, and
    // neighbours drawn as turned cells of one picture (the trails, their marks, streaks and smoke puffs on the
    // 3D screen) go as one run of each picture: in their order, and before any other draw, so that every pixel
    // sees the same draws in the same order.
    constexpr int SQUARES = 64;
    Rect squares[SQUARES];
    Color colors[SQUARES];
    int queued = 0;
    // Kept from layer to layer, as setting up 64 matrices for each cost the 2D frame, which never queues one.
    // No other code runs while draws wait in it: it is empty whenever an effect draws itself.
    static thread_local MatrixSprite sprites[SQUARES];
    static thread_local Rect spriteSources[SQUARES];
    Image* spriteImage = nullptr;
    const bool subPixelByMatrix = g.DrawsSubPixelByMatrix();
    int spritesQueued = 0;
    // The state each draw's own paint leaves: normal mode, no tint, its colour.
    auto leavePaint = [&](const Color& color) {
        g.SetDrawMode(DRAWMODE_NORMAL);
        g.SetTintImages(false);
        g.SetColor(color);
    };
    auto fillSquares = [&] {
        if (queued == 0)
            return;
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        g.FillRectRun(squares, colors, queued);
        leavePaint(colors[queued - 1]);
        queued = 0;
    };
    auto drawSprites = [&] {
        if (spritesQueued == 0)
            return;
        const Color last = sprites[spritesQueued - 1].mColor;
        g.SetDrawMode(DRAWMODE_ADDITIVE);
        g.SetTintImages(true);
        g.DrawImageWithMatrixRun(spriteImage, spriteSources, sprites, spritesQueued);
        leavePaint(last);
        spritesQueued = 0;
    };
    for (Effect* const* at = first; at != last; ++at) {
        if (last - at > PREFETCH_AHEAD && at[PREFETCH_AHEAD] != nullptr)
            __builtin_prefetch(at[PREFETCH_AHEAD]);
        Effect* effect = *at;
        if (effect == nullptr || effect->mAge < 0)
            continue;
        const EffectBehaviour& behaviour = types.Get(effect->mType);
        if (behaviour.square != nullptr && behaviour.square(*effect, g, squares[queued], colors[queued])) {
            drawSprites();
            if (++queued == SQUARES)
                fillSquares();
            continue;
        }
        Image* image = nullptr;
        if (behaviour.sprite != nullptr && behaviour.sprite(*effect, g, subPixelByMatrix, image,
                                                            spriteSources[spritesQueued], sprites[spritesQueued])) {
            fillSquares();
            if (image != spriteImage) {
                // The new draw waits in the slot after the run's; it moves to the front once the run is drawn.
                const MatrixSprite next = sprites[spritesQueued];
                const Rect nextSource = spriteSources[spritesQueued];
                drawSprites();
                sprites[0] = next;
                spriteSources[0] = nextSource;
                spriteImage = image;
            }
            if (++spritesQueued == SQUARES)
                drawSprites();
            continue;
        }
        fillSquares();
        drawSprites();
        if (behaviour.draw != nullptr)
            behaviour.draw(*effect, g, context);
    }
    fillSquares();
    drawSprites();
}

size_t EffectMgr::Count() const
{
    size_t n = 0;
    for (const auto& list : mLayers)
        n += list.size();
    return n;
}

void EffectMgr::SyncLayer(DataSync& sync, std::vector<Effect*>& effects)
{
    // The count is checked against the data left, as for any container.
    sync.SyncVectorUnlimited(effects, [this](DataSync& s, Effect*& e) {
        if (s.IsReading())
            e = mPool.Make();
        e->Sync(s);
    });
}

void EffectMgr::Sync(DataSync& sync)
{
    if (!sync.IsReading()) {
        if (sync.GetVersion() >= 53) {
            for (auto& list : mLayers) {
                std::vector<Effect*> effects(list.First(), list.Last());
                std::erase(effects, nullptr);
                SyncLayer(sync, effects);
            }
        } else {
            // An older stream's single list, empty, so that its reader finds what it reads past.
            std::vector<Effect*> none;
            SyncLayer(sync, none);
        }
        return;
    }
    // Read aside, so a damaged record leaves the effects as they were.
    std::array<std::vector<Effect*>, LAYER_COUNT> layers;
    struct Aside
    {
        EffectMgr& mgr;
        std::array<std::vector<Effect*>, LAYER_COUNT>& layers;
        ~Aside()
        {
            for (auto& effects : layers)
                mgr.Release(effects);
        }
    } aside{*this, layers};
    if (sync.GetVersion() >= 53) {
        for (auto& effects : layers)
            SyncLayer(sync, effects);
    } else {
        // The old single list is read past and dropped with every other effect.
        SyncLayer(sync, layers[1]);
        Release(layers[1]);
    }
    Clear();
    for (size_t i = 0; i < LAYER_COUNT; ++i) {
        EffectList& list = mLayers[i];
        list.mSlots.swap(layers[i]);
        list.mHead = 0;
        list.mLive = list.mSlots.size();
    }
}

} // namespace Lumo
