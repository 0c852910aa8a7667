#pragma once
// Small songs for the music tests: a tracker module built byte by byte, Ogg files from the fixture encoder,
// and the music modules opened for offline rendering.
#include "platform/Modules.h"
#include "platform/MusicModuleHost.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MusicTest {

// A four-channel ProTracker module: one pattern of rowsPerPattern rows (a break ends it early), played
// at one tick per row, once per order. Sample 1 is a looping square wave started on row 0.
inline std::vector<uint8_t> MakeMod(int orders, int rowsPerPattern = 16)
{
    std::vector<uint8_t> mod(20, 0);
    const char title[] = "lumo test";
    std::copy(title, title + sizeof title - 1, mod.begin());
    auto putBE16 = [&](uint16_t v) {
        mod.push_back(static_cast<uint8_t>(v >> 8));
        mod.push_back(static_cast<uint8_t>(v));
    };
    const uint16_t sampleWords = 32;
    for (int s = 0; s < 31; ++s) {
        mod.insert(mod.end(), 22, 0);
        bool used = s == 0;
        putBE16(used ? sampleWords : 0);
        mod.push_back(0);             // finetune
        mod.push_back(used ? 64 : 0); // volume
        putBE16(0);                   // loop start
        putBE16(used ? sampleWords : 1);
    }
    mod.push_back(static_cast<uint8_t>(orders));
    mod.push_back(127);
    mod.insert(mod.end(), 128, 0); // every order plays pattern 0
    const char tag[] = "M.K.";
    mod.insert(mod.end(), tag, tag + 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    auto cell = [&](int row, int channel) { return &pattern[(row * 4 + channel) * 4]; };
    uint8_t* note = cell(0, 0);
    const uint16_t period = 428;
    note[0] = static_cast<uint8_t>(period >> 8); // sample 1: high nibble 0
    note[1] = static_cast<uint8_t>(period);
    note[2] = 0x10 | 0x0F; // sample 1 low nibble, effect F (speed)
    note[3] = 0x01;        // one tick per row
    if (rowsPerPattern < 64) {
        uint8_t* brk = cell(rowsPerPattern - 1, 1);
        brk[2] = 0x0D; // pattern break to row 0 of the next order
        brk[3] = 0x00;
    }
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleWords * 2; ++i) {
        mod.push_back(static_cast<uint8_t>(i < sampleWords ? 100 : -100));
    }
    return mod;
}

// MPEG-1 Layer III, 44100 Hz mono, 128 kbit/s: frames of 1152 samples whose side information codes no
// data, so they decode to silence.
inline std::vector<uint8_t> MakeSilentMp3(int frames)
{
    const size_t frameBytes = 144 * 128000 / 44100; // 417, no padding
    std::vector<uint8_t> mp3;
    for (int f = 0; f < frames; ++f) {
        size_t start = mp3.size();
        mp3.insert(mp3.end(), {0xFF, 0xFB, 0x90, 0xC4});
        mp3.resize(start + frameBytes, 0);
    }
    return mp3;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Encodes a 440 Hz tone with the fixture tool; false when the tool is not built.
inline bool MakeOgg(const std::string& path, int rate, int channels, int frames)
{
    const char* tools = std::getenv("LUMO_TEST_TOOLS");
    std::string encoder = std::string(tools != nullptr ? tools : LUMO_TEST_BIN_DIR) + "/oggencode";
    if (!std::filesystem::exists(encoder)) {
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::string command = encoder + " '" + path + "' " + std::to_string(rate) + " " +
                          std::to_string(channels) + " " + std::to_string(frames);
    return std::system(command.c_str()) == 0;
}

// A music module held open for a test, rendering only on request.
class OfflineModule
{
public:
    explicit OfflineModule(const char* name) : mModule(Platform::LoadModule(name))
    {
        if (!mModule) {
            return;
        }
        auto enable =
            Platform::GetModuleEntry<LumoMusicSetOutputEnabledFn>(mModule, LUMO_MUSIC_SET_OUTPUT_ENABLED);
        mRender = Platform::GetModuleEntry<LumoMusicRenderFn>(mModule, LUMO_MUSIC_RENDER);
        if (enable) {
            enable(0);
        }
    }
    ~OfflineModule() { Platform::FreeModule(mModule); }
    OfflineModule(const OfflineModule&) = delete;
    OfflineModule& operator=(const OfflineModule&) = delete;

    Platform::Module* Get() const { return mModule; }
    bool IsReady() const { return mModule && mRender; }

    template <class Function> Function Entry(const char* name) const
    {
        return Platform::GetModuleEntry<Function>(mModule, name);
    }

    std::vector<int16_t> Render(uint32_t frames) const
    {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        mRender(reinterpret_cast<short*>(out.data()), frames);
        return out;
    }

    // Peak absolute sample of the next frames.
    int Peak(uint32_t frames) const
    {
        int peak = 0;
        for (int16_t s : Render(frames)) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        return peak;
    }

private:
    Platform::Module* mModule;
    LumoMusicRenderFn mRender = nullptr;
};

} // namespace MusicTest
