#pragma once
#include "MusicSource.h"

namespace Platform {

// PCM WAVE files (format tag 1, 1-2 channels, 8 or 16 bits), streamed from the file.
class WaveSource final : public StreamSource
{
public:
    // Takes the file; null (file closed) when it is no PCM WAVE file this reader plays.
    static std::unique_ptr<MusicSource> Open(std::FILE* file);
    ~WaveSource() override;

    uint32_t Rate() const override { return mRate; }
    uint16_t Channels() const override { return mChannels; }
    bool SeekFrame(uint64_t frame) override;
    uint64_t LengthFrames() const override { return mFrames; }

private:
    WaveSource() = default;
    uint32_t ReadFrames(float* out, uint32_t frames) override;

    std::FILE* mFile = nullptr;
    long mDataOffset = 0;
    uint64_t mFrames = 0;
    uint64_t mPosition = 0;
    uint32_t mRate = 0;
    uint16_t mChannels = 0;
    uint16_t mBits = 0;
};

} // namespace Platform
