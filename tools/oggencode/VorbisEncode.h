/*
 * Encodes float audio, pulled in chunks from a callback, as Ogg Vorbis into a file that the caller
 * opens and closes. Encode writes the stream headers, then repeats one path: samples go into the
 * analysis buffer, blocks come out, blocks become packets, and WritePages writes the packets as
 * Ogg pages. The library's states are set up in order of dependence and cleared in reverse.
 */
#pragma once
// Ogg Vorbis encoding for the fixture and data tools, which link the float encoder (never the program,
// which links Tremor).
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <functional>

namespace VorbisEncode {

// With flush, pages are forced out even if partly filled; otherwise only those the library
// considers full enough are written. A short write returns false.
inline bool WritePages(ogg_stream_state& stream, std::FILE* out, bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        if (std::fwrite(page.header, 1, page.header_len, out) != static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, page.body_len, out) != static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}

// Fills buffer[channel][0..count) with the frames from start on.
using Fill = std::function<void(float** buffer, long start, long count)>;

// Encodes frames of audio into out (one logical stream with serial 1, so the bytes depend only on the input).
inline bool Encode(std::FILE* out, int channels, long rate, float quality, long frames, const Fill& fill)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        // Only info has been set up at this point, so it is all there is to clear.
        vorbis_info_clear(&info);
        return false;
    }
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
    // The three headers have to come first and in this order. The flush after them makes the audio
    // start on a fresh page, as Vorbis in Ogg requires.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    bool ok = WritePages(stream, out, true);

    long done = 0;
    while (ok) {
        // For 2500 frames the chunks are 1024, 1024, 452 and then 0.
        long chunk = frames - done > 1024 ? 1024 : frames - done;
        if (chunk > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
            fill(buffer, done, chunk);
            done += chunk;
        }
        // Writing 0 samples tells the encoder that the input has ended, so the last pass still
        // drains the remaining blocks before the loop breaks. With no frames at all, the first
        // pass does this.
        vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // After a failed write, the remaining packets are still drained but no longer
                // written, and the outer loop ends.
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
    return ok;
}

} // namespace VorbisEncode
