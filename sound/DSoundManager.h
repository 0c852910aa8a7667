#pragma once
#include "foundation/CritSect.h"
#include "sound/SoundManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform {
class SoundDevice;
class SoundBuffer;
struct PcmFormat;
} // namespace Platform

namespace Lumo {

class DSoundInstance;

constexpr int MAX_SOURCE_SOUNDS = 256;
constexpr int MAX_CHANNELS = 32;

// The sound manager over the platform's sound device: one static buffer per loaded sound, one duplicate per
// playing instance.
class DSoundManager : public SoundManager
{
public:
    // A null window means no sound; useFmodForMp3 enables the ".mp3" loader.
    DSoundManager(void* window, bool useFmodForMp3);
    ~DSoundManager() override;

    bool Initialized() override;
    int FindOrLoadSound(const std::string& fileName) override;
    bool LoadSound(unsigned int id, const std::string& fileName) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(unsigned int id, double volume) override;
    bool SetBasePan(unsigned int id, int pan) override;
    SoundInstance* GetSoundInstance(unsigned int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override;
    void SetCooperativeWindow(void* window, bool isWindowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    Platform::SoundDevice* GetDevice() { return mDevice.get(); }
    double GetOverallVolume() const { return mVolume; }
    uint32_t GetSoundLength(unsigned int id) const;

    // The file loaders: each fills the id's buffer and length.
    // cacheFile: the file must name its source (a "dep " chunk before the data), else it counts as stale.
    bool LoadWAV(unsigned int id, const std::string& path, bool cacheFile = false);
    bool LoadOGG(unsigned int id, const std::string& path);
    bool LoadAU(unsigned int id, const std::string& path);
    bool LoadMP3(unsigned int id, const std::string& path);
    bool WriteCachedWAV(const std::string& cachePath, const std::string& sourcePath, unsigned int id);
    // The development cache's copy of a decoded sound, kept by the resource-cache process.
    void StoreInDevCache(unsigned int id, const std::string& name);
    bool LoadFromDevCache(unsigned int id, const std::string& name);

private:
    int FindFreeChannel();
    // Creates the id's buffer for the format and byte length, records the length; null on failure.
    Platform::SoundBuffer* CreateSoundBuffer(unsigned int id, const Platform::PcmFormat& format, uint32_t bytes);

    // Loading runs on the loading thread while the main thread plays: the slot tables are guarded.
    mutable CritSect mSlotLock;
    std::array<std::unique_ptr<Platform::SoundBuffer>, MAX_SOURCE_SOUNDS> mSourceSounds;
    std::array<std::string, MAX_SOURCE_SOUNDS> mSourceFileNames;
    std::array<uint32_t, MAX_SOURCE_SOUNDS> mSourceDataSizes{};
    std::array<double, MAX_SOURCE_SOUNDS> mBaseVolumes;
    std::array<int, MAX_SOURCE_SOUNDS> mBasePans{};
    std::array<DSoundInstance*, MAX_CHANNELS> mPlayingSounds{};
    double mVolume = 1.0;
    uint32_t mLastReleaseTick = 0;
    std::unique_ptr<Platform::SoundDevice> mDevice;
    bool mUseFmodForMp3;
};

} // namespace Lumo
