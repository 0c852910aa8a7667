#pragma once
#include <string>

namespace Lumo {

class Dialog;
class LevelInfo;
class PlayerInfo;

// What the skinned dialogs ask of the game application: its state, its screens and the dialog flows it
// answers. The game application implements it; every answer defaults to "no game application", so the
// dialogs run (and are tested) without one.
class GameDialogHost
{
public:
    virtual ~GameDialogHost() = default;

    // State.
    virtual bool HasMainMenu() { return false; }
    virtual int GetGameMode() { return 0; }
    virtual void SetGameMode(int /*mode*/) {}
    virtual PlayerInfo* GetCurrentProfile() { return nullptr; }
    virtual bool IsLoadingComplete() { return false; }
    virtual const LevelInfo* GetCurrentLevelInfo() { return nullptr; }
    virtual int GetCurrentStage() { return 0; }

    // Dialogs by id.
    // A modal notice of the application's own dialog kind, registered under the id and dropped in.
    virtual Dialog* ShowDialog(int /*id*/, const std::string& /*header*/, const std::string& /*lines*/,
                               const std::string& /*footer*/, int /*buttonMode*/)
    {
        return nullptr;
    }
    // Slides the registered dialog out and forgets it.
    virtual void CloseDialog(int /*id*/) {}

    // Options and the game menu.
    virtual double GetFeverVolume() { return 0.0; }
    virtual void SetFeverVolume(double /*volume*/) {}
    virtual bool IsFullScreen() { return false; }
    virtual bool CanRunWindowed() { return true; }
    virtual bool AreCustomCursorsOn() { return false; }
    virtual bool IsDrawing3D() { return false; }
    virtual bool Is3DSupported() { return true; }
    virtual bool Is3DRecommended() { return true; }
    virtual bool HasBoard() { return false; }
    // The board's rules ended the level and it was won.
    virtual bool IsBoardLevelWon() { return false; }
    virtual bool IsEndLevelDialogUp() { return false; }
    virtual void ShowHelpScreen(int /*page*/) {}
    virtual void DoOptionsDialog() {}
    // Applies the options dialog's settings (when apply is set) and closes it.
    virtual void ApplyOptionsDialog(bool /*apply*/) {}
    virtual void StartGame(bool /*slideIn*/) {}
    virtual void DoLeaveGameDialog() {}
    // y of the question, -1 for the default place.
    virtual void ConfirmRestartOrNewLevel(int /*y*/) {}
    virtual void ConfirmNewChallenge() {}
    virtual void FinishNewChallenge(bool /*yes*/) {}

    // Saved games.
    virtual void ResumeSavedGame(bool /*resume*/) {}
    virtual void ConfirmRestartAdventure() {}

    // Profiles.
    virtual void CloseUserDialog(bool /*accept*/) {}
    virtual void ShowRenameUserDialog(const std::string& /*name*/) {}
    virtual void ConfirmDeleteUser(const std::string& /*name*/) {}
    virtual void ShowNewUserDialog() {}
    virtual void SetLoadingContinueCountdown(int /*updates*/) {}
    virtual void FocusMainMenu() {}
};

// The running application's dialog host, or null.
GameDialogHost* GetGameDialogHost();

} // namespace Lumo
