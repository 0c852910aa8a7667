// oggencode OUT RATE CHANNELS FRAMES: writes a 440 Hz tone as Ogg Vorbis.
#include "tools/oggencode/VorbisEncode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Opens the output, has Encode pull the tone from the lambda, and returns 2 for a wrong argument
// count and 1 for other failures.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: oggencode OUT RATE CHANNELS FRAMES\n");
        return 2;
    }
    long rate = std::atol(argv[2]);
    int channels = std::atoi(argv[3]);
    long frames = std::atol(argv[4]);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || rate <= 0 || channels < 1 || channels > 2 || frames < 0)
        return 1;
    bool ok =
        VorbisEncode::Encode(out, channels, rate, 0.4f, frames, [&](float** buffer, long start, long count) {
            for (long i = 0; i < count; ++i) {
                // start + i is the position in the whole tone, so the wave runs on unbroken across
                // chunks.
                float v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (start + i) / rate));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
        });
    // fclose stands first so that it runs even after a failed encode; its result catches buffered
    // data that could not be written.
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
