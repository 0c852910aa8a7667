#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/look/BallSparks.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

class Ball;
class Line;
class SoundInstance;

// Added to every moving ball's vertical speed once per step; the rules own its value.
extern float gGravity;
// The radius of a new ball.
extern float gDefaultBallRadius;

using ContactCallback = void (*)(Ball* ball, PhysObj* object);
// Receives every contact; none outside the broad phase's update and the guide's look-ahead.
extern ContactCallback gContactCallback;
// Lets a ball running exactly along a vertical line report that contact once per collision call.
extern bool gParallelTouchArmed;

// The level object that moves under gravity; also the round static object (a round peg or bumper).
class Ball : public PhysObj
{
public:
    static constexpr float MAX_SPEED = 15.0f;
    static constexpr float MAX_SPEED_SQUARED = 225.0f;
    static constexpr float FIREBALL_RADIUS = 11.0f;
    static constexpr float COMPANION_RADIUS = 20.0f;
    static constexpr float MIN_RADIUS = 2.0f;
    static constexpr float MAX_RADIUS = 200.0f;
    static constexpr int32_t MAX_ITERATIONS = 20;
    static constexpr int32_t NO_CONTACT = 1000000;

    explicit Ball(bool round = false);
    ~Ball() override;

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync) override;
    int GetType() const override { return mShapeKind == SHAPE_BALL ? 4 : 5; }
    void SetPosition(float x, float y) override;
    void Translate(float dx, float dy) override;
    void SetVelocity(float vx, float vy) override { mVel = {vx, vy}; }
    void Update() override;
    void InterpolateDraw(float fraction) override;
    void ResetPrevPosition() override;
    Vector2 GetCenter() const override { return mPos; }
    float GetX() const override { return mPos.x; }
    float GetY() const override { return mPos.y; }
    bool CanCollideWith(PhysObj* other) override;
    void DrawBack(Graphics& g) override;
    void Draw(Graphics& g) override;
    void DrawHat(Graphics& g);

    void PlaceAt(float x, float y);
    void HoldIn(PhysObj* object, int32_t steps);
    void SetRadius(float r);
    void UpdateBounds();
    void SetPassThrough();
    void SetFireballRadius() { mRadius = FIREBALL_RADIUS; }
    void StartFireballSound();
    void StopFireballSound();
    void SetSparkState(bool on);
    void ReleaseLoopSound();
    void AddCompanion(bool create);
    void MoveByVelocity() { Translate(mVel.x, mVel.y); }
    void UpdateSparks();
    bool IsMovingBall() const { return mShapeKind == SHAPE_BALL; }

    // Moves the ball through the rest of its step among the candidates; true when it bounced.
    static bool CheckCollisions(Ball* ball, std::vector<PhysObj*>& candidates, Vector2* firstContact);
    static bool TestCircle(const Ball* round, const Vector2& p, const Vector2& v, float r, float& t,
                           Vector2& contact);
    static void BounceSurface(const Vector2& contact, Ball* ball, const Vector2& normal, PhysObj* object,
                              const Vector2& surfaceVel, const Vector2& push);
    static void BounceCircle(Ball* round, Ball* ball);
    static bool TestBallOverlap(Ball* a, Ball* b);
    static void ResolveBallContact(Ball* x, Ball* y);
    static void BounceBall(Ball* a, Ball* b);
    static bool WillHit(Ball* ball, PhysObj* object, float limit, float extraRadius);

    int32_t mStuckSteps = 0;
    int32_t mBallNumber = 0;
    Vector2 mPos;
    Vector2 mPrevPos;
    Vector2 mVel;
    Vector2 mHatPos;
    Vector2 mStuckHistory[5];
    Vector2 mDrawPos;
    float mRadius = 6.0f;
    bool mIsRound = false;
    bool mMovedThisStep = false;
    bool mBouncedThisStep = false;
    bool mRuleFlag1 = false;
    bool mRuleFlag2 = false;
    bool mRuleFlag3 = false;
    bool mRuleFlag4 = false;
    int32_t mStepsSinceContact = NO_CONTACT;
    int32_t mStepsSinceSoftContact = NO_CONTACT;
    int32_t mCaptureSteps = 0;
    int32_t mHitWindow = 0;
    int32_t mHitStreak = 0;
    int32_t mLastHitTick = -1000;
    RefPtr<PhysObj> mCapturedBy;
    bool mRuleFlag5 = false;
    bool mPassThrough = false;
    bool mSparkState = false;
    bool mRuleFlag6 = false;
    bool mIsRealBall = true;
    bool mStuckHoldBack = false;
    bool mHasBounced = false;
    Vector2 mLastNormal;
    float mLastImpactSpeed = 0.0f;
    float mTrailLength = 0.0f;
    int32_t mRuleInt1 = 0;
    int32_t mRuleInt2 = 0;
    int32_t mRuleInt3 = 0;
    int32_t mRuleInt4 = 0;
    int32_t mRuleInt5 = 10000;
    SoundInstance* mFireballSound = nullptr;
    SoundInstance* mSparkSound = nullptr;
    RefPtr<Ball> mCompanion;
    bool mIsCompanion = false;
    bool mHasHat = false;
    int32_t mBounceMode = 0;
    int32_t mSparkSteps = 0;
    // Kept while the spark state is on and until its last spark has died; drawing only, never saved.
    std::unique_ptr<BallSparks> mSparks;

private:
    void DrawSparks(Graphics& g, float x, float y);
    bool ReachesThis(const PhysObj* start) const;
    void SyncHolder(DataSync& sync, RefPtr<PhysObj>& holder);
    void SyncCompanion(DataSync& sync);
    void StuckTest();
    float SuperBounce(float bouncy) const;
};

} // namespace Lumo
