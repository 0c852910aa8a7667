#include "MusicMixer.h"

#include "MusicHostLink.h"

#include <SDL.h>
#include <algorithm>
#include <cstring>

namespace Platform {

namespace {

constexpr uint32_t BLOCK = 256;

void AudioCallback(void* user, Uint8* stream, int len)
{
    static_cast<MusicMixer*>(user)->Render(reinterpret_cast<int16_t*>(stream),
                                           static_cast<uint32_t>(len) / 4);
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
    if (mOpen) {
        return true;
    }
    if (withDevice && mOutputEnabled) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = RATE;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = AudioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
    }
    mOpen = true;
    mRunning = true;
    if (mDevice != 0) {
        SDL_PauseAudioDevice(mDevice, 0);
    }
    return true;
}

void MusicMixer::Close()
{
    uint32_t device = 0;
    {
        std::lock_guard guard(mLock);
        if (!mOpen) {
            return;
        }
        mOpen = false;
        device = mDevice;
        mDevice = 0;
    }
    // Closed outside the lock: closing waits for the callback, which takes the lock.
    if (device != 0) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    std::lock_guard guard(mLock);
    std::memset(out, 0, static_cast<size_t>(frames) * 4);
    if (!mOpen || !mRunning) {
        return;
    }
    const LumoMusicHost& host = ModuleHost();
    float gain = mMasterVolume * (host.mGetOutputGain ? static_cast<float>(host.mGetOutputGain()) : 1.0f);
    mAccumulator.resize(BLOCK * 2);
    for (uint32_t done = 0; done < frames; done += BLOCK) {
        uint32_t count = std::min(BLOCK, frames - done);
        std::fill(mAccumulator.begin(), mAccumulator.end(), 0.0f);
        for (MusicVoice* voice : mVoices) {
            if (voice->GetState() != MusicVoice::State::Playing) {
                continue;
            }
            voice->AdvanceSlides(count);
            voice->Mix(mAccumulator.data(), count, RATE, GetGroupVolume(voice->mGroup));
        }
        for (uint32_t i = 0; i < count * 2; ++i) {
            float v = mAccumulator[i] * gain * 32767.0f;
            v = std::clamp(v, -32768.0f, 32767.0f);
            out[done * 2 + i] = static_cast<int16_t>(v);
        }
    }
}

} // namespace Platform
