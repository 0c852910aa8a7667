/*
 * Finds the format and the sample data in a RIFF WAVE file and streams the data as float frames.
 * Open walks the chunks up to the data chunk and keeps its offset and frame count. SeekFrame
 * merely moves mPosition, and ReadFrames turns that into a file offset before each read, so the
 * handle's own position carries nothing between calls. mPosition must not pass mFrames, or the
 * count of frames left would wrap.
 */
#include "WaveSource.h"

#include <cstring>
#include <vector>

namespace Platform {

namespace {

uint32_t ReadLe32(const uint8_t* p)
{
    // The top byte is widened first, as shifting a value of 128 or more by 24 would overflow int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

std::unique_ptr<MusicSource> WaveSource::Open(std::FILE* file)
{
    std::unique_ptr<WaveSource> src(new WaveSource);
    // Owned from here on, so each return of null closes the file through the destructor.
    src->mFile = file;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return nullptr;
    }
    long fileSize = std::ftell(file);
    uint8_t header[12];
    if (fileSize < 12 || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12 ||
        std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return nullptr;
    }
    bool haveFormat = false;
    long pos = 12;
    while (pos + 8 <= fileSize) {
        uint8_t chunk[8];
        if (std::fseek(file, pos, SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8) {
            return nullptr;
        }
        uint32_t size = ReadLe32(chunk + 4);
        long body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, file) != 16) {
                return nullptr;
            }
            uint16_t tag = ReadLe16(fmt);
            src->mChannels = ReadLe16(fmt + 2);
            src->mRate = ReadLe32(fmt + 4);
            src->mBits = ReadLe16(fmt + 14);
            if (tag != 1 || src->mChannels < 1 || src->mChannels > 2 ||
                (src->mBits != 8 && src->mBits != 16) || src->mRate < 100 || src->mRate > 200000) {
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                return nullptr;
            }
            uint64_t available = static_cast<uint64_t>(fileSize - body);
            // A chunk that claims more than the file holds is cut to what is there: 1000 bytes
            // claimed with 600 left give 150 frames of 16-bit stereo.
            uint64_t bytes = size < available ? size : available;
            src->mDataOffset = body;
            src->mFrames = bytes / (src->mChannels * src->mBits / 8);
            return src;
        }
        // RIFF pads chunks to an even length, so a size of 5 moves on by 6.
        pos = body + static_cast<long>(size) + (size & 1);
    }
    return nullptr;
}

WaveSource::~WaveSource()
{
    if (mFile) {
        std::fclose(mFile);
    }
}

bool WaveSource::SeekFrame(uint64_t frame)
{
    if (frame > mFrames) {
        return false;
    }
    mPosition = frame;
    return true;
}

uint32_t WaveSource::ReadFrames(float* out, uint32_t frames)
{
    uint64_t left = mFrames - mPosition;
    uint32_t count = left < frames ? static_cast<uint32_t>(left) : frames;
    if (count == 0) {
        return 0;
    }
    size_t frameBytes = mChannels * mBits / 8;
    std::vector<uint8_t> raw(count * frameBytes);
    if (std::fseek(mFile, mDataOffset + static_cast<long>(mPosition * frameBytes), SEEK_SET) != 0) {
        return 0;
    }
    count = static_cast<uint32_t>(std::fread(raw.data(), frameBytes, count, mFile));
    size_t samples = count * mChannels;
    for (size_t i = 0; i < samples; ++i) {
        // 8-bit WAVE samples are unsigned around 128: 0 becomes -1.0 and 128 becomes silence.
        out[i] =
            mBits == 8 ? (raw[i] - 128) / 128.0f : static_cast<int16_t>(ReadLe16(&raw[i * 2])) / 32768.0f;
    }
    mPosition += count;
    return count;
}

} // namespace Platform
