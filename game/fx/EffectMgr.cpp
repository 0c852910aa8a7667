#include "game/fx/EffectMgr.h"
#include "foundation/DataSync.h"
#include "game/physics/GameHost.h"
#include "game/physics/PhysObjFactory.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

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

void Effect::Move(float fraction)
{
    mX += mVx * fraction;
    mY += mVy * fraction;
    if (mGravity > 0.0f) {
        mVy += mGravity * fraction;
        if (mVy > MAX_FALL_SPEED)
            mVy = MAX_FALL_SPEED;
    }
}

void Effect::TypeStep(const EffectContext& context)
{
    if (EffectStepFn step = GetEffectTypes().Get(mType).step)
        step(*this, context);
}

void Effect::Draw(Graphics& g, const EffectContext& context)
{
    if (EffectDrawFn draw = GetEffectTypes().Get(mType).draw)
        draw(*this, g, context);
}

bool Effect::Update(bool slowMotionStep, const EffectContext& context)
{
    if (slowMotionStep && mFullSpeed)
        return true;
    ++mAge;
    if (mAge < 0) {
        if (mType == FEVER_LETTER)
            TypeStep(context);
        return true;
    }
    if (mEndTick != 0 && mAge > mEndTick)
        return false;
    if (mType == CURVE_TRAIL) {
        if (slowMotionStep)
            return true;
        TypeStep(context);
    } else {
        TypeStep(context);
        if (mType == BALL_SHRINK)
            return true;
    }
    if (slowMotionStep)
        return true;
    Move(1.0f);
    return true;
}

bool Effect::UpdateScaled(float fraction, const EffectContext& context)
{
    if (mFullSpeed)
        return Update(false, context);
    if (mAge < 0)
        return true;
    if (mType == CURVE_TRAIL)
        TypeStep(context);
    Move(fraction);
    return true;
}

void Effect::Sync(DataSync& sync)
{
    if (sync.IsReading())
        Reset();
    int version = sync.GetVersion();
    sync.SyncBytes(&mType, 4);
    sync.SyncLong(mAge);
    sync.SyncLong(mEndTick);
    sync.SyncFloat(mX);
    sync.SyncFloat(mY);
    if (version <= 16) {
        sync.SyncFloat(mVx);
        sync.SyncFloat(mVy);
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
    bool hasObj1 = mObj1.Get() != nullptr, hasObj2 = mObj2.Get() != nullptr, hasObj3 = mObj3.Get() != nullptr;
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
        sync.SyncFloat(mVx);
    if (hasVy)
        sync.SyncFloat(mVy);
    if (hasI1)
        sync.SyncLong(mIParam1);
    if (hasGravity)
        sync.SyncFloat(mGravity);
    if (hasI2)
        sync.SyncLong(mIParam2);
    if (hasF1)
        sync.SyncFloat(mFParam1);
    if (hasF2)
        sync.SyncFloat(mFParam2);
    if (hasI3)
        sync.SyncByte(mIParam3);
    auto syncObj = [&](bool present, RefPtr<PhysObj>& obj) {
        if (!present)
            return;
        if (sync.IsReading())
            obj = sync.SyncPointer<PhysObjMaker>(static_cast<PhysObj*>(nullptr));
        else
            sync.SyncPointer<PhysObjMaker>(obj.Get());
    };
    syncObj(hasObj1, mObj1);
    syncObj(hasObj2, mObj2);
    syncObj(hasObj3, mObj3);
    if (hasI4)
        sync.SyncByte(mIParam4);
    if (version >= 35)
        sync.SyncByteSigned(mLayer);
}

Effect& EffectMgr::AddEffect(int32_t type, float x, float y, int layer, bool atFront)
{
    layer = ClampLayer(layer);
    std::list<Effect>& list = Layer(layer);
    Effect& effect = atFront ? list.emplace_front() : list.emplace_back();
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
    std::list<Effect>& from = Layer(effect.mLayer);
    Effect& copy = Layer(TOP_LAYER).emplace_back(effect);
    copy.mLayer = TOP_LAYER;
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (&*it == &effect) {
            from.erase(it);
            break;
        }
    }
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
        removed += static_cast<int>(list.remove_if([type](const Effect& e) { return e.mType == type; }));
    return removed;
}

void EffectMgr::Clear()
{
    for (auto& list : mLayers)
        list.clear();
}

EffectContext EffectMgr::Context()
{
    return EffectContext{mBoard, this, GetGameHost().Is3DAccelerated()};
}

// The walk visits what a step appends to the layer being walked or a later one in the same pass (a list's
// end moves with it), but not what lands at the front of a layer already passed.
void EffectMgr::Update(bool slowMotionStep)
{
    EffectContext context = Context();
    for (auto& list : mLayers)
        for (auto it = list.begin(); it != list.end();)
            it = it->Update(slowMotionStep, context) ? std::next(it) : list.erase(it);
}

void EffectMgr::UpdateScaled(float fraction)
{
    EffectContext context = Context();
    for (auto& list : mLayers)
        for (auto it = list.begin(); it != list.end();)
            it = it->UpdateScaled(fraction, context) ? std::next(it) : list.erase(it);
}

void EffectMgr::Draw(int layer, Graphics& g)
{
    if (layer < -1 || layer > 3)
        return;
    EffectContext context = Context();
    for (Effect& effect : mLayers[static_cast<size_t>(layer + 1)])
        if (effect.mAge >= 0)
            effect.Draw(g, context);
}

size_t EffectMgr::Count() const
{
    size_t n = 0;
    for (const auto& list : mLayers)
        n += list.size();
    return n;
}

void EffectMgr::SyncLayer(DataSync& sync, std::list<Effect>& list)
{
    // The list's count is checked against the data left by the container read.
    sync.SyncList(list, [](DataSync& s, Effect& e) { e.Sync(s); });
}

void EffectMgr::Sync(DataSync& sync)
{
    if (!sync.IsReading()) {
        if (sync.GetVersion() >= 53) {
            for (auto& list : mLayers)
                SyncLayer(sync, list);
        } else {
            // An older stream's single list, empty, so that its reader finds what it reads past.
            std::list<Effect> none;
            SyncLayer(sync, none);
        }
        return;
    }
    // Read aside, so a damaged record leaves the effects as they were.
    std::array<std::list<Effect>, LAYER_COUNT> layers;
    if (sync.GetVersion() >= 53) {
        for (auto& list : layers)
            SyncLayer(sync, list);
    } else {
        // The old single list is read past and dropped with every other effect.
        SyncLayer(sync, layers[1]);
        layers[1].clear();
    }
    mLayers.swap(layers);
}

} // namespace Lumo
