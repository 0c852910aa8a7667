/*
 * Plays whole flows of the game through the real application, Board and dialogs: a test starts a
 * Board in some mode, lets time pass, ends the level through the rules, then checks which dialog
 * or screen follows each button. Time moves only when a test runs updates itself, so a check
 * placed straight after a button call sees the state before any slide has advanced. The helpers
 * all work on the one application object of the fixture, and starting a new Board replaces the one
 * before it. Tests that load levels by stage and number write the level files first, then set the
 * application's stage and level, then start the level.
 */
#include "AppFlowFixture.h"
#include "game/data/HighScoreMgr.h"
#include "game/data/LevelInfo.h"
#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/data/TrophyMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/board/Character.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/fx/VexilButton.h"
#include "game/fx/WidgetMover.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/screens/BoardDialogFactory.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/LevelFileDialog.h"
#include "game/screens/ReplayDialog.h"
#include "game/screens/ReplayFileDialog.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/SlotMachineDialog.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/StageDialog.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace Lumo;

namespace {

// The game application with the real screens and Board dialogs, with stand-in art of the real sizes; a
// Board's level is ended through its rules.
class BoardDialogsFlowTest : public AppFlowTest::AppFlowFixture
{
protected:
    // The order matters: the application must exist before its screen host can be asked for, and
    // the real factory then replaces the plain widgets that MakeApp installed. The profile comes
    // last because it is created by the application's own profile manager.
    void SetUp() override
    {
        MakeApp();
        mApp->SetScreenFactory(std::make_unique<ScreenFactory>(mApp->GetScreenHost()));
        MakeProfile("Ada");
        mApp->mHasFocus = true;
    }

    // A game of the mode on a new Board, standing in place, past its intro.
    Board& StartBoard(int mode)
    {
        // The mode is set before StartGame, so that the application already stands in it when it
        // builds the Board.
        mApp->mGameMode = mode;
        mApp->StartGame(false);
        // The Board before goes, and the dialogs it kept with it.
        mApp->mWidgetMover->Clear();
        // After this a Board reference from an earlier StartBoard must no longer be used. Take
        // what is needed from the old Board, such as its replay bytes, before starting the next
        // one.
        mApp->ProcessSafeDeleteList();
        Board& board = *mApp->mBoard;
        board.mMode = mode;
        board.FinishIntroCurves();
        return board;
    }
    // Updates of the application's widgets (the Board and the dialogs over it) and of the screen slider.
    void Run(int updates)
    {
        for (int i = 0; i < updates; ++i) {
            // One pass is one frame: first the counter, then the widgets, then the slides. The
            // safe-delete list is not emptied here, so a test that needs removed screens really
            // gone calls ProcessSafeDeleteList itself.
            ++mApp->mUpdateCount;
            mApp->mWidgetManager->UpdateFrame();
            mApp->mWidgetMover->Update();
        }
    }
    // The rules end the level; the page comes once the level-over pause has run and the scores are shown.
    EndLevelDialog* FinishLevel(Board& board)
    {
        // Showing the scores at once spares the wait for their count-up. The wait for the page is
        // bounded to 200 updates, so a page that never comes gives null instead of a hang, and
        // callers must check for it.
        board.Rules().LevelOver();
        board.Hud().ShowScoresNow();
        for (int i = 0; i < 200 && Page() == nullptr; ++i)
            Run(1);
        return Page();
    }
    // Looks through the widgets in the manager and returns the first of the type. Unlike
    // GetDialog, which loses a dialog as soon as it is answered, this still finds one that is
    // sliding away.
    template <typename T> T* Find()
    {
        for (Widget* widget : mApp->mWidgetManager->mChildren)
            if (auto* found = dynamic_cast<T*>(widget))
                return found;
        return nullptr;
    }
    EndLevelDialog* Page() { return Find<EndLevelDialog>(); }
    ReplayDialog* Controls() { return Find<ReplayDialog>(); }
    // Runs until the dialog stands still, for at most 100 updates. The dialog is read again after
    // each update, so this is for dialogs coming in: one that closes may delete itself at the end
    // of its slide and leave the pointer dangling.
    void SettleSlides(VexilDialog* dialog)
    {
        for (int i = 0; i < 100 && dialog->IsAnimating(); ++i)
            Run(1);
    }
    // A click on the Board's instant-replay button as the widget manager gives it (-1: the right button).
    void ClickReplayButton(int clickCount)
    {
        // The point lies five pixels inside the button's corner. The click goes through the widget
        // manager rather than straight to the Board, so it also depends on the button being usable
        // and on no other widget lying over it.
        const int x = Board::REPLAY_BUTTON_X + 5, y = Board::REPLAY_BUTTON_Y + 5;
        mApp->mWidgetManager->MouseMove(x, y);
        mApp->mWidgetManager->MouseDown(x, y, clickCount);
        mApp->mWidgetManager->MouseUp(x, y, clickCount);
    }
    // A level over with its page up and the shots stored, the instant-replay button usable.
    EndLevelDialog* FinishLevelWithShots(Board& board, int shots)
    {
        EndLevelDialog* page = FinishLevel(board);
        if (page == nullptr)
            return nullptr;
        // The page settles before the shots are stored, and the one update after them lets the
        // Board take notice of them before a test clicks the replay button.
        SettleSlides(page);
        for (int i = 0; i < shots; ++i)
            board.PushSnapshot();
        Run(1);
        return page;
    }
    // Level files with a peg for the first stage, so their intro runs to the first turn. The Board reads
    // them from the working folder.
    void WriteLevels()
    {
        // The working folder must change before a Board loads a level, since the level paths are
        // relative. TearDown puts the old folder back.
        WorkInFolder();
        RefPtr<Ball> peg(new Ball(true));
        peg->SetPosition(300.0f, 300.0f);
        peg->SetPeg(true);
        const std::vector<uint8_t> level = LevelFile::Write({RefPtr<PhysObj>(peg.Get())});
        // The base file is a valid level without objects. The five files written after it, s0l0 to
        // s0l4, all hold the same single peg, so tests may pick any level of the first stage.
        const std::vector<uint8_t> base = LevelFile::Write({});
        Write("levels/_base.dat", std::string(base.begin(), base.end()));
        for (int l = 0; l < 5; ++l)
            Write("levels/s0l" + std::to_string(l) + ".dat", std::string(level.begin(), level.end()));
    }
    // A game of the mode on a new Board with the application's current level loaded and its intro begun.
    Board& StartLevel(int mode)
    {
        // StartBoard leaves the Board past its intro, and starting the level afterwards begins a
        // new one. The caller sets the application's stage and level index beforehand, because
        // they choose the level that is loaded.
        Board& board = StartBoard(mode);
        board.StartLevel(false);
        return board;
    }
    // The Board's intro runs until the level's dialog opens (or the first turn begins without one).
    template <typename T> T* RunToDialog(Board& board, int id)
    {
        // Three things end the wait: the dialog is up, the first turn has begun, or 400 updates
        // have passed. In the last two cases there is no such dialog and the result is null, which
        // is how a test shows that a level starts without one.
        for (int i = 0; i < 400 && mApp->GetDialog(id) == nullptr && board.Rules().mState != LogicMgr::STATE_AIMING; ++i)
            Run(1);
        return dynamic_cast<T*>(mApp->GetDialog(id));
    }
    CharacterDialog* RunToCharacterDialog(Board& board)
    {
        return RunToDialog<CharacterDialog>(board, CharacterDialog::CHARACTER_DIALOG_ID);
    }
    // Whether the first turn begins once the balls have filled the tube.
    bool RunToFirstTurn(Board& board)
    {
        // Runs only while the rules wait in the intro. If the first turn has already begun, as
        // after a RunToDialog that found no dialog, no update runs and the answer is true at once.
        // Any other state, or 600 updates without a change, gives false.
        for (int i = 0; i < 600 && board.Rules().mState == LogicMgr::STATE_INTRO_WAIT; ++i)
            Run(1);
        return board.Rules().mState == LogicMgr::STATE_AIMING;
    }
    // The Board goes as it does when the player leaves for the menu.
    void LeaveBoard()
    {
        // The first emptying of the delete list frees the Board, and the 30 updates then show that
        // nothing left behind still reaches it. Clearing the mover ends slides still under way,
        // and the second emptying takes what that released.
        mApp->ShowMainMenu();
        mApp->ProcessSafeDeleteList();
        Run(30);
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // test runs on with the failure recorded.
        ASSERT_EQ(mApp->mBoard, nullptr);
    }
    // A button that is absent or hidden reads as "-", so that a table of expected labels can state
    // "no button here" as plain text.
    static std::string Label(DialogButton* button) { return button && button->mVisible ? button->mLabel : "-"; }

