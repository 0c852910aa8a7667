/*
 * Shows a player's adventure statistics as one picture, painted once. The constructor gathers the
 * profile and score list, loads missing art and calls BuildImage, which paints the title, two
 * score tables and two statistics panels into an 800 x 600 memory image; Draw then copies that
 * image. Later changes to the profile or scores therefore stay unseen until BuildImage runs again.
 * A missing profile, score list, manager or picture leaves its part of the page empty and does not
 * stop the rest.
 */
#include "game/screens/AdventureScreen.h"

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/fx/VexilButton.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

AdventureScreen::AdventureScreen(ScreenHost& app)
    : mApp(app), mProfile(app.GetProfile()),
      mMainMenuButton(CreateButton(IMAGE_DLG_BROWNBUTTON1, MAIN_MENU_ID, this, "Main Menu"))
{
    Resize(0, 0, 800, 600);
    mMainMenuButton->Move(347, 551);
    AddWidget(mMainMenuButton.get());
    // The list is borrowed, not copied; it stays null without a score manager, and the table then
    // shows bare row numbers.
    if (HighScoreMgr* scores = app.GetHighScores())
        mScoreList = scores->GetScoreList(HighScoreMgr::ADVENTURE_KEY, false, -1);
    // The page's art is loaded on first need, not with the start-up groups.
    if (gLumoAppBase != nullptr && gLumoAppBase->mResourceManager != nullptr) {
        if (IMAGE_ADV_ADVENTURE == nullptr)
            LoadImageById(gLumoAppBase->mResourceManager.get(), IMAGE_ADV_ADVENTURE_ID);
        if (IMAGE_ADV_RESTART_COVER == nullptr)
            LoadImageById(gLumoAppBase->mResourceManager.get(), IMAGE_ADV_RESTART_COVER_ID);
    }
    // The art must be loaded by now: BuildImage skips a picture that is still null and does not
    // come back for it.
    BuildImage();
    // Comes last, so that the time spent on loading and painting is part of the backlog being
    // cleared.
    mApp.ClearUpdateBacklog();
}

AdventureScreen::~AdventureScreen()
{
    // The button is detached while it still exists. Its unique_ptr deletes it after this body and
    // before the Widget base is destroyed, which would otherwise be left with a dangling child.
    RemoveAllWidgets(false, false);
}

void AdventureScreen::Update()
{
    Widget::Update();
    mMainMenuButton->Move(347, 551);
    if (mApp.IsActive())
        MarkDirty();
}

void AdventureScreen::Draw(Graphics* g)
{
    // The page's translucent panels leave its own picture part see-through.
    CoverScreen(g, mWidth, mHeight);
    if (mScreenImage != nullptr)
        g->DrawImage(mScreenImage.get(), 0, 0);
}

void AdventureScreen::ButtonReleased(int id)
{
    if (id == MAIN_MENU_ID)
        mApp.ShowMainMenu();
}

std::string AdventureScreen::StatValue(int value, int total)
{
    // The total is added without separators: a value of 40 gives "40 / 75" with a total of 75 and
    // plain "40" with a total of 0.
    std::string text = FormatThousands(value);
    if (total > 0)
        text += FormatString(" / %d", total);
    return text;
}

Color AdventureScreen::RowColor(int row)
{
    // Adding 245 modulo 256 is a step of -11, so the hue falls evenly: row 1 gets 465 % 256 = 209,
    // row 2 gets 198 and row 10 gets 110.
    const uint32_t rgb = HSLToRGB((465 + 245 * (row - 1)) % 256, 128);
    return Color(rgb & 0xFFFFFF, 255);
}

void AdventureScreen::BuildImage()
{
    // The image needs its pixels allocated before a Graphics can paint into it. The backdrop and
    // art go down first, as the panels are translucent and darken what is already there.
    mScreenImage = std::make_unique<MemoryImage>();
    mScreenImage->Allocate(800, 600);
    Graphics g(mScreenImage.get());
    CoverScreen(&g, 800, 600);
    if (IMAGE_ADV_ADVENTURE != nullptr)
        g.DrawImage(IMAGE_ADV_ADVENTURE, 0, 0);
    const std::string name = mProfile != nullptr ? mProfile->mName : "";
    DrawTextCentred(&g, FONT_OVERLOAD24GRAD1, Color(170, 255, 255), FormatString("%s's Stats", name.c_str()), 400, 48);
    DrawHighScores(&g);
    DrawBestScores(&g);
    DrawStatsPanel(&g, 100, false);
    DrawStatsPanel(&g, 420, true);
    // Reported once, after the last drawing call, so that the image is taken up with all its text.
    mScreenImage->OnPixelsChanged();
}

