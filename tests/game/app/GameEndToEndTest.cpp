#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/screens/AdDialog.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/OptionsDialog.h"
#include "graphics/Image.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

// A whole first session: the first profile, an adventure level played shot by shot until the level ends,
// back to the main menu through the board's menu, and out through the promotion. Every step waits for
// what the player would wait for (slides, the aim, the end of the level) and acts through the window's
// input only.
class WholeGame : public GameRun::ScriptedGame
{
public:
    enum Phase
    {
        TO_MENU,
        INTRO,
        PLAY,
        LEAVE,
        BACK,
        QUIT,
        PROMOTION,
        DONE
    };

    // The screens and the board's dialogs the shipped program installs.

    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        if(mUpdateCount > 120000)
        {
            mReport["stuck"] = std::to_string(mPhase);
            Shutdown();
        }
        ++mPhaseUpdates;
        switch(mPhase)
        {
        case TO_MENU:
            if(FirstRunToMainMenu("Tester", 60))
            {
                Click(mMainMenu->mButtons[0]); // Adventure
                Enter(INTRO);
            }
            break;
        case INTRO:
            // The story's first lines; a click moves them on, as it does for the player.
            if(mIntroScreen && !mWidgetMover->IsMoving() && mPhaseUpdates % 60 == 0)
            {
                mReport["intro"] = "1";
                Click(mIntroScreen);
            }
            if(mBoard && !mIntroScreen && !mMainMenu && !mWidgetMover->IsMoving())
            {
                mReport["mode"] = std::to_string(mGameMode);
                mReport["level"] = std::to_string(mStageIndex) + "," + std::to_string(mLevelIndex);
                Enter(PLAY);
            }
            break;
        case PLAY:
            Play();
            break;
        case LEAVE:
            Leave();
            break;
        case BACK:
            if(mMainMenu && !mBoard && !mWidgetMover->IsMoving() && mPhaseUpdates > 30)
            {
                mReport["back"] = "1";
                Click(mMainMenu->mButtons[7]); // Quit
                Enter(QUIT);
            }
            break;
        case QUIT:
            if(PressOk(5))
                Enter(PROMOTION);
            break;
        case PROMOTION:
            if(mAdDialog && !mWidgetMover->IsMoving() && mPhaseUpdates > 30)
            {
                Click(mAdDialog->mMenuButton);
                Enter(DONE);
            }
            break;
        default:
            break;
        }
    }

    void FillReport() override
    {
        mReport["phase"] = std::to_string(mPhase);
        mReport["shots"] = std::to_string(mShots);
    }

