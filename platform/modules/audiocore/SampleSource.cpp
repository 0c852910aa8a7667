/*
 * Turns a sound file into 16-bit PCM held in memory and plays such data back as interleaved float
 * frames. DecodeSampleFile drains a streaming source block by block into a SampleData. A
 * SampleSource shares that data read-only and keeps its own play position, so several sources can
 * play the same data independently.
 */
#include "SampleSource.h"

#include <cstring>

namespace Platform {

std::shared_ptr<SampleData> DecodeSampleFile(const char* path)
{
    std::unique_ptr<MusicSource> src = OpenStreamFile(path);
    if (!src) {
        return nullptr;
    }
    auto data = std::make_shared<SampleData>();
    data->mChannels = src->Channels();
    data->mBits = 16;
    data->mRate = src->Rate();
    std::vector<float> block(4096 * data->mChannels);
    for (;;) {
        uint32_t got = src->Read(block.data(), 4096);
        if (got == 0) {
            break;
        }
        size_t old = data->mBytes.size();
        data->mBytes.resize(old + got * data->FrameBytes());
        for (size_t i = 0; i < got * data->mChannels; ++i) {
            float v = block[i] * 32768.0f;
            // Full scale 1.0 becomes 32768, one past the int16_t range, so it is held at 32767;
            // without the limit the cast would be undefined.
            v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
            int16_t s = static_cast<int16_t>(v);
            std::memcpy(&data->mBytes[old + i * 2], &s, 2);
        }
    }
    return data;
}

bool SampleSource::SeekFrame(uint64_t frame)
{
    if (frame > mData->Frames()) {
        return false;
    }
    mPosition = static_cast<uint32_t>(frame);
    return true;
}

uint32_t SampleSource::Read(float* out, uint32_t frames)
{
    const SampleData& d = *mData;
    uint32_t total = d.Frames();
    // mLoopEnd is inclusive, so one is added: with 1000 frames and loop points 100 and 499, the
    // end is 500 and 400 frames repeat.
    uint32_t loopEnd = d.mLoopEnd > d.mLoopStart && d.mLoopEnd < total ? d.mLoopEnd + 1 : total;
    uint32_t end = mLooping ? loopEnd : total;
    uint32_t done = 0;
    while (done < frames) {
        if (mPosition >= end) {
            // With nothing to repeat, as in empty data, a looping source stops here instead of
            // spinning forever.
            if (!mLooping || d.mLoopStart >= end) {
                break;
            }
            mPosition = d.mLoopStart;
        }
        uint32_t count = end - mPosition < frames - done ? end - mPosition : frames - done;
        const uint8_t* p = d.mBytes.data() + static_cast<size_t>(mPosition) * d.FrameBytes();
        for (uint32_t i = 0; i < count * d.mChannels; ++i) {
            if (d.mBits == 8) {
                out[done * d.mChannels + i] = (p[i] - 128) / 128.0f;
            } else {
                int16_t s;
                std::memcpy(&s, p + i * 2, 2);
                out[done * d.mChannels + i] = s / 32768.0f;
            }
        }
        done += count;
        mPosition += count;
    }
    return done;
}

} // namespace Platform
