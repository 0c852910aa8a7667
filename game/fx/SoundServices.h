#pragma once

namespace Lumo {

class SoundInstance;

// What the board sounds need of the game application: its update counter, the music and sound-effect
// volumes, sound instances from its sound manager, and its music.
class SoundServices
{
public:
    virtual ~SoundServices() = default;

    virtual int GetUpdateCount() const = 0;
    virtual double GetMusicVolume() const = 0;
    virtual double GetSfxVolume() const = 0;
    virtual SoundInstance* GetSoundInstance(int /*soundId*/) = 0;
    virtual void PauseAllMusic(bool /*paused*/) = 0;
    // The current song's volume as a factor of its normal volume.
    virtual void SetSongVolume(double /*factor*/) = 0;
};

} // namespace Lumo
