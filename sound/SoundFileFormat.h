#pragma once
// Byte layouts of the sound files the loaders read and the cache writer writes.
#include "platform/SoundDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

// Cache files are scrambled with one byte; readers take it from the file, so the value is ours to choose.
constexpr uint8_t SOUND_CACHE_KEY = 0x5A;

constexpr uint32_t AU_ENCODING_MULAW = 1;
constexpr uint32_t AU_ENCODING_LINEAR8 = 2;

inline uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint32_t ReadBE32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The five big-endian words after ".snd".
struct AuHeader
{
    uint32_t mDataOffset;
    uint32_t mDataSize;
    uint32_t mEncoding;
    uint32_t mRate;
    uint32_t mChannels;
};
AuHeader ParseAuHeader(const uint8_t* header24);

// One mu-law byte as a 16-bit sample, by the game's own approximation of the curve.
int16_t MuLawToSample(uint8_t code);
// AU sample bytes to buffer PCM: mu-law to 16-bit, signed 8-bit linear to unsigned 8-bit.
void DecodeAuSamples(uint32_t encoding, const uint8_t* in, size_t count, uint8_t* out);

// A complete cache file: RIFF WAVE with the source's path and write time, and the scrambled PCM.
std::vector<uint8_t> BuildCachedWav(const Platform::PcmFormat& format, const std::string& sourcePath,
                                    uint64_t sourceTime, const uint8_t* pcm, uint32_t length, uint8_t key);

// The source's last-write time as a FILETIME; 0 and false when the file system cannot open it.
bool GetFileWriteTime(const std::string& path, uint64_t& fileTime);

} // namespace Lumo
