/*
 * Resamples one source to the mixer's rate by linear interpolation. NextFrame takes decoded frames
 * from a block buffer, Mix moves the pair mPrev and mNext along them, and mFraction is the
 * output's place between the two. The mixer calls AdvanceSlides before Mix for each block. Seek
 * drops this read-ahead state, and the next Mix primes the pair again.
 */
#include "MusicVoice.h"

namespace Platform {

namespace {
constexpr uint32_t BLOCK_FRAMES = 1024;
}

// Members initialise in declaration order: mFrequency reads the parameter before mSource takes it
// over, and mBuffer needs mSource already set. Reordering them in the class would break this.
MusicVoice::MusicVoice(std::unique_ptr<MusicSource> source)
    : mFrequency(source->Rate()), mSource(std::move(source)),
      mBuffer(static_cast<size_t>(BLOCK_FRAMES) * mSource->Channels())
{}

// Leaves the play state alone, so a voice that stopped at its end also needs Play.
bool MusicVoice::Seek(uint64_t frame)
{
    mBufferFrames = mBufferPos = 0;
    mPrimed = false;
    mFraction = 0;
    mEnded = false;
    if (!mSource->SeekFrame(frame)) {
        return false;
    }
    mPosition = frame;
    return true;
}

bool MusicVoice::NextFrame(float* frame)
{
    if (mBufferPos >= mBufferFrames) {
        mBufferFrames = mSource->Read(mBuffer.data(), BLOCK_FRAMES);
        mBufferPos = 0;
        if (mBufferFrames == 0) {
            return false;
        }
    }
    uint16_t ch = mSource->Channels();
    const float* p = &mBuffer[static_cast<size_t>(mBufferPos) * ch];
    frame[0] = p[0];
    frame[1] = ch > 1 ? p[1] : p[0];
    ++mBufferPos;
    return true;
}

float* MusicVoice::SlideTarget(int index)
{
    switch (index) {
    case 0:
        return &mFrequencyValue;
    case 1:
        return &mVolume;
    default:
        return &mPan;
    }
}

void MusicVoice::Slide(SlideKind kind, float target, uint32_t frames, bool stopAtEnd)
{
    int index = kind == SLIDE_FREQUENCY ? 0 : (kind == SLIDE_VOLUME ? 1 : 2);
    if (index == 0) {
        mFrequencyValue = static_cast<float>(mFrequency);
    }
    SlideState& s = mSlides[index];
    s.mActive = true;
    // Starts from the current value, so a slide that replaces a running one goes on without a
    // jump.
    s.mFrom = *SlideTarget(index);
    s.mTo = target;
    // At least 1, since AdvanceSlides divides by it.
    s.mTotal = frames == 0 ? 1 : frames;
    s.mDone = 0;
    if (index == 1) {
        mStopAtSlideEnd = stopAtEnd;
    }
}

int MusicVoice::SlidingMask() const
{
    return (mSlides[0].mActive ? SLIDE_FREQUENCY : 0) | (mSlides[1].mActive ? SLIDE_VOLUME : 0) |
           (mSlides[2].mActive ? SLIDE_PAN : 0);
}

void MusicVoice::AdvanceSlides(uint32_t frames)
{
    for (int i = 0; i < 3; ++i) {
        SlideState& s = mSlides[i];
        if (!s.mActive) {
            continue;
        }
        // Compares what is left, so the sum cannot overflow: with a total of 600 and steps of 256,
        // mDone goes 256, 512, then 600 because 88 < 256.
        s.mDone = s.mTotal - s.mDone < frames ? s.mTotal : s.mDone + frames;
        float t = static_cast<float>(s.mDone) / s.mTotal;
        *SlideTarget(i) = s.mFrom + (s.mTo - s.mFrom) * t;
        if (i == 0) {
            mFrequency = static_cast<uint32_t>(mFrequencyValue);
        }
        if (s.mDone >= s.mTotal) {
            s.mActive = false;
            if (i == 1 && mStopAtSlideEnd) {
                mStopAtSlideEnd = false;
                mState = State::Stopped;
            }
        }
    }
}

void MusicVoice::Mix(float* acc, uint32_t frames, uint32_t outRate, float groupGain)
{
    if (mState != State::Playing) {
        return;
    }
    if (!mPrimed) {
        if (!NextFrame(mPrev)) {
            mEnded = true;
            mState = State::Stopped;
            return;
        }
        // A source of a single frame is interpolated against itself.
        if (!NextFrame(mNext)) {
            mNext[0] = mPrev[0];
            mNext[1] = mPrev[1];
        }
        mPrimed = true;
        mFraction = 0;
    }
    float amp = mVolume * mGain * groupGain;
    // Pan only lowers the opposite side: 0.5 halves left and leaves right full.
    float left = amp * (mPan > 0 ? 1.0f - mPan : 1.0f);
    float right = amp * (mPan < 0 ? 1.0f + mPan : 1.0f);
    // At 22050 Hz into 44100 the step is 0.5, so each source frame spans two output frames; at
    // 88200 it is 2 and the inner loop takes two source frames per output frame.
    double step = static_cast<double>(mFrequency) / outRate;
    for (uint32_t i = 0; i < frames; ++i) {
        while (mFraction >= 1.0) {
            mPrev[0] = mNext[0];
            mPrev[1] = mNext[1];
            if (!NextFrame(mNext)) {
                mEnded = true;
                mState = State::Stopped;
                return;
            }
            mFraction -= 1.0;
            ++mPosition;
        }
        float f = static_cast<float>(mFraction);
        acc[i * 2] += (mPrev[0] + (mNext[0] - mPrev[0]) * f) * left;
        acc[i * 2 + 1] += (mPrev[1] + (mNext[1] - mPrev[1]) * f) * right;
        mFraction += step;
    }
}

} // namespace Platform
