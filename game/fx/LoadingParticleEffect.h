#pragma once
#include "game/fx/ParticleEmitter.h"
#include <cstdint>

namespace Lumo {

class Graphics;
class SoundInstance;
class SoundManager;

// The fire of the loading screen: flames with dark shadow copies and sparks, spawned in a small rectangle
// at the rate the screen sets every update, with a looping fire sound that fades out at rate 0.
class LoadingParticleEffect
{
public:
    // Without a sound manager the application's is asked on every update.
    explicit LoadingParticleEffect(SoundManager* sounds = nullptr);
    ~LoadingParticleEffect();
    LoadingParticleEffect(const LoadingParticleEffect&) = delete;
    LoadingParticleEffect& operator=(const LoadingParticleEffect&) = delete;

    void Setup();
    void Update();
    void Draw(Graphics& g);
    void SetSpawnRect(int x, int y, int width, int height)
    {
        mSpawnX = x;
        mSpawnY = y;
        mSpawnWidth = width;
        mSpawnHeight = height;
    }

    int32_t mSpawnX = 0, mSpawnY = 0, mSpawnWidth = 1, mSpawnHeight = 1;
    int32_t mUpdateCount = 0;
    int32_t mSpawnedCount = 0;
    float mAccumulator = 0.0f;
    float mIntensity = 0.5f;
    SoundInstance* mSound = nullptr;
    bool mFadingOut = false;
    float mFullVolume = 0.0f;
    int32_t mSparkCount = 0;
    float mSparkAccumulator = 0.0f;
    ParticleEmitter mFlames;
    ParticleEmitter mShadows;
    ParticleEmitter mSparks;

private:
    void UpdateSound();
    void SpawnFlame();
    SoundManager* mSoundManager;
};

} // namespace Lumo
