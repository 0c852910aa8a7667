/*
 * Runs a fire made of three particle emitters and a looping sound. Each Update first adjusts the
 * sound, then advances the particles, spawns flames at the rate mIntensity, each with a shadow,
 * and lets the living flames throw sparks. Flames and sparks are both metered by a running sum
 * compared with a count of those already spawned, so fractional rates work. An mIntensity of 0
 * stops new flames and fades the sound out, while existing flames live on and can still give off
 * sparks.
 */
#include "game/fx/LoadingParticleEffect.h"
#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/look/DrawRandom.h"
#include "game/physics/CurvedVal.h"
#include "sound/SoundInstance.h"
#include "sound/SoundManager.h"
#include <algorithm>

namespace Lumo {

namespace {

const char* const FLAME_DRIFT = "b+0.5,4,0,1,~###     C~### 5####   K####";
const char* const FLAME_SCALE = "b;1,1.5,0,1,####       Y=[Z[tU3zYcj)ScXbjUZ7`###";

float U()
{
    return RandomFraction(true);
}

// One curve is shared by all effects. Update sets its text before spawning, and SpawnFlame relies
// on that.
CurvedVal& ShapeCurve()
{
    static CurvedVal curve;
    return curve;
}

} // namespace

LoadingParticleEffect::LoadingParticleEffect(SoundManager* sounds) : mSoundManager(sounds)
{
    Setup();
    mUpdateCount = 0;
    mSound = nullptr;
    mFadingOut = false;
    mFullVolume = 0.0f;
}

LoadingParticleEffect::~LoadingParticleEffect()
{
    if (mSound)
        mSound->Release();
}

// Also puts the spawn rectangle back to 1 by 1 at the origin and the intensity to 0.5, so callers
// must set their own values afterwards. The sound is left alone.
void LoadingParticleEffect::Setup()
{
    SetSpawnRect(0, 0, 1, 1);
    mUpdateCount = mSpawnedCount = mSparkCount = 0;
    mAccumulator = mSparkAccumulator = 0.0f;
    mIntensity = 0.5f;
    mShadows.ClearParticles();
    mFlames.ClearParticles();
    mSparks.ClearParticles();

    mFlames.mImage = IMAGE_LOAD_FLAME_STRIP;
    mFlames.mFadeOutStart = 50;
    mFlames.SetCurveText(mFlames.mYDriftCurve, FLAME_DRIFT);
    mFlames.SetCurveText(mFlames.mScaleCurve, FLAME_SCALE);
    mFlames.mTemplate.mAlpha = 0.7f;
    mFlames.mTemplate.mColor0 = 0xFF910A;
    mFlames.mTemplate.mAdditive = true;

    // Copied after the flame template is filled in, so that the shadows take over its values; only
    // then is the additive mode turned off.
    mShadows.mTemplate = mFlames.mTemplate;
    mShadows.mTemplate.mAdditive = false;
    mShadows.mImage = IMAGE_LOAD_FLAME_STRIP;
    mShadows.mFadeOutStart = 55;
    mShadows.SetCurveText(mShadows.mYDriftCurve, FLAME_DRIFT);
    mShadows.SetCurveText(mShadows.mScaleCurve, FLAME_SCALE);

    Particle& spark = mSparks.mTemplate;
    spark.mScaleX = spark.mScaleY = 0.25f;
    spark.mLife = 50;
    spark.mColor0 = 0xFF0000;
    spark.mColor1 = 0xDD0000;
    spark.mColor1Age = 180;
    spark.mScaleXStep = spark.mScaleYStep = -0.0005f;
    mSparks.mImage = IMAGE_LOAD_SPARK;
    mSparks.mFadeOutStart = 25;
}

void LoadingParticleEffect::UpdateSound()
{
    SoundManager* sounds = mSoundManager;
    if (!sounds && gLumoAppBase)
        sounds = gLumoAppBase->mSoundManager;
    if (mIntensity > 0.0f) {
        mFadingOut = false;
        if (!mSound && sounds && SOUND_FIREBALLLOOP >= 0) {
            mSound = sounds->GetSoundInstance(static_cast<unsigned int>(SOUND_FIREBALLLOOP));
            if (mSound) {
                // The volume of the first instance is kept as the ceiling for fading in. Later
                // instances do not change it unless it is still 0.
                if (mFullVolume == 0.0f)
                    mFullVolume = static_cast<float>(mSound->GetVolume());
                mSound->Play(true, true);
            }
        }
    } else if (mSound) {
        // If the intensity rises again before silence is reached, the flag is cleared above and
        // the same instance climbs back.
        mFadingOut = true;
    }
    if (!mSound)
        return;
    double volume = mSound->GetVolume();
    if (mFadingOut) {
        // Steps of 0.05 leave a rounding crumb above 0 that would cost one more silent update.
        double next = volume - 0.05;
        mSound->SetVolume(next < 1e-6 ? 0.0 : next);
        if (mSound->GetVolume() <= 0.0) {
            mFadingOut = false;
            mSound->Stop();
            // An auto-release instance goes back to its manager by itself.
            mSound = nullptr;
        }
    } else {
        // Rises by 0.1 per update, capped at the full volume: from 0.75 with a ceiling of 0.8 it
        // goes to 0.8.
        mSound->SetVolume(std::min(volume + 0.1, static_cast<double>(mFullVolume)));
    }
}

void LoadingParticleEffect::SpawnFlame()
{
    Particle& f = mFlames.SpawnParticle(true);
    f.mX = static_cast<float>(mSpawnX) + U() * static_cast<float>(mSpawnWidth);
    f.mY = static_cast<float>(mSpawnY) + U() * static_cast<float>(mSpawnHeight);
    f.mVx = U() * 1.28f - 0.8f;
    f.mVy = U() * 2.0f + 0.5f;
    double c = static_cast<double>(DrawRandom() % 32767) / 32767.0;
    float s = static_cast<float>(ShapeCurve().Evaluate(c)) * 0.4f + 0.4f;
    f.mScaleX = f.mScaleY = s;
    // The growth step is a share of the start size, so large flames grow faster than small ones.
    f.mScaleXStep = f.mScaleYStep = (U() * 0.035f + 0.015f) * s;
    if (U() < 0.15f) {
        f.mColor0 = 0xDD5A0A;
        f.mAdditive = false;
    }
    f.mCell = f.mFirstCell = DrawRandom() % 3;
    f.mAx = U() * 0.01f;
    if (f.mVx < 0.0f)
        f.mAx = -f.mAx;
    f.mAy = U() * 0.01f + 0.01f;

    Particle& g = mShadows.SpawnParticle(true);
    // The copy must come before the lines below, which make the shadow black, a tenth larger and
    // shifted by one pixel. Everything else, such as speed and cell, stays equal to the flame's.
    g = f;
    g.mScaleX = f.mScaleX * 1.1f;
    g.mScaleY = f.mScaleY * 1.1f;
    g.mAdditive = false;
    g.mColor0 = 0;
    g.mColor1Age = g.mColor2Age = -1;
    g.mX = f.mX - 1.0f;
    g.mY = f.mY - 1.0f;
    ++mSpawnedCount;
}

void LoadingParticleEffect::Update()
{
    UpdateSound();
    mAccumulator += mIntensity;
    mFlames.Update(true);
    mShadows.Update(true);
    mSparks.Update(true);
    ShapeCurve().SetCurve("b+0,1,0,1,#### D/2}4   @~###    -,?D, 5####");
    // At an intensity of 0.5 the sum goes 0.5, 1.0, 1.5 against counts of 0, 1, 1, so a flame
    // appears on every second update, starting with the first.
    while (mAccumulator > static_cast<float>(mSpawnedCount))
        SpawnFlame();
    ParticleEmitter::Rebase(mAccumulator, mSpawnedCount);
    for (size_t i = 0; i < mFlames.mParticles.size(); ++i) {
        const Particle& flame = *mFlames.mParticles[i];
        // A flame's share grows with its area: at scale 1 it adds 0.01, so a hundred of them yield
        // about one spark per update. Each flame throws at most one spark per update, and what is
        // left over carries on.
        mSparkAccumulator += flame.mScaleX * 0.01f * flame.mScaleY;
        if (mSparkCount < static_cast<int32_t>(mSparkAccumulator)) {
            ++mSparkCount;
            Particle& k = mSparks.SpawnParticle(true);
            k.mX = flame.mX + (U() * 30.0f - 15.0f) * flame.mScaleX;
            k.mY = flame.mY + (U() * 30.0f - 15.0f) * flame.mScaleY;
            k.mVx = U() * 1.8f - 0.9f;
            k.mVy = U() * 1.8f - 0.9f;
        }
    }
    ParticleEmitter::Rebase(mSparkAccumulator, mSparkCount);
    ++mUpdateCount;
}

void LoadingParticleEffect::Draw(Graphics& g)
{
    // Shadows go first, so the sparks and flames are drawn over them.
    mShadows.Draw(g, 0.0f, 0.0f);
    mSparks.Draw(g, 0.0f, 0.0f);
    mFlames.Draw(g, 0.0f, 0.0f);
}

} // namespace Lumo
