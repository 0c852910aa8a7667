/*
 * Runs the main menu and loading effects without drawing them and checks the particles in their
 * emitters after a number of updates. For the loading effect it also follows the fire sound: the
 * effect asks InstanceSounds for an instance by handle, and every play, stop and release lands in
 * that instance's log. The sounds object is declared outside the scope of the effect, because the
 * effect may still release its instance while being destroyed.
 */
#include "common/FakeSounds.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/LoadingParticleEffect.h"
#include "game/fx/MainMenuEffect.h"
#include "game/look/DrawRandom.h"
#include "sound/SoundInstance.h"
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Lumo;

namespace {

// A looping instance that writes down what is asked of it.
class RecordingInstance : public SoundInstance
{
public:
    // Only logs and frees nothing, because the instance is a plain member of InstanceSounds and is
    // read after the effect is gone.
    void Release() override { mLog.push_back("release"); }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double volume) override
    {
        // Volume changes stay out of mLog, so its last entry remains the latest play, stop or
        // release.
        mVolume = volume;
        mVolumes.push_back(volume);
    }
    void SetPan(int) override {}
    bool Play(bool looping, bool autoRelease) override
    {
        mLog.push_back(std::string("play") + (looping ? " loop" : "") + (autoRelease ? " auto" : ""));
        return true;
    }
    void Stop() override { mLog.push_back("stop"); }
    bool IsPlaying() override { return true; }
    bool IsReleased() override { return false; }
    double GetVolume() override { return mVolume; }

    // The effect takes this starting value as its full volume, which the ramp later returns to.
    double mVolume = 0.8;
    std::vector<double> mVolumes;
    std::vector<std::string> mLog;
};

class InstanceSounds : public LumoTest::FakeSounds
{
public:
    // Hands out the same instance on each request, or null while mGive is off; mAsked counts the
    // failed requests too.
    SoundInstance* GetSoundInstance(unsigned int id) override
    {
        mAsked.push_back(static_cast<int>(id));
        return mGive ? &mInstance : nullptr;
    }
    RecordingInstance mInstance;
    bool mGive = true;
    std::vector<int> mAsked;
};

// Binds the fire sound's handle for the test and puts it back afterwards.
struct FireSoundId
{
    // The handle is a global, so the destructor has to restore it or later tests would see 7.
    FireSoundId() : mOld(SOUND_FIREBALLLOOP) { SOUND_FIREBALLLOOP = 7; }
    ~FireSoundId() { SOUND_FIREBALLLOOP = mOld; }
    int mOld;
};

} // namespace

TEST(MainMenuEffectTest, ParticlesStayWithinTheirOrbitAfterPrewarm)
{
    // Seeding comes before construction because the constructor already spawns particles while
    // prewarming.
    SeedDrawRandom(5);
    MainMenuEffect effect;
    // Prewarmed: the flames and clouds are already in their steady state, the third one is not.
    EXPECT_GE(effect.mFirst.mParticles.size(), 13u);
    EXPECT_GE(effect.mSecond.mParticles.size(), 110u);
    EXPECT_TRUE(effect.mThird.mParticles.empty());
    for (int i = 0; i < 600; ++i)
        effect.Update();
    EXPECT_EQ(effect.mTicks, 600);
    struct Check
    {
        ParticleEmitter* emitter;
        float radius;
    };
    int seen = 0;
    for (const Check& c :
         {Check{&effect.mFirst, 170}, Check{&effect.mSecond, 200}, Check{&effect.mThird, 210}}) {
        for (const auto& p : c.emitter->mParticles) {
            ParticleCopy copy;
            // Copy 0 is the particle itself and the echoes follow, hence the inclusive bound.
            // GetCopy refuses a copy with nothing to show, such as an echo from before the
            // particle's birth.
            for (int k = 0; k <= c.emitter->mEchoCount; ++k) {
                if (!c.emitter->GetCopy(*p, k, MainMenuEffect::CENTER_X, MainMenuEffect::CENTER_Y, copy))
                    continue;
                ++seen;
                double d = std::hypot(copy.mX - MainMenuEffect::CENTER_X, copy.mY - MainMenuEffect::CENTER_Y);
                ASSERT_LE(d, c.radius + 1e-3);
            }
        }
    }
    // Guards against the distance check passing merely because no copy was visible.
    EXPECT_GT(seen, 100);
    for (const auto& p : effect.mThird.mParticles) {
        EXPECT_GE(p->mLife, 1000);
        EXPECT_LT(p->mLife, 2000);
        EXPECT_GE(p->mScaleX, 0.7f);
        EXPECT_LT(p->mScaleX, 1.5f);
    }
}

