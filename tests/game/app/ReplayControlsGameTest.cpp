/*
 * Drives the running game through two instant replays and checks where the replay column stands,
 * whether it is redrawn with the board and whether it goes away. InstantReplayRun is a state
 * machine stepped after each game update: the current phase sends input, looks at what the game
 * made of it and moves on through Enter, which restarts the update count the phases time
 * themselves by. Findings go into mReport as strings, which the test compares once the child run
 * has ended. A phase that fails ends the run early, so the entries of later phases are then
 * missing.
 */
#include "ScriptedGameRun.h"
#include "common/TestEnv.h"
#include "game/data/ResourceBindings.h"
#include "game/board/Board.h"
#include "game/board/LogicMgr.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/ReplayDialog.h"
#include "graphics/Image.h"
#include "widgets/WidgetManager.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace Lumo;

namespace {

// The player's road to an instant replay and back: the first adventure level, one shot, the board's
// instant-replay button, the replay to its end, then out of it, once through the column's Done and once
// through Esc. Everything through the window's input.
class InstantReplayRun : public GameRun::ScriptedGame
{
public:
    enum Phase
    {
        TO_MENU,
        TO_BOARD,
        SHOOT,
        REPLAY,
        WATCH,
        LEAVE_BY_DONE,
        AGAIN,
        LEAVE_BY_ESC,
        FINISHED
    };


    // The game's own update comes first, so each step sees the state that update left. The count
    // is raised before the switch, so a phase's first step sees 1 and tests such as "== 30" are
    // met once per phase.
    void UpdateFrames() override
    {
        VexilorbApp::UpdateFrames();
        ++mPhaseUpdates;
        if(mPhaseUpdates > 6000)
        {
            // The number is the phase's place in the enum, so "2" means SHOOT. The phases from
            // REPLAY to LEAVE_BY_ESC end by their own, shorter counts; the ones before wait for
            // the game without a limit and rely on this one.
            mReport["stuck"] = std::to_string(mPhase);
            Shutdown();
            return;
        }
        switch(mPhase)
        {
        case TO_MENU:
            if(FirstRunToMainMenu("Tester", 30))
            {
                Click(mMainMenu->mButtons[0]);
                Enter(TO_BOARD);
            }
            break;
        case TO_BOARD:
            // The click is repeated every 60 updates, since one made too early may go unanswered.
            if(mIntroScreen && !mWidgetMover->IsMoving() && mPhaseUpdates % 60 == 0)
                Click(mIntroScreen);
            if(mBoard && !mIntroScreen && !mMainMenu && !mWidgetMover->IsMoving())
                Enter(SHOOT);
            break;
        case SHOOT:
            Shoot();
            break;
        case REPLAY:
        // Both replays share these steps: the button is clicked at update 30, the column is
        // recorded from update 61 on once it has stopped moving, and after 600 updates the run
        // gives up. Only the first replay is then watched to its end.
        case AGAIN:
            // The replay is asked for once the shot is over; the column then rises at the right edge.
            if(Controls() != nullptr && !Controls()->IsAnimating() && mPhaseUpdates > 60)
            {
                Record(mPhase == REPLAY ? "first" : "second");
                Enter(mPhase == REPLAY ? WATCH : LEAVE_BY_ESC);
            }
            else if(mPhaseUpdates == 30)
                ClickReplayButton();
            else if(mPhaseUpdates > 600)
            {
                mReport[mPhase == REPLAY ? "first" : "second"] = "not shown";
                // No expectation reads this entry; it is printed with the rest of the report to
                // explain a column that never came.
                mReport["why"] = "replaying " + std::to_string(mBoard->Rules().mReplaying) + " state " +
                                 std::to_string(mBoard->Rules().mState) + " snapshots " +
                                 std::to_string(mBoard->SnapshotCount());
                // FINISHED has no case of its own, so updates that still arrive after Shutdown do
                // nothing more.
                Enter(FINISHED);
                Shutdown();
            }
            break;
        case WATCH:
            // Whenever the board is to be drawn again (its frame over the column's place), so is the column.
            if(ReplayDialog* controls = Controls(); controls && mBoard && mBoard->mDirty)
            {
                ++mBoardRedraws;
                // Counts the redraws in which the column was not marked along with the board; a
                // single one makes the test fail.
                mColumnMissed += controls->mDirty ? 0 : 1;
                mReport["board redraws"] = std::to_string(mBoardRedraws);
                mReport["column left out"] = std::to_string(mColumnMissed);
            }
            // The shot runs to its end and the board says to press Done.
            if(mPhaseUpdates > 900)
            {
                ReplayDialog* controls = Controls();
                if(controls == nullptr || !controls->mDoneButton->mVisible)
                {
                    mReport["done"] = "no Done button";
                    Enter(FINISHED);
                    Shutdown();
                    break;
                }
                Click(controls->mDoneButton.get());
                Enter(LEAVE_BY_DONE);
            }
            break;
        case LEAVE_BY_DONE:
            if(mPhaseUpdates == 200)
            {
                mReport["after done"] = Left();
                Enter(AGAIN);
            }
            break;
        case LEAVE_BY_ESC:
            // Unlike Done, Esc is pressed at a fixed time, without waiting for the Done button to
            // show. The result is read 200 updates later, the same time that Done was given.
            if(mPhaseUpdates == 300)
            {
                AppTest::PushKey(mMainWindow, true, SDLK_ESCAPE, 0);
                AppTest::PushKey(mMainWindow, false, SDLK_ESCAPE, 0);
            }
            if(mPhaseUpdates == 500)
            {
                mReport["after esc"] = Left();
                Enter(FINISHED);
                Shutdown();
            }
            break;
        default:
            break;
        }
    }

private:
    void Enter(Phase phase)
    {
        mPhase = phase;
        mPhaseUpdates = 0;
    }

