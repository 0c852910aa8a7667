#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class CharacterMgr;
class GameStats;
class LevelInfo;
struct LevelStats;
class PlayerInfo;
class SoundInstance;
class TrophyInfo;
class Widget;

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
    // A level the game chose for the mode could not be loaded: the Board stands empty.
    virtual void LevelLoadFailed(const std::string& /*path*/) {}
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
    // A new Board's slide-in waits for the Board's first update, so that the time its level took to load
    // is not skipped over. Lets the slide go and answers whether the Board is still sliding.
    virtual bool ReleaseSlide(Widget* /*board*/) { return false; }

    // Level choice and progress (the game application's stage and trophy managers).
    virtual int GetCurrentChallengeId() const { return 0; }
    // The level entry the player picked or the adventure stands at; null when none.
    virtual LevelInfo* GetCurrentLevelInfo() { return nullptr; }
    virtual int GetCurrentAdventureStage() const { return 0; }
    virtual int GetAdventureProgress() const { return 0; }
    virtual bool IsAtAdventureFrontier() const { return false; }
    // A random unlocked level for the demonstration, or for a challenge's "rand" ("rand2") entry.
    virtual LevelInfo* PickDemoLevel() { return nullptr; }
    virtual LevelInfo* PickRandomLevelInfo(bool /*rand2*/) { return nullptr; }
    virtual void ResetLevelOrder() {}
    virtual void AdvanceAdventureLevel() {}
    // The application's one character manager; null gives the Board one of its own without a cast.
    virtual CharacterMgr* GetCharacters() { return nullptr; }
    virtual void CountLevelPlayed() {}
    virtual void ClearUpdateBacklog() {}
    virtual void SetWindowTitleSuffix(const std::string& /*suffix*/) {}
    // True while the application shows any dialog of its own.
    virtual bool IsDialogShown() const { return false; }
    // Writes a whole file atomically through the application; false when it failed.
    virtual bool WriteFile(const std::string& /*path*/, const std::vector<uint8_t>& /*bytes*/) { return false; }
    // The profile's name for the second player, and the separate name of the first duel player.
    virtual std::string GetSecondPlayerName() const { return {}; }
    virtual std::string GetFirstDuelPlayerName() const { return {}; }
    // A value the application keeps ("MaxStage", "MaxLevel"); 0 when none.
    virtual int GetKeptValue(const std::string& /*name*/) const { return 0; }
    virtual void SetMusicPitch(int /*pitch*/) {}
    // The fever music's variant for the orange pegs left (1 to 6).
    virtual void SetMusicLevel(int /*level*/) {}
    // The open-file dialog of "Load Level"; false when cancelled.
    virtual bool ChooseLevelFile(std::string& /*path*/) { return false; }
    // The level-over banner was clicked: on to the next screen.
    virtual void ContinueAfterLevel() {}
    // A duel player reached the fever.
    virtual void CountFever(int /*player*/) {}
    // The duel tallies of the application: wins, streak, statistics and score totals.
    virtual void TallyDuel(int /*score0*/, int /*score1*/, const GameStats& /*stats0*/, const GameStats& /*stats1*/) {}
    // A challenge won or failed, into the player's statistics.
    virtual void CountChallengeResult(int /*challengeId*/, bool /*won*/) {}
    virtual void OpenOptionsDialog() {}
    // One game result of the end-of-level dialog, into the profile's count of results.
    virtual void CountGameResult(int /*resultCode*/) {}
    // A level score for the high-score list of the level key; true when the list took it.
    virtual bool SubmitHighScore(const std::string& /*levelKey*/, const std::string& /*name*/, int /*score*/,
                                 bool /*first*/, int /*target*/)
    {
        return false;
    }
    // A level's end into the play statistics (adventure and quick play): the rules' record of the level, the
    // result bucket for the histograms, and whether the level was altered for testing, which keeps it out of
    // the player's own statistics.
    virtual void WriteLevelStats(const std::string& /*levelKey*/, int /*mode*/, bool /*cleared*/, int /*bucket*/,
                                 const LevelStats& /*record*/, bool /*altered*/)
    {}
    virtual int GetMouseX() const { return 0; }
    virtual int GetMouseY() const { return 0; }
};

} // namespace Lumo