    // As a member it is built before SetUp makes the application, and it outlives it, because
    // TearDown resets the application before the fixture's members are destroyed.
    LumoTest::SkinHandles mHandles;
};

TEST_F(BoardDialogsFlowTest, AFinishedLevelBringsItsPageDownOverTheField)
{
    // Each row is a mode with what its page must show: the expected type, which is also the
    // Board's end result, then the header, the labels of the three buttons with "-" for one that
    // is not there, and the width.
    struct Case
    {
        const char* name;
        int mode;
        bool duel;
        int type;
        const char* header;
        const char* no;
        const char* yes;
        const char* extra;
        int width;
    } cases[] = {
        {"quick play", 2, false, 1, "Level Complete!", "Replay Level", "Main Menu", "Play New Level", 440},
        {"adventure", 1, false, 0, "Level Complete!", "Next Level", "-", "-", 440},
        {"duel", 3, true, 1, "Results", "Replay Level", "Main Menu", "Play New Level", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mApp->mStageIndex = 0;
        mApp->mLevelIndex = 2;
        Board& board = StartBoard(c.mode);
        board.Rules().mTwoPlayers = c.duel;
        board.Rules().mScore = {120000, 30000};
        // The rules are ended here once by hand so that the next check can look before any update
        // has run. FinishLevel then ends them again and does the waiting.
        board.Rules().LevelOver();
        EXPECT_EQ(Page(), nullptr) << "the page waits for the level-over pause";
        EndLevelDialog* page = FinishLevel(board);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->mType, c.type);
        EXPECT_EQ(board.EndLevelResult(), c.type);
        EXPECT_EQ(page->mDialogHeader, c.header);
        EXPECT_EQ(Label(page->mNoButton.get()), c.no);
        EXPECT_EQ(Label(page->mYesButton.get()), c.yes);
        EXPECT_EQ(page->mExtraRow ? page->mExtraButton->mLabel : std::string("-"), c.extra);
        // Centred, at its preferred height, dropping in from above.
        EXPECT_EQ(page->mWidth, c.width);
        EXPECT_EQ(page->mX, (800 - c.width) / 2);
        EXPECT_EQ(page->mHeight, page->GetPreferredHeight(c.width));
        EXPECT_TRUE(page->IsAnimating());
        // Read while the page is still moving, so that the position it comes to rest at can be
        // compared with the target it announced.
        const int target = page->mSlideTarget;
        // The page is centred in the 600 high window, but its top stays at 55 or lower on the
        // screen and its bottom at 590 or higher, the bottom limit winning. A height of 400 gives
        // 100; 500 gives 50, raised to 55; 540 gives 30, raised to 55 and then cut to 50.
        EXPECT_EQ(target, std::min(std::max((600 - page->mHeight) / 2, 55), 590 - page->mHeight));
        EXPECT_LT(page->mY, target);
        SettleSlides(page);
        EXPECT_EQ(page->mY, target);
        mApp->ShowMainMenu();
        mApp->ProcessSafeDeleteList();
        Run(30);
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
        EXPECT_EQ(Page(), nullptr) << "the page goes with its board";
    }
}

TEST_F(BoardDialogsFlowTest, ThePagesButtonsLeadOn)
{
    // Quick play: "Replay Level" starts the level again, the page sliding away.
    Board& board = StartBoard(2);
    EndLevelDialog* page = FinishLevel(board);
    ASSERT_NE(page, nullptr);
    SettleSlides(page);
    // Counted just before the press, so the checks measure what the button adds and not how many
    // levels the Board had started until then.
    const int started = board.mLevelsStarted;
    page->ButtonReleased(Dialog::ID_NO);
    EXPECT_EQ(board.mLevelsStarted, started + 1);
    EXPECT_NE(board.Rules().mState, LogicMgr::STATE_LEVEL_OVER);
    EXPECT_TRUE(page->mClosing) << "the page slides away over the new level";
    // On an open page this button leads to the main menu, as the loop below shows, so a closing
    // page must ignore it. The pointer is still good because no update has run since the first
    // press and the slide has not ended.
    page->ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(board.mLevelsStarted, started + 1) << "a second press does nothing";

    // "Play New Level" goes to the level screen, "Main Menu" to the menu; the Board goes either way.
    for (int id : {static_cast<int>(EndLevelDialog::EXTRA_ID), static_cast<int>(Dialog::ID_YES)}) {
        SCOPED_TRACE(id);
        // Each pass needs a new Board with a page of its own, because both buttons take the Board
        // away.
        page = FinishLevel(StartBoard(2));
        ASSERT_NE(page, nullptr);
        SettleSlides(page);
        page->ButtonReleased(id);
        EXPECT_TRUE(id == EndLevelDialog::EXTRA_ID ? mApp->mLevelScreen != nullptr : mApp->mMainMenu != nullptr);
        EXPECT_EQ(mApp->mBoard, nullptr);
    }

    // A challenge level passed: its continue button plays the challenge's next level.
    TrophyInfo challenge;
    challenge.mId = 7;
    challenge.mLevels = {"s0l0", "s0l1", "s0l2"};
    challenge.mScoreReset = true;
    mApp->mGameMode = 4;
    Board& fourth = StartBoard(4);
    fourth.mChallenge = &challenge;
    // The first of three levels, so there is a next one to lead on to: the continue button must
    // move this index from 0 to 1.
    fourth.mChallengeLevel = 0;
    page = FinishLevel(fourth);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->mType, EndLevelDialog::CHALLENGE_LEVEL_PASSED);
    SettleSlides(page);
    page->ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(fourth.mChallengeLevel, 1);
    EXPECT_EQ(page->mManager, nullptr) << "the page leaves at once";
    // The Board lives on until TearDown while the challenge is a local of this test, so the
    // Board's pointer to it is cleared before it goes out of scope.
    fourth.mChallenge = nullptr;
}