    ReplayDialog* Controls()
    {
        // Looked up afresh on each call, as the column comes and goes with the replay and a kept
        // pointer could outlive it.
        for(Widget* widget : mWidgetManager->mChildren)
            if(auto* controls = dynamic_cast<ReplayDialog*>(widget))
                return controls;
        return nullptr;
    }

    void ClickReplayButton()
    {
        Image* button = IMAGE_DLG_INSTANTREPLAY;
        // Without the picture a 40 pixel cell is assumed, so the click lands 20 pixels in from the
        // button's corner.
        const int h = button != nullptr ? button->GetCellHeight() : 40;
        ClickAt(Board::REPLAY_BUTTON_X + (button != nullptr ? button->GetCellWidth() : 40) / 2,
                Board::REPLAY_BUTTON_Y + h / 2);
    }

    void Shoot()
    {
        if(!mBoard)
            return;
        LogicMgr& rules = mBoard->Rules();
        // Notices on the way (the first level's tip) are answered as the player does.
        for(int id = 0; id < 64; ++id)
            if(auto* dialog = dynamic_cast<VexilDialog*>(GetDialog(id)))
            {
                if(!dialog->IsAnimating() && dialog->mYesButton && mPhaseUpdates % 30 == 0)
                    Click(dialog->mYesButton.get());
                return;
            }
        if(mWidgetMover->IsMoving() || mBoard->IsPaused())
            return;
        // Fires at update 60, 180, 300 and so on until the ball is seen in play. mInFlight then
        // stays set, which blocks a second shot and tells the aiming after the shot from the
        // aiming before it: only the former leads on to REPLAY.
        if(rules.mState == LogicMgr::STATE_AIMING && !mInFlight && mPhaseUpdates % 120 == 60)
            ClickAt(400, 400);
        else if((rules.mState == LogicMgr::STATE_LEVEL_INTRO) && mPhaseUpdates % 120 == 0)
            ClickAt(400, 300);
        else if(rules.mState == LogicMgr::STATE_BALL_IN_PLAY)
            mInFlight = true;
        else if(mInFlight && rules.mState == LogicMgr::STATE_AIMING)
            Enter(REPLAY);
    }

