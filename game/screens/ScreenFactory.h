#pragma once
#include "game/screens/GameScreenFactory.h"
#include "game/screens/BoardDialogFactory.h"

namespace Lumo {

class ScreenHost;

// The screens the application shows but does not build: level selection, trophies, story, statistics and
// help, all answering to the application through its screen host; and the dialogs of its Boards.
class ScreenFactory : public GameScreenFactory
{
public:
    explicit ScreenFactory(ScreenHost& host) : mHost(host), mBoardDialogs(host) {}

    Widget* MakeLevelScreen(LoungeHost& host) override;
    Widget* MakeTrophyScreen(LoungeHost& host) override;
    Widget* MakeStoryScreen(LoungeHost& host) override;
    Widget* MakeAdventureScreen(LoungeHost& host) override;
    Widget* MakeHelpScreen(LoungeHost& host, int page) override;
    void SetLevelSelection(Widget* levelScreen, int selection) override;

    DialogFactory& GetBoardDialogs() override { return mBoardDialogs; }
    bool OpenLevelFileBrowser(Board& board) override;
    bool OpenReplayBrowser(Board& board) override;
    void SetEndLevelPlayerName(Board& board, const std::string& name) override;
    void ShowReplayControls(Board& board, bool browse, bool fromFile) override;

    ScreenHost& mHost;
    BoardDialogFactory mBoardDialogs;
};

} // namespace Lumo
