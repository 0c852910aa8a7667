#pragma once
#include <string>

namespace Lumo {

class Board;
class DialogFactory;
class LoungeHost;
class Widget;

// The full-window screens and the board's browsers that the application shows but does not build itself;
// the screens give the real factory (VexilorbApp::SetScreenFactory), installed before the game starts.
class GameScreenFactory
{
public:
    virtual ~GameScreenFactory() = default;

    // New screens, not yet sized or added; the application owns them from here on.
    virtual Widget* MakeLevelScreen(LoungeHost& host) = 0;
    virtual Widget* MakeTrophyScreen(LoungeHost& host) = 0;
    virtual Widget* MakeStoryScreen(LoungeHost& host) = 0;
    virtual Widget* MakeAdventureScreen(LoungeHost& host) = 0;
    virtual Widget* MakeHelpScreen(LoungeHost& host, int page) = 0;
    // The level screen shows the quick-play selection (a page of the level grid) and refreshes.
    virtual void SetLevelSelection(Widget* levelScreen, int selection) = 0;

    // The dialogs every Board keeps (end of level, replay controls, slot machine) and those it opens
    // before a level.
    virtual DialogFactory& GetBoardDialogs() = 0;
    // The board's level-file and replay-file browsers over a hidden board; false when none opened, and
    // the application then puts the board away again.
    virtual bool OpenLevelFileBrowser(Board& board) = 0;
    virtual bool OpenReplayBrowser(Board& board) = 0;
    // The high-score name the player typed, for the end-of-level dialog's list.
    virtual void SetEndLevelPlayerName(Board& board, const std::string& name) = 0;
    // Shows the board's replay controls for a replay handed in from outside (browse: more than one shot).
    virtual void ShowReplayControls(Board& board, bool browse, bool fromFile) = 0;
};

} // namespace Lumo
