/*
 * Decodes Ogg Vorbis from a C file handle into interleaved float frames. Open gives libvorbisfile
 * four callbacks over the handle and reads the stream's layout and length once. From then on the
 * decoder keeps the play position, which SeekFrame and ReadFrames move. After a successful open
 * the handle is closed through CloseCallback, when ov_clear runs.
 */
#include "VorbisSource.h"

#include <vorbis/vorbisfile.h>

namespace Platform {

namespace {

size_t ReadCallback(void* ptr, size_t size, size_t count, void* file)
{
    return std::fread(ptr, size, count, static_cast<std::FILE*>(file));
}

int SeekCallback(void* file, ogg_int64_t offset, int whence)
{
    return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence);
}

int CloseCallback(void* file)
{
    return std::fclose(static_cast<std::FILE*>(file));
}

long TellCallback(void* file)
{
    return std::ftell(static_cast<std::FILE*>(file));
}

} // namespace

struct VorbisSource::Decoder
{
    OggVorbis_File mFile{};
    // Set only after ov_open_callbacks succeeds, so that ov_clear never runs on a file that failed
    // to open.
    bool mOpen = false;
    ~Decoder()
    {
        if (mOpen) {
            ov_clear(&mFile);
        }
    }
};

VorbisSource::VorbisSource() : mDecoder(std::make_unique<Decoder>()) {}

VorbisSource::~VorbisSource() = default;

std::unique_ptr<MusicSource> VorbisSource::Open(std::FILE* file)
{
    std::unique_ptr<VorbisSource> src(new VorbisSource);
    ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
    if (ov_open_callbacks(file, &src->mDecoder->mFile, nullptr, 0, callbacks) < 0) {
        // A failed open leaves the handle with the caller. The later return of null needs no
        // fclose, as Decoder's destructor closes the file.
        std::fclose(file);
        return nullptr;
    }
    src->mDecoder->mOpen = true;
    vorbis_info* info = ov_info(&src->mDecoder->mFile, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100) {
        return nullptr;
    }
    src->mChannels = static_cast<uint16_t>(info->channels);
    src->mRate = static_cast<uint32_t>(info->rate);
    ogg_int64_t total = ov_pcm_total(&src->mDecoder->mFile, -1);
    src->mFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
    return src;
}

bool VorbisSource::SeekFrame(uint64_t frame)
{
    return ov_pcm_seek(&mDecoder->mFile, static_cast<ogg_int64_t>(frame)) == 0;
}

uint32_t VorbisSource::ReadFrames(float* out, uint32_t frames)
{
    uint32_t done = 0;
    while (done < frames) {
        float** pcm = nullptr;
        int bitstream = 0;
        long got = ov_read_float(&mDecoder->mFile, &pcm, static_cast<int>(frames - done), &bitstream);
        // A hole is a gap in the data and decoding goes on after it; 0 is the end, and other
        // negative results stop the loop too.
        if (got == OV_HOLE) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A chained stream may change its layout; only the first link's channels are played.
        vorbis_info* info = ov_info(&mDecoder->mFile, -1);
        int channels = info ? info->channels : mChannels;
        for (long i = 0; i < got; ++i) {
            for (int c = 0; c < mChannels; ++c) {
                // The decoder gives one array per channel. When a stereo source reaches a mono
                // link, channel 0 goes to both sides.
                out[(done + i) * mChannels + c] = pcm[c < channels ? c : 0][i];
            }
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

} // namespace Platform
