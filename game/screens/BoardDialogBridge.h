#pragma once
#include "game/screens/BoardDialogHost.h"

namespace Lumo {

class Board;

// The running Board as the dialogs it opens over itself (the stage dialog, the character choice and the
// lucky-spin wheel) see it: answers from the Board, its rules and its cast, requests to them.
class BoardDialogBridge : public BoardDialogHost
{
public:
    explicit BoardDialogBridge(Board& board) : mBoard(board) {}

    Widget* GetBoardWidget() override;
    void FocusBoard() override;
    int GetMode() override;
    bool IsDuel() override;
    TrophyInfo* GetChallenge() override;
    int GetLevelIndex() override;
    bool IsPreGameWaiting() override;
    int GetDrawnCharacter(int player) override;
    void SetupPlayers(bool drawRandom) override;
    void ClearDialogPause() override;
    void SetOverlayCountdown(int updates) override;
    void OpenCharacterDialog(bool slideIn) override;
    std::string GetDuelName(int player) override;
    void SetDuelName(int player, const std::string& name) override;
    void SelectCharacter(int character) override;
    std::string GetCharacterName(int character) override;
    std::string GetCharacterDescription(int character) override;
    bool IsPaused() override;
    void Unpause() override;
    void CloseModalDialog() override;
    void ApplySlotPrize(int kind) override;
    void ActivatePowerup(EditValObj* prize, Ball* ball) override;
    void PlayDing() override;

    Board& GetBoard() { return mBoard; }

private:
    Board& mBoard;
};

} // namespace Lumo
