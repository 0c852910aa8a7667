/*
 * Finds the free-ball bucket, works out the point above it that swings with its mover, and runs
 * the rod that rises there while a ball is on fire. Update is a state machine stepped once per
 * game step: down, rising, hovering, waiting, sinking and down again, with a second chain of timed
 * hover, burst, bucket wait, fall and rest. Screen y grows downward, so the raised height 512 is
 * smaller than the lowered 586. Draw only reads what Update left, and nothing moves or shows
 * without a bucket.
 */
#include "game/board/LightningRod.h"
#include "foundation/DataSync.h"
#include "foundation/TickRamps.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "foundation/Random.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/physics/GameHelpers.h"
#include "game/physics/Mover.h"
#include "graphics/DrawMode.h"
#include "graphics/Graphics.h"
#include "platform/DebugOutput.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Lumo {

PhysObj* FindFreeBallBucket(const Board& board)
{
    for (const auto& object : board.Objects())
        if (object->mBaseObj && object->GetShapeKind() == SHAPE_HOLE && object->mId == "freeball")
            return object.Get();
    return nullptr;
}

// The swing is a triangle wave over the mover's period, 32 pixels to each side. With a period of
// 400, step 100 gives f = 0.25 and w = -1, the far left; step 300 gives w = 1, the far right;
// steps 0 and 200 give the middle.
float GetBucketAimX(const Board& board, PhysObj* bucket)
{
    if (bucket == nullptr)
        bucket = FindFreeBallBucket(board);
    if (bucket == nullptr)
        return 0;
    float w = 0;
    Mover* mover = bucket->GetMover();
    // A mover without a period stands still, as one without a mover does.
    if (mover != nullptr && mover->mTime > 0) {
        float f =
            static_cast<float>(WrapMod(bucket->mMoverStep, mover->mTime)) / static_cast<float>(mover->mTime);
        float a = std::fabs(0.25f - f), b = std::fabs(0.75f - f);
        if (a <= 0.25f)
            w = -(1 - 4 * a);
        else if (b <= 0.25f)
            w = 1 - 4 * b;
    }
    // Every aim query would flood the log, so the wave goes out only while debug output is on.
    if (Platform::IsDebugOutputOn()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f\n\n", w);
        Platform::DebugOutput(text);
    }
    return bucket->GetX() + 32 * w;
}

float GetBucketAimY(const Board& board, PhysObj* bucket)
{
    if (bucket == nullptr)
        bucket = FindFreeBallBucket(board);
    return bucket != nullptr ? bucket->GetY() - 44 : 0;
}

// Runs while the owning LogicMgr is still being constructed, so it may only store the reference
// and must not call into the rules.
LightningRod::LightningRod(LogicMgr& rules) : mRules(rules)
{
    mSparks.mScale = 0.8f;
    Reset();
}

void LightningRod::Reset()
{
    mState = STATE_DOWN;
    mFollowX = 0;
    mBaseY = 0;
    mX = 0;
    mVy = 0;
    mStateTicks = 0;
    mRingTicks = 0;
    mY = mLoweredY = 586;
    mRaisedY = 512;
}

void LightningRod::FollowBucket()
{
    // The aim is cut to whole pixels, and becomes 0 when there is no bucket.
    mX = static_cast<int32_t>(GetBucketAimX(mRules.GetBoard()));
}

void LightningRod::Hover()
{
    // The height is worked out afresh from mBaseY each step, so the wave adds up no drift. Settle
    // has to set that base before the first hover.
    mY = mBaseY + 5 * TriangleWave(mWaveTicks, mWavePeriod);
    FollowBucket();
    ++mWaveTicks;
}

void LightningRod::Settle(int32_t state)
{
    mVy = 0;
    mStateTicks = mWaveTicks = 0;
    // The height reached becomes the middle of the next hover's wave. This serves the top of the
    // climb as well as the bottom of a fall.
    mBaseY = mY;
    mState = state;
}

