// databuild-ogg FOLDER: turns every .wav of the folder (16-bit mono or stereo PCM, as databuild writes
// them) into an Ogg Vorbis file of the same name and removes the .wav. Linked to the float Vorbis encoder,
// so it stays apart from the program, which links Tremor.
#include "tools/oggencode/VorbisEncode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Puts the value together low byte first, whatever the byte order of the host. The casts come
// before the shifts so that a high top byte does not run into the sign bit of an int.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Encode(const std::filesystem::path& wavPath, const std::filesystem::path& oggPath)
{
    std::ifstream in(wavPath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields are read at fixed offsets, which fits only a 44-byte header. A file with another
    // chunk ahead of "data" is refused by the check at offset 36 below. The size test comes first,
    // so the reads stay in range and the later subtraction of 44 cannot wrap.
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int channels = bytes[22] | bytes[23] << 8;
    long rate = long(Le32(bytes.data() + 24));
    int bits = bytes[34] | bytes[35] << 8;
    uint32_t dataBytes = Le32(bytes.data() + 40);
    if ((channels != 1 && channels != 2) || bits != 16 || std::memcmp(bytes.data() + 36, "data", 4) != 0 ||
        dataBytes > bytes.size() - 44)
        return false;
    const int16_t* samples = reinterpret_cast<const int16_t*>(bytes.data() + 44);
    // One frame holds a sample for each channel: 8 data bytes in stereo make 2 frames.
    size_t frames = dataBytes / 2 / size_t(channels);

    std::FILE* out = std::fopen(oggPath.string().c_str(), "wb");
    if (!out)
        return false;
    // The encoder asks for count frames from start on. The callback splits the interleaved samples
    // into one buffer per channel and scales them, so -32768 becomes -1.0.
    bool ok = VorbisEncode::Encode(
        out, channels, rate, 0.3f, long(frames), [&](float** buffer, long start, long count) {
            for (long i = 0; i < count; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[size_t(start + i) * size_t(channels) + size_t(c)] / 32768.0f;
        });
    // The file is closed even if encoding failed, and a failed close, where buffered data may be
    // lost, counts as failure too.
    return std::fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: databuild-ogg FOLDER\n");
        return 2;
    }
    // The names are collected first because the loop below adds and removes files in the same
    // folder. Sorting makes the order independent of the directory listing.
    std::vector<std::filesystem::path> wavs;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec))
        if (entry.path().extension() == ".wav")
            wavs.push_back(entry.path());
    std::sort(wavs.begin(), wavs.end());
    for (const auto& wav : wavs) {
        std::filesystem::path ogg = wav;
        ogg.replace_extension(".ogg");
        // Stops at the first failure and leaves that .wav in place; those before it have already
        // been handled.
        if (!Encode(wav, ogg)) {
            std::fprintf(stderr, "databuild-ogg: cannot encode %s\n", wav.string().c_str());
            return 1;
        }
        std::filesystem::remove(wav, ec);
    }
    return 0;
}
