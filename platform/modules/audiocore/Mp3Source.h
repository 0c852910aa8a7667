/*
 * Streams an MP3 file as a StreamSource, which calls ReadFrames for data and SeekFrame to loop;
 * objects come from Open, as the constructor is private.
 */
#pragma once
#include "MusicSource.h"

namespace Platform {

// MP3 files through mpg123, which opens the file itself.
class Mp3Source final : public StreamSource
{
public:
    static std::unique_ptr<MusicSource> Open(const std::string& path);
    ~Mp3Source() override;

    uint32_t Rate() const override { return mRate; }
    uint16_t Channels() const override { return mChannels; }
    bool SeekFrame(uint64_t frame) override;
    uint64_t LengthFrames() const override { return mFrames; }

private:
    Mp3Source() = default;
    uint32_t ReadFrames(float* out, uint32_t frames) override;

    // The mpg123 decoder, kept untyped so that this header does not need mpg123.h.
    void* mHandle = nullptr;
    uint64_t mFrames = 0;
    uint32_t mRate = 0;
    uint16_t mChannels = 0;
};

} // namespace Platform