void LightningRod::SparkBurst()
{
    EffectMgr& effects = mRules.GetBoard().Effects();
    for (int i = 0; i < BURST_SPARKS; ++i) {
        // Sparks leave evenly, 30 degrees apart. For i = 3 the angle is a quarter turn, and the
        // minus on the sine sends that spark straight up. A random remainder of 50 gives a speed
        // of 2.5.
        const float angle = static_cast<float>(i) * 6.2831855f / BURST_SPARKS;
        const float speed = 1.5f + static_cast<float>(NextRandom() % 100) / 50.0f;
        Effect& spark = effects.AddEffect(EFFECT_TRAIL_STAR, static_cast<float>(mX), mY - 2, 2, false);
        spark.mVx = PCos(angle) * speed;
        spark.mVy = -PSin(angle) * speed;
        spark.mIParam2 = 0x80C0FF;
        spark.mEndTick = 40 + NextRandom() % 20;
    }
}

void LightningRod::Update()
{
    Board& board = mRules.GetBoard();
    if (board.mSkipStep || FindFreeBallBucket(board) == nullptr)
        return;
    // These three are not part of the synced record, so they are set again on each step. The
    // interval must stay above zero for the remainder below.
    mWavePeriod = 50;
    mRingInterval = 25;
    mRingLife = 90;
    // Rings age in all states, so those already released fade out after the climb stops. Ageing
    // comes before the new ring is added, which therefore starts with its full life.
    for (int32_t& life : mRings)
        --life;
    mRings.erase(std::remove_if(mRings.begin(), mRings.end(), [](int32_t life) { return life <= 0; }),
                 mRings.end());
    // Taken before the switch, so a state change made below reaches the rings and sparks one step
    // later.
    const bool climbing = mState == STATE_RISING || mState == STATE_HOVERING;
    if (climbing) {
        // One ring every 25 steps, each living 90, lets up to four overlap.
        if (mRingTicks % mRingInterval == 0)
            mRings.push_back(mRingLife);
        ++mRingTicks;
    }
    mSparks.mScale = 0.8f;
    mSparks.Update(climbing);

    const bool electric = board.AnyBallOnFire();
    switch (mState) {
    case STATE_DOWN:
        ++mStateTicks;
        if (electric) {
            mRingTicks = 0;
            mState = STATE_RISING;
        }
        break;
    case STATE_RISING:
        if (electric) {
            mVy = -1;
            // One pixel a step, so the full climb from 586 to 512 takes 74 steps.
            mY = std::max(mRaisedY, mY - 1);
            if (mY <= mRaisedY)
                Settle(STATE_HOVERING);
        } else {
            mVy = 0;
            mStateTicks = 0;
            mState = STATE_WAITING;
        }
        FollowBucket();
        ++mStateTicks;
        // The rings are drawn at mFollowX, which is updated only while rising or hovering.
        // Afterwards they fade where they were while the rod itself goes on following the bucket.
        mFollowX = mX;
        break;
    case STATE_HOVERING:
        if (electric) {
            Hover();
        } else {
            mVy = 0;
            mStateTicks = 0;
            mState = STATE_WAITING;
        }
        ++mStateTicks;
        mFollowX = mX;
        break;
    case STATE_TIMED_HOVER:
        Hover();
        // Leaving here skips the increment below, so the burst state starts at tick 0 and releases
        // its sparks exactly once.
        if (mStateTicks >= TIMED_HOVER_STEPS) {
            mStateTicks = 0;
            mState = STATE_SPARK_BURST;
            break;
        }
        ++mStateTicks;
        break;
    case STATE_SPARK_BURST:
        if (mStateTicks == 0)
            SparkBurst();
        FollowBucket();
        if (++mStateTicks >= BURST_STEPS) {
            mStateTicks = 0;
            mState = STATE_BUCKET_WAIT;
        }
        break;
    case STATE_BUCKET_WAIT: {
        // The rod drops once the bucket's swing has brought it back under the rod's centre line.
        PhysObj* bucket = FindFreeBallBucket(board);
        FollowBucket();
        // mX carries the swing offset, so this holds when the offset is nearly zero, about the
        // start and the middle of the mover's period. The step limit ends the wait otherwise.
        const bool under = std::fabs(static_cast<float>(mX) - bucket->GetX()) < 2;
        if (under || ++mStateTicks >= BUCKET_WAIT_STEPS) {
            mStateTicks = 0;
            mVy = 0;
            mState = STATE_FALLING;
        }
        break;
    }
    case STATE_FALLING:
        // The speed grows by 0.05 a step, so a fall from 512 to 586 takes about 54 steps.
        mVy += 0.05f;
        mY = std::min(mLoweredY, mY + mVy);
        if (mY >= mLoweredY)
            Settle(STATE_RESTING);
        else
            ++mStateTicks;
        break;
    case STATE_WAITING:
        // The state is entered with the counter already at 1, so sinking begins on the 61st step.
        // Fire is not looked at here: a ball lit meanwhile raises the rod only once it is sinking.
        if (mStateTicks > 60) {
            mStateTicks = 0;
            mState = STATE_SINKING;
        }
        FollowBucket();
        ++mStateTicks;
        break;
    case STATE_SINKING:
        if (electric) {
            mVy = 0;
            mStateTicks = 0;
            mState = STATE_RISING;
        } else {
            mVy = 1;
            mY = std::min(mLoweredY, mY + 1);
            if (mY >= mLoweredY)
                Settle(STATE_DOWN);
        }
        FollowBucket();
        ++mStateTicks;
        break;
    case STATE_RESTING:
        if (++mStateTicks > REST_STEPS)
            Settle(STATE_DOWN);
        break;
    default: break;
    }
}

