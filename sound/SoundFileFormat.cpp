#include "sound/SoundFileFormat.h"

#include "platform/FileSystem.h"

namespace Lumo {

namespace {

void PutLE16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutLE32(std::vector<uint8_t>& out, uint32_t v)
{
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

AuHeader ParseAuHeader(const uint8_t* header)
{
    return AuHeader{ReadBE32(header + 4), ReadBE32(header + 8), ReadBE32(header + 12), ReadBE32(header + 16),
                    ReadBE32(header + 20)};
}

int16_t MuLawToSample(uint8_t b)
{
    int sign = b >= 128 ? 1 : -1;
    int c = b | 0x80;
    int m;
    if (c >= 240)
        m = (255 - c) * 2;
    else if (c >= 224)
        m = (247 - c) * 4;
    else if (c >= 208)
        m = (235 - c) * 8;
    else if (c >= 192)
        m = (221 - c) * 16;
    else if (c >= 176)
        m = (206 - c) * 32;
    else if (c >= 160)
        m = 12192 - 64 * c;
    else if (c >= 144)
        m = 22368 - 128 * c;
    else
        m = 40672 - 256 * c; // 128 continues the curve of its neighbours (7904), not a lone 255
    return static_cast<int16_t>(4 * sign * m);
}

void DecodeAuSamples(uint32_t encoding, const uint8_t* in, size_t count, uint8_t* out)
{
    for (size_t i = 0; i < count; ++i) {
        if (encoding == AU_ENCODING_MULAW) {
            uint16_t s = static_cast<uint16_t>(MuLawToSample(in[i]));
            out[i * 2] = static_cast<uint8_t>(s & 0xFF);
            out[i * 2 + 1] = static_cast<uint8_t>(s >> 8);
        } else {
            out[i] = static_cast<uint8_t>(in[i] ^ 0x80); // signed to unsigned PCM
        }
    }
}

std::vector<uint8_t> BuildCachedWav(const Platform::PcmFormat& format, const std::string& sourcePath,
                                    uint64_t sourceTime, const uint8_t* pcm, uint32_t length, uint8_t key)
{
    uint32_t n = static_cast<uint32_t>(sourcePath.size() > 0xFFFF ? 0xFFFF : sourcePath.size());
    std::vector<uint8_t> out;
    out.reserve(71 + n + length);
    PutTag(out, "RIFF");
    PutLE32(out, length + n + 63);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutLE32(out, 16);
    PutLE16(out, 1);
    PutLE16(out, format.mChannels);
    PutLE32(out, format.mRate);
    PutLE32(out, format.mRate * format.BlockAlign());
    PutLE16(out, format.BlockAlign());
    PutLE16(out, format.mBits);
    PutTag(out, "dep ");
    PutLE32(out, n + 10);
    PutLE16(out, n);
    out.insert(out.end(), sourcePath.begin(), sourcePath.begin() + n);
    PutLE32(out, static_cast<uint32_t>(sourceTime));
    PutLE32(out, static_cast<uint32_t>(sourceTime >> 32));
    PutTag(out, "xor ");
    PutLE32(out, 1);
    out.push_back(key);
    PutTag(out, "data");
    PutLE32(out, length);
    for (uint32_t i = 0; i < length; ++i)
        out.push_back(pcm[i] ^ key);
    return out;
}

bool GetFileWriteTime(const std::string& path, uint64_t& fileTime)
{
    fileTime = 0;
    if (!Platform::GetLastWriteTime(path, fileTime)) {
        fileTime = 0;
        return false;
    }
    return true;
}

} // namespace Lumo
