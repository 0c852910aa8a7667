/*
 * Decodes an MP3 file with mpg123 into interleaved float frames. Open fixes the output to signed
 * 16-bit at the file's own rate and channel count, and ReadFrames relies on that when it sizes its
 * buffer and scales the samples. Each object owns one decoder handle, which reading and seeking
 * share.
 */
#include "Mp3Source.h"

#include <mpg123.h>
#include <vector>

namespace Platform {

namespace {
mpg123_handle* Handle(void* p)
{
    return static_cast<mpg123_handle*>(p);
}
} // namespace

std::unique_ptr<MusicSource> Mp3Source::Open(const std::string& path)
{
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        return nullptr;
    }
    std::unique_ptr<Mp3Source> src(new Mp3Source);
    // Handed over before the checks below, so each early return closes and deletes the decoder
    // through the destructor.
    src->mHandle = mh;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        return nullptr;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate < 100 || channels < 1 ||
        channels > 2) {
        return nullptr;
    }
    // Clears the accepted formats, so the one set next is the only output mpg123 may choose.
    mpg123_format_none(mh);
    if (mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16) != MPG123_OK) {
        return nullptr;
    }
    src->mRate = static_cast<uint32_t>(rate);
    src->mChannels = static_cast<uint16_t>(channels);
    // Scans the whole file so that the length is counted, not estimated; a negative length becomes
    // 0, unknown.
    mpg123_scan(mh);
    off_t length = mpg123_length(mh);
    src->mFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
    return src;
}

Mp3Source::~Mp3Source()
{
    if (mHandle) {
        mpg123_close(Handle(mHandle));
        mpg123_delete(Handle(mHandle));
    }
}

bool Mp3Source::SeekFrame(uint64_t frame)
{
    return mpg123_seek(Handle(mHandle), static_cast<off_t>(frame), SEEK_SET) >= 0;
}

uint32_t Mp3Source::ReadFrames(float* out, uint32_t frames)
{
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * mChannels);
    size_t bytes = 0;
    int rc = MPG123_NEW_FORMAT;
    // A format change mid-stream delivers no data; the fixed output format stays as set.
    for (int tries = 0; rc == MPG123_NEW_FORMAT && bytes == 0 && tries < 4; ++tries) {
        rc = mpg123_read(Handle(mHandle), reinterpret_cast<unsigned char*>(pcm.data()), pcm.size() * 2,
                         &bytes);
    }
    // A decoding error gives 0 frames, which StreamSource::Read takes for the end.
    if (rc != MPG123_OK && rc != MPG123_DONE && rc != MPG123_NEW_FORMAT) {
        return 0;
    }
    size_t samples = bytes / 2;
    for (size_t i = 0; i < samples; ++i) {
        out[i] = pcm[i] / 32768.0f;
    }
    return static_cast<uint32_t>(samples / mChannels);
}

} // namespace Platform
