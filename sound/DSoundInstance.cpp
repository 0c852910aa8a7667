/*
 * Controls one playing copy of a sound: it duplicates the source buffer, so volume, pan and pitch
 * can differ between copies. The setters store their part and recompute the combined value for the
 * buffer. Play, Stop and IsReleased together manage the lifetime, ending in a flag the manager
 * reads before deleting the object.
 */
#include "sound/DSoundInstance.h"

#include "platform/MessageBox.h"
#include "platform/SoundDevice.h"
#include "sound/DSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Lumo {

int32_t DSoundInstance::VolumeToUnits(double volume)
{
    // Full volume gives log10(10) - 1 = 0. A volume of 0.5 gives -605, and 0 gives -2333, which
    // falls below the limit and becomes -10000.
    int32_t units = static_cast<int32_t>((std::log10(9.0 * volume + 1.0) - 1.0) * 2333.0);
    return units < -2000 ? -10000 : units;
}

uint32_t DSoundInstance::PitchToFrequency(uint32_t baseFrequency, double semitones)
{
    // The factor is the twelfth root of two, so 12 semitones double 44100 to about 88200, while 24
    // would exceed the range and give 100000.
    double freq = baseFrequency * std::pow(1.0594630943592953, semitones);
    return static_cast<uint32_t>(std::clamp(freq, 100.0, 100000.0));
}

DSoundInstance::DSoundInstance(DSoundManager* manager, Platform::SoundBuffer* source)
    : mManager(manager), mSourceBuffer(source)
{
    if (mSourceBuffer != nullptr && mManager->GetDevice() != nullptr) {
        mBuffer = mManager->GetDevice()->Duplicate(*mSourceBuffer);
        if (mBuffer == nullptr) {
            // A sound that cannot be duplicated means the device ran out: nothing sensible can go on.
            Platform::ShowMessageBox(nullptr, "DSERR_OUTOFMEMORY", "Hey", Platform::MB_OK);
            std::exit(0);
        }
        mDefaultFrequency = mBuffer->GetFrequency();
    }
    RehupVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::RehupVolume()
{
    // Out-of-range values are refused by the buffer and the previous volume stays, as the card does.
    if (mBuffer != nullptr)
        mBuffer->SetVolume(VolumeToUnits(mBaseVolume * mVolume * mManager->GetOverallVolume()));
}

void DSoundInstance::RehupPan()
{
    if (mBuffer != nullptr)
        mBuffer->SetPan(mBasePan + mPan);
}

// Does not delete the object; the manager does so once IsReleased returns true, so callers must
// drop their pointer.
void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    RehupPan();
}

void DSoundInstance::AdjustPitch(double semitones)
{
    // Shifts from the original frequency, so repeated calls do not add up.
    if (mBuffer != nullptr)
        mBuffer->SetFrequency(PitchToFrequency(mDefaultFrequency, semitones));
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    RehupPan();
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Must come before the flags are set, because Stop clears mAutoRelease.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (mBuffer == nullptr)
        return false;
    return mBuffer->Play(looping);
}

void DSoundInstance::Stop()
{
    if (mBuffer != nullptr) {
        mBuffer->Stop();
        mBuffer->SetCurrentPosition(0);
        mAutoRelease = false;
    }
}

bool DSoundInstance::IsPlaying()
{
    return mHasPlayed && mBuffer != nullptr && mBuffer->IsPlaying();
}

bool DSoundInstance::IsReleased()
{
    // This query can itself release the instance. mHasPlayed protects a new one that has not been
    // started yet.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double DSoundInstance::GetVolume() { return mVolume; }

} // namespace Lumo
