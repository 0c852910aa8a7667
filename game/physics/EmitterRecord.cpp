/*
 * Stores, loads and edits the settings of an emitter. SyncState walks one field sequence for both
 * directions, with flag bits telling which optional groups follow, so reader and writer share the
 * same order. HandleEditVal maps editor keys to the same members and passes curve keys to
 * EditCurve. Values with dependent state go through SetSize, SetMax and ApplyRateMode on both
 * routes, and mSleeping is derived from mTriggerSleep on both.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/DataSync.h"
#include "foundation/NumberHelpers.h"
#include "game/physics/Emitter.h"
#include "game/physics/Mover.h"

namespace Lumo {

namespace {

// Writes a flag byte, then either one float or the curve's text. The curve is changed on reading
// alone, and a constant has to be finite before it is stored.
template <class S> void SyncCurve(S& sync, CurvedVal& curve)
{
    bool constant = curve.IsConstant();
    sync.SyncBoolByte(constant);
    if (constant) {
        float v = static_cast<float>(curve.mStartValue);
        sync.SyncFloat(v);
        if (sync.IsReading()) {
            RequireFinite(v);
            curve.SetConstant(v);
        }
        return;
    }
    std::string text = curve.mCurveText;
    sync.SyncString(text);
    if (sync.IsReading())
        curve.SetCurve(text);
}

void SetConstants(std::initializer_list<CurvedVal*> curves, double value)
{
    for (CurvedVal* c : curves)
        c->SetConstant(value);
}

// Compares exactly, and a curve that is not constant never matches. Both err towards writing a
// group in full rather than losing a setting.
bool IsConst(const CurvedVal& c, double value)
{
    return c.IsConstant() && c.mStartValue == value;
}

} // namespace

void Emitter::SyncState(DataSync& stream)
{
    // The base part has to come first: the position below is taken from mMover, which this body
    // itself does not read.
    PhysObj::SyncState(stream);
    stream.SyncRecord([&](auto& sync) {
        const bool reading = sync.IsReading();
        if (reading) {
            // Reading may reuse an emitter that was already running, so its loaded image is
            // dropped and its particle range emptied.
            mParticleImage = nullptr;
            mLastIndex = -1;
        }
        // On writing this is the current version; on reading it is replaced by the one in the
        // record, which the version checks below depend on.
        int32_t version = RECORD_VERSION;
        sync.SyncLong(version);

        // On writing, these flags say which groups differ from their defaults; on reading, the
        // bits from the record replace them. The defaults tested here must match those set in the
        // else branches below. A scale of 1 with no scale velocity or spread, for example, costs
        // one clear bit, and the reader puts back 1, 0 and 0.
        bool noMover = !mMover, hasVel = mVelX != 0.0f || mVelY != 0.0f;
        bool scaleGroup = !(IsConst(mScale, 1.0) && IsConst(mScaleVel, 0.0) && mScaleRand == 0.0f);
        bool colorGroup = !(IsConst(mColorR, 1.0) && IsConst(mColorG, 1.0) && IsConst(mColorB, 1.0));
        bool alphaGroup = !IsConst(mAlpha, 1.0);
        bool velocityGroup = !(IsConst(mVelXCurve, 0.0) && IsConst(mVelYCurve, 0.0) && mVelXRand == 0.0f &&
                               mVelYRand == 0.0f && mAccX == 0.0f && mGravity == 0.0f);
        bool polarGroup = !(mPolarVel == 0.0f && mPolarVelRand == 0.0f && mPolarAcc == 0.0f &&
                            mVelRot == 0.0f && mVelRotRand == 0.0f);
        bool rotationGroup =
            !(IsConst(mRotationCurve, 0.0) && IsConst(mRotationVel, 0.0) && mRotationRand == 0.0f);
        bool positionGroup = !(IsConst(mPosXCurve, 0.0) && IsConst(mPosYCurve, 0.0));
        // The order of this list is part of the record format. Moving an entry would make existing
        // records assign their bits to the wrong settings.
        for (bool* b : {&mCircular, &mAttached, &mAdditive, &mOrientRotToVel, &mRandomStart, &noMover,
                        &hasVel, &scaleGroup, &colorGroup, &alphaGroup, &velocityGroup, &polarGroup,
                        &rotationGroup, &positionGroup, &mTriggerSleep})
            sync.SyncBool(*b);
        sync.ResetBits();

        // Read into locals because raw sizes from a record must be clamped before SetSize sees
        // them.
        int32_t width = mWidth, height = mHeight;
        sync.SyncString(mImagePath);
        sync.SyncLong(width);
        sync.SyncLong(height);
        // Records before version 2 carry none of these fields, so reading them unconditionally
        // would shift everything that follows.
        if (version >= 2) {
            sync.SyncLong(mFastForward);
            sync.SyncFloat(mHardwareRate);
            sync.SyncString(mTriggerObj);
            sync.SyncBoolByte(mRateIsLooping);
            if (positionGroup) {
                SyncCurve(sync, mPosXCurve);
                SyncCurve(sync, mPosYCurve);
            } else if (reading) {
                SetConstants({&mPosXCurve, &mPosYCurve}, 0.0);
            }
        }
        // An emitter on a path stores no position, as the mover supplies it. A record that claims
        // a mover when none is present is refused.
        if (noMover) {
            sync.SyncFloat(mPosX);
            sync.SyncFloat(mPosY);
        } else if (reading) {
            if (!mMover)
                throw DataReaderException();
            // The path's current point, as balls and polygons take it.
            mPosX = mMover->mCurrent.x;
            mPosY = mMover->mCurrent.y;
        }
        // The path occupies two places in the record, and on reading the second one wins. Both
        // have to stay, or the later fields would no longer line up.
        sync.SyncString(mImagePath);
        sync.SyncFloat(mRandRate);
        sync.SyncFloat(mSoftwareRate);
        sync.SyncFloat(mSpiralCount);
        int32_t max = mMax;
        sync.SyncLong(max);
        sync.SyncFloat(mAlphaFadeAt);
        sync.SyncFloat(mAlphaInto);
        sync.SyncFloat(mDuration);
        SyncCurve(sync, mRate);
        SyncCurve(sync, mDistrib);
        // For this and the following groups, a clear bit makes the reader restore the defaults, so
        // that values from the emitter's earlier state do not survive.
        if (rotationGroup) {
            SyncCurve(sync, mRotationCurve);
            SyncCurve(sync, mRotationVel);
            sync.SyncFloat(mRotationRand);
        } else if (reading) {
            SetConstants({&mRotationCurve, &mRotationVel}, 0.0);
            mRotationRand = 0.0f;
        }
        if (scaleGroup) {
            SyncCurve(sync, mScale);
            SyncCurve(sync, mScaleVel);
            sync.SyncFloat(mScaleRand);
        } else if (reading) {
            SetConstants({&mScale}, 1.0);
            SetConstants({&mScaleVel}, 0.0);
            mScaleRand = 0.0f;
        }
        if (colorGroup) {
            SyncCurve(sync, mColorR);
            SyncCurve(sync, mColorG);
            SyncCurve(sync, mColorB);
        } else if (reading) {
            SetConstants({&mColorR, &mColorG, &mColorB}, 1.0);
        }
        if (alphaGroup)
            SyncCurve(sync, mAlpha);
        else if (reading)
            SetConstants({&mAlpha}, 1.0);
        if (velocityGroup) {
            SyncCurve(sync, mVelXCurve);
            SyncCurve(sync, mVelYCurve);
            for (float* f : {&mVelXRand, &mVelYRand, &mAccX, &mGravity})
                sync.SyncFloat(*f);
        } else if (reading) {
            SetConstants({&mVelXCurve, &mVelYCurve}, 0.0);
            mVelXRand = mVelYRand = mAccX = mGravity = 0.0f;
        }
        if (polarGroup) {
            for (float* f : {&mPolarVel, &mPolarVelRand, &mPolarAcc, &mVelRot, &mVelRotRand})
                sync.SyncFloat(*f);
        } else if (reading) {
            mPolarVel = mPolarVelRand = mPolarAcc = mVelRot = mVelRotRand = 0.0f;
        }
        if (hasVel) {
            sync.SyncFloat(mVelX);
            sync.SyncFloat(mVelY);
        } else if (reading) {
            mVelX = mVelY = 0.0f;
        }
        // Checks wait until the floats are all in, which also covers a position taken from the
        // mover. Curve constants were checked in SyncCurve.
        if (reading) {
            for (float v :
                 {mPosX,         mPosY,        mVelX,        mVelY,      mHardwareRate, mRandRate,
                  mSoftwareRate, mSpiralCount, mAlphaFadeAt, mAlphaInto, mDuration,     mRotationRand,
                  mScaleRand,    mVelXRand,    mVelYRand,    mAccX,      mGravity,      mPolarVel,
                  mPolarVelRand, mPolarAcc,    mVelRot,      mVelRotRand})
                RequireFinite(v);
            width = std::clamp(width, MIN_SIZE, MAX_SIZE);
            height = std::clamp(height, MIN_SIZE, MAX_SIZE);
            mFastForward = std::clamp(mFastForward, 0, MAX_FASTFORWARD);
            SetMax(max);
            // Overrides the bit read above, so an emitter from an older record starts awake.
            if (version < 2)
                mTriggerSleep = true;
            mFastForwardCountdown = mFastForward;
            mSleeping = !mTriggerSleep;
            // Needs mRate and mRateIsLooping, so it runs after both have been read.
            ApplyRateMode();
        }
        SetSize(width, height);
    });
}

// Copies a curve to or from mRequestValue. The result is false just for new text that is neither a
// curve nor a finite number, and the curve then keeps its old value.
bool Emitter::EditCurve(CurvedVal& curve, bool set)
{
    if (!mRequestValue)
        return true;
    if (!set) {
        if (curve.IsConstant()) {
            char text[64];
            // A constant is shown with five decimals, so 0.5 appears as 0.50000.
            std::snprintf(text, sizeof text, "%.5f", curve.mStartValue);
            mRequestValue->SetString(text);
        } else {
            mRequestValue->SetString(curve.mCurveText);
        }
        return true;
    }
    const std::string text = mRequestValue->GetString();
    // A comma marks curve text; without one the text has to be a single number.
    if (text.find(',') != std::string::npos) {
        curve.SetCurve(text);
        return true;
    }
    double value = 0.0;
    if (!StringToDouble(text, value) || !std::isfinite(value))
        return false;
    curve.SetConstant(value);
    return true;
}

// Tries the base class, then the zone size, then the emitter's own keys, so an earlier stage wins
// if it knows the key. False at the end means that no stage recognised it.
bool Emitter::HandleEditVal(const std::string& key, bool set)
{
    if (PhysObj::HandleEditVal(key, set))
        return true;
    if (HandleZoneSizeKey(key, mWidth, mHeight, [this](int32_t w, int32_t h) { SetSize(w, h); }))
        return true;
    if (!KeyStartsWith("emitter_", key))
        return false;
    // Drops the 8 characters of the prefix, turning "emitter_rate" into "rate". The comparisons
    // below are case-sensitive.
    const std::string name = key.substr(8);
    struct CurveKey
    {
        const char* name;
        CurvedVal Emitter::*member;
    };
    // Member pointers let one table serve all emitters; a new curve setting needs an entry here
    // and a place in SyncState.
    static const CurveKey curves[] = {
        {"rate", &Emitter::mRate},
        {"distrib", &Emitter::mDistrib},
        {"scale", &Emitter::mScale},
        {"scalevel", &Emitter::mScaleVel},
        {"alpha", &Emitter::mAlpha},
        {"colorr", &Emitter::mColorR},
        {"colorg", &Emitter::mColorG},
        {"colorb", &Emitter::mColorB},
        {"rotation", &Emitter::mRotationCurve},
        {"rotationvel", &Emitter::mRotationVel},
        {"posx", &Emitter::mPosXCurve},
        {"posy", &Emitter::mPosYCurve},
        {"velx", &Emitter::mVelXCurve},
        {"vely", &Emitter::mVelYCurve},
    };
    for (const CurveKey& c : curves) {
        if (name == c.name) {
            const bool ok = EditCurve(this->*c.member, set);
            // The rate mode depends on this curve, so a successful change has to be applied at
            // once.
            if (ok && set && c.member == &Emitter::mRate)
                ApplyRateMode();
            return ok;
        }
    }
    struct FloatKey
    {
        const char* name;
        float Emitter::*member;
    };
    static const FloatKey floats[] = {
        {"randrate", &Emitter::mRandRate},
        {"scalerand", &Emitter::mScaleRand},
        {"alphafadeat", &Emitter::mAlphaFadeAt},
        {"alphainto", &Emitter::mAlphaInto},
        {"duration", &Emitter::mDuration},
        {"gravity", &Emitter::mGravity},
        {"rotationrand", &Emitter::mRotationRand},
        {"polarvel", &Emitter::mPolarVel},
        {"polarvelrand", &Emitter::mPolarVelRand},
        {"polaracc", &Emitter::mPolarAcc},
        {"velrot", &Emitter::mVelRot},
        {"velrotrand", &Emitter::mVelRotRand},
        {"velxrand", &Emitter::mVelXRand},
        {"velyrand", &Emitter::mVelYRand},
        {"accx", &Emitter::mAccX},
        {"spiralcount", &Emitter::mSpiralCount},
        {"softwarerate", &Emitter::mSoftwareRate},
        {"hardwarerate", &Emitter::mHardwareRate},
    };
    for (const FloatKey& f : floats)
        if (name == f.name)
            return ValFloat(this->*f.member);
    struct BoolKey
    {
        const char* name;
        bool Emitter::*member;
    };
    static const BoolKey bools[] = {
        {"circular", &Emitter::mCircular},
        {"randomstart", &Emitter::mRandomStart},
        {"attached", &Emitter::mAttached},
        {"additive", &Emitter::mAdditive},
        {"orientrottovel", &Emitter::mOrientRotToVel},
    };
    for (const BoolKey& b : bools)
        if (name == b.name)
            return ValBool(this->*b.member);
    // Kept out of the table above because the rate mode must be brought up to date afterwards.
    if (name == "rateislooping") {
        ValBool(mRateIsLooping);
        ApplyRateMode();
        return true;
    }
    // Handled apart from the other flags since mSleeping follows it, inverted as in SyncState.
    if (name == "triggersleep") {
        ValBool(mTriggerSleep);
        mSleeping = !mTriggerSleep;
        return true;
    }
    if (name == "image") {
        // The loaded image belongs to the old path and must not outlive a change of it.
        mParticleImage = nullptr;
        return ValString(mImagePath);
    }
    if (name == "triggerobj")
        return ValString(mTriggerObj);
    if (name == "max") {
        // Edited through a copy, so that a new limit reaches the emitter through SetMax instead of
        // a bare assignment.
        int32_t n = mMax;
        ValIntRange(n, 0, MAX_PARTICLES);
        if (set)
            SetMax(n);
        return true;
    }
    if (name == "fastforward")
        return ValIntRange(mFastForward, 0, MAX_FASTFORWARD);
    return false;
}

} // namespace Lumo