// Follows one column through its whole life: raised with a left click for the single shot, paused
// and fast-forwarded, tucked away, then raised again with a right click in its long form.
TEST_F(BoardDialogsFlowTest, TheInstantReplayButtonRaisesTheReplayColumnAndDoneTucksItAway)
{
    Board& board = StartBoard(2);
    EndLevelDialog* page = FinishLevelWithShots(board, 1);
    ASSERT_NE(page, nullptr);
    ClickReplayButton(1);
    ReplayDialog* controls = Controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(board.Rules().mReplaying);
    EXPECT_FALSE(page->IsVisible()) << "the page stands aside while the shot is replayed";
    EXPECT_FALSE(controls->mBrowsing);
    EXPECT_FALSE(controls->mNextButton->mVisible);
    EXPECT_TRUE(controls->mSaveButton->mVisible);
    EXPECT_TRUE(controls->mDoneButton->mVisible);
    // At the right edge with its bottom on the window's, rising from where only its top showed.
    EXPECT_EQ(controls->mX, 726);
    // With its left edge at 726 the column ends at 798, two pixels short of the 800 wide window.
    EXPECT_EQ(controls->mWidth, 72);
    EXPECT_EQ(controls->mHeight, controls->GetPreferredHeight(72));
    EXPECT_EQ(controls->mSlideTarget, 600 - controls->mHeight);
    // No update has run since the click, so the column still stands at its starting place, where
    // the slide begins.
    EXPECT_EQ(controls->mY, controls->TuckedY());
    SettleSlides(controls);
    EXPECT_EQ(controls->mY, 600 - controls->mHeight);

    // The column's buttons follow the Board's pause; the right button held on the field runs four steps.
    board.Pause(true);
    // The buttons go dead within the Pause call itself, with no update between. Their return is
    // checked after one update.
    EXPECT_FALSE(controls->mDoneButton->mMouseVisible);
    board.Pause(false);
    Run(1);
    EXPECT_TRUE(controls->mDoneButton->mMouseVisible);
    mApp->mWidgetManager->MouseMove(400, 300);
    mApp->mWidgetManager->MouseDown(400, 300, -1);
    // Taken after the button went down, so the difference covers exactly the one update made while
    // it is held: four steps of the Board for one frame.
    const int steps = board.mStepCounter;
    Run(1);
    EXPECT_EQ(board.mStepCounter - steps, 4);
    mApp->mWidgetManager->MouseUp(400, 300, -1);

    // The replay ends and the page returns within this call, while the column is still on its way
    // down. Only its leaving needs updates.
    controls->ButtonReleased(ReplayDialog::DONE_ID);
    EXPECT_FALSE(board.Rules().mReplaying);
    EXPECT_TRUE(page->IsVisible()) << "the page is back";
    for (int i = 0; i < 100 && Controls() != nullptr; ++i)
        Run(1);
    EXPECT_EQ(Controls(), nullptr) << "tucked away, the column leaves";
    // The column has left the widget manager but not been deleted, so it can still be read: it
    // ended its slide where it had started.
    EXPECT_EQ(controls->mY, controls->TuckedY());

    // The right button asks for the long column that steps through the shots.
    board.PushSnapshot();
    Run(1);
    ClickReplayButton(-1);
    controls = Controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->mBrowsing);
    EXPECT_TRUE(controls->mNextButton->mVisible);
    EXPECT_TRUE(controls->mPrevButton->mVisible);
    // Shots are counted from 0. With the one stored now there are two, so index 1 is the latest,
    // and browsing begins there.
    EXPECT_EQ(controls->mShotIndex, 1);
    EXPECT_EQ(controls->mHeight, controls->GetPreferredHeight(72));
}

