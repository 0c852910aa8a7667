#include "game/fx/VexilButton.h"
#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/data/PlayerInfo.h"
#include "game/board/Board.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/AdDialog.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/VexilDialog.h"
#include "widgets/Dialog.h"
#include <filesystem>
#include <gtest/gtest.h>

// The desktop's message-bus library, which SDL's X11 driver loads, keeps a buffer for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using namespace Lumo;

namespace {

// The game as it ships, with a player scripted by what is on screen: press play on the loading screen,
// type the first profile's name into the certificate, wait for the main menu, quit through the promotion.
class ScriptedGame : public GameRun::ScriptedGame
{
public:
    explicit ScriptedGame(bool screenshots) : mScreenshots(screenshots) {}

    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 30000)
            Shutdown();
        switch(mStep)
        {
        case 0:
            if(mScreenshots && mLoadingScreen && mLoadingScreen->mUpdateCount == 1000)
                TakeScreenshot();
            if(FirstRunToMainMenu("Tester", 60))
            {
                mCreated = mProfile != nullptr && mProfile->mName == "Tester";
                if(mScreenshots)
                    TakeScreenshot();
                // Solo: the level screen, whose random button puts a level of those unlocked on the board.
                Click(mMainMenu->mButtons[1]);
                mStep = 8;
            }
            break;
        case 8:
            if(auto* levels = dynamic_cast<LevelScreen*>(mLevelScreen);
               levels && !mMainMenu && !mWidgetMover->IsMoving() && ++mLevelUpdates == 30)
            {
                // A new player has passed no level: every slot is locked, and so is what the button offers.
                Click(levels->mRandomButton);
                mStep = 9;
            }
            break;
        case 9:
            if(++mLevelUpdates == 90)
            {
                mNothingStarted = mLevelScreen != nullptr && !mBoard;
                // As if the first level had been won in the adventure: now it is the only one to pick.
                mProfile->mHighestLevel = 1;
                if(auto* levels = dynamic_cast<LevelScreen*>(mLevelScreen))
                    Click(levels->mRandomButton);
                mStep = 6;
            }
            break;
        case 6:
            if(mBoard && mBoard->mVisible && !mMainMenu && !mWidgetMover->IsMoving() && ++mBoardUpdates == 60)
            {
                // The level's pegs stand between the base level's walls.
                mBoardShown = mBoard->mMode == 2 && !GetDialog(Board::LOAD_ERROR_DIALOG) &&
                              mBoard->Objects().size() > 20 && mStageIndex == 0 && mLevelIndex == 0;
                // The game menu's "Main Menu".
                DoLeaveGameDialog();
                mStep = 7;
            }
            break;
        case 7:
            if(mMainMenu && !mBoard && !mWidgetMover->IsMoving() && ++mBackUpdates == 30)
            {
                Click(mMainMenu->mButtons[7]);
                mStep = 3;
            }
            break;
        case 3:
            // "Quit?" answered yes, as its Yes button does; the promotion is the last screen.
            if(GetDialog(5))
            {
                DialogButtonReleased(5, Dialog::ID_YES);
                mStep = 4;
            }
            break;
        case 4:
            if(mAdDialog && !mWidgetMover->IsMoving() && ++mAdUpdates == 30)
            {
                if(mScreenshots)
                    TakeScreenshot();
                Click(mAdDialog->mMenuButton);
                mStep = 5;
            }
            break;
        default:
            break;
        }
    }

    void FillReport() override
    {
        mReport["step"] = std::to_string(mStep);
        mReport["created"] = mCreated ? "1" : "0";
        mReport["board"] = mBoardShown ? "1" : "0";
        mReport["locked"] = mNothingStarted ? "1" : "0";
    }

    bool mScreenshots;
    int mStep = 0;
    int mAdUpdates = 0;
    int mBoardUpdates = 0;
    int mLevelUpdates = 0;
    int mBackUpdates = 0;
    bool mCreated = false;
    bool mBoardShown = false;
    bool mNothingStarted = false;
};

GameRun::RunResult RunFirstStart(const std::string& folder, bool screenshots)
{
    return GameRun::RunInChild(folder, [screenshots] { return std::make_unique<ScriptedGame>(screenshots); });
}

void ExpectTheFirstRunRoad(const GameRun::RunResult& run)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run["step"], "5") << "the main menu was reached after the first profile, and quit through the promotion";
    EXPECT_EQ(run["created"], "1");
    EXPECT_EQ(run["locked"], "1") << "with no level passed, the random button started nothing";
    EXPECT_EQ(run["board"], "1") << "the random button started the one level passed, and the game went back to the menu";
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/users.dat")) << run.dataFolder;
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/user1.dat"));
}

} // namespace

TEST(GameStartTest, FromAFreshDataFolderTheGameLoadsReachesTheMainMenuWithANewProfileAndExitsWithZero)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = RunFirstStart(LumoTest::ScratchDir() + "/first-start", false);
    ExpectTheFirstRunRoad(run);
    EXPECT_EQ(GameRun::RegistryValue(run, "CurUser"), "Tester");
}

TEST(GameStartTest, UnderXvfbTheLoadingScreenTheMainMenuAndThePromotionAreSavedAsScreenshots)
{
    GameRun::RunDesktop desktop("1024x768x24");
    if(const std::string missing = desktop.Start(); !missing.empty())
        GTEST_SKIP() << missing;
    const GameRun::RunResult run = RunFirstStart(LumoTest::ScratchDir() + "/xvfb-start", true);
    ExpectTheFirstRunRoad(run);
    const std::string shots = run.dataFolder + "_screenshots/";
    ASSERT_TRUE(std::filesystem::exists(shots + "image1.png"));
    ASSERT_TRUE(std::filesystem::exists(shots + "image2.png"));
    ASSERT_TRUE(std::filesystem::exists(shots + "image3.png"));
    // Kept in the build's screenshots folder for a look.
    const std::string keep = std::string(LUMO_TEST_SCREENSHOT_DIR) + "/start";
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(shots + "image1.png", keep + "/loading-screen.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(shots + "image2.png", keep + "/main-menu.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(shots + "image3.png", keep + "/promotion.png",
                                   std::filesystem::copy_options::overwrite_existing);
}
