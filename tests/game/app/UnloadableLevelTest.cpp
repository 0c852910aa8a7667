#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageInfo.h"
#include "game/data/StageMgr.h"
#include "game/board/Board.h"
#include "game/screens/IntroScreen.h"
#include "widgets/Dialog.h"
#include <filesystem>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// The shipped game whose stage list names level files the data set lacks (an install that lost them): the
// player asks for a game from the menu and should hear that the level could not be loaded, then find
// themselves back where they asked, not on an empty board.
class LevelsMissing : public GameRun::ScriptedGame
{
public:
    void Init() override
    {
        VexilorbApp::Init();
        for(int s = 0; s < mStageMgr->CountStages(false); ++s)
            if(StageInfo* stage = mStageMgr->GetStage(s))
                for(int l = 0; l < stage->GetLevelCount(); ++l)
                    stage->GetLevel(l)->mFileName = "gone_" + std::to_string(s) + "_" + std::to_string(l);
    }

    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 30000)
            Shutdown();
        Dialog* notice = GetDialog(Board::LOAD_ERROR_DIALOG);
        switch(mStep)
        {
        case 0:
            if(FirstRunToMainMenu("Tester", 60))
            {
                Click(mMainMenu->mButtons[0]); // Adventure
                mStep = 1;
            }
            break;
        case 1:
            // The story comes first for a new player; a click moves it on.
            if(mIntroScreen && !mWidgetMover->IsMoving() && ++mWait % 60 == 0)
                Click(mIntroScreen);
            if(notice && !mWidgetMover->IsMoving() && !static_cast<VexilDialog*>(notice)->IsAnimating())
            {
                TakeScreenshot();
                mReport["header"] = notice->mDialogHeader;
                mReport["text"] = notice->mDialogLines;
                mReport["board"] = mBoard ? "1" : "0";
                mReport["menu"] = mMainMenu ? "1" : "0";
                Click(notice->mYesButton.get());
                mStep = 2;
                mWait = 0;
            }
            break;
        case 2:
            if(!notice && ++mWait == 30)
            {
                mReport["menu after"] = mMainMenu && mMainMenu->mHasFocus ? "1" : "0";
                mReport["saved"] = mProfile && std::filesystem::exists(mProfile->GetSaveGamePath(1)) ? "1" : "0";
                mStep = 3;
                Shutdown();
            }
            break;
        default:
            break;
        }
    }
    void FillReport() override { mReport["step"] = std::to_string(mStep); }

    int mStep = 0;
    int mWait = 0;
};

} // namespace

TEST(UnloadableLevelTest, ALevelWhoseFileIsMissingIsReportedAndThePlayerIsBackAtTheMenu)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = GameRun::RunInChild(LumoTest::ScratchDir() + "/level-missing",
                                                       [] { return std::make_unique<LevelsMissing>(); });
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run["step"], "3") << "no notice came: the player was left on an empty board";
    EXPECT_EQ(run["header"], "Load Error");
    EXPECT_EQ(run["text"], "The level could not be loaded: its file levels/gone_0_0.dat is missing.");
    EXPECT_EQ(run["board"], "0") << "the empty board is gone";
    EXPECT_EQ(run["menu"], "1") << "the adventure was asked for from the main menu";
    EXPECT_EQ(run["menu after"], "1");
    EXPECT_EQ(run["saved"], "0") << "an empty board is not a game worth continuing";
    // Kept in the build's screenshots folder for a look.
    const std::string shot = run.dataFolder + "_screenshots/image1.png";
    if(std::filesystem::exists(shot))
    {
        const std::string keep = LUMO_TEST_SCREENSHOT_DIR;
        std::filesystem::create_directories(keep);
        std::filesystem::copy_file(shot, keep + "/level-missing.png", std::filesystem::copy_options::overwrite_existing);
    }
}
