/*
 * Converts between sound file bytes and PCM: it reads AU headers, decodes AU samples and builds
 * the scrambled WAV cache image in memory. The parts are independent and keep no state, and the
 * decoders do not check buffer sizes, so callers must size input and output. GetFileWriteTime
 * yields a time of the kind BuildCachedWav stores beside the source path.
 */
#include "sound/SoundFileFormat.h"

#include "platform/FileSystem.h"

#include <cstring>

namespace Lumo {

namespace {

// Writes little-endian fields into a buffer sized up front.
class ByteWriter
{
public:
    explicit ByteWriter(size_t size) : mBytes(size) {}
    void LE16(uint32_t v)
    {
        mBytes[mPos++] = static_cast<uint8_t>(v);
        mBytes[mPos++] = static_cast<uint8_t>(v >> 8);
    }
    void LE32(uint32_t v)
    {
        LE16(v & 0xFFFF);
        LE16(v >> 16);
    }
    // Has no bounds check: the size given to the constructor must cover everything that is
    // written.
    void Bytes(const void* data, size_t size)
    {
        std::memcpy(mBytes.data() + mPos, data, size);
        mPos += size;
    }
    void Tag(const char* tag) { Bytes(tag, 4); }
    uint8_t* Here() { return mBytes.data() + mPos; }
    std::vector<uint8_t> Take() { return std::move(mBytes); }

private:
    std::vector<uint8_t> mBytes;
    size_t mPos = 0;
};

} // namespace

AuHeader ParseAuHeader(const uint8_t* header)
{
    // Offset 4 skips the ".snd" tag; the five words end at byte 24, so the caller must supply that
    // many.
    return AuHeader{ReadBE32(header + 4), ReadBE32(header + 8), ReadBE32(header + 12), ReadBE32(header + 16),
                    ReadBE32(header + 20)};
}

int16_t MuLawToSample(uint8_t b)
{
    int sign = b >= 128 ? 1 : -1;
    // The top bit carries only the sign, so 0 and 128 share a magnitude. Code 128 gives m = 40672
    // - 32768 = 7904 and the result 31616; code 0 gives -31616. Both 255 and 127 give 0.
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
        // Mu-law needs 2 * count bytes in out, low byte first; any other encoding takes the 8-bit
        // path and needs count. There 0x80, the lowest signed value, becomes 0, and silence
        // becomes 128.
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
    // The path length is stored in 16 bits, so longer paths are cut to 65535 bytes.
    uint32_t n = static_cast<uint32_t>(sourcePath.size() > 0xFFFF ? 0xFFFF : sourcePath.size());
    // The 71 covers all tags, sizes and fixed fields; the RIFF size is 8 less. A path of 20 bytes
    // with 1000 bytes of PCM gives 1091 and 1083. A new field must be added to both sums.
    ByteWriter out(71 + static_cast<size_t>(n) + length);
    out.Tag("RIFF");
    out.LE32(length + n + 63);
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.LE32(16);
    out.LE16(1);
    out.LE16(format.mChannels);
    out.LE32(format.mRate);
    out.LE32(format.mRate * format.BlockAlign());
    out.LE16(format.BlockAlign());
    out.LE16(format.mBits);
    out.Tag("dep ");
    // Counts the 2-byte path length, the path and the 8-byte time.
    out.LE32(n + 10);
    out.LE16(n);
    out.Bytes(sourcePath.data(), n);
    out.LE32(static_cast<uint32_t>(sourceTime));
    out.LE32(static_cast<uint32_t>(sourceTime >> 32));
    out.Tag("xor ");
    out.LE32(1);
    out.Bytes(&key, 1);
    out.Tag("data");
    out.LE32(length);
    uint8_t* data = out.Here();
    // Applying XOR again with the key from the "xor " chunk restores the PCM.
    for (uint32_t i = 0; i < length; ++i)
        data[i] = pcm[i] ^ key;
    return out.Take();
}

bool GetFileWriteTime(const std::string& path, uint64_t& fileTime)
{
    fileTime = 0;
    if (!Platform::GetLastWriteTime(path, fileTime)) {
        // Cleared again in case the failed call has written to it.
        fileTime = 0;
        return false;
    }
    return true;
}

} // namespace Lumo
