/*
 * Creates the dialogs a Board opens, gives them a bridge back to that Board and puts them on
 * screen. The Make methods return a dialog that the caller owns and shows; the Open methods lay
 * one out, slide it in where wanted and register it with the application, doing nothing when there
 * is none. The classes at the top join a dialog with its bridge in one object, so both live
 * equally long. Since registered dialogs may outlast the Board, ForgetBoard must run while the
 * Board still exists and before it is destroyed.
 */
#include "game/screens/BoardDialogFactory.h"

#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/screens/BoardDialogBridge.h"
#include "game/screens/BoardScreenBridge.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/LevelFileDialog.h"
#include "game/screens/ReplayDialog.h"
#include "game/screens/ReplayFileDialog.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/StageDialog.h"
#include "game/screens/SkinFactories.h"
#include "game/screens/SlotMachineDialog.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Comes first among a dialog's bases, so the bridge exists before the dialog that keeps a reference.
struct OwnedBridge
{
    OwnedBridge(Board& board, ScreenHost& app) : mBridge(board, app) {}
    BoardScreenBridge mBridge;
};

// Bases are built in the order listed and destroyed in reverse, so the bridge is there before the
// dialog takes its reference and remains until the dialog is gone. Swapping the two bases would
// break both.
class BoardReplayDialog : private OwnedBridge, public ReplayDialog
{
public:
    BoardReplayDialog(Board& board, ScreenHost& app) : OwnedBridge(board, app), ReplayDialog(mBridge) {}
};

class BoardEndLevelDialog : private OwnedBridge, public EndLevelDialog
{
public:
    BoardEndLevelDialog(Board& board, ScreenHost& app) : OwnedBridge(board, app), EndLevelDialog(app, mBridge) {}
};

class BoardReplayFileDialog : private OwnedBridge, public ReplayFileDialog
{
public:
    BoardReplayFileDialog(Board& board, ScreenHost& app, bool saveMode, int shot, bool browsing)
        : OwnedBridge(board, app), ReplayFileDialog(app, mBridge, saveMode, shot, browsing)
    {}
};

class BoardLevelFileDialog : private OwnedBridge, public LevelFileDialog
{
public:
    BoardLevelFileDialog(Board& board, ScreenHost& app) : OwnedBridge(board, app), LevelFileDialog(app, mBridge) {}
};

// Here the object is its own bridge: the dialog gets a pointer to the BoardDialogBridge base,
// which is listed first and so already built. The inheritance is private, and GetBoard is made
// public again for ForgetBoard to tell whose dialog this is.
class BoardCharacterDialog : private BoardDialogBridge, public CharacterDialog
{
public:
    BoardCharacterDialog(Board& board, PlayerInfo* profile)
        : BoardDialogBridge(board), CharacterDialog(static_cast<BoardDialogBridge*>(this), profile)
    {}
    using BoardDialogBridge::GetBoard;
};

class BoardStageDialog : private BoardDialogBridge, public StageDialog
{
public:
    BoardStageDialog(Board& board, int stage, bool openCharacterDialogAfter)
        : BoardDialogBridge(board), StageDialog(static_cast<BoardDialogBridge*>(this), stage, openCharacterDialogAfter)
    {}
    using BoardDialogBridge::GetBoard;
};

// Needs no public GetBoard: it is handed to the caller as a unique_ptr, and ForgetBoard does not
// look for it.
class BoardSlotMachine : private BoardDialogBridge, public SlotMachineDialog
{
public:
    explicit BoardSlotMachine(Board& board)
        : BoardDialogBridge(board), SlotMachineDialog(static_cast<BoardDialogBridge*>(this))
    {}
};

// Centred across the window at a height, dropped in from above when asked and registered under its id.
void ShowBeforeLevel(VexilDialog* dialog, int y, bool slide)
{
    // The dialog keeps its width and gets the height it asks for at that width. On the 800 wide
    // page a width of 500 gives x = 150.
    const int width = dialog->mWidth;
    dialog->Resize((800 - width) / 2, y, width, dialog->GetPreferredHeight(width));
    if (slide)
        dialog->SlideIn(1);
    gLumoAppBase->AddDialog(dialog);
}

// Laid out over the Board (high while it shows, at the usual height over a hidden one), dropped in from
// above and registered under its id, which also makes it modal over everything else.
bool ShowBrowser(Board& board, FileBrowserDialog* browser)
{
    // The layout comes before SlideIn, so that the slide starts from a dialog already at its final
    // place and size.
    LayoutDialog(browser, BoardDialogFactory::BROWSER_WIDTH, false,
                 board.mVisible ? BoardDialogFactory::BROWSER_TOP : -1);
    browser->SlideIn(1);
    gLumoAppBase->AddDialog(browser);
    return true;
}

} // namespace