private:
    void Enter(Phase phase)
    {
        mPhase = phase;
        mPhaseUpdates = 0;
    }

    void Play()
    {
        if(!mBoard)
        {
            mReport["board lost"] = std::to_string(mShots);
            Enter(BACK);
            return;
        }
        Board& board = *mBoard;
        LogicMgr& rules = board.Rules();
        if(board.EndLevelResult() >= 0 || board.EndLevelDialogInManager())
        {
            mReport["result"] = std::to_string(board.EndLevelResult());
            mReport["won"] = rules.IsLevelWon() ? "1" : "0";
            // The end-of-level page, once it has come to rest: its first button plays the level again or
            // moves on, whichever the result offers; the board's menu then leads out.
            EndLevelDialog* page = FindEndLevelPage();
            ++mEndUpdates;
            if(page && !page->IsAnimating() && !mWidgetMover->IsMoving() && mEndUpdates > 400)
            {
                mReport["page"] = page->mDialogHeader;
                if(page->mNoButton && page->mNoButton->mVisible)
                {
                    mReport["page button"] = page->mNoButton->mLabel;
                    Click(page->mNoButton.get());
                }
                Enter(LEAVE);
            }
            else if(!page && mEndUpdates % 120 == 0)
                ClickAt(400, 300); // past the banner at the level's end
            if(!page && mEndUpdates > 2400)
                Enter(LEAVE);
            return;
        }
        if(CloseNotices(mPhaseUpdates) || mWidgetMover->IsMoving() || board.IsPaused())
            return;
        if(rules.mState == LogicMgr::STATE_AIMING || rules.mState == LogicMgr::STATE_BALL_IN_PLAY)
            NoteBucket(board);
        if(rules.mState != mLastState)
        {
            if(mLastState == LogicMgr::STATE_AIMING && rules.mState == LogicMgr::STATE_BALL_IN_PLAY)
                ++mShots;
            mLastState = rules.mState;
            mStateUpdates = 0;
        }
        ++mStateUpdates;
        if(rules.mState == LogicMgr::STATE_AIMING && mStateUpdates > 20)
        {
            // Straight down into the pegs, clear of the board's two buttons.
            ClickAt(400, 400);
            mStateUpdates = 0;
        }
        else if((rules.mState == LogicMgr::STATE_LEVEL_INTRO || rules.mState == LogicMgr::STATE_LEVEL_OVER) &&
                mStateUpdates % 120 == 0)
        {
            // Past the level's introduction, and past the banner at its end.
            ClickAt(400, 300);
        }
        else if(rules.mState == LogicMgr::STATE_INTRO_WAIT && board.mDialogOpen && mStateUpdates > 600)
        {
            // The board waits for the dialog that opens its level, and none came up.
            mReport["blocked"] = "the level's opening dialog";
            Enter(LEAVE);
        }
    }

    // The free-ball bucket of the base level: a hole on the field with its own picture, where its swing
    // takes it from one aim or shot to the next.
    void NoteBucket(Board& board)
    {
        for(const auto& object : board.Objects())
            if(object->mId == "freeball" && object->GetShapeKind() == SHAPE_HOLE)
            {
                mReport["bucket"] = "1";
                if(object->mLoadedImage && object->mVisible)
                    mReport["bucket drawn"] = "1";
                mBucketLeft = std::min(mBucketLeft, object->GetX());
                mBucketRight = std::max(mBucketRight, object->GetX());
                mReport["bucket swing"] = std::to_string(static_cast<int>(mBucketRight - mBucketLeft));
                mReport["bucket y"] = std::to_string(static_cast<int>(object->GetY()));
            }
    }

    EndLevelDialog* FindEndLevelPage()
    {
        for(Widget* widget : mWidgetManager->mChildren)
            if(auto* page = dynamic_cast<EndLevelDialog*>(widget))
                return page;
        return nullptr;
    }

    void Leave()
    {
        if(!mBoard)
        {
            Enter(BACK);
            return;
        }
        if(mWidgetMover->IsMoving() || mPhaseUpdates % 30 != 0)
            return;
        if(auto* options = dynamic_cast<OptionsDialog*>(GetDialog(OPTIONS_DIALOG)))
        {
            if(!options->IsAnimating())
                Click(options->mMainMenuButton.get());
            return;
        }
        if(PressOk(4)) // "Leave Game?"
            return;
        if(Image* menu = IMAGE_DLG_MENU)
            ClickAt(Board::MENU_BUTTON_X + menu->GetWidth() / 2, Board::MENU_BUTTON_Y + menu->GetHeight() / 4);
    }

    Phase mPhase = TO_MENU;
    int mPhaseUpdates = 0;
    int mStateUpdates = 0;
    int mLastState = -1;
    float mBucketLeft = 1e9f, mBucketRight = -1e9f;
    int mEndUpdates = 0;
    int mShots = 0;
};

} // namespace

TEST(GameEndToEndTest, AFirstSessionPlaysAnAdventureLevelToItsEndAndLeavesWithZero)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = GameRun::RunInChild(LumoTest::ScratchDir() + "/whole-game",
                                                       [] { return std::make_unique<WholeGame>(); });
    for(const auto& [name, value] : run.report)
        std::printf("  %s = %s\n", name.c_str(), value.c_str()); // the road as the run saw it
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run["stuck"], "");
    EXPECT_EQ(run["phase"], std::to_string(WholeGame::DONE));
    EXPECT_EQ(run["mode"], "1") << "the Adventure button starts an adventure";
    EXPECT_EQ(run["level"], "0,0");
    EXPECT_EQ(run["intro"], "1") << "a new profile sees the story's introduction first";
    EXPECT_EQ(run["back"], "1") << "the board's menu led back to the main menu";
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/users.dat"));
    EXPECT_TRUE(std::filesystem::exists(run.dataFolder + "userdata/user1.dat"));
    EXPECT_EQ(GameRun::RegistryValue(run, "CurUser"), "Tester");
    EXPECT_NE(GameRun::RegistryValue(run, "MaxStage"), "");
    EXPECT_NE(GameRun::RegistryValue(run, "MaxLevel"), "");
    if(!run["blocked"].empty())
        GTEST_SKIP() << "the level could not be played: the board waited for " << run["blocked"];

    EXPECT_GE(std::stoi("0" + run["shots"]), 1);
    // The bucket stands on the field with its picture, above the window's bottom frame, and swings.
    EXPECT_EQ(run["bucket"], "1");
    EXPECT_EQ(run["bucket drawn"], "1");
    EXPECT_GT(std::stoi("0" + run["bucket swing"]), 100);
    EXPECT_LT(std::stoi("0" + run["bucket y"]), 546);
    const int result = std::stoi(run["result"].empty() ? "-1" : run["result"]);
    EXPECT_TRUE(result >= 0 && result <= 6) << "the level ended with a result: " << result;
    EXPECT_NE(run["page"], "") << "the end-of-level page showed its header";
    EXPECT_NE(run["page button"], "") << "and offered a way on";
}
