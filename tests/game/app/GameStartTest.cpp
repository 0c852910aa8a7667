#include "app/AppTestSupport.h"
#include "common/TestEnv.h"
#include "common/Xvfb.h"
#include "game/app/GameMain.h"
#include "game/app/PlayerInfo.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/fx/WidgetMover.h"
#include "game/screens/AdDialog.h"
#include "game/screens/LoadingScreen.h"
#include "game/screens/MainMenu.h"
#include "foundation/SystemHelpers.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "widgets/ButtonWidget.h"
#include "game/screens/VexilButton.h"
#include "game/screens/VexilDialog.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

// The desktop's message-bus library, which SDL's X11 driver loads, keeps a buffer for the whole process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using namespace Lumo;

namespace {

// The game as it ships, with a player scripted by what is on screen: press play on the loading screen,
// type the first profile's name into the certificate, wait for the main menu, quit through the promotion.
class ScriptedGame : public VexilorbApp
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
            if(mLoadingScreen && mLoadingScreen->mPlayNowButton->mVisible)
            {
                Click(mLoadingScreen->mPlayNowButton);
                mStep = 1;
            }
            break;
        case 1:
            // The name typed into the certificate, then Enter.
            if(auto* dialog = dynamic_cast<VexilDialog*>(GetDialog(10)); dialog && !dialog->IsAnimating())
            {
                SDL_Event text{};
                text.type = SDL_TEXTINPUT;
                text.text.windowID = mMainWindow;
                std::snprintf(text.text.text, sizeof(text.text.text), "%s", "Tester");
                SDL_PushEvent(&text);
                AppTest::PushKey(mMainWindow, true, SDLK_RETURN, 0);
                AppTest::PushKey(mMainWindow, false, SDLK_RETURN, 0);
                mStep = 2;
            }
            break;
        case 2:
            mCreated = mProfile != nullptr && mProfile->mName == "Tester";
            if(mMainMenu && !mLoadingScreen && !GetDialog(10) && !mWidgetMover->IsMoving() && ++mMenuUpdates == 60)
            {
                if(mScreenshots)
                    TakeScreenshot();
                // Solo: a level of those unlocked on the board.
                Click(mMainMenu->mButtons[1]);
                mStep = 6;
            }
            break;
        case 6:
            if(mBoard && mBoard->mVisible && !mMainMenu && !mWidgetMover->IsMoving() && ++mBoardUpdates == 60)
            {
                // The level's pegs stand between the base level's walls.
                mBoardShown = mBoard->mMode == 2 && !GetDialog(Board::LOAD_ERROR_DIALOG) &&
                              mBoard->Objects().size() > 20;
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

    void Click(const Widget* widget)
    {
        const IntPoint at = const_cast<Widget*>(widget)->GetAbsPos();
        const int x = at.mX + widget->mWidth / 2;
        const int y = at.mY + widget->mHeight / 2;
        AppTest::PushMouse(mMainWindow, SDL_MOUSEMOTION, x, y);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT);
        AppTest::PushMouse(mMainWindow, SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT);
    }

    bool mScreenshots;
    int mStep = 0;
    int mAdUpdates = 0;
    int mMenuUpdates = 0;
    int mBoardUpdates = 0;
    int mBackUpdates = 0;
    bool mCreated = false;
    bool mBoardShown = false;
};

struct RunReport
{
    int exitCode = -1;
    int step = -1;
    bool created = false;
    bool boardShown = false;
    std::string dataFolder;
};

// Runs the scripted game in a child process from an empty data folder and registry, so the exit code is
// the program's own.
RunReport RunFirstStart(const std::string& folder, bool screenshots)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/data");
    const std::string report = folder + "/report.txt";
    const pid_t child = fork();
    if(child == 0)
    {
        setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
        Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, folder + "/user.dat");
        Platform::SetRegistryFile(Platform::HKEY_LOCAL_MACHINE, folder + "/machine.dat");
        int code = 0;
        {
            Platform::TestClock clock(5000);
            ScriptedGame game(screenshots);
            code = RunGame(game);
            std::ofstream(report) << game.mStep << ' ' << game.mCreated << ' ' << game.mBoardShown << '\n'
                                  << GetAppDataFolder() << '\n';
        }
        std::exit(code);
    }
    RunReport result;
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(report);
    in >> result.step >> result.created >> result.boardShown;
    in.ignore();
    std::getline(in, result.dataFolder);
    return result;
}

void ExpectTheFirstRunRoad(const RunReport& run)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.step, 5) << "the main menu was reached after the first profile, and quit through the promotion";
    EXPECT_TRUE(run.created);
    EXPECT_TRUE(run.boardShown) << "the menu started a level on the board, and the game went back to the menu";
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/users.dat")) << run.dataFolder;
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/user1.dat"));
}

bool HasDataSet() { return std::filesystem::exists(std::string(LUMO_TEST_BIN_DIR) + "/main.pak"); }

} // namespace

TEST(GameStartTest, FromAFreshDataFolderTheGameLoadsReachesTheMainMenuWithANewProfileAndExitsWithZero)
{
    if(!HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const RunReport run = RunFirstStart(LumoTest::ScratchDir() + "/first-start", false);
    ExpectTheFirstRunRoad(run);
    uint32_t type = 0, size = 64;
    char name[64] = {};
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, LumoTest::ScratchDir() + "/first-start/user.dat");
    EXPECT_EQ(Platform::RegReadValue(Platform::HKEY_CURRENT_USER, "SOFTWARE\\Halvane\\PinzoSkarn", "CurUser", &type,
                                     name, &size),
              Platform::RegResult::Ok);
    EXPECT_STREQ(name, "Tester");
    Platform::SetRegistryFile(Platform::HKEY_CURRENT_USER, "");
}

TEST(GameStartTest, UnderXvfbTheLoadingScreenTheMainMenuAndThePromotionAreSavedAsScreenshots)
{
    if(!HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    LumoTest::XvfbServer server("1024x768x24");
    if(!server.Start())
        GTEST_SKIP() << "no X server";
    LumoTest::ScopedXvfbDisplay display(server);
    const RunReport run = RunFirstStart(LumoTest::ScratchDir() + "/xvfb-start", true);
    ExpectTheFirstRunRoad(run);
    const std::string shots = run.dataFolder + "_screenshots/";
    ASSERT_TRUE(std::filesystem::exists(shots + "image1.png"));
    ASSERT_TRUE(std::filesystem::exists(shots + "image2.png"));
    ASSERT_TRUE(std::filesystem::exists(shots + "image3.png"));
    // Kept beside the test programs for a look.
    const std::string keep = std::string(LUMO_TEST_BIN_DIR) + "/screenshots";
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(shots + "image1.png", keep + "/loading-screen.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(shots + "image2.png", keep + "/main-menu.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(shots + "image3.png", keep + "/promotion.png",
                                   std::filesystem::copy_options::overwrite_existing);
}