// Reading and writing share this one sequence, so the order of fields is the format. A new field
// needs its own version test.
void LightningRod::Sync(DataSync& sync)
{
    if (sync.GetVersion() < 76)
        return;
    sync.SyncBytes(&mState, 4);
    // An unknown state would match no case in Update and leave the rod stuck, so a bad record is
    // refused.
    if (sync.IsReading() && (mState < 0 || mState > STATE_LAST))
        throw DataReaderException("lightning rod state out of range");
    sync.SyncLong(mFollowX);
    sync.SyncFloat(mBaseY);
    sync.SyncLong(mX);
    sync.SyncFloat(mY);
    sync.SyncFloat(mVy);
    sync.SyncFloat(mRaisedY);
    sync.SyncFloat(mLoweredY);
    sync.SyncLong(mStateTicks);
    sync.SyncLong(mWaveTicks);
    sync.SyncLong(mRingTicks);
    sync.SyncVector(mRings);
}

void LightningRod::DrawRings(Graphics* g, bool front)
{
    Image* image = front ? IMAGE_LIGHTNING_ROD_RING_FRONT : IMAGE_LIGHTNING_ROD_RING_BACK;
    if (image == nullptr)
        return;
    g->PushState();
    g->SetDrawMode(DrawMode::Additive);
    g->SetTintImages(true);
    for (int32_t life : mRings) {
        // The divisor must match mRingLife. At life 72, t is 0.2 and alpha about 102; at life 45,
        // t is 0.5, alpha is the full 205, the scale 0.65 and the ring sits 18 pixels below mY.
        float t = 1 - life / 90.0f;
        float alpha = 205;
        if (t < 0.4f)
            alpha *= t / 0.4f;
        else if (t > 0.6f)
            alpha *= 1 - (t - 0.6f) / 0.39999998f;
        float scale = 0.45f + 0.4f * t;
        int w = static_cast<int>(image->GetWidth() * scale), h = static_cast<int>(image->GetHeight() * scale);
        float cy = mY + 40 - 44 * t;
        g->SetColor(Color(255, 255, 255, std::clamp(static_cast<int>(alpha), 0, 255)));
        g->DrawImage(image, Rect(mFollowX - w / 2, static_cast<int>(cy) - h / 2, w, h),
                     Rect(0, 0, image->GetWidth(), image->GetHeight()));
    }
    g->PopState();
}

void LightningRod::Draw(Graphics* g)
{
    if (mY >= 600 || FindFreeBallBucket(mRules.GetBoard()) == nullptr)
        return;
    // Back halves, rod, sparks and front halves are drawn in this order so that the rings seem to
    // circle the rod.
    DrawRings(g, false);
    // The numbers are State values: rising, hovering and the burst show the zap image, bucket wait
    // to resting the plain one, and down and the timed hover the last.
    Image* rod = mState == 1 || mState == 2 || mState == 4 ? IMAGE_LIGHTNING_ROD_ZAP
                 : mState >= 5 && mState <= 9              ? IMAGE_LIGHTNING_ROD
                                                           : IMAGE_LIGHTNING_ROD_ON;
    if (rod != nullptr)
        g->DrawImage(rod, mX - rod->GetWidth() / 2, static_cast<int>(mY) - rod->GetHeight() / 2);
    mSparks.Draw(*g, static_cast<float>(mX), mY - 2);
    DrawRings(g, true);
}

} // namespace Lumo
