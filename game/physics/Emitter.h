/*
 * Declares a particle source and the pool entries it recycles. SetMax sizes the pool, Update and
 * Trigger drive the source from outside, and each entry holds the values drawn at its birth plus a
 * pointer back to its emitter, whose curves it reads at every step. mMax equals the size of
 * mParticles and mLastIndex stays below it; code that changes one of them must keep that true.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/physics/CurvedVal.h"
#include "game/physics/PhysObj.h"

namespace Lumo {

class Emitter;
class Graphics;

// One entry of an emitter's particle pool.
struct EmitterParticle
{
    // Advances one step; false when the particle died.
    bool Step();
    void Draw(Graphics& g, float dx, float dy);

    float mX = 0.0f;
    float mY = 0.0f;
    float mAccX = 0.0f;
    float mAccY = 0.0f;
    MemoryImage* mImage = nullptr;
    // Counted in steps; the particle dies when this reaches mLife.
    int32_t mAge = 0;
    int32_t mLife = 0;
    // Not owned: the emitter owns the pool, so it outlives its particles.
    Emitter* mOwner = nullptr;
    float mVelX = 0.0f;
    float mVelY = 0.0f;
    int32_t mFadeOutStart = -1;
    int32_t mFadeIn = 0;
    float mRotation = 0.0f;
    float mScaleOffset = 0.0f;
    bool mOrient = false;
    float mSpiralCount = 0.0f;
    int32_t mSpiralRadius = 0;
    float mSpiralPhase = 0.0f;
};

// A decorative particle source of a level: no collision; particles shaped by curves over their life.
class Emitter : public PhysObj
{
public:
    static constexpr int32_t MIN_SIZE = 1;
    static constexpr int32_t MAX_SIZE = 100000;
    // Pool and fast-forward bounds: level data could otherwise ask for any allocation or run time.
    static constexpr int32_t MAX_PARTICLES = 4096;
    static constexpr int32_t MAX_FASTFORWARD = 2000;
    static constexpr int32_t RECORD_VERSION = 2;

    Emitter();
    ~Emitter() override;

    bool HandleEditVal(const std::string& key, bool set) override;
    void SyncState(DataSync& sync) override;
    int GetType() const override { return 9; }
    // Goes through Translate so that the box edges move too.
    void SetPosition(float x, float y) override { Translate(x - mPosX, y - mPosY); }
    void Translate(float dx, float dy) override;
    void SetVelocity(float vx, float vy) override
    {
        mVelX = vx;
        mVelY = vy;
    }
    void Update() override;
    void DrawEditOutline(Graphics& g) override;
    void Draw(Graphics& g) override;
    float GetX() const override { return mPosX; }
    float GetY() const override { return mPosY; }

    void SetSize(int32_t width, int32_t height);
    void SetMax(int32_t n);
    void Trigger();
    void Emit();
    void UpdateParticles();
    EmitterParticle* SpawnParticle();
    int32_t GetLiveCount() const { return mLastIndex + 1; }
    float GetRateMultiplier() const;

    float mPosX = 300.0f;
    float mPosY = 200.0f;
    float mVelX = 0.0f;
    float mVelY = 0.0f;
    // Running total of the rate; each whole number it passes asks for one particle.
    float mAccumulator = 0.0f;
    int32_t mWidth = 150;
    int32_t mHeight = 150;
    bool mCircular = false;
    // Index of the last live particle, -1 when there is none; the entries after it are free slots.
    int32_t mLastIndex = -1;
    int32_t mMax = 0;
    // Highest live count reached; SetMax does not lower it.
    int32_t mPeak = 0;
    std::string mTriggerObj;
    std::string mImagePath = "images/game/feverglowstar";
    MemoryImage* mParticleImage = nullptr;
    CurvedVal mRate, mDistrib, mAlpha, mScale, mScaleVel, mColorR, mColorG, mColorB, mRotationCurve,
        mRotationVel, mVelXCurve, mVelYCurve, mPosXCurve, mPosYCurve;
    float mRotationRand = 0.0f;
    float mScaleRand = 0.0f;
    float mRandRate = 0.0f;
    int32_t mFastForward = 100;
    // Steps still to run ahead; the first update while awake uses them up.
    int32_t mFastForwardCountdown = 100;
    bool mSleeping = false;
    bool mTriggerSleep = true;
    bool mRateIsLooping = true;
    bool mAttached = false;
    bool mAdditive = true;
    bool mOrientRotToVel = false;
    bool mRandomStart = true;
    float mSpiralCount = 0.0f, mAlphaFadeAt = 0.5f, mAlphaInto = 0.1f, mDuration = 0.75f;
    // Factors on the rate, picked by whether the host reports 3D acceleration; a factor of 0 stops
    // new particles.
    float mSoftwareRate = 0.0f, mHardwareRate = 1.0f;
    float mPolarVel = 0.0f, mPolarVelRand = 0.0f, mPolarAcc = 0.0f, mVelRot = 0.0f, mVelRotRand = 0.0f;
    float mVelXRand = 0.0f, mVelYRand = 0.0f, mAccX = 0.0f, mGravity = 0.0f;
    bool mForceDraw = false;
    // Entries are allocated one by one, so their addresses survive growth and the swaps in
    // UpdateParticles.
    std::vector<std::unique_ptr<EmitterParticle>> mParticles;

private:
    bool EditCurve(CurvedVal& curve, bool set);
    void PlaceParticle(EmitterParticle& p);
    // 1 is RANGE_LOOP and 0 is RANGE_CLAMP; it has to run again whenever mRateIsLooping changes.
    void ApplyRateMode() { mRate.SetRangeMode(mRateIsLooping ? 1 : 0); }
};

// A uniform draw of the drawing-only source in 0..1.
float DrawRandomUnit();

} // namespace Lumo
