#pragma once
#include "game/fx/SoundServices.h"
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class CharacterMgr;
class GameStats;
class LevelInfo;
struct LevelStats;
class PlayerInfo;
class TrophyInfo;
class Widget;

// What the Board and the rules need of the game application and its managers, its sound side included.
// The game application implements it; tests give a fake.
class GameServices : public SoundServices
{
public:
    virtual ~GameServices() = default;

    // 0 none, 1 adventure, 2 quick play, 3 duel, 4 challenge, 5 replay file, 6 demonstration.
    virtual int GetGameMode() const = 0;
    virtual void SetGameMode(int /*mode*/) = 0;
    virtual PlayerInfo* GetProfile() = 0;
    // The current profile's name; empty without one.
    virtual std::string GetProfileName() const = 0;
    virtual TrophyInfo* GetChallenge() = 0;
    virtual TrophyInfo* GetTrophy(int /*id*/) = 0;
    virtual int GetLevelSongCount() const = 0;
    virtual void PlaySong(bool /*loop*/, int /*songId*/) = 0;
    virtual void StopMusic(int /*songId*/) = 0;
    // Opens an information dialog (id, modal, header, text, footer, button mode).
    virtual void ShowDialog(int /*id*/, bool /*modal*/, const std::string& /*header*/,
                            const std::string& /*text*/, const std::string& /*footer*/, int /*buttonMode*/) = 0;
    virtual bool HasDialog(int /*id*/) const = 0;
    // A level the game chose for the mode could not be loaded: the Board stands empty.
    virtual void LevelLoadFailed(const std::string& /*path*/) = 0;
    virtual void KillDialog(int /*id*/) = 0;
    virtual bool IsScreenSaver() const = 0;
    // A whole data file through the application (and its input recording); false when it cannot be read.
    virtual bool ReadFile(const std::string& /*path*/, std::vector<uint8_t>& /*bytes*/) = 0;

    virtual void SetArrowCursor() = 0;
    // A new Board's slide-in waits for the Board's first update, so that the time its level took to load
    // is not skipped over. Lets the slide go and answers whether the Board is still sliding.
    virtual bool ReleaseSlide(Widget* /*board*/) = 0;

    // Level choice and progress (the game application's stage and trophy managers).
    virtual int GetCurrentChallengeId() const = 0;
    // The level entry the player picked or the adventure stands at; null when none.
    virtual LevelInfo* GetCurrentLevelInfo() = 0;
    virtual int GetCurrentAdventureStage() const = 0;
    virtual int GetAdventureProgress() const = 0;
    virtual bool IsAtAdventureFrontier() const = 0;
    // A random unlocked level for the demonstration, or for a challenge's "rand" ("rand2") entry.
    virtual LevelInfo* PickDemoLevel() = 0;
    virtual LevelInfo* PickRandomLevelInfo(bool /*rand2*/) = 0;
    virtual void ResetLevelOrder() = 0;
    virtual void AdvanceAdventureLevel() = 0;
    // The application's one character manager; null gives the Board one of its own without a cast.
    virtual CharacterMgr* GetCharacters() = 0;
    virtual void CountLevelPlayed() = 0;
    virtual void ClearUpdateBacklog() = 0;
    virtual void SetWindowTitleSuffix(const std::string& /*suffix*/) = 0;
    // True while the application shows any dialog of its own.
    virtual bool IsDialogShown() const = 0;
    // Writes a whole file atomically through the application; false when it failed.
    virtual bool WriteFile(const std::string& /*path*/, const std::vector<uint8_t>& /*bytes*/) = 0;
    // The profile's name for the second player, and the separate name of the first duel player.
    virtual std::string GetSecondPlayerName() const = 0;
    virtual std::string GetFirstDuelPlayerName() const = 0;
    // A value the application keeps ("MaxStage", "MaxLevel"); 0 when none.
    virtual int GetKeptValue(const std::string& /*name*/) const = 0;
    virtual void SetMusicPitch(int /*pitch*/) = 0;
    // The fever music's variant for the orange pegs left (1 to 6).
    virtual void SetMusicLevel(int /*level*/) = 0;
    // The open-file dialog of "Load Level"; false when cancelled.
    virtual bool ChooseLevelFile(std::string& /*path*/) = 0;
    // The level-over banner was clicked: on to the next screen.
    virtual void ContinueAfterLevel() = 0;
    // A duel player reached the fever.
    virtual void CountFever(int /*player*/) = 0;
    // The duel tallies of the application: wins, streak, statistics and score totals.
    virtual void TallyDuel(int /*score0*/, int /*score1*/, const GameStats& /*stats0*/, const GameStats& /*stats1*/) = 0;
    // A challenge won or failed, into the player's statistics.
    virtual void CountChallengeResult(int /*challengeId*/, bool /*won*/) = 0;
    virtual void OpenOptionsDialog() = 0;
    // One game result of the end-of-level dialog, into the profile's count of results.
    virtual void CountGameResult(int /*resultCode*/) = 0;
    // A level score for the high-score list of the level key; true when the list took it.
    virtual bool SubmitHighScore(const std::string& /*levelKey*/, const std::string& /*name*/, int /*score*/,
                                 bool /*first*/, int /*target*/) = 0;
    // A level's end into the play statistics (adventure and quick play): the rules' record of the level, the
    // result bucket for the histograms, and whether the level was altered for testing, which keeps it out of
    // the player's own statistics.
    virtual void WriteLevelStats(const std::string& /*levelKey*/, int /*mode*/, bool /*cleared*/, int /*bucket*/,
                                 const LevelStats& /*record*/, bool /*altered*/) = 0;
    virtual int GetMouseX() const = 0;
    virtual int GetMouseY() const = 0;
};

} // namespace Lumo
