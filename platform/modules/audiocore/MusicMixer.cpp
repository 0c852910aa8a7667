/*
 * Sums the playing voices into one stereo stream, which the host pulls through HostMix or a caller
 * pulls through Render; both end in MixInto. Voices are held by plain pointer and not freed here,
 * so a voice has to be removed before it is destroyed. Nothing is mixed until Open, and Close
 * undoes the join that Open made.
 */
#include "MusicMixer.h"

#include "MusicHostLink.h"

#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

constexpr uint32_t BLOCK = 256;

void HostMix(void* user, float* acc, unsigned frames)
{
    static_cast<MusicMixer*>(user)->MixInto(acc, frames);
}

} // namespace

void MusicMixer::Add(MusicVoice* voice)
{
    std::lock_guard guard(mLock);
    mVoices.push_back(voice);
}

void MusicMixer::Remove(MusicVoice* voice)
{
    std::lock_guard guard(mLock);
    mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end());
}

bool MusicMixer::Open(bool withDevice)
{
    std::lock_guard guard(mLock);
    // Keeps the first call's choice: Open(true) on a mixer opened without the output does not join
    // it.
    if (mOpen) {
        return true;
    }
    if (withDevice && mOutputEnabled) {
        const LumoMusicHost& host = ModuleHost();
        if (!host.mJoinOutput || !host.mLeaveOutput || !host.mJoinOutput(mName, HostMix, this)) {
            return false;
        }
        mJoined = true;
    }
    mOpen = true;
    mRunning = true;
    return true;
}

void MusicMixer::Close()
{
    bool joined = false;
    {
        std::lock_guard guard(mLock);
        if (!mOpen) {
            return;
        }
        // Cleared under the lock, so a mix that starts before the host has let go adds nothing.
        mOpen = false;
        joined = mJoined;
        mJoined = false;
    }
    // Left outside the lock: leaving waits for a mix in flight, which takes the lock.
    if (joined) {
        ModuleHost().mLeaveOutput(this);
    }
}

void MusicMixer::SetGroupVolume(int group, float volume)
{
    if (group >= 0 && group < GROUPS) {
        mGroupVolumes[group] = volume;
    }
}

float MusicMixer::GetGroupVolume(int group) const
{
    return group >= 0 && group < GROUPS ? mGroupVolumes[group] : 1.0f;
}

void MusicMixer::Render(int16_t* out, uint32_t frames)
{
    // MixInto takes this lock again, which works because the mutex is recursive.
    std::lock_guard guard(mLock);
    mOutput.assign(static_cast<size_t>(frames) * 2, 0.0f);
    MixInto(mOutput.data(), frames);
    for (size_t i = 0; i < mOutput.size(); ++i) {
        out[i] = static_cast<int16_t>(std::clamp(mOutput[i], -32768.0f, 32767.0f));
    }
}

void MusicMixer::MixInto(float* acc, uint32_t frames)
{
    std::lock_guard guard(mLock);
    if (!mOpen || !mRunning) {
        return;
    }
    const LumoMusicHost& host = ModuleHost();
    float gain = mMasterVolume * (host.mGetOutputGain ? static_cast<float>(host.mGetOutputGain()) : 1.0f);
    mAccumulator.resize(BLOCK * 2);
    // Slides move once a block: 600 frames go as 256, 256 and 88, each mixed at the slide values
    // reached at its end.
    for (uint32_t done = 0; done < frames; done += BLOCK) {
        uint32_t count = std::min(BLOCK, frames - done);
        std::fill(mAccumulator.begin(), mAccumulator.end(), 0.0f);
        for (MusicVoice* voice : mVoices) {
            if (voice->GetState() != MusicVoice::State::Playing) {
                continue;
            }
            // This can stop the voice when a volume slide finishes; Mix then returns at once and
            // adds nothing for the block.
            voice->AdvanceSlides(count);
            voice->Mix(mAccumulator.data(), count, RATE, GetGroupVolume(voice->mGroup));
        }
        for (uint32_t i = 0; i < count * 2; ++i) {
            acc[done * 2 + i] += mAccumulator[i] * gain * 32767.0f;
        }
    }
}

} // namespace Platform