TEST_F(BoardDialogsFlowTest, SaveOnTheReplayColumnWritesTheShotWatchedIntoTheReplayFolder)
{
    Board& board = StartBoard(2);
    ASSERT_NE(FinishLevelWithShots(board, 1), nullptr);
    ClickReplayButton(1);
    ReplayDialog* controls = Controls();
    ASSERT_NE(controls, nullptr);
    SettleSlides(controls);
    controls->ButtonReleased(ReplayDialog::SAVE_ID);
    auto* browser = dynamic_cast<ReplayFileDialog*>(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->mSaveMode);
    EXPECT_EQ(browser->mDialogHeader, "Save Replay");
    // The test keeps the suggested name, which is why the file it reads back further down is
    // Replay1.rplx.
    EXPECT_EQ(browser->GetNameText(), "Replay1");
    EXPECT_TRUE(board.IsPaused()) << "the Board waits behind the browser";
    EXPECT_EQ(browser->mSlideTarget, BoardDialogFactory::BROWSER_TOP) << "high over the shown Board";
    EXPECT_GE(browser->mWidth, BoardDialogFactory::BROWSER_WIDTH);
    SettleSlides(browser);

    browser->ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID), nullptr);
    EXPECT_FALSE(board.IsPaused());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(board.Services().ReadFile(mFolder + "userdata/replays/Replay1.rplx", bytes));
    // The checks below read up to byte 9, so a shorter file must stop the test here rather than be
    // read past its end.
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes[0], 82) << "the version";
    // The number of shots takes two bytes with the low one first: 1 and 0 give 0 << 8 | 1, which
    // is 1.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 1) << "one shot";
    EXPECT_TRUE(board.LoadReplayFile(mFolder + "userdata/replays/Replay1.rplx")) << "and it reads back";
}

TEST_F(BoardDialogsFlowTest, AReplayFilesLastShotEndsOnTheReplayBrowserWhichPlaysTheNextFile)
{
    Board& board = StartBoard(5);
    board.StartLevel(false);
    // Starting the level has begun a new intro after the one StartBoard finished, so it is
    // finished again here.
    board.FinishIntroCurves();
    ASSERT_TRUE(board.mReplayFileMode);
    // Two shots saved before, and a file that is no replay.
    board.PushSnapshot();
    board.PushSnapshot();
    const std::vector<uint8_t> two = board.WriteReplayBuffer();
    Write("userdata/replays/Two.rplx", std::string(two.begin(), two.end()));
    Write("userdata/replays/Bad.rplx", "no replay here, though long enough to be one");
    // The Board's own shots are dropped once they are in the file, so the two counted after
    // loading can only have come from it.
    board.ClearSnapshots(false);
    // A replay file opened through the browser plays its one shot to the level's end.
    board.ShowReplayDialog();
    ReplayDialog* controls = Controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->IsAnimating()) << "a replay file's column stands in place";
    EXPECT_FALSE(controls->mSaveButton->mVisible) << "a file's own shot is not saved again";
    // FinishLevel is of no use here because it waits for the page, and a replay file's level ends
    // on the browser instead. The same two calls are made by hand and the wait is for the browser.
    board.Rules().LevelOver();
    board.Hud().ShowScoresNow();
    for (int i = 0; i < 300 && mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID) == nullptr; ++i)
        Run(1);
    auto* browser = dynamic_cast<ReplayFileDialog*>(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->mSaveMode);
    EXPECT_EQ(browser->mDialogHeader, "Show Replay");
    EXPECT_EQ(browser->mNoButton->mLabel, "Main Menu") << "over a replay on the shown Board";
    EXPECT_TRUE(board.IsPaused());
    EXPECT_EQ(Page(), nullptr) << "a replay has no page of its own";
    SettleSlides(browser);

    // A damaged file is refused with a message and the browser stays.
    browser->mNameEdit->SetText("Bad");
    browser->ButtonReleased(Dialog::ID_YES);
    EXPECT_NE(browser->mManager, nullptr);
    auto* message = dynamic_cast<VexilDialog*>(mApp->GetDialog(ReplayFileDialog::MESSAGE_ID));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->mDialogHeader, "File Error");
    // The message is answered through the browser that opened it, under the message's own id. The
    // browser stays up and takes the next name.
    browser->DialogButtonReleased(ReplayFileDialog::MESSAGE_ID, Dialog::ID_OK);

    // A good one plays on the Board, stepping through its two shots from the first.
    browser->mNameEdit->SetText("Two");
    browser->ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID), nullptr);
    EXPECT_FALSE(board.IsPaused());
    EXPECT_EQ(board.SnapshotCount(), 2u);
    EXPECT_TRUE(board.Rules().mReplaying);
    // This is the column that was raised before the browser came up. Loading a file switches it to
    // its long form because there are two shots, and puts it back in the widget manager.
    EXPECT_TRUE(controls->mBrowsing);
    EXPECT_EQ(controls->mShotIndex, 0);
    EXPECT_NE(controls->mManager, nullptr);
    EXPECT_EQ(mApp->mProfile->mLastReplayName, "Two");

    // "Done" on a replay file's column goes back to the browser, whose "Main Menu" leaves.
    SettleSlides(controls);
    controls->ButtonReleased(ReplayDialog::DONE_ID);
    browser = dynamic_cast<ReplayFileDialog*>(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID));
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->mSaveMode);
    SettleSlides(browser);
    browser->ButtonReleased(Dialog::ID_NO);
    EXPECT_EQ(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID), nullptr);
    EXPECT_NE(mApp->mMainMenu, nullptr);
    EXPECT_EQ(mApp->mBoard, nullptr);
}

