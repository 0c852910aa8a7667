/*
 * Assembles RIFF/WAVE files in memory and pulls mixed samples out of a sound manager. FmtChunk and
 * DataChunk each return a complete chunk, header included; Riff joins such chunks in the order
 * given, and WriteFile puts the bytes on disk. For playback, Render asks the device of a manager,
 * such as one from MakeManager, for frames directly.
 */
#pragma once
// Builds small sound files for the loader tests and renders the manager's device offline.
#include "platform/SoundDevice.h"
#include "sound/DSoundManager.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace SoundTest {

// Emits the low bytes first: 0x1234 with bytes 2 gives 34 12. bytes must not exceed 4, as shifting
// a 32-bit value by 32 is undefined.
inline void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void PutBE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads exactly four characters, so shorter names need padding, as in "fmt ".
inline void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

inline std::vector<uint8_t> FmtChunk(uint16_t formatTag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    std::vector<uint8_t> c;
    PutTag(c, "fmt ");
    PutLE(c, 16, 4);
    PutLE(c, formatTag, 2);
    PutLE(c, channels, 2);
    PutLE(c, rate, 4);
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400.
    PutLE(c, rate * channels * bits / 8, 4);
    PutLE(c, channels * bits / 8, 2);
    PutLE(c, bits, 2);
    return c;
}

inline std::vector<uint8_t> DataChunk(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> c;
    PutTag(c, "data");
    PutLE(c, static_cast<uint32_t>(samples.size() * 2), 4);
    for (int16_t s : samples)
        PutLE(c, static_cast<uint16_t>(s), 2);
    return c;
}

inline std::vector<uint8_t> Riff(const std::vector<std::vector<uint8_t>>& chunks)
{
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size covers the WAVE tag but not the first 8 bytes: chunks of 24 and 16 bytes give
    // 44 in a 52-byte file.
    size_t total = 4;
    for (const auto& c : chunks)
        total += c.size();
    PutLE(out, static_cast<uint32_t>(total), 4);
    PutTag(out, "WAVE");
    for (const auto& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    return out;
}

inline std::vector<int16_t> Constant(int16_t value, size_t count) { return std::vector<int16_t>(count, value); }

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<int16_t> Render(Lumo::DSoundManager& manager, uint32_t frames)
{
    // Two samples per frame, one for each stereo channel.
    std::vector<int16_t> out(frames * 2);
    manager.GetDevice()->Render(out.data(), frames);
    return out;
}

// A manager with a render-only device: tests drive the mix themselves.
inline std::unique_ptr<Lumo::DSoundManager> MakeManager()
{
    Platform::SetSoundOutputMode(Platform::SoundOutputMode::RenderOnly);
    static int window;
    return std::make_unique<Lumo::DSoundManager>(&window, false);
}

} // namespace SoundTest
