/*
 * Declares the abstract interface for loading and playing sound effects. A file name is tied to a
 * slot id by LoadSound or FindOrLoadSound, and GetSoundInstance turns such an id into something
 * playable.
 */
#pragma once
#include <string>

namespace Lumo {

// Declaring the name is enough, as only a pointer to it is used here.
class SoundInstance;

// Sound effects loaded into numbered slots (0..255) and played through short-lived instances (up to 32).
class SoundManager
{
public:
    virtual ~SoundManager() = default;
    virtual bool Initialized() = 0;
    virtual int FindOrLoadSound(const std::string& fileName) = 0;
    virtual bool LoadSound(unsigned int id, const std::string& fileName) = 0;
    // The id is signed here but unsigned in LoadSound, so DSoundManager::LoadSound casts it after
    // its range check.
    virtual void ReleaseSound(int id) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual bool SetBaseVolume(unsigned int id, double volume) = 0;
    virtual bool SetBasePan(unsigned int id, int pan) = 0;
    virtual SoundInstance* GetSoundInstance(unsigned int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Flush() = 0;
    virtual void SetCooperativeWindow(void* window, bool isWindowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};

} // namespace Lumo
