// The help pages drawn in the data set's own fonts: where the screen's layout and the art it is drawn in
// meet.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "FakeScreenHosts.h"
#include "foundation/PakFixture.h"
#include "game/GameShotWindow.h"
#include "game/screens/HelpScreen.h"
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

// In a child, as the shot tests do (the loaded art binds the game-wide handles): each page's title drawn
// alone and its introduction drawn alone, without the pictures; exit 0 when on every page the title's
// lowest ink stands above the introduction's highest, the failing page's number plus 10 when not, less
// on a failure to draw.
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
        if (titleRows.second >= introRows.first)
            return 10 + page;
    }
    FONT_OVERLOAD24GRAD1 = header;
    return 0;
}

class HelpTextLayoutTest : public PakTest::PakFixture
{};

} // namespace

// A page's title stands on the line where its introduction's box begins; the letters that hang below the
// line (the g of "Pegs") must not run into the introduction's first line.
TEST_F(HelpTextLayoutTest, EveryPageTitleStandsClearOfItsIntroduction)
{
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(TitleAboveIntroductionOnEveryPage());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << (code > 10 ? "the title runs into the introduction on page " + std::to_string(code - 10)
                                     : std::string("the page was not drawn"));
}
