#pragma once
#include "game/StandIns.h"
#include "game/screens/GameScreenFactory.h"
#include "widgets/Widget.h"

#include <string>
#include <vector>

namespace AppFlowTest {

// The screens' factory for a test of the application alone: a plain widget for every screen (the kinds
// made are recorded), browsers that do not open and the Board's stand-in dialogs.
struct StandInScreens : Lumo::GameScreenFactory
{
    Lumo::Widget* MakeLevelScreen(Lumo::LoungeHost&) override { return Made("level"); }
    Lumo::Widget* MakeTrophyScreen(Lumo::LoungeHost&) override { return Made("trophy"); }
    Lumo::Widget* MakeStoryScreen(Lumo::LoungeHost&) override { return Made("story"); }
    Lumo::Widget* MakeAdventureScreen(Lumo::LoungeHost&) override { return Made("adventure"); }
    Lumo::Widget* MakeHelpScreen(Lumo::LoungeHost&, int) override { return Made("help"); }
    void SetLevelSelection(Lumo::Widget*, int) override {}
    Lumo::DialogFactory& GetBoardDialogs() override { return LumoTest::NoDialogs(); }
    bool OpenLevelFileBrowser(Lumo::Board&) override { return false; }
    bool OpenReplayBrowser(Lumo::Board&) override { return false; }
    void SetEndLevelPlayerName(Lumo::Board&, const std::string&) override {}
    void ShowReplayControls(Lumo::Board&, bool, bool) override {}

    Lumo::Widget* Made(const char* kind)
    {
        mMade.push_back(kind);
        return new Lumo::Widget();
    }
    std::vector<std::string> mMade;
};

} // namespace AppFlowTest
