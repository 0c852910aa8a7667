#pragma once
#include "sound/SoundInstance.h"

#include <cstdint>
#include <memory>

namespace Platform {
class SoundBuffer;
}

namespace Lumo {

class DSoundManager;

// A sound instance playing its own duplicate of a loaded sound's buffer.
class DSoundInstance : public SoundInstance
{
public:
    // source null makes a silent instance (no sound device).
    DSoundInstance(DSoundManager* manager, Platform::SoundBuffer* source);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // Volume factor to buffer units: full is 0, anything quieter than -2000 is silence (-10000).
    static int32_t VolumeToUnits(double volume);
    // The frequency a pitch shift gives, within 100..100000 Hz.
    static uint32_t PitchToFrequency(uint32_t baseFrequency, double semitones);

private:
    friend class DSoundManager; // stops instances while keeping their auto-release flag
    void RehupVolume();
    void RehupPan();

    DSoundManager* mManager;
    Platform::SoundBuffer* mSourceBuffer;
    std::unique_ptr<Platform::SoundBuffer> mBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mDefaultFrequency = 44100;
};

} // namespace Lumo
