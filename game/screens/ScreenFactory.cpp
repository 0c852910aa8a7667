/*
 * Builds the full-screen pages and forwards board requests, so a caller going through the
 * GameScreenFactory interface needs none of the concrete screen types. The pages get the
 * ScreenHost stored at construction, not the LoungeHost passed in, so that host must outlive the
 * factory. Pages come back as raw pointers from new, and the factory keeps none of them.
 */
#include "game/screens/ScreenFactory.h"

#include "app/LumoAppBase.h"
#include "game/board/Board.h"
#include "game/screens/AdventureScreen.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/StoryScreen.h"
#include "game/screens/TrophyScreen.h"

namespace Lumo {

Widget* ScreenFactory::MakeLevelScreen(LoungeHost&)
{
    return new LevelScreen(mHost);
}

Widget* ScreenFactory::MakeTrophyScreen(LoungeHost&)
{
    return new TrophyScreen(mHost);
}

Widget* ScreenFactory::MakeStoryScreen(LoungeHost&)
{
    return new StoryScreen(mHost);
}

Widget* ScreenFactory::MakeAdventureScreen(LoungeHost&)
{
    return new AdventureScreen(mHost);
}

Widget* ScreenFactory::MakeHelpScreen(LoungeHost&, int page)
{
    // Paging is offered while the options dialog (which opens the help) is up.
    const bool paged = gLumoAppBase != nullptr && gLumoAppBase->GetDialog(HelpScreen::OPTIONS_DIALOG_ID) != nullptr;
    auto* help = new HelpScreen(mHost, paged);
    help->SetPage(page);
    return help;
}

void ScreenFactory::SetLevelSelection(Widget* levelScreen, int selection)
{
    // Null or a widget of another type fails the cast and is ignored. The page is stored first so
    // that UpdateSelection runs with the new value.
    if (auto* screen = dynamic_cast<LevelScreen*>(levelScreen)) {
        screen->mPage = selection;
        screen->UpdateSelection();
    }
}

bool ScreenFactory::OpenLevelFileBrowser(Board& board)
{
    return board.OpenLevelFileDialog();
}

bool ScreenFactory::OpenReplayBrowser(Board& board)
{
    return board.OpenReplayFileDialog(false, -1, false);
}

void ScreenFactory::SetEndLevelPlayerName(Board& board, const std::string& name)
{
    board.SetEndLevelPlayerName(name);
}

void ScreenFactory::ShowReplayControls(Board& board, bool browse, bool fromFile)
{
    board.ReplayControls().SetMode(browse, fromFile, true);
}

} // namespace Lumo
