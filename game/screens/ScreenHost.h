#pragma once
#include <string>

namespace Lumo {

class HighScoreMgr;
class PlayerInfo;
class StageMgr;
class TrophyInfo;
class TrophyMgr;

// What the result panel, the file browsers and the full-screen pages (levels, trophies, statistics, story,
// help) ask of the game application. The game application implements it; every answer defaults to "no
// game application", so the screens run (and are tested) without one.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    // State.
    virtual PlayerInfo* GetProfile() { return nullptr; }
    virtual StageMgr* GetStages() { return nullptr; }
    virtual TrophyMgr* GetTrophies() { return nullptr; }
    virtual HighScoreMgr* GetHighScores() { return nullptr; }
    virtual int GetGameMode() { return 0; }
    // The application's adventure position: the stage and level index of the next level to play.
    virtual int GetCurrentStage() { return 0; }
    virtual int GetCurrentLevel() { return 0; }
    // The level the next StartGame plays (quick play, duel, a challenge's picked level).
    virtual void SetChosenLevel(int /*stage*/, int /*level*/) {}
    virtual TrophyInfo* GetCurrentChallenge() { return nullptr; }
    virtual void SetCurrentChallengeId(int /*id*/) {}
    // The widget mover slides screens; screens ignore their buttons meanwhile.
    virtual bool IsSliding() { return false; }
    virtual bool IsActive() { return true; }
    // An input recording plays back: nothing may touch the player's files.
    virtual bool IsPlayingRecording() { return false; }
    // The per-user data folder, with a trailing separator; empty for the working folder.
    virtual std::string GetDataFolder() { return {}; }
    // Set when the program regained the focus: the browsers scan their folder again.
    virtual bool FilesMayHaveChanged() { return false; }
    virtual void ClearFilesChanged() {}
    virtual void ClearUpdateBacklog() {}
    // The art of the story's ending, loaded and bound on first need; false when it cannot be.
    virtual bool LoadStoryResources() { return true; }
    // A resource group that cannot be loaded ends the program after saying so.
    virtual void ShowResourceErrorAndExit() {}

    // Sound and music.
    virtual void PlaySound(int /*id*/) {}
    virtual void PlaySong(int /*song*/, bool /*loop*/) {}
    virtual void StopAllMusic() {}

    // Screens.
    virtual void ShowMainMenu() {}
    virtual void ShowLevelScreen() {}
    virtual void ShowTrophyScreen() {}
    virtual void ShowStoryScreen() {}
    virtual void ShowAdDialog() {}
    virtual void CloseHelpScreen() {}
    virtual void StartGame(bool /*startLevel*/) {}
    // Slides the shown screens out and the board in, without saving a game.
    virtual void RevealBoard() {}
    // A screen brings itself to the front of the widget manager.
    virtual void BringScreenToFront(void* /*widget*/) {}

    // Dialogs registered with the application by id.
    virtual bool HasDialog(int /*id*/) { return false; }
    virtual void CloseDialog(int /*id*/) {}
    // The y of the restart question over the result panel.
    virtual void ConfirmRestartOrNewLevel(int /*y*/) {}
    // The duel's running tallies since the main menu was last shown, of a player (0 or 1).
    virtual int GetDuelWins(int /*player*/) { return 0; }
    virtual int GetDuelStreak(int /*player*/) { return 0; }
    virtual int GetDuelFevers(int /*player*/) { return 0; }
    virtual int GetDuelPoints(int /*player*/) { return 0; }
};

} // namespace Lumo
