#pragma once
#include <memory>
#include <string>

#include "game/data/HighScoreMgr.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class MemoryImage;
class PlayerInfo;
class ScreenHost;
class VexilButton;

// "<name>'s Stats": the adventure's top ten, the profile's best adventure scores and its all-time and
// current-adventure statistics, drawn once into a page of its own when the screen is built.
class AdventureScreen : public Widget, public ButtonListener
{
public:
    static constexpr int MAIN_MENU_ID = 1;

    explicit AdventureScreen(ScreenHost& app);
    ~AdventureScreen() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void ButtonReleased(int id) override;

    void BuildImage();
    // The value of a statistics row: thousands separators, then " / total" when a total above 0 is given.
    static std::string StatValue(int value, int total);
    // The colour of row n (1 to 10) of the score tables.
    static Color RowColor(int row);

    ScreenHost& mApp;
    PlayerInfo* mProfile;
    HighScoreMgr::ScoreList* mScoreList = nullptr;
    std::unique_ptr<VexilButton> mMainMenuButton;
    std::unique_ptr<MemoryImage> mScreenImage;

private:
    void DrawPanel(Graphics* g, int y, int x, int height, const std::string& title);
    void DrawHighScores(Graphics* g);
    void DrawBestScores(Graphics* g);
    void DrawStatsPanel(Graphics* g, int x, bool current);
};

} // namespace Lumo
