#pragma once
#include "MusicSource.h"

#include <vector>

namespace Platform {

// One playing channel: a source resampled to the mixing rate with its own volume, pan and frequency.
class MusicVoice
{
public:
    enum class State
    {
        Stopped,
        Playing,
        Paused
    };
    enum SlideKind
    {
        SLIDE_FREQUENCY = 1,
        SLIDE_VOLUME = 2,
        SLIDE_PAN = 4
    };

    explicit MusicVoice(std::unique_ptr<MusicSource> source);

    MusicSource& Source() { return *mSource; }
    const MusicSource& Source() const { return *mSource; }

    State GetState() const { return mState; }
    void Play() { mState = State::Playing; }
    void Pause()
    {
        if (mState == State::Playing) {
            mState = State::Paused;
        }
    }
    void Stop() { mState = State::Stopped; }
    bool HasEnded() const { return mEnded; }
    // Back to the first frame (or to frame), dropping what was decoded ahead.
    bool Seek(uint64_t frame);
    // Source frames played since the last seek, counted from the frame sought; a looping source keeps
    // counting past its end.
    uint64_t Position() const { return mPosition; }

    float mVolume = 1.0f; // 0..1
    float mPan = 0.0f;    // -1 left .. 1 right
    float mGain = 1.0f;   // the song's own amplification
    uint32_t mFrequency;  // playback rate in Hz
    int mGroup = 0;       // which global volume of the mixer applies

    // Moves volume, pan or frequency to a target over frames output frames; stopAtEnd stops the voice
    // when the volume slide finishes.
    void Slide(SlideKind kind, float target, uint32_t frames, bool stopAtEnd = false);
    int SlidingMask() const;
    void AdvanceSlides(uint32_t frames);

    // Adds up to frames stereo frames at outRate into acc; a source that ends stops the voice.
    void Mix(float* acc, uint32_t frames, uint32_t outRate, float groupGain);

private:
    struct SlideState
    {
        bool mActive = false;
        float mFrom = 0, mTo = 0;
        uint32_t mTotal = 0, mDone = 0;
    };
    bool NextFrame(float* frame);
    float* SlideTarget(int index);

    std::unique_ptr<MusicSource> mSource;
    State mState = State::Stopped;
    bool mEnded = false;
    std::vector<float> mBuffer;
    uint32_t mBufferFrames = 0, mBufferPos = 0;
    float mPrev[2] = {0, 0}, mNext[2] = {0, 0};
    double mFraction = 0;
    uint64_t mPosition = 0;
    bool mPrimed = false;
    SlideState mSlides[3];
    bool mStopAtSlideEnd = false;
    float mFrequencyValue = 0; // the frequency slide works in float
};

} // namespace Platform
