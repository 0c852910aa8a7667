#pragma once
#include "MusicVoice.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Platform {

// Mixes the module's voices into one 44100 Hz stereo stream: for the program's one audio output, which the
// host offers, or on request. Every entry point of a module holds Lock() while it touches voices, so the
// output thread sees each change whole.
class MusicMixer
{
public:
    static constexpr uint32_t RATE = 44100;
    static constexpr int GROUPS = 4;

    // name: how the module's share of the program's output is known.
    explicit MusicMixer(const char* name) : mName(name) {}
    ~MusicMixer() { Close(); }
    MusicMixer(const MusicMixer&) = delete;
    MusicMixer& operator=(const MusicMixer&) = delete;

    std::recursive_mutex& Lock() { return mLock; }

    void Add(MusicVoice* voice);
    void Remove(MusicVoice* voice);

    // withDevice joins the host's output (false when there is none to join); with output disabled, or
    // withDevice false, Open succeeds without it and the module renders only through Render.
    void SetOutputEnabled(bool enabled) { mOutputEnabled = enabled; }
    bool Open(bool withDevice);
    void Close();
    bool IsOpen() const { return mOpen; }
    // Halts and resumes the output without touching the voices.
    void SetRunning(bool running) { mRunning = running; }

    void SetMasterVolume(float volume) { mMasterVolume = volume; }
    float GetMasterVolume() const { return mMasterVolume; }
    void SetGroupVolume(int group, float volume);
    float GetGroupVolume(int group) const;

    void Render(int16_t* out, uint32_t frames);
    // Adds the next frames, every gain applied and full scale 32767, into acc.
    void MixInto(float* acc, uint32_t frames);

private:
    const char* mName;
    std::recursive_mutex mLock;
    std::vector<MusicVoice*> mVoices;
    std::vector<float> mAccumulator;
    std::vector<float> mOutput;
    bool mJoined = false; // mixed by the program's output
    bool mOpen = false;
    bool mOutputEnabled = true;
    bool mRunning = true;
    float mMasterVolume = 1.0f;
    float mGroupVolumes[GROUPS] = {1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Platform