// Note the order of the arguments: y comes before x. The height covers the rows alone; the title
// strip takes another 20 above y.
void AdventureScreen::DrawPanel(Graphics* g, int y, int x, int height, const std::string& title)
{
    // The rows' colours run through the hues, down to a deep blue: they read on the page's art dimmed by
    // black, which the frame only rims.
    g->SetColor(Color(0, 0, 0, 128));
    // The two fills meet at y without overlapping, since the half-transparent black would be
    // darker where it was painted twice.
    g->FillRect(x, y, 280, height);
    g->FillRect(x, y - 20, 280, 20);
    DrawTextCentred(g, FONT_OVERLOAD16OUTLINE, Color(210, 210, 210), title, x + 140, y + 5);
    // The frame stands 8 outside the filled area on all four sides: 280 + 16 = 296 wide, and
    // height + 20 + 16 = height + 36 tall.
    if (IMAGE_DLG_BLUEFRAME != nullptr)
        g->DrawImageNineSlice(Rect(x - 8, y - 28, 296, height + 36), IMAGE_DLG_BLUEFRAME);
}

void AdventureScreen::DrawHighScores(Graphics* g)
{
    DrawPanel(g, 120, 100, 190, "High Scores");
    const int step = FontHeight(FONT_OVERLOAD12OUTLINE);
    for (int n = 1; n <= 10; ++n) {
        const int y = 145 + (n - 1) * step;
        const size_t index = static_cast<size_t>(n - 1);
        // Rows count from 1 and the list from 0. All ten numbers are drawn, and a row beyond the
        // list's end keeps a white number with nothing after it.
        const bool has = mScoreList != nullptr && index < mScoreList->size();
        const Color color = has ? RowColor(n) : Color::White;
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, color, FormatString("%d.", n), 110, y);
        if (!has)
            continue;
        const HighScoreEntry& entry = (*mScoreList)[index];
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, color, entry.mName, 150, y);
        DrawTextRight(g, FONT_OVERLOADMONO12, color, FormatThousands(entry.mScore), 370, y);
    }
}

void AdventureScreen::DrawBestScores(Graphics* g)
{
    DrawPanel(g, 120, 420, 190, "Your Best Scores");
    const int step = FontHeight(FONT_OVERLOAD12OUTLINE);
    // The set is in ascending order, so walking it backwards gives the best score first; equal
    // scores are held once and take one row. Without a profile the iterator belongs to no set, and
    // the null test in the loop must come before any comparison with it.
    auto score = mProfile != nullptr ? mProfile->mTopScores.rbegin() : std::set<int>::const_reverse_iterator();
    for (int n = 1; n <= 10; ++n) {
        const int y = 145 + (n - 1) * step;
        const Color color = RowColor(n);
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, color, FormatString("%d.", n), 430, y);
        if (mProfile == nullptr || score == mProfile->mTopScores.rend())
            continue;
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, color, mProfile->mName, 470, y);
        DrawTextRight(g, FONT_OVERLOADMONO12, color, FormatThousands(*score), 690, y);
        ++score;
    }
}

void AdventureScreen::DrawStatsPanel(Graphics* g, int x, bool current)
{
    DrawPanel(g, 360, x, 150, current ? "Current Adventure Stats" : "Your All-Time Stats");
    if (mProfile == nullptr)
        return;
    const GameStats& stats = current ? mProfile->mAdventureTotals : mProfile->mAllTimeTotals;
    const TrophyMgr* trophies = mApp.GetTrophies();
    const StageMgr* stages = mApp.GetStages();
    // A missing manager counts as a total of 0, which StatValue leaves out, so the row shows its
    // value alone.
    const int challenges = trophies != nullptr ? trophies->CountTrophies(false) : 0;
    const int levels = stages != nullptr ? stages->CountLevels(false) : 0;
    struct Row
    {
        const char* label;
        int value;
        int total;
    };
    // The first five rows read the chosen totals and the last three change with the panel. Only
    // the all-time panel gives totals to compare with; the loop below relies on exactly eight
    // rows.
    const Row rows[8] = {
        {"Shots:", stats[GameStats::SHOTS], 0},
        {"Free Balls:", stats.GetFreeBallCount(), 0},
        {"Style Shots:", stats.GetStyleShotCount(), 0},
        {"Best Shot:", stats[GameStats::BEST_SHOT], 0},
        {"Best Fever:", stats[GameStats::FEVER_SHOT], 0},
        current ? Row{"Total Score:", mProfile->mAdventureScore, 0}
                : Row{"Challenges Finished:", static_cast<int>(mProfile->mPassedChallenges.size()), challenges},
        current ? Row{"Retries:", mProfile->mAdventureRetries, 0}
                : Row{"Levels 100% Cleared:", static_cast<int>(mProfile->mClearedLevels.size()), levels},
        current ? Row{"Faeries Captured:", mProfile->mLoadingPops, 0}
                : Row{"Levels Aced:", static_cast<int>(mProfile->mAcedLevels.size()), levels},
    };
    const int step = FontHeight(FONT_OVERLOAD12OUTLINE);
    for (int k = 0; k < 8; ++k) {
        const int y = 385 + k * step;
        DrawTextAt(g, FONT_OVERLOAD12OUTLINE, Color(255, 205, 87), rows[k].label, x + 10, y);
        DrawTextRight(g, FONT_OVERLOAD12OUTLINE, Color(226, 177, 58), StatValue(rows[k].value, rows[k].total), x + 270,
                      y);
    }
}

} // namespace Lumo
