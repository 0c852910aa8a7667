#pragma once
#include "game/app/GameScreenFactory.h"

namespace Lumo {

class ScreenHost;

// The screens the application shows but does not build: level selection, trophies, story, statistics and
// help, all answering to the application through its screen host.
class ScreenFactory : public GameScreenFactory
{
public:
    explicit ScreenFactory(ScreenHost& host) : mHost(host) {}

    Widget* MakeLevelScreen(LoungeHost& host) override;
    Widget* MakeTrophyScreen(LoungeHost& host) override;
    Widget* MakeStoryScreen(LoungeHost& host) override;
    Widget* MakeAdventureScreen(LoungeHost& host) override;
    Widget* MakeHelpScreen(LoungeHost& host, int page) override;
    void SetLevelSelection(Widget* levelScreen, int selection) override;

    ScreenHost& mHost;
};

} // namespace Lumo
