#pragma once
#include "MusicSource.h"

namespace Platform {

// Ogg Vorbis files through libvorbisfile, streamed from the file.
class VorbisSource final : public StreamSource
{
public:
    // Takes the file; null (file closed) when it is no Vorbis stream.
    static std::unique_ptr<MusicSource> Open(std::FILE* file);
    ~VorbisSource() override;

    uint32_t Rate() const override { return mRate; }
    uint16_t Channels() const override { return mChannels; }
    bool SeekFrame(uint64_t frame) override;
    uint64_t LengthFrames() const override { return mFrames; }

private:
    struct Decoder;
    VorbisSource();
    uint32_t ReadFrames(float* out, uint32_t frames) override;

    std::unique_ptr<Decoder> mDecoder;
    uint64_t mFrames = 0;
    uint32_t mRate = 0;
    uint16_t mChannels = 0;
};

} // namespace Platform