// The same entry is taken twice, cancelled first and then played. Cancelling removes the hidden
// Board, and the second pass opens the menu and browser again to get a new one.
TEST_F(BoardDialogsFlowTest, TheMenusReplaysEntryBrowsesOverAHiddenBoardAndPlaysThePickedFile)
{
    Board& source = StartBoard(2);
    source.PushSnapshot();
    // The bytes are taken while this Board is alive. The first pass of the loop goes to the menu
    // and frees it, so the reference is of no use from then on.
    const std::vector<uint8_t> one = source.WriteReplayBuffer();
    Write("userdata/replays/Best.rplx", std::string(one.begin(), one.end()));
    mApp->mProfile->FlagHintShown(9);
    for (bool play : {false, true}) {
        SCOPED_TRACE(play ? "play" : "cancel");
        mApp->ShowMainMenu();
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
        mApp->StartReplayBrowsing();
        auto* browser = dynamic_cast<ReplayFileDialog*>(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID));
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(mApp->mBoard, nullptr);
        Board& board = *mApp->mBoard;
        EXPECT_FALSE(board.mVisible);
        EXPECT_EQ(browser->mNoButton->mLabel, "Cancel") << "over the menu, not over a replay";
        SettleSlides(browser);
        if (!play) {
            browser->ButtonReleased(Dialog::ID_NO);
            EXPECT_EQ(mApp->mBoard, nullptr) << "the hidden Board goes with the menu";
            continue;
        }
        browser->mNameEdit->SetText("Best");
        browser->ButtonReleased(Dialog::ID_YES);
        EXPECT_EQ(mApp->GetDialog(ReplayFileDialog::REPLAY_FILE_DIALOG_ID), nullptr);
        // The reference was taken while the Board was hidden, so this shows that picking a file
        // reveals that same Board and does not build another.
        EXPECT_TRUE(board.mVisible);
        EXPECT_EQ(mApp->mMainMenu, nullptr);
        EXPECT_TRUE(board.Rules().mReplaying);
        ReplayDialog* controls = Controls();
        ASSERT_NE(controls, nullptr);
        EXPECT_FALSE(controls->mBrowsing) << "a single shot";
        EXPECT_FALSE(controls->mSaveButton->mVisible) << "the player's own file is not saved again";
    }
}

TEST_F(BoardDialogsFlowTest, AReplayHandedInFromOutsidePlaysWithTheColumnStandingAndSaveOffered)
{
    Board& board = StartBoard(2);
    board.PushSnapshot();
    board.PushSnapshot();
    const std::vector<uint8_t> file = board.WriteReplayBuffer();
    // The replay is written from a Board of this test, which then goes. The application is left
    // with nothing but the path, as it would be for a file from elsewhere.
    mApp->mReplayPath = Write("shared.rplx", std::string(file.begin(), file.end()));
    mApp->ShowMainMenu();
    mApp->ProcessSafeDeleteList();
    mApp->PlayReplayFile(true);
    ASSERT_NE(mApp->mBoard, nullptr);
    EXPECT_TRUE(mApp->mBoard->mReplayFileMode);
    ReplayDialog* controls = Controls();
    ASSERT_NE(controls, nullptr);
    EXPECT_FALSE(controls->IsAnimating());
    EXPECT_EQ(controls->mY, 600 - controls->mHeight);
    EXPECT_TRUE(controls->mFromFile);
    EXPECT_TRUE(controls->mBrowsing) << "two shots to step through";
    // The contrast to a file picked in the browser, whose column has no save button: only the way
    // the replay came in differs.
    EXPECT_TRUE(controls->mSaveButton->mVisible) << "a friend's replay may be kept";
}

TEST_F(BoardDialogsFlowTest, QuickPlaysLevelBrowserPlaysTheNamedLevelOrCancelsToTheMenu)
{
    mApp->ShowMainMenu();
    mApp->StartQuickPlayGame();
    auto* browser = dynamic_cast<LevelFileDialog*>(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID));
    ASSERT_NE(browser, nullptr);
    ASSERT_NE(mApp->mBoard, nullptr);
    EXPECT_FALSE(mApp->mBoard->mVisible);
    EXPECT_TRUE(mApp->mBoard->IsPaused());
    EXPECT_EQ(browser->mDialogHeader, "Load Level");
    SettleSlides(browser);
    browser->ButtonReleased(Dialog::ID_NO);
    EXPECT_EQ(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID), nullptr);
    EXPECT_EQ(mApp->mBoard, nullptr) << "back to the menu without the hidden Board";
    EXPECT_NE(mApp->mMainMenu, nullptr);

    RefPtr<Ball> peg(new Ball(true));
    peg->SetPosition(300.0f, 300.0f);
    peg->SetPeg(true);
    const std::vector<uint8_t> level = LevelFile::Write({RefPtr<PhysObj>(peg.Get())});
    Write("levelpacks/castle.dat", std::string(level.begin(), level.end()));
    mApp->StartQuickPlayGame();
    browser = dynamic_cast<LevelFileDialog*>(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID));
    ASSERT_NE(browser, nullptr);
    SettleSlides(browser);
    // Just the bare name is typed. The folder and the extension are added by the browser, as the
    // full path checked below shows.
    browser->mNameEdit->SetText("castle");
    browser->ButtonReleased(Dialog::ID_YES);
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID), nullptr);
    EXPECT_TRUE(board->mVisible);
    EXPECT_FALSE(board->IsPaused());
    // The file is found under the application's data folder, which MakeApp points at the test's
    // folder. The working folder is left alone in this test.
    EXPECT_EQ(board->mLevelPath, mFolder + "levelpacks/castle.dat");
    EXPECT_TRUE(board->mKeepLevelPath) << "later levels of the game play the same file";
    // The level file holds one peg, so a Board with objects shows that the file was really loaded
    // and not just named.
    EXPECT_FALSE(board->Objects().empty());

    // A Board that goes while its browser is up takes the browser with it.
    mApp->ShowMainMenu();
    mApp->StartQuickPlayGame();
    ASSERT_NE(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID), nullptr);
    mApp->ShowMainMenu();
    mApp->mWidgetMover->Clear();
    mApp->ProcessSafeDeleteList();
    EXPECT_EQ(mApp->GetDialog(LevelFileDialog::LEVEL_FILE_DIALOG_ID), nullptr);
}

