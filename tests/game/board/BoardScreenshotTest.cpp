// A board in the middle of a shot, drawn in the data set's own art, shown through a real X server and
// saved as a PNG in the build's screenshots folder. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>

#include "common/XvfbShot.h"
#include "foundation/PakFixture.h"
#include "foundation/Random.h"
#include "game/GameShotWindow.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/InterfaceMgr.h"
#include "game/physics/Ball.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

enum BoardShotFailure
{
    SHOT_NO_LEVEL = SHOT_OWN,
    SHOT_NO_FLIGHT,
};

std::string ScreenshotPath()
{
    return std::string(LUMO_TEST_SCREENSHOT_DIR) + "/board_mid_shot.png";
}

// Rows of pegs, a few orange and one green, between two walls over the free-ball bucket.
std::vector<FixtureObject> Level()
{
    std::vector<FixtureObject> level;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 9; ++col) {
            const float x = 90.0f + static_cast<float>(col) * 58.0f + (row % 2 == 1 ? 29.0f : 0.0f);
            const float y = 170.0f + static_cast<float>(row) * 60.0f;
            const int type = (row * 9 + col) % 5 == 2 ? 2 : row == 2 && col == 4 ? 4 : 1;
            level.push_back(FixedPeg(x, y, type));
        }
    return level;
}

// Runs in the child on the X server, reporting by its exit code.
int ShootUnderX()
{
    GameShotWindow window;
    if (ShotFailure failed = window.Open("board mid-shot", {"Init", "LoadingThread", "Game", "Interface", "IP"}))
        return failed;

    PlayHarness h;
    h.Services().aceScore = 60000;
    h.WriteBase({Wall(0), Wall(640), StaticHole(325, 530, "freeball")});
    h.WriteLevel("shot", Level());
    SeedRandom(21);
    h.StartQuickPlay("shot");
    if (!h.RunUntil(PlayHarness::AimingReady, 3000))
        return SHOT_NO_LEVEL;
    h.Aim(4.95f);
    h.Click();
    // Mid-shot: the ball among the pegs, some of them lit.
    h.RunUntil(
        [](Board& b) {
            return b.Rules().mState == LogicMgr::STATE_BALL_IN_PLAY && !b.Balls().empty() &&
                   b.Balls().front()->mPos.y > 300 && !b.Rules().mLitPegs.empty();
        },
        3000);
    Board& board = h.GetBoard();
    if (board.Balls().empty() || board.Rules().mState != LogicMgr::STATE_BALL_IN_PLAY)
        return SHOT_NO_FLIGHT;

    Graphics g(window.Screen());
    g.SetColor(Color(0, 0, 0, 255));
    g.FillRect(0, 0, 800, 600);
    board.Draw(&g);
    board.DrawOverlay(&g, 0);
    if (!window.Display().Present())
        return SHOT_PRESENT;
    return SavePresentedFrame(ScreenshotPath(), 800, 600) ? SHOT_OK : SHOT_SAVE;
}

class BoardScreenshotTest : public PakTest::PakFixture
{};

TEST_F(BoardScreenshotTest, BoardMidShotUnderXvfb)
{
    XvfbServer server("800x600x24");
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    std::filesystem::remove(ScreenshotPath());

    ASSERT_EQ(RunUnderXvfb(server, ShootUnderX), SHOT_OK) << "the failure's number in ShotFailure";

    // The saved picture reads back whole, and the field holds more than a backdrop: pegs, ball, launcher.
    std::unique_ptr<ImageLib::Image> shot = ImageLib::ReadPNG(ScreenshotPath());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->mWidth, 800);
    ASSERT_EQ(shot->mHeight, 600);
    std::set<uint32_t> colours;
    for (int y = Board::FIELD_Y + 100; y < Board::FIELD_Y + 450; y += 2)
        for (int x = Board::FIELD_X; x < Board::FIELD_X + Board::FIELD_WIDTH; x += 2)
            colours.insert(shot->GetBits()[y * 800 + x] & 0xFFFFFF);
    EXPECT_GT(colours.size(), 40u);

    // The fever meter's segments stand inside its tube: the lit ones (at least 16, as 9 of the 25 orange
    // pegs were left when the shot began) in the meter's colour from the bottom up, the rest of the tube
    // dark glass, and the tube's gold rim beside every segment (on the left the multiplier bars lie over
    // it), the lowest two included, where the frame's corner panel begins.
    auto pixel = [&](int x, int y) {
        const uint32_t p = shot->GetBits()[y * 800 + x];
        return std::array<int, 3>{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    };
    int lit = 0;
    for (int i = 0; i < InterfaceMgr::FEVER_SEGMENTS; ++i) {
        SCOPED_TRACE(i);
        const int y = 509 - 14 * i + 7;
        const auto centre = pixel(750, y);
        if (centre[0] > centre[2] + 60) {
            EXPECT_EQ(lit, i) << "lit from the bottom up";
            lit = i + 1;
        } else {
            EXPECT_LT(centre[0] + centre[1] + centre[2], 130) << "the empty tube";
        }
        for (int x : {736, 764}) {
            if (x == 736 && i > 1)
                continue;
            const auto rim = pixel(x, y);
            EXPECT_GT(rim[0], 150) << x;
            EXPECT_GT(rim[1], rim[2]) << x;
        }
    }
    EXPECT_GE(lit, 16);
    EXPECT_LT(lit, InterfaceMgr::FEVER_SEGMENTS);
    std::cout << "board mid-shot screenshot: " << std::filesystem::weakly_canonical(ScreenshotPath()) << "\n";
}

} // namespace
