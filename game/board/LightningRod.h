#pragma once
#include "game/look/BallSparks.h"
#include <cstdint>
#include <vector>

namespace Lumo {

class Board;
class DataSync;
class Graphics;
class LogicMgr;
class PhysObj;

// The base level's free-ball bucket: the first of its objects that is a hole with the id "freeball".
PhysObj* FindFreeBallBucket(const Board& board);
// Where the electric bolt aims: just above the bucket, swinging with its mover. A null bucket means the
// Board's; both give 0 without one.
float GetBucketAimX(const Board& board, PhysObj* bucket = nullptr);
float GetBucketAimY(const Board& board, PhysObj* bucket = nullptr);

// The rod that rises over the free-ball bucket while an electric ball is loaded or in play, and sinks
// again once none is left. The rules own it, update it once per step and draw it in their overlay.
class LightningRod
{
public:
    enum State : int32_t
    {
        STATE_DOWN = 0,
        STATE_RISING = 1,
        STATE_HOVERING = 2,
        // A timed hover, a burst of sparks, a wait for the bucket to swing back under the rod, an
        // accelerating fall and a rest below: handled, though play only enters the states around them.
        STATE_TIMED_HOVER = 3,
        STATE_SPARK_BURST = 4,
        STATE_BUCKET_WAIT = 5,
        STATE_FALLING = 6,
        STATE_WAITING = 7,
        STATE_SINKING = 8,
        STATE_RESTING = 9,
        STATE_LAST = 9
    };
    static constexpr int TIMED_HOVER_STEPS = 120;
    static constexpr int BURST_STEPS = 20;
    static constexpr int BURST_SPARKS = 12;
    static constexpr int BUCKET_WAIT_STEPS = 100;
    static constexpr int REST_STEPS = 30;

    explicit LightningRod(LogicMgr& rules);
    void Reset();
    void Update();
    void Draw(Graphics* g);
    void FollowBucket();
    // Inside the rules' record from version 76 on; older streams keep the reset values.
    void Sync(DataSync& sync);

    int32_t mState = STATE_DOWN;
    int32_t mFollowX = 0;
    float mBaseY = 0;
    int32_t mX = 0;
    float mY = 586;
    float mVy = 0;
    float mRaisedY = 512;
    float mLoweredY = 586;
    int32_t mRingLife = 90;
    int32_t mStateTicks = 0;
    int32_t mWaveTicks = 0;
    int32_t mRingTicks = 0;
    int32_t mWavePeriod = 50;
    int32_t mRingInterval = 25;
    std::vector<int32_t> mRings;
    BallSparks mSparks;

private:
    void DrawRings(Graphics* g, bool front);
    void Hover();
    void SparkBurst();
    // The rod is down: the wave and the step counters start again.
    void Settle(int32_t state);

    LogicMgr& mRules;
};

} // namespace Lumo
