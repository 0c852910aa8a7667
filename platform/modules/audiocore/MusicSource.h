#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Platform {

// Decoded audio of one song or sound: interleaved float frames of its own rate and channel count.
class MusicSource
{
public:
    virtual ~MusicSource() = default;

    virtual uint32_t Rate() const = 0;
    virtual uint16_t Channels() const = 0;
    // Up to frames frames into out (frames x Channels() floats); 0 only at the real end, since a
    // looping source starts over by itself.
    virtual uint32_t Read(float* out, uint32_t frames) = 0;
    virtual bool SeekFrame(uint64_t frame) = 0;
    // Total length in frames; 0 when unknown.
    virtual uint64_t LengthFrames() const = 0;
    virtual void SetLooping(bool looping) { mLooping = looping; }
    bool IsLooping() const { return mLooping; }

protected:
    bool mLooping = false;
};

// A source that decodes front to back; looping rewinds it at its end.
class StreamSource : public MusicSource
{
public:
    uint32_t Read(float* out, uint32_t frames) final;

protected:
    virtual uint32_t ReadFrames(float* out, uint32_t frames) = 0;
};

// Opens a file the way the program names it: through the host's resolver when there is one, else
// with backslashes taken as folder separators.
std::FILE* OpenModuleFile(const char* path, const char* mode);
std::string ResolveModulePath(const char* path);

// Opens a streamed file by its content: RIFF WAVE, Ogg Vorbis or MP3. Null when none decodes it.
std::unique_ptr<MusicSource> OpenStreamFile(const char* path);

} // namespace Platform
