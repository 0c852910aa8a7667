/*
 * Declares the launcher, whose aim, muzzle, last shot and simulated path are kept as plain public
 * state. The guide fields are results of ComputeGuide and stay until its next run, which is how
 * the drawing code can still show the path after the ball has left. The fired fields are a
 * snapshot taken by Fire, independent of any later turning.
 */
#pragma once
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "foundation/RefPtr.h"
#include "game/physics/Poly.h"

namespace Lumo {

class Ball;
class Graphics;
class Image;

// The launcher: a small triangle turning about its pivot, holding the next ball, firing it along its aim
// and computing the trajectory guide.
class Gun : public Poly
{
public:
    // Radians per tick, about 11.5 degrees.
    static constexpr float TURN_STEP = 0.2f;
    static constexpr int32_t GUIDE_STEPS = 200;
    static constexpr int32_t EXTENDED_GUIDE_STEPS = 300;
    // Unchanged checks in a row before an angle counts as steady; draws count as well as updates.
    static constexpr int32_t STEADY_CHECKS = 30;
    static constexpr int32_t PREDICT_STEPS = 120;

    Gun();
    ~Gun() override;

    void SyncState(DataSync& sync) override;
    int GetType() const override { return 7; }
    void Update() override;
    void InterpolateDraw(float fraction) override;

    void Reset();
    void BuildShape();
    bool SetAngle(float angle, bool immediate);
    void LoadBall(Ball* ball);
    void SetBallPassThrough();
    bool HasBall() const { return mLoadedBall.Get() != nullptr; }
    RefPtr<Ball> Fire();
    void SetSuperGuide(bool on);
    // Measured in simulation steps, so it compares directly with mFirstHitStep.
    int32_t GetGuideLength() const { return mSuperGuide ? 80 : 40; }
    bool IsHitBeyondGuide() const;
    void ComputeGuide();
    RefPtr<PhysObj> PredictPath();
    // The trajectory guide as the Board draws it (the launcher's own shape draws as a polygon).
    void DrawGuide(Graphics& g, bool showAim);
    void DrawGuidePath(Graphics& g, float x, float y, float angle, float speed, int32_t hitStep,
                       int32_t length, int32_t start, bool full);
    void DrawSuperGuideTrail(Graphics& g);
    float GetTurnSpeed();
    void TrackSteadyAim();

    int32_t mTick = 0;
    // Zero points right and a quarter turn points up the screen, as firing negates the sine for
    // the y velocity.
    float mAngle = 0.0f;
    float mTargetAngle = 0.0f;
    float mMuzzleX = 0.0f;
    float mMuzzleY = 0.0f;
    float mLaunchSpeed = 4.0f;
    float mTipLength = 30.0f;
    float mHalfWidth = 10.0f;
    float mBaseOffset = 60.0f;
    float mMuzzleGap = 26.0f;
    float mBounceDirX = 0.0f;
    float mBounceDirY = 0.0f;
    // From 0.0001 to 1 once measured, as a share of a right angle; 1000 stands for no measurement.
    float mBounceChange = 1000.0f;
    bool mMeasureBounce = true;
    float mLastAngle = 0.0f;
    float mSteadyAngle = 0.0f;
    int32_t mSteadyTick = 0;
    int32_t mUnchangedCount = 0;
    bool mSuperGuide = false;
    bool mGuideNotCaptured = false;
    // Step index of the first contact in the last guide run, or -1 for none.
    int32_t mFirstHitStep = -1;
    int32_t mCaptureStep = -1;
    bool mHitIsMoving = false;
    bool mBallMadePassThrough = false;
    bool mExtendedGuide = false;
    float mFirstHitX = 0.0f;
    float mFirstHitY = 0.0f;
    // Taken from the screen velocity with y downwards, so its sense is opposite to that of mAngle.
    float mBounceHeading = 0.0f;
    float mFiredAngle = 0.0f;
    float mFiredX = 0.0f;
    float mFiredY = 0.0f;
    // Zero means that there is no recent shot, and the other fired fields then carry no meaning.
    float mFiredSpeed = 0.0f;
    RefPtr<Ball> mLoadedBall;
    std::vector<Vector2> mGuidePoints;
    // Each pair holds a turn in radians and the tick of its request, oldest first.
    std::list<std::pair<float, int32_t>> mAimChanges;

private:
    RefPtr<Ball> MakeGuideBall() const;
    void TurnTowardsTarget();
};

// The signed shortest turn from one angle to another (radians).
float AngleDelta(float from, float to);

} // namespace Lumo