TEST(LoadingParticleEffectTest, FlamesFollowTheIntensityWithTheirShadows)
{
    SeedDrawRandom(1);
    LoadingParticleEffect effect;
    effect.SetSpawnRect(408, 134, 10, 10);
    std::vector<size_t> spawned;
    for (int i = 0; i < 5; ++i) {
        size_t before = effect.mFlames.mParticles.size();
        effect.Update();
        spawned.push_back(effect.mFlames.mParticles.size() - before);
    }
    EXPECT_EQ(spawned, (std::vector<size_t>{1, 0, 1, 0, 1}));
    ASSERT_EQ(effect.mShadows.mParticles.size(), effect.mFlames.mParticles.size());
    // The fifth update spawned one flame, so the last entries of both lists are that newborn flame
    // and its own shadow.
    const Particle& flame = *effect.mFlames.mParticles.back();
    const Particle& shadow = *effect.mShadows.mParticles.back();
    EXPECT_NEAR(shadow.mX, flame.mX - 1, 1e-4);
    EXPECT_NEAR(shadow.mY, flame.mY - 1, 1e-4);
    EXPECT_FLOAT_EQ(shadow.mScaleX, flame.mScaleX * 1.1f);
    EXPECT_EQ(shadow.mColor0, 0u);
    EXPECT_FALSE(shadow.mAdditive);
    // The spawn rectangle covers x from 408 to 418; the bounds allow one unit more on either side.
    EXPECT_GE(flame.mX, 407.0f);
    EXPECT_LT(flame.mX, 419.0f);
    EXPECT_TRUE(flame.mCell >= 0 && flame.mCell < 3);

    // Setup drops the earlier flames and restarts the count, so the 4 below are all new.
    effect.Setup();
    effect.mIntensity = 3.2f;
    effect.Update();
    EXPECT_EQ(effect.mFlames.mParticles.size(), 4u);
    for (int i = 0; i < 9; ++i) {
        size_t before = effect.mFlames.mParticles.size();
        effect.Update();
        size_t n = effect.mFlames.mParticles.size() - before;
        EXPECT_TRUE(n == 3 || n == 4) << n;
    }
    // Ten updates at 3.2 flames each make 32; the fraction carries over, which is why single
    // updates alternate between 3 and 4.
    EXPECT_NEAR(effect.mSpawnedCount, 32, 1);
}

TEST(LoadingParticleEffectTest, FireSoundRampsThroughTheFake)
{
    FireSoundId id;
    InstanceSounds sounds;
    {
        LoadingParticleEffect effect(&sounds);
        effect.Update();
        ASSERT_EQ(sounds.mAsked, std::vector<int>{7});
        EXPECT_EQ(sounds.mInstance.mLog, std::vector<std::string>{"play loop auto"});
        EXPECT_FLOAT_EQ(effect.mFullVolume, 0.8f);
        // First obtained it plays at its own volume at once.
        EXPECT_NEAR(sounds.mInstance.mVolume, 0.8, 1e-6);

        effect.mIntensity = 0.0f;
        // Fading takes 0.05 off per update, so four updates bring 0.8 down to 0.6.
        for (int i = 0; i < 4; ++i)
            effect.Update();
        EXPECT_NEAR(sounds.mInstance.mVolume, 0.6, 1e-6);
        // A new intensity brings it back by 0.1 steps.
        effect.mIntensity = 1.0f;
        effect.Update();
        EXPECT_NEAR(sounds.mInstance.mVolume, 0.7, 1e-6);
        effect.Update();
        // The first of these two updates reaches 0.8 and the second must not go past it.
        effect.Update();
        EXPECT_NEAR(sounds.mInstance.mVolume, 0.8, 1e-6);

        effect.mIntensity = 0.0f;
        size_t flames = effect.mFlames.mParticles.size();
        int updates = 0;
        // From 0.8 in steps of 0.05 silence takes 16 updates, and the effect then stops the sound
        // and drops its pointer. The limit of 100 keeps a fade that never ends from hanging the
        // test.
        while (effect.mSound && updates < 100) {
            effect.Update();
            ++updates;
        }
        EXPECT_EQ(updates, 16);
        EXPECT_EQ(sounds.mInstance.mLog.back(), "stop");
        EXPECT_FALSE(effect.mFadingOut);
        EXPECT_LE(effect.mFlames.mParticles.size(), flames) << "no new flames at intensity 0";
        // The instance is kept through the partial fade and the return, so the one request at the
        // start is enough.
        EXPECT_EQ(sounds.mAsked.size(), 1u);
    }
    // Let go after the fade: nothing left to release.
    EXPECT_EQ(sounds.mInstance.mLog.back(), "stop");

    // No instance to be had: the effect runs silently and asks again.
    sounds.mGive = false;
    sounds.mAsked.clear();
    sounds.mInstance.mLog.clear();
    {
        LoadingParticleEffect effect(&sounds);
        effect.Update();
        effect.Update();
        EXPECT_EQ(sounds.mAsked.size(), 2u);
        sounds.mGive = true;
        // This update obtains the instance, and the end of the scope then destroys the effect
        // while it still holds it.
        effect.Update();
    }
    EXPECT_EQ(sounds.mInstance.mLog.back(), "release") << "a held instance is given back at destruction";
}
