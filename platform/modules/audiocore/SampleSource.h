#pragma once
#include "MusicSource.h"

#include <memory>
#include <vector>

namespace Platform {

// Whole PCM data in memory: 1-2 channels, 8-bit unsigned or 16-bit signed, with loop points in frames.
struct SampleData
{
    uint16_t mChannels = 2;
    uint16_t mBits = 16;
    uint32_t mRate = 44100;
    uint32_t mMode = 0;
    int32_t mDefaultVolume = 255;
    int32_t mDefaultPan = 128;
    int32_t mDefaultPriority = 0;
    uint32_t mLoopStart = 0;
    uint32_t mLoopEnd = 0; // last frame of the loop, inclusive; 0 with mLoopStart 0 = the whole sample
    std::vector<uint8_t> mBytes;

    uint32_t FrameBytes() const { return mChannels * mBits / 8; }
    uint32_t Frames() const { return static_cast<uint32_t>(mBytes.size() / FrameBytes()); }
};

// Decodes a whole file (WAV, Ogg Vorbis or MP3) into 16-bit PCM; null when it cannot be read.
std::shared_ptr<SampleData> DecodeSampleFile(const char* path);

// Plays sample data; looping repeats the loop points.
class SampleSource final : public MusicSource
{
public:
    explicit SampleSource(std::shared_ptr<const SampleData> data) : mData(std::move(data)) {}

    uint32_t Rate() const override { return mData->mRate; }
    uint16_t Channels() const override { return mData->mChannels; }
    uint32_t Read(float* out, uint32_t frames) override;
    bool SeekFrame(uint64_t frame) override;
    uint64_t LengthFrames() const override { return mData->Frames(); }

private:
    std::shared_ptr<const SampleData> mData;
    uint32_t mPosition = 0;
};

} // namespace Platform