std::unique_ptr<ReplayDialogView> BoardDialogFactory::MakeReplayDialog(Board& board)
{
    return std::make_unique<BoardReplayDialog>(board, mApp);
}

std::unique_ptr<EndLevelDialogView> BoardDialogFactory::MakeEndLevelDialog(Board& board)
{
    return std::make_unique<BoardEndLevelDialog>(board, mApp);
}

std::unique_ptr<SlotMachineDialogView> BoardDialogFactory::MakeSlotMachineDialog(Board& board)
{
    return std::make_unique<BoardSlotMachine>(board);
}

bool BoardDialogFactory::OpenReplayFileDialog(Board& board, bool saveMode, int snapshotIndex, bool browsing)
{
    if (gLumoAppBase == nullptr)
        return false;
    // False is returned just when there is no application; otherwise the browser has been
    // registered and the answer is true.
    return ShowBrowser(board, new BoardReplayFileDialog(board, mApp, saveMode, snapshotIndex, browsing));
}

bool BoardDialogFactory::OpenLevelFileDialog(Board& board)
{
    if (gLumoAppBase == nullptr)
        return false;
    return ShowBrowser(board, new BoardLevelFileDialog(board, mApp));
}

void BoardDialogFactory::OpenNameEntryDialog(Board&, const std::string& name)
{
    if (gLumoAppBase == nullptr)
        return;
    // Its answer goes to the application, which hands an accepted name back to the Board's page.
    auto* entry = new EditDialog(NAME_ENTRY_DIALOG_ID, "Enter Name", true);
    entry->SetText(name);
    LayoutDialog(entry, NAME_ENTRY_WIDTH, false, -1);
    entry->SlideIn(1);
    gLumoAppBase->AddDialog(entry);
}

void BoardDialogFactory::OpenCharacterDialog(Board& board, bool twoPlayers, bool slide)
{
    if (gLumoAppBase == nullptr)
        return;
    // The dialog for two players stands 20 higher than the one for a single player.
    ShowBeforeLevel(new BoardCharacterDialog(board, mApp.GetProfile()), twoPlayers ? 40 : 60, slide);
}

void BoardDialogFactory::OpenStageDialog(Board& board, int dialogNumber, bool levelPack, bool slide)
{
    if (gLumoAppBase == nullptr)
        return;
    // The levelPack flag becomes the dialog's openCharacterDialogAfter: with a level pack, the
    // character choice follows the stage dialog.
    auto* dialog = new BoardStageDialog(board, dialogNumber, levelPack);
    ShowBeforeLevel(dialog, 100, slide);
    // The focus is given after the dialog has been added, when it is among the manager's widgets.
    if (gLumoAppBase->mWidgetManager != nullptr)
        gLumoAppBase->mWidgetManager->SetFocus(dialog);
}

void BoardDialogFactory::ForgetBoard(Board& board)
{
    if (gLumoAppBase == nullptr)
        return;
    // Those sliding away after their answer still update: they lose the Board.
    for (Widget* widget : gLumoAppBase->mWidgetManager->mChildren) {
        if (auto* choice = dynamic_cast<BoardCharacterDialog*>(widget); choice != nullptr && &choice->GetBoard() == &board)
            choice->CharacterDialog::mBoard = nullptr;
        else if (auto* stage = dynamic_cast<BoardStageDialog*>(widget); stage != nullptr && &stage->GetBoard() == &board)
            stage->StageDialog::mBoard = nullptr;
    }
    // Dialogs still registered are closed after the walk, so that the list of children does not
    // change under the loop. The Board is compared first, since the dialog under this id may
    // belong to another one.
    if (auto* choice = dynamic_cast<BoardCharacterDialog*>(gLumoAppBase->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID));
        choice != nullptr && &choice->GetBoard() == &board)
        gLumoAppBase->KillDialog(CharacterDialog::CHARACTER_DIALOG_ID);
    if (auto* stage = dynamic_cast<BoardStageDialog*>(gLumoAppBase->GetDialog(StageDialog::STAGE_DIALOG_ID));
        stage != nullptr && &stage->GetBoard() == &board)
        gLumoAppBase->KillDialog(StageDialog::STAGE_DIALOG_ID);
    for (int id : {ReplayFileDialog::REPLAY_FILE_DIALOG_ID, LevelFileDialog::LEVEL_FILE_DIALOG_ID}) {
        auto* browser = dynamic_cast<FileBrowserDialog*>(gLumoAppBase->GetDialog(id));
        // The browsers have no GetBoard, so the Board is found through the bridge they refer to. A
        // browser with another kind of host gives null here and stays open.
        auto* bridge = browser != nullptr ? dynamic_cast<BoardScreenBridge*>(&browser->mBoard) : nullptr;
        if (bridge != nullptr && &bridge->GetBoard() == &board)
            gLumoAppBase->KillDialog(id);
    }
}

} // namespace Lumo
