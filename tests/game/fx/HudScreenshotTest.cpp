// A board frame with the heads-up display in the data set's own art, shown through a real X server and
// saved as a PNG in the build's screenshots folder. Skipped when Xvfb is not installed.
#include <gtest/gtest.h>

#include "game/physics/PhysObj.h"
#include "game/StandIns.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "common/XvfbShot.h"
#include "foundation/PakFixture.h"
#include "game/GameShotWindow.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/fx/HudFixture.h"
#include "game/fx/InterfaceMgr.h"
#include "graphics/Graphics.h"
#include "graphics/ImageLib.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

std::string ScreenshotPath()
{
    return std::string(LUMO_TEST_SCREENSHOT_DIR) + "/hud_board.png";
}

// Runs in the child on the X server, reporting by its exit code.
int ShootUnderX()
{
    LumoTest::GameShotWindow window;
    if (ShotFailure failed = window.Open("heads-up display", {"LoadingThread", "Interface", "IP"}))
        return failed;

    LumoTest::QuickPlayHudServices services;
    Board board(services, LumoTest::NoDialogs());
    InterfaceMgr& hud = board.Hud();
    LogicMgr& rules = board.Rules();
    board.mMode = 2;
    rules.mState = LogicMgr::STATE_AIMING;
    rules.mScore = {48250, 0};
    rules.mBalls = {7, 0};
    HudTest::SetOrangeLeft(rules, 12);
    hud.RebuildFrame();
    hud.SetBalls(7);
    hud.mTopScore = 99000;
    hud.mButtonCover = 6;
    for (int i = 0; i < 400; ++i)
        hud.Update();
    hud.mMeterShown = hud.mMeterTarget = 60000;

    Graphics g(window.Screen());
    g.SetColor(Color(0x101830, 255));
    g.FillRect(0, 0, 800, 600);
    // A plain field with a few pegs, so the frame has something to surround.
    g.SetColor(Color(0x1E2E5A, 255));
    g.FillRect(Board::FIELD_X, Board::FIELD_Y, Board::FIELD_WIDTH, Board::FIELD_HEIGHT);
    for (int i = 0; i < 24; ++i) {
        g.SetColor(Color(i % 4 == 0 ? 0xFF8800 : 0x3070F0, 255));
        g.FillRect(150 + (i % 8) * 70, 200 + (i / 8) * 90 + (i % 2) * 20, 14, 14);
    }
    hud.Draw(g);
    hud.DrawOverlay(g);
    if (!window.Display().Present())
        return SHOT_PRESENT;
    return LumoTest::SavePresentedFrame(ScreenshotPath(), 800, 600) ? SHOT_OK : SHOT_SAVE;
}

class HudScreenshotTest : public PakTest::PakFixture
{};

TEST_F(HudScreenshotTest, BoardFrameWithTheDisplayUnderXvfb)
{
    LumoTest::XvfbServer server("800x600x24");
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not available";
    ASSERT_EQ(LumoTest::MountMiniDataSet(mPak), "");
    std::filesystem::remove(ScreenshotPath());

    ASSERT_EQ(LumoTest::RunUnderXvfb(server, ShootUnderX), SHOT_OK) << "the failure's number in ShotFailure";

    // The saved picture reads back whole, and the frame's pieces and the tube are in it.
    std::unique_ptr<ImageLib::Image> shot = ImageLib::ReadPNG(ScreenshotPath());
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->mWidth, 800);
    ASSERT_EQ(shot->mHeight, 600);
    auto at = [&](int x, int y) { return shot->GetBits()[y * 800 + x] & 0xFFFFFF; };
    EXPECT_NE(at(10, 10), 0x101830u) << "the top-left frame corner covers the background";
    EXPECT_NE(at(400, 590), 0x101830u) << "the bottom strip";
    // The display's pixel format may round the field's colour by a step.
    uint32_t field = at(400, 300);
    EXPECT_NEAR(static_cast<int>(field >> 16), 0x1E, 2) << "the field stays clear";
    EXPECT_NEAR(static_cast<int>(field & 0xFF), 0x5A, 2);
    std::cout << "heads-up display screenshot: " << std::filesystem::weakly_canonical(ScreenshotPath())
              << "\n";
}

} // namespace
