/*
 * Keeps a peg's lit state and the counters behind its effects, and advances them one step at a
 * time. The setters only load starting values; Update then counts them on, and the drawing code
 * reads the results. A counter at 0 means its effect is idle, which Update and the record format
 * both rely on.
 */
#include "game/physics/PegInfo.h"

#include "foundation/DataSync.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

bool PegInfo::HandleEditVal(const std::string& key, bool)
{
    // The type is stored as one byte.
    if (key == "peg_type")
        return ValIntRange(mType, 0, 255);
    if (key == "peg_variable")
        return ValBool(mVariable);
    if (key == "peg_crumble")
        return ValBool(mCrumble);
    return false;
}

void PegInfo::SyncState(DataSync& stream)
{
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        // Zero counters are left out of the record, so they must be cleared before reading or old
        // values would survive.
        if (reading)
            mHitAge = mHitCount = mPulseCounter = mPulseKind = 0;
        sync.SyncByte(mType);
        bool hasAge = mHitAge != 0, hasPulse = mPulseCounter != 0, hasKind = mPulseKind != 0;
        bool hasCount = mHitCount != 0;
        sync.SyncBool(mHit);
        sync.SyncBool(mVariable);
        sync.SyncBool(hasAge);
        sync.SyncBool(mCrumble);
        sync.SyncBool(hasPulse);
        sync.SyncBool(hasKind);
        sync.SyncBool(mFlower);
        sync.SyncBool(hasCount);
        sync.ResetBits();
        if (hasAge)
            sync.SyncLong(mHitAge);
        if (hasPulse)
            sync.SyncLong(mPulseCounter);
        if (hasKind)
            sync.SyncByte(mPulseKind);
        if (hasCount)
            sync.SyncByte(mHitCount);
    });
}

void PegInfo::SetHit(bool on)
{
    mHit = on;
    // Age 1 starts the count, because Update leaves an age of 0 alone.
    mHitAge = on ? 1 : 0;
}

int32_t PegInfo::AddHit()
{
    if (mHitCount < MAX_HITS)
        mHitCount++;
    return mHitCount;
}

void PegInfo::ClearCounters()
{
    mHitAge = mHitCount = mPulseCounter = mPulseKind = 0;
    mHighlight = mHighlightTarget = 0.0f;
}

void PegInfo::StartGlow(int32_t kind)
{
    mPulseCounter = 1;
    mPulseKind = kind;
}

void PegInfo::StartCountdownGlow(int32_t pulses)
{
    // Three pulses load 149, which Update counts down to 0 in 149 steps.
    mPulseCounter = pulses * 50 - 1;
    mPulseKind = 10;
}

void PegInfo::Update(PhysObj* object)
{
    if (mHitAge != 0)
        mHitAge = CountUp(mHitAge);
    // The crumble timer runs from the third hit on, whether or not the peg is still lit.
    if (mCrumble && mHitCount >= MAX_HITS && mHitCount < CRUMBLE_END) {
        // Reuses the hit count as a timer: from 3 it takes 97 updates to reach 100, where the
        // object is switched off once.
        mHitCount++;
        if (mHitCount == CRUMBLE_END && object)
            object->SetCollidableAndVisible(false);
    }
    if (mPulseCounter != 0) {
        if (mPulseKind == 10) {
            // Kind 10 runs downwards and clears its kind at the end; other kinds run up from 1 and
            // return to 0 after reaching 100.
            if (mPulseCounter <= 1)
                mPulseCounter = mPulseKind = 0;
            else
                mPulseCounter--;
        } else if (mPulseCounter >= 100) {
            mPulseCounter = 0;
        } else {
            mPulseCounter++;
        }
    }
    UpdateSparks();
    // Towards the target without passing it, so that the highlight settles instead of flickering.
    if (mHighlight < mHighlightTarget)
        mHighlight = mHighlight + 0.04f < mHighlightTarget ? mHighlight + 0.04f : mHighlightTarget;
    else if (mHighlight > mHighlightTarget)
        mHighlight = mHighlight - 0.04f > mHighlightTarget ? mHighlight - 0.04f : mHighlightTarget;
    if (mHighlight < 0.0f)
        mHighlight = 0.0f;
    // A target of 2 therefore still shows as a highlight of 1.
    if (mHighlight > 1.0f)
        mHighlight = 1.0f;
}

void PegInfo::UpdateSparks()
{
    constexpr float SPARK_TARGET = 2.0f;
    constexpr float PEG_SPARK_SCALE = 0.5f;
    if (mHighlightTarget == SPARK_TARGET) {
        if (!mSparks) {
            mSparks = std::make_unique<BallSparks>();
            mSparks->mScale = PEG_SPARK_SCALE;
        }
        mSparks->Update(true);
        return;
    }
    if (!mSparks)
        return;
    // Without the target no new target state is fed in; the remaining sparks are updated until
    // fewer than two are left, then the object is freed.
    if (mSparks->mSparks.size() >= 2)
        mSparks->Update(false);
    else
        mSparks.reset();
}

} // namespace Lumo
