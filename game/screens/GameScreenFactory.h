#pragma once
#include <string>

namespace Lumo {

class Board;
class DialogFactory;
class LoungeHost;
class Widget;

// The full-window screens and the board's browsers that the application shows but does not build itself.
// The screens' subsystem gives the real factory (VexilorbApp::SetScreenFactory); every answer of this
// default is "not there", and the application then takes the nearest road that needs no such screen.
class GameScreenFactory
{
public:
    virtual ~GameScreenFactory() = default;

    // New screens, not yet sized or added; the application owns them from here on.
    virtual Widget* MakeLevelScreen(LoungeHost& /*host*/) { return nullptr; }
    virtual Widget* MakeTrophyScreen(LoungeHost& /*host*/) { return nullptr; }
    virtual Widget* MakeStoryScreen(LoungeHost& /*host*/) { return nullptr; }
    virtual Widget* MakeAdventureScreen(LoungeHost& /*host*/) { return nullptr; }
    virtual Widget* MakeHelpScreen(LoungeHost& /*host*/, int /*page*/) { return nullptr; }
    // The level screen shows the quick-play selection (a page of the level grid) and refreshes.
    virtual void SetLevelSelection(Widget* /*levelScreen*/, int /*selection*/) {}

    // The dialogs every Board keeps (end of level, replay controls, slot machine) and those it opens
    // before a level; null leaves the Board with its stand-ins.
    virtual DialogFactory* GetBoardDialogs() { return nullptr; }
    // The board's level-file and replay-file browsers over a hidden board; false when there is none, and
    // the application then puts the board away again.
    virtual bool OpenLevelFileBrowser(Board& /*board*/) { return false; }
    virtual bool OpenReplayBrowser(Board& /*board*/) { return false; }
    // The high-score name the player typed, for the end-of-level dialog's list.
    virtual void SetEndLevelPlayerName(Board& /*board*/, const std::string& /*name*/) {}
    // Shows the board's replay controls for a replay handed in from outside (browse: more than one shot).
    virtual void ShowReplayControls(Board& /*board*/, bool /*browse*/, bool /*fromFile*/) {}
};

} // namespace Lumo
