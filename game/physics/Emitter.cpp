/*
 * Spawns, places and ages the particles of an emitter. Update runs Emit, which adds the current
 * rate to mAccumulator, creates a particle for each whole number passed and then steps the live
 * ones. Live particles fill mParticles from 0 to mLastIndex without gaps; SpawnParticle extends
 * that run at its end and UpdateParticles closes the holes left by deaths. The motion curves are
 * read with Evaluate at a particle's age as a fraction of its life, so all particles share them
 * without moving their time.
 */
#include "game/physics/Emitter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/DataSync.h"
#include "foundation/NumberHelpers.h"
#include "game/look/DrawRandom.h"
#include "game/look/ImageMgr.h"
#include "game/physics/GameHost.h"
#include "game/physics/Mover.h"

namespace Lumo {

namespace {
constexpr float DEG_TO_RAD = 3.1415927f / 180.0f;
constexpr float TWO_PI_F = 6.2831855f;

void Constant(CurvedVal& c, double value)
{
    c.mKeepText = true;
    c.SetConstant(value);
}

bool IsConstantOf(const CurvedVal& c, double value)
{
    return c.IsConstant() && c.mStartValue == value;
}

float At(const CurvedVal& c, float t)
{
    return static_cast<float>(c.Evaluate(t));
}
} // namespace

float DrawRandomUnit()
{
    return static_cast<float>(DrawRandom()) / 32767.0f;
}

Emitter::Emitter()
{
    mShapeKind = SHAPE_EMITTER;
    Constant(mRate, 0.1);
    Constant(mDistrib, 1.0);
    Constant(mAlpha, 1.0);
    Constant(mScale, 1.0);
    Constant(mScaleVel, 0.0);
    Constant(mColorR, 1.0);
    Constant(mColorG, 1.0);
    Constant(mColorB, 1.0);
    Constant(mRotationCurve, 0.0);
    Constant(mRotationVel, 0.0);
    Constant(mVelXCurve, 0.0);
    Constant(mVelYCurve, 0.0);
    Constant(mPosXCurve, 0.0);
    Constant(mPosYCurve, 0.0);
    ApplyRateMode();
    SetMax(100);
    SetSize(150, 150);
}

Emitter::~Emitter() = default;

void Emitter::SetSize(int32_t width, int32_t height)
{
    mWidth = width;
    mHeight = height;
    SetBoxAround(mPosX, mPosY, width, height);
}

void Emitter::Translate(float dx, float dy)
{
    mPosX += dx;
    mPosY += dy;
    mLeft += dx;
    mRight += dx;
    mTop += dy;
    mBottom += dy;
}

void Emitter::SetMax(int32_t n)
{
    n = std::clamp(n, 0, MAX_PARTICLES);
    if (n == mMax)
        return;
    if (n > mMax) {
        mParticles.reserve(static_cast<size_t>(n));
        while (static_cast<int32_t>(mParticles.size()) < n)
            mParticles.push_back(std::make_unique<EmitterParticle>());
    } else {
        // Slots at the tail go even if they are live: with 10 live particles, SetMax(4) leaves
        // mLastIndex at 3.
        mParticles.resize(static_cast<size_t>(n));
    }
    mMax = n;
    mLastIndex = std::min(mLastIndex, n - 1);
}

void Emitter::Trigger()
{
    // A trigger can put the emitter to sleep as well as wake it; waking restarts the rate curve.
    mSleeping = mTriggerSleep;
    if (!mSleeping)
        mRate.SetTime(0.0);
}

float Emitter::GetRateMultiplier() const
{
    return GetGameHost().Is3DAccelerated() ? mHardwareRate : mSoftwareRate;
}

void Emitter::Update()
{
    PhysObj::Update();
    // An emitter that starts asleep keeps its countdown until it wakes, then spends it all in one
    // update: 100 with a multiplier of 1 gives 100 extra Emit calls.
    if (!mSleeping && mFastForwardCountdown > 0) {
        // A hostile multiplier could still ask for millions of steps: the count is capped as well.
        const double wanted = static_cast<double>(GetRateMultiplier()) * mFastForwardCountdown;
        const int32_t n = std::clamp(TruncateToInt32(wanted), 0, MAX_FASTFORWARD);
        mFastForwardCountdown = 0;
        for (int32_t i = 0; i < n; i++)
            Emit();
    }
    Emit();
}

void Emitter::Emit()
{
    if (mSleeping) {
        UpdateParticles();
        return;
    }
    int32_t i = TruncateToInt32(mAccumulator);
    const float r = static_cast<float>(mRate.GetValue());
    const float u = DrawRandomUnit();
    const float f = (r + u * mRandRate) * (mCircular ? 1.33f : 1.0f);
    mRate.Step();
    mAccumulator += GetRateMultiplier() * f;
    const int32_t target = TruncateToInt32(mAccumulator);
    // Counts the whole numbers passed: from 0.75 a step of 0.5 reaches 1.25 and spawns one
    // particle. If a spawn fails the loop ends, and the missed particles are not made up later, as
    // mAccumulator has already moved on.
    while (i < target) {
        EmitterParticle* p = SpawnParticle();
        if (!p)
            break;
        PlaceParticle(*p);
        i++;
    }
    UpdateParticles();
}

void Emitter::PlaceParticle(EmitterParticle& p)
{
    const float ox = mAttached ? 0.0f : mPosX;
    const float oy = mAttached ? 0.0f : mPosY;
    if (!mRandomStart) {
        p.mX = ox;
        p.mY = oy;
        return;
    }
    const bool uniform = IsConstantOf(mDistrib, 1.0);
    const float w = static_cast<float>(mWidth);
    const float h = static_cast<float>(mHeight);
    if (mCircular) {
        float l;
        if (uniform) {
            l = DrawRandomUnit();
        } else {
            const float d = At(mDistrib, DrawRandomUnit());
            l = static_cast<float>(mDistrib.mStartValue + d * (mDistrib.mEndValue - mDistrib.mStartValue));
        }
        const float theta = DrawRandomUnit() * TWO_PI_F;
        // For l from 0 to 1, t runs from -w/2 to w/2, a negative t pointing opposite to theta: w =
        // 150 and l = 0.75 give 37.5.
        const float t = l * w - w / 2.0f;
        p.mX = ox + std::cos(theta) * t * w / h;
        p.mY = oy + std::sin(theta) * t * h / w;
        return;
    }
    const float s = uniform ? 1.0f : At(mDistrib, DrawRandomUnit());
    // Width and height must not be 0, as they divide here. Remainders 0 to 149 of a width of 150
    // give offsets -75 to 74, and the same s scales both axes.
    const int32_t rx = DrawRandom() % mWidth - mWidth / 2;
    const int32_t ry = DrawRandom() % mHeight - mHeight / 2;
    p.mX = ox + static_cast<float>(rx) * s;
    p.mY = oy + static_cast<float>(ry) * s;
}

EmitterParticle* Emitter::SpawnParticle()
{
    if (mLastIndex + 1 >= mMax)
        return nullptr;
    // Looked up at the first spawn; a failed lookup leaves the pointer null, so the next spawn
    // tries again.
    if (!mParticleImage) {
        const std::string path = ResolveImagePath(mImagePath);
        ImageMgr* mgr = GetImageMgr();
        if (path.empty() || !mgr)
            return nullptr;
        mParticleImage = mgr->GetImage(path, nullptr, true);
        if (!mParticleImage)
            return nullptr;
    }
    // Durations become whole steps at 100 per unit: 0.75 gives a life of 75.
    const int32_t life = TruncateToInt32(static_cast<double>(mDuration) * 100.0);
    // A particle without a life would die as it is born (and divide by its life when drawn).
    if (life <= 0)
        return nullptr;
    // The failure returns all lie above this line, so a slot joins the live run only when it will
    // be filled.
    mLastIndex++;
    mPeak = std::max(mPeak, mLastIndex + 1);
    EmitterParticle& p = *mParticles[static_cast<size_t>(mLastIndex)];
    p = EmitterParticle();
    p.mOwner = this;
    p.mFadeOutStart = TruncateToInt32(static_cast<double>(mAlphaFadeAt) * 100.0);
    p.mFadeIn = TruncateToInt32(static_cast<double>(mAlphaInto) * 100.0);
    p.mLife = life;
    p.mOrient = mOrientRotToVel;
    p.mScaleOffset = DrawRandomUnit() * mScaleRand;
    p.mRotation = DrawRandomUnit() * mRotationRand * DEG_TO_RAD;
    p.mSpiralCount = mSpiralCount;
    if (mSpiralCount != 0.0f) {
        p.mSpiralRadius = static_cast<int32_t>((static_cast<int64_t>(mWidth) + mHeight) / 4);
        p.mSpiralPhase = DrawRandomUnit();
    }
    p.mVelX = DrawRandomUnit() * mVelXRand;
    p.mVelY = DrawRandomUnit() * mVelYRand;
    p.mAccX = mAccX;
    p.mAccY = mGravity;
    p.mImage = mParticleImage;
    if (mPolarVel != 0.0f || mPolarVelRand != 0.0f || mPolarAcc != 0.0f) {
        const float speed = DrawRandomUnit() * mPolarVelRand + mPolarVel;
        // Polar speed and polar acceleration share this one angle, so on their own they keep a
        // particle on a straight line.
        const float phi = (DrawRandomUnit() * mVelRotRand + mVelRot) * DEG_TO_RAD;
        p.mVelX += speed * std::cos(phi);
        p.mVelY += speed * std::sin(phi);
        p.mAccX += mPolarAcc * std::cos(phi);
        p.mAccY += mPolarAcc * std::sin(phi);
    }
    return &p;
}

void Emitter::UpdateParticles()
{
    int32_t i = 0;
    while (i <= mLastIndex) {
        if (mParticles[static_cast<size_t>(i)]->Step()) {
            i++;
            continue;
        }
        // The last live particle takes the hole and i stays put, so that particle still gets its
        // step in this pass.
        std::swap(mParticles[static_cast<size_t>(i)], mParticles[static_cast<size_t>(mLastIndex)]);
        mLastIndex--;
    }
}

bool EmitterParticle::Step()
{
    mAge = CountUp(mAge);
    const Emitter& e = *mOwner;
    const float t = static_cast<float>(mAge) / static_cast<float>(mLife);
    mRotation += At(e.mRotationVel, t) * DEG_TO_RAD;
    // Moves by the velocity held before this step's acceleration is added.
    mX += At(e.mVelXCurve, t) + mVelX;
    mY += At(e.mVelYCurve, t) + mVelY;
    mVelX += mAccX;
    mVelY += mAccY;
    const float g = At(e.mScaleVel, t);
    if (g != 0.0f) {
        mScaleOffset += g;
        if (mScaleOffset <= 0.0f)
            mAge = mLife;
    }
    return mAge < mLife;
}

} // namespace Lumo
