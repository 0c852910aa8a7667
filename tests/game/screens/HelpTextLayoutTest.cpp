// The help and story pages' texts in the data set's own fonts: where a screen's fixed layout and the art
// and texts of the data set meet.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "FakeScreenHosts.h"
#include "foundation/PakFixture.h"
#include "game/GameShotWindow.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/StoryScreen.h"
#include "tools/datagen/Definitions.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;

namespace {

// The rows from 60 to 160 in which a page's drawing leaves any ink on the colour it covers the screen
// with, as [first, last]; {-1, -1} for none.
std::pair<int, int> InkRows(HelpScreen& help)
{
    MemoryImage picture;
    picture.Allocate(800, 600);
    std::fill(picture.GetPixels(), picture.GetPixels() + 800 * 600, 0u);
    {
        Graphics g(&picture);
        help.Draw(&g);
    }
    const uint32_t cover = picture.GetPixels()[0];
    std::pair<int, int> rows{-1, -1};
    for (int y = 60; y < 160; ++y)
        for (int x = 0; x < 800; ++x)
            if (picture.GetPixels()[y * 800 + x] != cover) {
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y;
                break;
            }
    return rows;
}

constexpr int MIN_CLEAR_ROWS = 3;

// Each page's title drawn alone and its introduction drawn alone, without the pictures; exit 0 when on every page MIN_CLEAR_ROWS
// rows or more part the title's lowest ink from the introduction's highest, the failing page's number plus
// 10 when not, less on a failure to draw.
int TitleAboveIntroductionOnEveryPage()
{
    LumoTest::GameShotWindow window;
    if (window.Open("help", {"LoadingThread"}) != LumoTest::SHOT_OK || !FONT_PLAINOUTLINE || !FONT_OVERLOAD24OUTLINE)
        return 2;
    IMAGE_HELP_SCREEN = IMAGE_HELP_BUTTONOVERLAY = IMAGE_HELP_ICONS = IMAGE_HELP_MODES = nullptr;
    IMAGE_DLG_BLUEFRAME = nullptr;
    Font* const title = FONT_OVERLOAD24OUTLINE;
    Font* const body = FONT_PLAINOUTLINE;
    Font* const header = FONT_OVERLOAD24GRAD1;
    FONT_OVERLOAD24GRAD1 = nullptr;
    ScreenTest::FakeScreenHost host;
    HelpScreen help(host, true);
    help.Resize(0, 0, 800, 600);
    for (int page = 1; page <= HelpScreen::PAGE_COUNT; ++page) {
        help.SetPage(page);
        FONT_PLAINOUTLINE = nullptr;
        const std::pair<int, int> titleRows = InkRows(help);
        FONT_PLAINOUTLINE = body;
        FONT_OVERLOAD24OUTLINE = nullptr;
        const std::pair<int, int> introRows = InkRows(help);
        FONT_OVERLOAD24OUTLINE = title;
        if (titleRows.first < 0 || introRows.first < 0)
            return 3;
        // Both are outlined, so a row or two between them still reads as touching.
        if (introRows.first - titleRows.second - 1 < MIN_CLEAR_ROWS)
            return 10 + page;
    }
    FONT_OVERLOAD24GRAD1 = header;
    return 0;
}

// Runs check in a child, as the shot tests do (the loaded art binds the game-wide handles); what it found
// wrong, or empty.
std::string FoundInChild(const std::function<std::string()>& check)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        close(fds[0]);
        const std::string found = check();
        const bool sent = write(fds[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string found;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the check's child failed: " + found;
    return found;
}

class HelpTextLayoutTest : public PakTest::PakFixture
{};

} // namespace

// A page's title stands on the line where its introduction's box begins; the letters that hang below the
// line (the g of "Pegs") must stand clear of the introduction's first line.
TEST_F(HelpTextLayoutTest, EveryPageTitleStandsClearOfItsIntroduction)
{
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    EXPECT_EQ(FoundInChild([] {
                  const int code = TitleAboveIntroductionOnEveryPage();
                  return code == 0 ? std::string()
                         : code > 10 ? "the title crowds the introduction on page " + std::to_string(code - 10)
                                     : std::string("the page was not drawn");
              }),
              "");
}

// The story page's places are fixed: a one-line introduction under the stage's title, then a panel beside
// the portrait and one below it, each typed full of one story slot. The data set's stories must fit them:
// an introduction of two lines runs into the portrait's frame, and a slot of one short line leaves its
// panel standing empty.
std::string StoriesFitTheirPanels()
{
    LumoTest::GameShotWindow window;
    if (window.Open("story", {"LoadingThread"}) != LumoTest::SHOT_OK || !FONT_STAGE || !FONT_OVERLOAD24OUTLINE)
        return "the fonts did not load";
    const DataGen::Definitions definitions = DataGen::BuildDefinitions();
    std::ofstream("stages.cfg") << definitions.mStages;
    std::ofstream("trophy.cfg") << definitions.mTrophies;
    TrophyMgr trophies;
    StageMgr stages(nullptr, &trophies);
    if (!trophies.ReadFile("trophy.cfg") || !stages.ReadGroups("stages.cfg", false))
        return "the stages did not read: " + stages.GetLastError();
    MemoryImage scratch;
    scratch.Allocate(1, 1);
    Graphics g(&scratch);
    const int portrait = 160; // IMAGE_CHR_CHARACTER_ADV1's width
    const int spacing = FONT_STAGE->GetLineSpacing();
    // Text top and the room to the panel's bottom edge, less a margin, and the width, of the two panels.
    struct Panel
    {
        int mRoom, mWidth;
    };
    const Panel panels[2] = {{310 - 130 - 10, 800 - portrait - 170}, {495 - 335 - 10, 800 - portrait + 4}};
    std::string found;
    for (int s = 0; s < stages.CountStages(true); ++s) {
        const StageInfo& stage = *stages.GetStage(s);
        const std::string where = "stage " + std::to_string(s + 1);
        if (stage.mStory[0].IsEmpty())
            found += where + ": no introduction\n";
        else {
            g.SetFont(FONT_OVERLOAD24OUTLINE);
            const int height = g.MeasureWrappedText(stage.mStory[0].mLines.front().mText, 640, 30);
            if (height > 30)
                found += where + ": the introduction takes more than one line\n";
        }
        g.SetFont(FONT_STAGE);
        for (int slot = 2; slot <= 5; ++slot) {
            const Panel& panel = panels[slot % 2];
            int height = 0;
            for (const StoryLine& line : stage.mStory[slot - 1].mLines)
                height += line.mText.empty() ? spacing : g.MeasureWrappedText(line.mText, panel.mWidth, spacing);
            const std::string told = where + ", slot " + std::to_string(slot) + ": " + std::to_string(height) +
                                     " pixels of text in a panel of " + std::to_string(panel.mRoom);
            if (height > panel.mRoom)
                found += told + ", past its edge\n";
            else if (height < 3 * spacing)
                found += told + ", fewer than three lines\n";
        }
    }
    return found;
}

TEST_F(HelpTextLayoutTest, TheStoriesOfEveryStageFitTheStoryPage)
{
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    EXPECT_EQ(FoundInChild(StoriesFitTheirPanels), "");
}
