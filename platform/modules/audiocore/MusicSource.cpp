/*
 * Holds the module's copy of the host callbacks, resolves file names through it and picks a
 * decoder by a file's first bytes. OpenStreamFile finds its file through ResolveModulePath, so a
 * resolver set with SetModuleHost applies to each format. StreamSource::Read adds looping on top
 * of what a decoder delivers.
 */
#include "MusicSource.h"

#include "Mp3Source.h"
#include "MusicHostLink.h"
#include "VorbisSource.h"
#include "WaveSource.h"

#include <cstring>

namespace Platform {

namespace {
LumoMusicHost gHost{};
}

const LumoMusicHost& ModuleHost()
{
    return gHost;
}

void SetModuleHost(const LumoMusicHost* host)
{
    // The struct is copied, so the caller's own need not outlive the call.
    gHost = host ? *host : LumoMusicHost{};
}

uint32_t StreamSource::Read(float* out, uint32_t frames)
{
    uint32_t got = ReadFrames(out, frames);
    // Rewinds once at most: a source that gives nothing even from frame 0 returns 0 instead of
    // looping forever.
    if (got == 0 && mLooping && SeekFrame(0)) {
        got = ReadFrames(out, frames);
    }
    return got;
}

std::string ResolveModulePath(const char* path)
{
    if (!path) {
        return {};
    }
    if (gHost.mResolvePath) {
        std::string out(4096, '\0');
        size_t n = gHost.mResolvePath(path, out.data(), out.size());
        // A count of 0, or one that does not fit the buffer, is not used; the plain path below
        // takes over.
        if (n > 0 && n < out.size()) {
            out.resize(n);
            return out;
        }
    }
    std::string plain(path);
    for (char& c : plain) {
        if (c == '\\') {
            c = '/';
        }
    }
    return plain;
}

std::FILE* OpenModuleFile(const char* path, const char* mode)
{
    std::string resolved = ResolveModulePath(path);
    if (resolved.empty()) {
        return nullptr;
    }
    return std::fopen(resolved.c_str(), mode);
}

std::unique_ptr<MusicSource> OpenStreamFile(const char* path)
{
    std::FILE* f = OpenModuleFile(path, "rb");
    if (!f) {
        return nullptr;
    }
    char magic[12] = {};
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::rewind(f);
    if (got >= 12 && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0) {
        return WaveSource::Open(f);
    }
    if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0) {
        return VorbisSource::Open(f);
    }
    std::fclose(f);
    // MP3 only when the file starts like one (a tag or a frame header): the decoder would otherwise hunt
    // through any damaged file for something that looks like a frame.
    const auto* b = reinterpret_cast<const uint8_t*>(magic);
    bool tagged = got >= 3 && std::memcmp(magic, "ID3", 3) == 0;
    // The top 11 bits must be set: FF FB passes, since FB & E0 is E0, while FF 1B does not.
    bool framed = got >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
    if (!tagged && !framed) {
        return nullptr;
    }
    return Mp3Source::Open(ResolveModulePath(path));
}

} // namespace Platform