TEST_F(BoardDialogsFlowTest, ANewHighScoreTakesTheNameTypedForIt)
{
    Board& board = StartBoard(2);
    board.mLevelPath = "levels/s0l0.dat";
    board.Rules().mPlayerName[0] = "Ada";
    board.Rules().mScore[0] = 2000000;
    // The level's score target was reached: its banner waits for a click, and the click brings the page
    // without waiting for the display's count-up.
    board.Rules().LevelOver();
    ASSERT_TRUE(board.Rules().mEndBannerShown);
    // FinishLevel gives a page up to 200 updates and hurries the scores along. Here 150 pass
    // without a page, so what follows is owed to the click.
    Run(150);
    EXPECT_EQ(Page(), nullptr);
    mApp->mWidgetManager->MouseMove(400, 300);
    Run(1);
    mApp->mWidgetManager->MouseDown(400, 300, 1);
    mApp->mWidgetManager->MouseUp(400, 300, 1);
    Run(3);
    EndLevelDialog* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->mHighScores) << "quick play shows the level's top ten";
    ASSERT_NE(page->mScoreList, nullptr);
    board.OpenNameEntryDialog("Ada");
    auto* entry = dynamic_cast<EditDialog*>(mApp->GetDialog(BoardDialogFactory::NAME_ENTRY_DIALOG_ID));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText(), "Ada");
    // A name other than the one offered, so the count further down cannot be met by the entry as
    // it stood before.
    entry->SetText("Bea");
    // The answer goes to the application under the dialog's id, not to the dialog. The application
    // passes it on until the name reaches the list the page shows.
    mApp->DialogButtonReleased(BoardDialogFactory::NAME_ENTRY_DIALOG_ID, Dialog::ID_YES);
    EXPECT_EQ(mApp->GetDialog(BoardDialogFactory::NAME_ENTRY_DIALOG_ID), nullptr);
    // Both conditions count: an entry must be new and carry the typed name. Exactly one means that
    // the score just made was renamed and no other with it.
    const auto named = std::count_if(page->mScoreList->begin(), page->mScoreList->end(),
                                     [](const HighScoreEntry& e) { return e.mNew && e.mName == "Bea"; });
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(std::filesystem::exists(mFolder + "userdata/highscores.dat")) << "the lists are saved";
}

TEST_F(BoardDialogsFlowTest, AnAdventureLevelWithATextOpensTheStageDialogWhoseOkStartsPlay)
{
    WriteLevels();
    mApp->mProfile->mDuelRulesPending = false;
    // A level of the adventure's own stages, then one of a level pack in quick play, which leads on to the
    // choice of character.
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "level pack" : "adventure");
        mApp->mStageIndex = 0;
        mApp->mLevelIndex = 3;
        Board& board = StartLevel(pack ? 2 : 1);
        LevelInfo* level = mApp->GetCurrentLevelInfo();
        ASSERT_NE(level, nullptr);
        // The text is set after the level has started and still shows, because the dialog is
        // opened later in the intro. It must be in place before the updates run.
        level->mDialogText = "Pegs glow before they go.";
        level->mFromLevelPack = pack;
        // A level pack names the stage whose character speaks, here 1. With -1 the level's own
        // stage is taken, which is 0 in this test, and the dialog's stage below is checked against
        // both.
        level->mSpeakerStage = pack ? 1 : -1;
        auto* stage = RunToDialog<StageDialog>(board, StageDialog::STAGE_DIALOG_ID);
        ASSERT_NE(stage, nullptr);
        EXPECT_EQ(stage->mStage, pack ? 1 : 0);
        EXPECT_EQ(stage->mOpenCharacterDialogAfter, pack);
        EXPECT_EQ(stage->mX, (800 - stage->mWidth) / 2);
        EXPECT_EQ(stage->mSlideTarget, 100);
        EXPECT_EQ(stage->mHeight, stage->GetPreferredHeight(stage->mWidth));
        EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, stage);
        EXPECT_TRUE(board.mDialogOpen);
        Run(30);
        EXPECT_EQ(board.Rules().mState, LogicMgr::STATE_INTRO_WAIT) << "play waits for the dialog";

        SettleSlides(stage);
        stage->ButtonReleased(Dialog::ID_FOOTER);
        // The dialog is no longer known by its id as soon as it is answered, though the widget
        // itself is still sliding away and can be read.
        EXPECT_EQ(mApp->GetDialog(StageDialog::STAGE_DIALOG_ID), nullptr);
        EXPECT_TRUE(stage->mClosing);
        EXPECT_EQ(board.mStageDialogTicks, 20);
        auto* choice = dynamic_cast<CharacterDialog*>(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID));
        if (!pack) {
            EXPECT_EQ(choice, nullptr);
            EXPECT_FALSE(board.mDialogOpen);
            EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, &board);
            EXPECT_TRUE(RunToFirstTurn(board)) << "the first turn begins";
        } else {
            ASSERT_NE(choice, nullptr);
            EXPECT_TRUE(choice->IsAnimating()) << "the choice drops in after the text";
            EXPECT_TRUE(board.mDialogOpen);
            // The choice of character is left unanswered on purpose: play must go on waiting for
            // the second dialog as it did for the first, and LeaveBoard has to take it away still
            // open.
            Run(10);
            EXPECT_EQ(board.Rules().mState, LogicMgr::STATE_INTRO_WAIT);
        }
        // The level entry belongs to the application's stage data and not to the Board, so the
        // text would otherwise stay on it for the next pass.
        level->mDialogText.clear();
        LeaveBoard();
        EXPECT_EQ(Find<StageDialog>(), nullptr);
        EXPECT_EQ(Find<CharacterDialog>(), nullptr);
    }
}

