#pragma once
#include <string>

namespace Lumo {

class Ball;
class EditValObj;
class TrophyInfo;
class Widget;

// What the dialogs that the board opens ask of the board, its rules and its character manager. The board
// implements it; every answer defaults to "no board".
class BoardDialogHost
{
public:
    virtual ~BoardDialogHost() = default;

    // The board widget itself, to give it the focus.
    virtual Widget* GetBoardWidget() { return nullptr; }
    virtual void FocusBoard() {}
    virtual int GetMode() { return 0; }
    virtual bool IsDuel() { return false; }
    virtual TrophyInfo* GetChallenge() { return nullptr; }
    virtual int GetLevelIndex() { return 0; }
    // The rules wait before the first turn of a game.
    virtual bool IsPreGameWaiting() { return false; }
    // The character number the rules have drawn for a player (random choices resolved).
    virtual int GetDrawnCharacter(int /*player*/) { return 0; }
    virtual void SetupPlayers(bool /*drawRandom*/) {}
    virtual void ClearDialogPause() {}
    virtual void SetDialogFade(float /*fade*/) {}
    virtual void SetOverlayCountdown(int /*updates*/) {}
    virtual void OpenCharacterDialog(bool /*slideIn*/) {}

    // The two duel names the player typed last time.
    virtual std::string GetDuelName(int /*player*/) { return {}; }
    virtual void SetDuelName(int /*player*/, const std::string& /*name*/) {}

    // Characters.
    virtual void SelectCharacter(int /*character*/) {}
    virtual std::string GetCharacterName(int /*character*/) { return {}; }
    virtual std::string GetCharacterDescription(int /*character*/) { return {}; }

    // Pause and the modal dialog.
    virtual bool IsPaused() { return false; }
    virtual void Unpause() {}
    virtual void CloseModalDialog() {}
    virtual void ApplySlotPrize(int /*kind*/) {}
    virtual void ActivatePowerup(EditValObj* /*prize*/, Ball* /*ball*/) {}
    virtual void PlayDing() {}
};

// The character number shown in a slot of the character grid (slots 0 to 11); -1 outside.
int CharacterByUnlockOrder(int slot);
// The slot that shows a character number; -1 outside the cast.
int CharacterByConfigIndex(int character);

} // namespace Lumo
