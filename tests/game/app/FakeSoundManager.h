/*
 * Stands in for real audio in tests: code under test asks the manager for instances and plays
 * them, and the test then reads back the flags and volumes each one recorded. Nothing ends by
 * itself, so an instance that started stays playing until it is stopped or released.
 */
#pragma once
// A sound manager that hands out recording instances, as many as it has channels.
#include "common/FakeSounds.h"
#include "sound/SoundInstance.h"
#include <memory>
#include <vector>

namespace SoundTest {

using namespace Lumo;

struct FakeSoundInstance : SoundInstance
{
    explicit FakeSoundInstance(int id) : mId(id) {}
    void Release() override
    {
        mPlaying = false;
        mReleased = true;
    }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void AdjustPitch(double) override {}
    void SetVolume(double volume) override { mVolumes.push_back(volume); }
    void SetPan(int) override {}
    bool Play(bool looping, bool autoRelease) override
    {
        mLooping = looping;
        mAutoRelease = autoRelease;
        // The flags above are recorded even when playing is refused, so a failed attempt can still
        // be inspected.
        mPlaying = mPlayable;
        return mPlayable;
    }
    void Stop() override { mPlaying = false; }
    bool IsPlaying() override { return mPlaying; }
    bool IsReleased() override { return mReleased; }
    double GetVolume() override { return mVolumes.empty() ? 1.0 : mVolumes.back(); }

    int mId;
    bool mPlayable = true;
    bool mLooping = false;
    bool mAutoRelease = false;
    bool mPlaying = false;
    bool mReleased = false;
    std::vector<double> mVolumes;
};

struct FakeSoundManager : LumoTest::FakeSounds
{
    SoundInstance* GetSoundInstance(unsigned int id) override
    {
        // Counts every instance ever made. Releasing one does not free its channel, so with 32
        // channels the 33rd request gets null.
        if (static_cast<int>(mMade.size()) >= mChannels)
            return nullptr;
        mMade.push_back(std::make_unique<FakeSoundInstance>(static_cast<int>(id)));
        // Copied at creation; changing the manager's flag later leaves existing instances as they
        // were.
        mMade.back()->mPlayable = mPlayable;
        return mMade.back().get();
    }
    void StopAllSounds() override
    {
        for (auto& instance : mMade)
            instance->Stop();
    }

    // Instances of a given sound, in the order they were made.
    std::vector<FakeSoundInstance*> Made(int id) const
    {
        std::vector<FakeSoundInstance*> made;
        for (const auto& instance : mMade)
            if (instance->mId == id)
                made.push_back(instance.get());
        return made;
    }

    int mChannels = 32;
    bool mPlayable = true;
    // Owns the instances, so the raw pointers handed out stay valid as the vector grows.
    std::vector<std::unique_ptr<FakeSoundInstance>> mMade;
};

} // namespace SoundTest
