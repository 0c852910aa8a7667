#pragma once
#include <string>

namespace Lumo {

class PlayerInfo;
class StageMgr;
class TrophyMgr;

// What the lounge and the screens over it ask of the game application. The game application implements
// it; tests hand the screens a fake.
class LoungeHost
{
public:
    virtual ~LoungeHost() = default;

    virtual PlayerInfo* GetProfile() = 0;
    virtual StageMgr* GetStages() = 0;
    virtual TrophyMgr* GetTrophies() = 0;
    virtual bool Is3D() = 0;
    virtual bool HasInputFocus() = 0;
    virtual int GetDialogCount() = 0;
    // Screens ignore their buttons while a screen or dialog slides.
    virtual bool IsSliding() = 0;
    virtual void PlaySound(int id) = 0;
    virtual void PlaySong(int song, bool loop) = 0;
    // A sound played looping, whose volume (0..1) the screen sets as it goes; 0 when none could be
    // played. Without an application behind it nothing plays.
    virtual int StartSoundLoop(int) { return 0; }
    virtual void SetSoundLoopVolume(int, double) {}
    virtual void StopSoundLoop(int) {}

    virtual int GetGameMode() = 0;
    virtual void SetGameMode(int mode) = 0;
    virtual void SetAdventurePosition(int stage, int level) = 0;
    virtual void ShowUserDialog() = 0;
    virtual void ShowLockedDialog(const std::string& text) = 0;
    virtual bool DoContinueDialog(bool ask) = 0;
    virtual void StartAdventure() = 0;
    virtual void StartRandomLevel() = 0;
    virtual void StartGame(bool startLevel) = 0;
    virtual void StartQuickPlay(int selection) = 0;
    virtual void ShowLevelScreen() = 0;
    virtual void ShowTrophyScreen() = 0;
    virtual void ShowAdventureScreen() = 0;
    virtual void StartReplayBrowsing() = 0;
    virtual void DoOptionsDialog() = 0;
    virtual void DoQuitDialog() = 0;
    virtual void ShowAdDialog(bool ending, bool second) = 0;
    virtual void ShowMainMenu() = 0;
    virtual void QuitProgram() = 0;
    // Opens the web address that the named property of the resource set holds.
    virtual void OpenDownloadPage(const std::string& property) = 0;
};

} // namespace Lumo