TEST_F(BoardDialogsFlowTest, QuickPlayAndDuelStartOnTheChoiceOfCharacter)
{
    WriteLevels();
    mApp->mProfile->mDuelRulesPending = false;
    // The two layouts of the dialog: one player, and the wider, higher standing one for a duel.
    // The left edge follows from the width: 400 gives 200 and 520 gives 140.
    struct Case
    {
        const char* name;
        int mode;
        bool duel;
        int width;
        int top;
        const char* header;
    } cases[] = {
        {"quick play", 2, false, 400, 60, "Choose Character"},
        {"duel", 3, true, 520, 40, "Two Player Selection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mApp->mStageIndex = 0;
        mApp->mLevelIndex = 1;
        Board& board = StartLevel(c.mode);
        CharacterDialog* choice = RunToCharacterDialog(board);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->mDuel, c.duel);
        EXPECT_EQ(choice->mDialogHeader, c.header);
        EXPECT_EQ(choice->mWidth, c.width);
        EXPECT_EQ(choice->mX, (800 - c.width) / 2);
        EXPECT_EQ(choice->mHeight, choice->GetPreferredHeight(c.width));
        // The wait ends on the update that opened the dialog, when it may or may not be sliding
        // yet. Either its target or its place must be the expected top.
        EXPECT_EQ(choice->IsAnimating() ? choice->mSlideTarget : choice->mY, c.top);
        EXPECT_TRUE(board.mDialogOpen);
        SettleSlides(choice);
        EXPECT_EQ(choice->mY, c.top);
        Run(30);
        EXPECT_EQ(board.Rules().mState, LogicMgr::STATE_INTRO_WAIT) << "no turn while the choice is up";
        choice->ButtonReleased(Dialog::ID_FOOTER);
        EXPECT_EQ(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID), nullptr);
        EXPECT_FALSE(board.mDialogOpen);
        EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, &board);
        EXPECT_TRUE(RunToFirstTurn(board)) << "the game starts";
        LeaveBoard();
    }

    // An adventure below its third stage plays the stage's own character: no choice.
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 3;
    Board& adventure = StartLevel(1);
    // Null alone could also mean that the wait ran out. The next check rules that out by asking
    // for the first turn.
    EXPECT_EQ(RunToCharacterDialog(adventure), nullptr);
    EXPECT_TRUE(RunToFirstTurn(adventure));
}

TEST_F(BoardDialogsFlowTest, TheChosenCharacterTakesTheBoardAndTheDuelNamesAreKept)
{
    WriteLevels();
    PlayerInfo& profile = *mApp->mProfile;
    profile.mDuelRulesPending = false;
    profile.mHighestStage = 1;
    mApp->mLevelIndex = 1;
    Board& board = StartLevel(2);
    // A cast of twelve, each named by its number.
    board.Characters().ResetToDefault();
    std::vector<Character>& cast = board.Characters().mCharacters;
    // Every added entry is a copy of the first, so the characters would be alike but for the names
    // given next.
    cast.resize(12, cast.front());
    for (size_t i = 0; i < cast.size(); ++i)
        cast[i].mName = "C" + std::to_string(i);
    CharacterDialog* choice = RunToCharacterDialog(board);
    ASSERT_NE(choice, nullptr);
    SettleSlides(choice);
    // The board shows the character picked at once, before Play.
    const int second = CharacterByUnlockOrder(1);
    // The press alone changes the Board's character. The profile and the rules are looked at only
    // after Play, which is what hands the choice on to them.
    choice->ButtonPressed(1, 1);
    EXPECT_EQ(board.Characters().GetCurrentIndex(), second);
    // The names are "C" and the index, so "C3" says that the second character in the order of
    // unlocking stands at index 3 of the cast.
    EXPECT_EQ(choice->mBoard->GetCharacterName(second), "C3");
    choice->ButtonReleased(Dialog::ID_FOOTER);
    EXPECT_EQ(profile.mCharacter, second);
    EXPECT_EQ(board.Rules().mCharacter[0], second);
    EXPECT_TRUE(RunToFirstTurn(board));
    LeaveBoard();

    // A duel: the names typed are the players' names, and the next duel's dialog offers them again.
    const std::array<std::string, 2> typed[] = {{"Ada", "Bob"}, {"Cy", ""}};
    // Typing "Ada" and "Bob" stores an empty first name, because "Ada" is the profile's own, while
    // both names are used in play. Typing "Cy" and nothing stores "Cy" and the default "Player2",
    // and the players carry the same two names.
    const std::array<std::string, 2> stored[] = {{"", "Bob"}, {"Cy", "Player2"}};
    const std::array<std::string, 2> players[] = {{"Ada", "Bob"}, {"Cy", "Player2"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Board& duel = StartLevel(3);
        choice = RunToCharacterDialog(duel);
        ASSERT_NE(choice, nullptr);
        if (i == 1) {
            EXPECT_EQ(choice->mNames[1], "Bob") << "the name given last time";
        }
        SettleSlides(choice);
        // The names are put straight into the dialog, as if the name entry had already been
        // answered. Play then reads them from there.
        choice->mNames = typed[i];
        choice->ButtonReleased(Dialog::ID_FOOTER);
        EXPECT_EQ(profile.mDuelNames, stored[i]);
        EXPECT_EQ(duel.Rules().mPlayerName, players[i]);
        EXPECT_FALSE(duel.mDialogOpen);
        LeaveBoard();
    }
}

// Covers a Board that goes at two moments: with the dialog still open, and with it already
// answered but still sliding. The second is the delicate one, since the dialog then outlives the
// Board.
TEST_F(BoardDialogsFlowTest, ABoardThatGoesTakesItsCharacterAndStageDialogsWithIt)
{
    WriteLevels();
    mApp->mProfile->mDuelRulesPending = false;
    // Up, with the duel's name entry open over it.
    Board& duel = StartLevel(3);
    CharacterDialog* choice = RunToCharacterDialog(duel);
    ASSERT_NE(choice, nullptr);
    SettleSlides(choice);
    choice->ButtonReleased(CharacterDialog::EDIT_NAME2_ID);
    ASSERT_NE(mApp->GetDialog(CharacterDialog::NAME_DIALOG_ID), nullptr);
    LeaveBoard();
    EXPECT_EQ(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID), nullptr);
    EXPECT_EQ(mApp->GetDialog(CharacterDialog::NAME_DIALOG_ID), nullptr);
    EXPECT_EQ(Find<CharacterDialog>(), nullptr);

    // Still sliding away after its answer when the Board goes: its updates must not reach the Board.
    Board& quick = StartLevel(2);
    choice = RunToCharacterDialog(quick);
    ASSERT_NE(choice, nullptr);
    SettleSlides(choice);
    choice->ButtonReleased(Dialog::ID_FOOTER);
    ASSERT_TRUE(choice->mClosing);
    // LeaveBoard would clear the mover and end the slide, so the Board is removed by hand here and
    // the dialog stays behind in mid-slide.
    mApp->RemoveScreen(mApp->mBoard);
    mApp->mBoard = nullptr;
    mApp->ProcessSafeDeleteList();
    // Comparing the pointer comes first and proves the dialog still exists before the next check
    // reads from it.
    ASSERT_EQ(Find<CharacterDialog>(), choice);
    EXPECT_EQ(choice->mBoard, nullptr);
    // Enough updates for the slide to end, upon which the dialog deletes itself. The old pointer
    // is dangling from then on, so the check searches the manager again.
    Run(100);
    EXPECT_EQ(Find<CharacterDialog>(), nullptr) << "gone at the end of its slide";

    // The stage dialog, the same.
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 3;
    Board& adventure = StartLevel(1);
    mApp->GetCurrentLevelInfo()->mDialogText = "A text.";
    ASSERT_NE(RunToDialog<StageDialog>(adventure, StageDialog::STAGE_DIALOG_ID), nullptr);
    LeaveBoard();
    EXPECT_EQ(mApp->GetDialog(StageDialog::STAGE_DIALOG_ID), nullptr);
    EXPECT_EQ(Find<StageDialog>(), nullptr);
}

} // namespace

