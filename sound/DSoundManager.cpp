/*
 * Keeps loaded sounds in numbered slots and hands out playing instances on a fixed set of
 * channels. A load fills a slot through CreateSoundBuffer; GetSoundInstance then finds a channel,
 * duplicates the slot's buffer and applies the stored base volume and pan. The slot tables are
 * guarded by mSlotLock, but the channel sweeps run outside it, so channel calls belong on one
 * thread. Without a device the manager still works and returns silent instances.
 */
#include "sound/DSoundManager.h"

#include "foundation/AutoCrit.h"
#include "platform/Clock.h"
#include "platform/Modules.h"
#include "platform/SoundDevice.h"
#include "sound/DSoundInstance.h"
#include "sound/FModInstance.h"

namespace Lumo {

DSoundManager::DSoundManager(void* window, bool useFmodForMp3) : mUseFmodForMp3(useFmodForMp3)
{
    // Done before the early returns, since the array has no initial values of its own and silent
    // instances read it too.
    mBaseVolumes.fill(1.0);
    if (window == nullptr)
        return;
    Platform::Module* dsound = Platform::LoadModule("dsound.dll");
    auto create = Platform::GetModuleEntry<Platform::DirectSoundCreateProc>(dsound, "DirectSoundCreate");
    Platform::SoundDevice* device = nullptr;
    if (create == nullptr || create(nullptr, &device, nullptr) != 0 || device == nullptr)
        return;
    mDevice.reset(device);
    if (mUseFmodForMp3) {
        AcquireFMOD();
        // The window and buffer size have to be set before FSOUND_Init to take effect.
        gFMod->FSOUND_SetHWND(window);
        gFMod->FSOUND_SetBufferSize(200);
        gFMod->FSOUND_Init(44100, 64, 2);
    }
    // Priority is always granted by our device; the primary buffer's format is its fixed 44100 Hz stereo mix.
    mDevice->SetCooperativeLevel(window, Platform::SOUND_LEVEL_PRIORITY);
}

// Duplicates go first, then their sources, then the device. Left to member destruction, the device
// would go before the source buffers, as it is declared after them. FMOD is closed only if a
// device exists, matching the constructor.
DSoundManager::~DSoundManager()
{
    ReleaseChannels();
    ReleaseSounds();
    if (mDevice == nullptr)
        return;
    if (mUseFmodForMp3)
        gFMod->FSOUND_Close();
    mDevice.reset();
    if (mUseFmodForMp3)
        ReleaseFMOD();
}

bool DSoundManager::Initialized() { return mDevice != nullptr; }

// The length is in bytes, as recorded by CreateSoundBuffer, not in time.
uint32_t DSoundManager::GetSoundLength(unsigned int id) const
{
    AutoCrit lock(mSlotLock);
    return id < MAX_SOURCE_SOUNDS ? mSourceDataSizes[id] : 0;
}

int DSoundManager::FindOrLoadSound(const std::string& fileName)
{
    int freeId = -1;
    {
        AutoCrit lock(mSlotLock);
        // A name whose load failed stays recorded but names no sound: it must not be handed out as loaded.
        for (int i = 0; i < MAX_SOURCE_SOUNDS; ++i) {
            if (mSourceSounds[i] != nullptr && mSourceFileNames[i] == fileName)
                return i;
        }
        // Searches from the top, so sounds loaded by name fill slots from 255 downwards, while
        // GetFreeSoundId offers the lowest free one.
        for (int i = MAX_SOURCE_SOUNDS - 1; i >= 0; --i) {
            if (mSourceSounds[i] == nullptr) {
                freeId = i;
                break;
            }
        }
    }
    if (freeId < 0)
        return -1;
    return LoadSound(static_cast<unsigned int>(freeId), fileName) ? freeId : -1;
}

void DSoundManager::ReleaseSound(int id)
{
    if (id < 0 || id >= MAX_SOURCE_SOUNDS)
        return;
    AutoCrit lock(mSlotLock);
    if (mSourceSounds[id] != nullptr) {
        mSourceSounds[id].reset();
        mSourceFileNames[id] = "";
    }
}

void DSoundManager::SetVolume(double volume)
{
    mVolume = volume;
    for (DSoundInstance* instance : mPlayingSounds) {
        // Setting an instance's own volume again looks redundant, but it makes the instance
        // recompute its output from the new mVolume, which must already be stored.
        if (instance != nullptr)
            instance->SetVolume(instance->GetVolume());
    }
}

bool DSoundManager::SetBaseVolume(unsigned int id, double volume)
{
    if (id >= MAX_SOURCE_SOUNDS)
        return false;
    AutoCrit lock(mSlotLock);
    // Takes effect for instances created later; those already playing keep the base volume they
    // were given.
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(unsigned int id, int pan)
{
    if (id >= MAX_SOURCE_SOUNDS)
        return false;
    AutoCrit lock(mSlotLock);
    mBasePans[id] = pan;
    return true;
}

// Finished instances are deleted here, either in a full sweep at most about once a second or one
// at a time when a channel is needed. Returns -1 when all channels are still in use.
int DSoundManager::FindFreeChannel()
{
    uint32_t now = Platform::GetTickMs();
    // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFF00 to 0x300 is 1024
    // ms, so the sweep runs.
    if (now - mLastReleaseTick > 1000) {
        for (DSoundInstance*& instance : mPlayingSounds) {
            if (instance != nullptr && instance->IsReleased()) {
                delete instance;
                instance = nullptr;
            }
        }
        mLastReleaseTick = now;
    }
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        DSoundInstance*& instance = mPlayingSounds[i];
        if (instance == nullptr)
            return i;
        if (instance->IsReleased()) {
            delete instance;
            instance = nullptr;
            return i;
        }
    }
    return -1;
}

// The manager keeps ownership of the result; callers end its use with Release or auto-release.
// Null means a bad id, no free channel, or an empty slot while a device exists.
SoundInstance* DSoundManager::GetSoundInstance(unsigned int id)
{
    if (id >= MAX_SOURCE_SOUNDS)
        return nullptr;
    int channel = FindFreeChannel();
    if (channel < 0)
        return nullptr;
    AutoCrit lock(mSlotLock);
    DSoundInstance* instance;
    if (mDevice != nullptr) {
        if (mSourceSounds[id] == nullptr)
            return nullptr;
        instance = new DSoundInstance(this, mSourceSounds[id].get());
    } else {
        instance = new DSoundInstance(this, nullptr);
    }
    mPlayingSounds[channel] = instance;
    instance->SetBasePan(mBasePans[id]);
    instance->SetBaseVolume(mBaseVolumes[id]);
    return instance;
}

// File names stay in their table, but FindOrLoadSound checks the buffer first, so they cannot
// match an emptied slot.
void DSoundManager::ReleaseSounds()
{
    AutoCrit lock(mSlotLock);
    for (auto& sound : mSourceSounds)
        sound.reset();
}

// Deletes instances even while they play, so pointers obtained from GetSoundInstance are invalid
// afterwards.
void DSoundManager::ReleaseChannels()
{
    for (DSoundInstance*& instance : mPlayingSounds) {
        delete instance;
        instance = nullptr;
    }
}

// This is the system's wave output level, separate from the mVolume factor that SetVolume applies
// to instances.
double DSoundManager::GetMasterVolume() { return Platform::GetWaveOutVolume(); }

void DSoundManager::SetMasterVolume(double volume) { Platform::SetWaveOutVolume(volume); }

void DSoundManager::Flush() {}

void DSoundManager::SetCooperativeWindow(void* window, bool)
{
    if (mDevice != nullptr)
        mDevice->SetCooperativeLevel(window, Platform::SOUND_LEVEL_NORMAL);
}

void DSoundManager::StopAllSounds()
{
    for (DSoundInstance* instance : mPlayingSounds) {
        if (instance == nullptr)
            continue;
        // Stop clears auto-release; restoring it lets the next sweep collect the stopped instance.
        bool autoRelease = instance->mAutoRelease;
        instance->Stop();
        instance->mAutoRelease = autoRelease;
    }
}

// Reserves nothing: the same id is returned again until a buffer is stored in it.
int DSoundManager::GetFreeSoundId()
{
    AutoCrit lock(mSlotLock);
    for (int i = 0; i < MAX_SOURCE_SOUNDS; ++i) {
        if (mSourceSounds[i] == nullptr)
            return i;
    }
    return -1;
}

int DSoundManager::GetNumSounds()
{
    AutoCrit lock(mSlotLock);
    int count = 0;
    for (const auto& sound : mSourceSounds)
        count += sound != nullptr ? 1 : 0;
    return count;
}

// Needs a device and an id below MAX_SOURCE_SOUNDS; neither is checked here. A failed creation
// leaves the slot as it was, while success replaces and frees the buffer it held. The slot owns
// the returned buffer.
Platform::SoundBuffer* DSoundManager::CreateSoundBuffer(unsigned int id, const Platform::PcmFormat& format,
                                                        uint32_t bytes)
{
    std::unique_ptr<Platform::SoundBuffer> buffer = mDevice->CreateBuffer(format, bytes);
    if (buffer == nullptr)
        return nullptr;
    AutoCrit lock(mSlotLock);
    mSourceDataSizes[id] = bytes;
    mSourceSounds[id] = std::move(buffer);
    return mSourceSounds[id].get();
}

} // namespace Lumo
