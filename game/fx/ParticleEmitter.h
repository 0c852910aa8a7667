#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace Lumo {

class CurvedVal;
class Graphics;
class Image;
class ParticleEmitter;

// Where a particle flies once its flight starts; made and kept by the code that sets it.
struct ParticleTarget
{
    int32_t mStartTick = 0;
    float mTargetX = 0.0f;
    float mTargetY = 0.0f;
    float mStartX = -1000.0f;
    float mStartY = -1000.0f;
    float mSway = 0.0f;
};

// One particle of an emitter: a plain record, always copied whole.
struct Particle
{
    float mX = 0.0f, mY = 0.0f;
    float mVx = 0.0f, mVy = 0.0f;
    float mStartX = 0.0f, mStartY = 0.0f;
    float mAx = 0.0f, mAy = 0.0f;
    int32_t mAge = 0;
    int32_t mLife = 0;
    int32_t mCell = -1;
    int32_t mFirstCell = 0;
    float mCellRate = 0.0f;
    float mOrbitPhase = 0.0f;
    float mAlpha = 1.0f;
    float mRotation = 0.0f;
    float mSpin = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
    float mScaleXStep = 0.0f, mScaleYStep = 0.0f;
    uint32_t mColor0 = 0xFFFFFF;
    uint32_t mColor1 = 0;
    int32_t mColor1Age = -1;
    uint32_t mColor2 = 0;
    int32_t mColor2Age = -1;
    bool mAdditive = false;
    int32_t mAccelDelay = -1;
    ParticleEmitter* mOwner = nullptr;
    int32_t mFrozen = 0;
    ParticleTarget* mTarget = nullptr;

    // One tick; false once the particle is dead.
    bool Step();
};

// How one copy of a particle is drawn: its copy age, alpha, colour, point, direction and scale.
struct ParticleCopy
{
    int32_t mAge = 0;
    float mAlpha = 1.0f;
    uint32_t mColor = 0xFFFFFF;
    float mX = 0.0f, mY = 0.0f;
    float mDx = 0.0f, mDy = 0.0f;
    float mScaleX = 1.0f, mScaleY = 1.0f;
};

// Randomises new particles; owners tell their emitters apart by the emitter argument.
class IPartInitializer
{
public:
    virtual ~IPartInitializer() = default;
    virtual void InitializePart(ParticleEmitter& emitter, Particle& particle) = 0;
};

// Each channel (int)(a x t + b x (1 - t)).
uint32_t LerpColor(uint32_t a, uint32_t b, float t);
// (value % 10000) / 10000 from the drawing-only source when the flag is set, else from NextRandom.
float RandomFraction(bool useDrawRandom);

// The particle system of the menus and full-screen screens: fractional emission from a template, curves,
// fades, colour keys, an orbiting offset and echo copies. Screens animate while replays are recorded and
// played, so every random draw here comes from the drawing-only source, never from NextRandom.
class ParticleEmitter
{
public:
    // A float accumulator loses small rates as it grows (and stops counting at 2^24): it and its counter
    // drop the same whole number once the counter passes REBASE_COUNT, which keeps the schedule.
    static constexpr int32_t REBASE_COUNT = 256;
    static void Rebase(float& accumulator, int32_t& count);

    ParticleEmitter();
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    virtual void Draw(Graphics& g, float offsetX, float offsetY);
    virtual void Update(bool spawn);
    virtual Particle& SpawnParticle(bool copyTemplate);

    CurvedVal* CreateCurve();
    // Gives the curve its text, first making an owned one when the slot is empty (a repeated set-up reuses
    // it).
    void SetCurveText(CurvedVal*& slot, const char* text);
    void DeleteCurves();
    void SetPosition(float x, float y)
    {
        mX = x;
        mY = y;
    }
    void ClearParticles() { mParticles.clear(); }
    void Prewarm();
    // Copy k of the particle (0 the particle itself, then its echoes); false when the copy is not drawn.
    bool GetCopy(const Particle& p, int32_t k, float offsetX, float offsetY, ParticleCopy& out) const;

    float mPivotX = 0.0f, mPivotY = 0.0f;
    int32_t mEchoCount = 0;
    float mEchoGrowth = 0.0f;
    int32_t mEchoSpacing = 1;
    float mRateJitter = 0.0f;
    int32_t mFadeIn = -1;
    int32_t mFadeOutStart = -1;
    bool mKeepOrder = false;
    bool mOrbitReversed = false;
    float mOrbitTurns = 0.0f;
    int32_t mOrbitRadius = 0;
    float mX = 0.0f, mY = 0.0f;
    bool mOrient = false;
    Image* mImage = nullptr;
    CurvedVal* mAbsXCurve = nullptr;
    CurvedVal* mAbsYCurve = nullptr;
    CurvedVal* mYDriftCurve = nullptr;
    CurvedVal* mXDriftCurve = nullptr;
    CurvedVal* mAlphaCurve = nullptr;
    CurvedVal* mScaleCurve = nullptr;
    CurvedVal* mOrbitRadiusCurve = nullptr;
    float mEmissionRate = 0.0f;
    int32_t mEmittedCount = 0;
    float mAccumulator = 0.0f;
    IPartInitializer* mInitializer = nullptr;
    Particle mTemplate;
    std::vector<std::unique_ptr<Particle>> mParticles;
    std::vector<std::unique_ptr<CurvedVal>> mOwnedCurves;

protected:
    void MoveParticles();
    void DrawParticle(Graphics& g, const Particle& p, float offsetX, float offsetY);
};

// An emitter with an emission path: a point travels along a polyline and emits, or bursts lay particles
// along the whole path.
class ShapeParticleEmitter : public ParticleEmitter
{
public:
    struct PathStep
    {
        float dx = 0.0f;
        float dy = 0.0f;
    };

    ShapeParticleEmitter() = default;
    ~ShapeParticleEmitter() override = default;

    void Draw(Graphics& g, float offsetX, float offsetY) override;
    void Update(bool spawn) override;

    void ClearPath();
    void AddPoint(float x, float y);
    // Adds the point at the distance to (x, y); beyond the path's length they stay as they are.
    void GetPointAt(float distance, float& x, float& y) const;
    void SetPathSpeed(float speed)
    {
        mTravelSpeed = speed;
        mTravelDistance = 0.0;
    }
    void RandomizeStartDelay();
    void SpawnAlongPath(bool radial, bool normal, float spacingMin, float spacingMax, float offset);

    bool mClosed = false;
    std::vector<PathStep> mSteps;
    std::vector<float> mStepLengths;
    float mCentroidX = 0.0f, mCentroidY = 0.0f;
    double mTravelSpeed = 0.0;
    double mTravelDistance = 0.0;
    double mPathLength = 0.0;
    bool mLoop = false;
    float mTravelRate = 0.0f, mTravelJitter = 0.0f, mTravelAccumulator = 0.0f;
    int32_t mTravelCount = 0;
    int32_t mMinDelay = 0, mDelayRange = 0, mDelayCountdown = 0;
    float mBurstRate = 0.0f, mBurstJitter = 0.0f, mBurstAccumulator = 0.0f;
    int32_t mBurstCount = 0;
    bool mBurstRadial = false, mBurstNormal = false;
    float mBurstSpacingMin = 1.0f, mBurstSpacingMax = 0.0f;
    uint8_t mBurstOffset = 0;
};

} // namespace Lumo