namespace {

// The lucky spin on the game's own Board: the real wheel comes up over the field, turns, stops on its
// own, slides away and hands the prize to the rules for the ball it was for.
TEST_F(BoardDialogsFlowTest, TheLuckySpinWheelComesUpStopsAndGivesItsPrize)
{
    Board& board = StartBoard(2);
    // The test keeps its own references to the ball and the peg until it ends, so both stay alive
    // for the whole time the wheel turns.
    RefPtr<Ball> ball(new Ball(false));
    ball->PlaceAt(300, 300);
    board.AddPhysObj(ball.Get());
    RefPtr<Ball> peg(new Ball(true));
    peg->SetPeg(true);
    peg->PlaceAt(320, 320);
    board.Rules().mGreensHitThisShot = 1;
    // Set to -1 so that any value from 0 up afterwards must have come from the prize. The wheel's
    // stop is not fixed by the test, hence a range from 0 to 2 and not one number.
    board.Rules().mPowerTimeA = -1;
    board.OpenSlotMachine(ball.Get(), peg.Get());
    auto* wheel = Find<SlotMachineDialog>();
    ASSERT_NE(wheel, nullptr);
    // A width of 300 starting at 250 ends at 550, which leaves the same 250 on the other side of
    // the 800 wide window.
    EXPECT_EQ(wheel->mX, 250);
    EXPECT_EQ(wheel->mY, 150);
    EXPECT_EQ(wheel->mWidth, 300);
    EXPECT_GT(wheel->mSpeed, 0.0f);
    // The wheel gets no input and must finish by itself. The bound of 3000 updates turns one that
    // never stops into a failed check instead of an endless loop.
    for (int i = 0; i < 3000 && Find<SlotMachineDialog>() != nullptr; ++i)
        Run(1);
    EXPECT_EQ(Find<SlotMachineDialog>(), nullptr);
    EXPECT_GE(board.Rules().mPowerTimeA, 0);
    EXPECT_LE(board.Rules().mPowerTimeA, 2);
    EXPECT_FALSE(board.Sounds().mMusicPaused);
}

} // namespace

// Behind a won adventure level's page the heads-up display shows the one score the page counts, the
// adventure's total, rising to its end: once the page has taken the score over it never falls back toward
// the level's score between frames.
TEST_F(BoardDialogsFlowTest, TheHudScoreBehindAWonAdventurePageCountsUpAlone)
{
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 2;
    mApp->mProfile->mAdventureScore = 70000;
    Board& board = StartBoard(1);
    board.Rules().mScore = {88150, 0};
    EndLevelDialog* page = FinishLevel(board);
    ASSERT_NE(page, nullptr);
    SettleSlides(page);
    const int total = page->mAdventureTotal;
    // The two scores alone make 158150. The total must be strictly greater, as the bonus comes on
    // top.
    ASSERT_GT(total, 70000 + 88150) << "the level's score and its try bonus are in the total";
    int last = board.Hud().mShownScore[0];
    int rises = 0, falls = 0;
    for (int i = 0; i < 600; ++i) {
        Run(1);
        const int shown = board.Hud().mShownScore[0];
        // Each comparison adds 1 or 0, so a frame in which the score stands still counts as
        // neither a rise nor a fall.
        rises += shown > last;
        falls += shown < last;
        last = shown;
    }
    // If the Board and the page both kept writing the score, it would drop again and again. One
    // drop is allowed for the moment the page takes over.
    EXPECT_LE(falls, 1) << "only the hand-over from the level's score to the total before it";
    // Rules out a display that jumps to the total in one go: the score has to climb over more than
    // ten frames.
    EXPECT_GT(rises, 10);
    EXPECT_EQ(last, total);
    EXPECT_EQ(page->mTotalShown, total);
}
