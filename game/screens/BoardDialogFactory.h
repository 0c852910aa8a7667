#pragma once
#include "game/board/BoardDialogs.h"

namespace Lumo {

class ScreenHost;

// The game's dialogs for every Board: the end-of-level page and the replay controls it keeps, and the
// stage dialog and the character choice, the replay and level file browsers and the high-score name entry it opens. Each dialog reaches its Board
// through a bridge of its own, so it needs nothing of the Board beyond its life.
class BoardDialogFactory : public DialogFactory
{
public:
    static constexpr int NAME_ENTRY_DIALOG_ID = 16;
    static constexpr int BROWSER_WIDTH = 400;
    static constexpr int BROWSER_TOP = 60;
    static constexpr int NAME_ENTRY_WIDTH = 300;

    explicit BoardDialogFactory(ScreenHost& app) : mApp(app) {}

    std::unique_ptr<ReplayDialogView> MakeReplayDialog(Board& board) override;
    std::unique_ptr<EndLevelDialogView> MakeEndLevelDialog(Board& board) override;
    // The lucky-spin wheel, whose stop and close act on the Board's rules.
    std::unique_ptr<SlotMachineDialogView> MakeSlotMachineDialog(Board& board) override;
    bool OpenReplayFileDialog(Board& board, bool saveMode, int snapshotIndex, bool browsing) override;
    bool OpenLevelFileDialog(Board& board) override;
    void OpenNameEntryDialog(Board& board, const std::string& name) override;
    void OpenCharacterDialog(Board& board, bool twoPlayers, bool slide) override;
    void OpenStageDialog(Board& board, int dialogNumber, bool levelPack, bool slide) override;
    void ForgetBoard(Board& board) override;

private:
    ScreenHost& mApp;
};

} // namespace Lumo
