// oggencode OUT RATE CHANNELS FRAMES: writes a 440 Hz tone as Ogg Vorbis.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

bool WritePages(ogg_stream_state& stream, std::FILE* out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, page.header_len, out) != static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, page.body_len, out) != static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}

} // namespace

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

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
        return 1;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    ogg_packet header, commentPacket, codePacket;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    bool ok = WritePages(stream, out, true);

    long done = 0;
    while (ok) {
        long chunk = frames - done > 1024 ? 1024 : frames - done;
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i) {
                float v = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (done + i) / rate));
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = v;
            }
            done += chunk;
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                ok = ok && WritePages(stream, out, false);
            }
        }
        if (chunk == 0)
            break;
    }
    ok = ok && WritePages(stream, out, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
