#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class PlayerInfo;
class SoundInstance;
class TrophyInfo;

// What the Board and the rules need of the game application and its managers. The game application
// implements it; tests give a fake. Every answer defaults to "no game application".
class GameServices
{
public:
    virtual ~GameServices() = default;

    // 0 none, 1 adventure, 2 quick play, 3 duel, 4 challenge, 5 replay file, 6 demonstration.
    virtual int GetGameMode() const { return 0; }
    virtual void SetGameMode(int /*mode*/) {}
    virtual PlayerInfo* GetProfile() { return nullptr; }
    // The current profile's name; empty without one.
    virtual std::string GetProfileName() const { return {}; }
    virtual TrophyInfo* GetChallenge() { return nullptr; }
    virtual TrophyInfo* GetTrophy(int /*id*/) { return nullptr; }
    virtual int GetLevelSongCount() const { return 0; }
    virtual void PlaySong(bool /*loop*/, int /*songId*/) {}
    virtual void StopMusic(int /*songId*/) {}
    // Opens an information dialog (id, modal, header, text, footer, button mode).
    virtual void ShowDialog(int /*id*/, bool /*modal*/, const std::string& /*header*/,
                            const std::string& /*text*/, const std::string& /*footer*/, int /*buttonMode*/)
    {}
    virtual bool HasDialog(int /*id*/) const { return false; }
    virtual void KillDialog(int /*id*/) {}
    virtual bool IsScreenSaver() const { return false; }
    // A whole data file through the application (and its input recording); false when it cannot be read.
    virtual bool ReadFile(const std::string& /*path*/, std::vector<uint8_t>& /*bytes*/) { return false; }

    // Sound and music, through the application's managers.
    virtual int GetUpdateCount() const { return 0; }
    virtual double GetMusicVolume() const { return 0.0; }
    virtual double GetSfxVolume() const { return 0.0; }
    virtual SoundInstance* GetSoundInstance(int /*soundId*/) { return nullptr; }
    virtual void PauseAllMusic(bool /*paused*/) {}
    // The current song's volume as a factor of its normal volume.
    virtual void SetSongVolume(double /*factor*/) {}
    virtual void SetArrowCursor() {}
};

} // namespace Lumo