    // Where the column stands, whether it lies inside the window, and whether the board is above it.
    void Record(const std::string& name)
    {
        ReplayDialog* controls = Controls();
        const auto& children = mWidgetManager->mChildren;
        // The position in the child list serves as height: a widget later in the list lies above
        // an earlier one.
        const auto at = [&](const Widget* widget) {
            return std::distance(children.begin(), std::find(children.begin(), children.end(), widget));
        };
        bool buttonsInside = true;
        for(const VexilButton* button : {controls->mReplayButton.get(), controls->mSaveButton.get(),
                                         controls->mDoneButton.get()})
            buttonsInside = buttonsInside && button->mX >= 0 && button->mX + button->mWidth <= controls->mWidth;
        mReport[name] = std::to_string(controls->mX) + "," + std::to_string(controls->mY) + "," +
                        std::to_string(controls->mWidth) + "," + std::to_string(controls->mHeight);
        // For the expected place, 726 + 72 = 798 stays within the 800 pixels.
        mReport[name + " inside"] = controls->mX >= 0 && controls->mY >= 0 && controls->mX + controls->mWidth <= 800 &&
                                            controls->mY + controls->mHeight <= 600 && buttonsInside
                                        ? "1"
                                        : "0";
        mReport[name + " shown"] = controls->mVisible && at(controls) > at(mBoard) ? "1" : "0";

    }

    // Out of the replay: the board plays on, the column has gone.
    std::string Left()
    {
        const bool replaying = mBoard && mBoard->Rules().mReplaying;
        return std::string(replaying ? "replaying" : "playing") + (Controls() != nullptr ? ", column up" : "");
    }

    Phase mPhase = TO_MENU;
    int mPhaseUpdates = 0;
    bool mInFlight = false;
    int mBoardRedraws = 0;
    int mColumnMissed = 0;
};

} // namespace

TEST(ReplayControlsGameTest, AfterAnInstantReplayTheColumnStandsInTheWindowAndDoneOrEscLeadsBackToTheGame)
{
    if(!GameRun::HasDataSet())
        GTEST_SKIP() << "the data set is not built";
    const GameRun::RunResult run = GameRun::RunInChild(LumoTest::ScratchDir() + "/instant-replay",
                                                       [] { return std::make_unique<InstantReplayRun>(); });
    // Printed before the checks, so that "why" and "done", which no expectation reads, show up in
    // the output of a failed run.
    for(const auto& [name, value] : run.report)
        std::printf("  %s = %s\n", name.c_str(), value.c_str());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run["stuck"], "");
    // Placed as the board places it: 72 wide at x 726, its bottom on the window's.
    const std::string place = run["first"];
    ASSERT_NE(place, "not shown");
    EXPECT_EQ(place.substr(0, 4), "726,");
    EXPECT_NE(place.find(",72,"), std::string::npos) << place;
    EXPECT_EQ(run["first inside"], "1") << "the column and its buttons lie inside the 800 x 600 window";
    EXPECT_EQ(run["first shown"], "1") << "above the board";
    // An empty value means the board was never seen redrawing, and the count of missed redraws
    // would then have nothing behind it.
    EXPECT_NE(run["board redraws"], "");
    EXPECT_EQ(run["column left out"], "0") << "drawn again over the board's frame whenever the board redraws";
    EXPECT_EQ(run["after done"], "playing");
    // Compares x, y, width and height at once, as both are kept in one string.
    EXPECT_EQ(run["second"], place) << "the second replay's column stands where the first did";
    EXPECT_EQ(run["second shown"], "1");
    EXPECT_EQ(run["after esc"], "playing");
}
