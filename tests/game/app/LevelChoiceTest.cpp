/*
 * Drives the real application without a display from the main menu into a level, and checks which
 * level is loaded, how the screens slide and when the dialogs come and go. The fixture writes
 * small level files whose peg counts tell them apart, then the tests click widgets through the
 * widget manager and step the game by hand. A step updates the game and then processes the
 * safe-delete list, so a screen that has been sent away can still be looked at until the next
 * step. Recording dialogs and borrowed button pictures stand in where the shipped ones cannot be
 * observed or have no size.
 */
#include "AppFlowFixture.h"
#include "game/fx/VexilButton.h"
#include "game/StandIns.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageInfo.h"
#include "game/board/LogicMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/LevelFile.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/LevelScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/StageDialog.h"
#include "graphics/MemoryImage.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Lumo;

namespace {

// One of the dialogs a board keeps, telling how it left the widget manager.
template <class View> struct RecordingDialog : View
{
    void RemoveFromManager() override
    {
        View::RemoveFromManager();
        mLeft = "removed";
    }
    void SlideOut() override
    {
        // The word is written after the base call, so "slid out" is what remains even if the
        // base's slide goes through RemoveFromManager on its way.
        View::SlideOut();
        mLeft = "slid out";
    }
    std::string mLeft;
};

// The board's dialogs as far as these tests look at them: how they went.
struct RecordingDialogs : LumoTest::StandInDialogs
{
    std::unique_ptr<ReplayDialogView> MakeReplayDialog(Board&) override { return Keep(mReplay); }
    std::unique_ptr<EndLevelDialogView> MakeEndLevelDialog(Board&) override { return Keep(mEndLevel); }
    // The caller gets the ownership and the factory keeps a plain pointer for the test. That
    // pointer is good only while the dialog lives, and the next board's dialog overwrites it.
    template <class View> std::unique_ptr<RecordingDialog<View>> Keep(RecordingDialog<View>*& kept)
    {
        auto dialog = std::make_unique<RecordingDialog<View>>();
        kept = dialog.get();
        return dialog;
    }
    RecordingDialog<LumoTest::StandInReplayDialog>* mReplay = nullptr;
    RecordingDialog<LumoTest::StandInEndLevelDialog>* mEndLevel = nullptr;
};

// The screens as the game ships them, with the board's dialogs recorded.
struct RecordingScreens : ScreenFactory
{
    using ScreenFactory::ScreenFactory;
    DialogFactory& GetBoardDialogs() override { return mDialogs; }
    RecordingDialogs mDialogs;
};

// The main menu's and the character choice's buttons take their size from their pictures, which a
// headless run has none of.
struct ButtonPictures
{
    // Points four global picture handles at one blank 220 by 128 image and remembers the old
    // values. Create it before the screens whose buttons are to be clicked, and keep it alive
    // while they are in use.
    ButtonPictures()
    {
        mPicture.Allocate(220, 128);
        for (Image** handle : {&IMAGE_MM_SOLO, &IMAGE_MM_DUEL, &IMAGE_DLG_PLAYBUTTON1, &IMAGE_DLG_PLAYBUTTON2}) {
            mHandles.push_back({handle, *handle});
            *handle = &mPicture;
        }
    }
    // The handles are global, so without this they would point into a destroyed object once the
    // test ends.
    ~ButtonPictures()
    {
        for (auto& [handle, old] : mHandles)
            *handle = old;
    }
    MemoryImage mPicture;
    std::vector<std::pair<Image**, Image*>> mHandles;
};

// Level s<S>l<L> holds 5 S + L + 1 pegs, so the count on the board names the level that was loaded. The
// files stand in the working folder, as the data set's do; each test has a folder of its own.
class LevelChoiceTest : public AppFlowTest::AppFlowFixture
{
protected:
    void SetUp() override
    {
        MakeApp();
        mApp->SetScreenFactory(std::make_unique<ScreenFactory>(mApp->GetScreenHost()));
        // The level paths below are relative, so the working folder has to be changed before the
        // files are written.
        WorkInFolder();
        std::filesystem::create_directories("levels");
        for (int s = 0; s < 2; ++s)
            for (int l = 0; l < 5; ++l) {
                std::vector<RefPtr<PhysObj>> pegs;
                // The count runs from 1 for s0l0 to 10 for s1l4, so no two files share one. Pegs
                // stand 40 apart from x = 60, which puts the tenth at 420.
                for (int i = 0; i < 5 * s + l + 1; ++i) {
                    RefPtr<Ball> peg(new Ball(true));
                    peg->SetRadius(10.0f);
                    peg->SetPosition(60.0f + 40.0f * static_cast<float>(i), 300.0f);
                    peg->SetPeg(true);
                    pegs.push_back(RefPtr<PhysObj>(peg.Get()));
                }
                const std::vector<uint8_t> bytes = LevelFile::Write(pegs);
                std::ofstream("levels/s" + std::to_string(s) + "l" + std::to_string(l) + ".dat", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            }
    }
    // Updates the game as its main loop does, until the screens stand still.
    void Settle()
    {
        for (int i = 0; i < 200 && mApp->mWidgetMover->IsMoving(); ++i)
            Step();
        // A fatal assertion leaves only this helper, not the test that called it, hence the
        // ASSERT_NO_FATAL_FAILURE around the calls.
        ASSERT_FALSE(mApp->mWidgetMover->IsMoving());
    }
    void Step()
    {
        mApp->UpdateFrames();
        // Widgets given up during the update are deleted here, after it has returned. Pointers to
        // a screen that was sent away must not be used past this point.
        mApp->ProcessSafeDeleteList();
    }
    // A left click at the middle of a widget, through the widget manager.
    void Click(Widget* widget)
    {
        // The point is worked out before the first event, as the click may send the widget away. A
        // 220 by 128 button at (100, 50) is pressed at (210, 114).
        const IntPoint at = widget->GetAbsPos();
        const int x = at.mX + widget->mWidth / 2;
        const int y = at.mY + widget->mHeight / 2;
        WidgetManager& manager = *mApp->mWidgetManager;
        manager.MouseMove(x, y);
        manager.MouseDown(x, y, 1);
        manager.MouseUp(x, y, 1);
    }
    PlayerInfo* MakeProgressedProfile(const std::string& name = "Ada")
    {
        PlayerInfo* profile = MakeProfile(name);
        // Both stages passed: every level is open in quick play and duel is unlocked.
        profile->mHighestStage = 2;
        profile->mAdventureStage = 2;
        profile->mDuelRulesPending = false;
        return profile;
    }

    // The screens as shipped, but with the board's dialogs recorded.
    RecordingScreens& RecordBoardDialogs()
    {
        auto screens = std::make_unique<RecordingScreens>(mApp->GetScreenHost());
        // Moving the unique_ptr leaves the object where it is, so the reference stays good until
        // another factory replaces this one.
        RecordingScreens& kept = *screens;
        mApp->SetScreenFactory(std::move(screens));
        return kept;
    }
};

TEST_F(LevelChoiceTest, SoloAndDuelGoFromTheMainMenuThroughTheLevelScreenToTheChosenLevel)
{
    struct Case
    {
        const char* what;
        int button;
        int mode;
        int page; // the quick-play page the profile stored last
        int slot;
    };
    const Case cases[] = {
        {"solo", MainMenu::SOLO, 2, 0, 3},
        {"duel", MainMenu::DUEL, 3, 1, 1},
    };
    ButtonPictures pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerInfo* profile = MakeProgressedProfile(c.what);
        // Stored before the menu is shown, so that the level screen opened from it comes up on
        // this page.
        profile->mLevelPage = c.page;
        profile->mDuelOption = true; // against the computer
        profile->mDuelDifficulty = 2;
        mApp->ShowMainMenu();
        ASSERT_NO_FATAL_FAILURE(Settle());
        MainMenu* menu = mApp->mMainMenu;
        ASSERT_NE(menu, nullptr);

        // The button array is indexed by position, not by the MainMenu constant: solo is at 1 and
        // duel at 2.
        Click(menu->mButtons[c.button == MainMenu::SOLO ? 1 : 2]);
        auto* levels = dynamic_cast<LevelScreen*>(mApp->mLevelScreen);
        ASSERT_NE(levels, nullptr) << "the mode opens the level screen, not a random level";
        EXPECT_EQ(mApp->mGameMode, c.mode);
        EXPECT_EQ(mApp->mBoard, nullptr);
        EXPECT_TRUE(SlidesOut(menu));
        EXPECT_EQ(levels->mPage, c.page);

        // A slot pressed while the screens slide is ignored.
        Click(levels->mSlotButtons[static_cast<size_t>(c.slot)]);
        EXPECT_EQ(mApp->mBoard, nullptr);
        ASSERT_NO_FATAL_FAILURE(Settle());
        Click(levels->mSlotButtons[static_cast<size_t>(c.slot)]);
        Board* board = mApp->mBoard;
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(mApp->mStageIndex, c.page);
        EXPECT_EQ(mApp->mLevelIndex, c.slot);
        EXPECT_EQ(board->mMode, c.mode);
        const std::string level = "levels/s" + std::to_string(c.page) + "l" + std::to_string(c.slot) + ".dat";
        EXPECT_EQ(board->mLevelPath, level);
        // Solo's page 0, slot 3 gives 4 pegs; the duel's page 1, slot 1 gives 5 + 1 + 1 = 7.
        EXPECT_EQ(board->Objects().size(), static_cast<size_t>(5 * c.page + c.slot + 1));
        EXPECT_EQ(mApp->mLevelScreen, nullptr);
        // The application has let go of the level screen, but no step has run since the click, so
        // the old pointer can still be asked for its slide.
        EXPECT_EQ(Slide(levels), 1) << "the level screen leaves to the left";
        EXPECT_EQ(Slide(board), 1) << "the board follows from that side";

        // The players are set up for the mode; after the intro the characters are chosen, then play starts.
        EXPECT_EQ(board->Rules().mTwoPlayers, c.mode == 3);
        EXPECT_EQ(board->Rules().mComputerPlayer[1], c.mode == 3);
        EXPECT_EQ(board->Rules().mComputerSkill[1], c.mode == 3 ? 10 : 0);
        CharacterDialog* choice = nullptr;
        for (int i = 0; i < 3000 && choice == nullptr; ++i) {
            Step();
            choice = dynamic_cast<CharacterDialog*>(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID));
        }
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->mDuel, c.mode == 3);
        EXPECT_TRUE(board->mDialogOpen);
        // The resting height can be checked, and the button hit, only once the dialog has stopped
        // moving.
        for (int i = 0; i < 200 && choice->IsAnimating(); ++i)
            Step();
        EXPECT_EQ(choice->mY, c.mode == 3 ? 40 : 60) << "it drops in from above to its place";
        Click(choice->mYesButton.get());
        // The dialog may take some updates to go after its button is pressed, so the test steps
        // until the lookup by id finds nothing.
        for (int i = 0; i < 300 && mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID) != nullptr; ++i)
            Step();
        EXPECT_EQ(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID), nullptr);
        EXPECT_FALSE(board->mDialogOpen);
        for (int i = 0; i < 300 && board->Rules().mState == LogicMgr::STATE_INTRO_WAIT; ++i)
            Step();
        EXPECT_NE(board->Rules().mState, LogicMgr::STATE_INTRO_WAIT) << "the first turn has begun";

        // Clears the first case away before the second: the screens go, then the board, and the
        // mover is emptied before the list deletes the widgets it may still be moving.
        mApp->KillScreens(false);
        mApp->RemoveScreen(mApp->mBoard);
        mApp->mBoard = nullptr;
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
    }
}

TEST_F(LevelChoiceTest, ANewBoardHoldsEverySlideUntilItsFirstUpdateAndItsIntroWaitsForTheSlide)
{
    MakeProgressedProfile();
    mApp->ShowMainMenu();
    ASSERT_NO_FATAL_FAILURE(Settle());
    MainMenu* menu = mApp->mMainMenu;
    mApp->mGameMode = 2;
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 2;
    mApp->StartGame(true);
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    const int boardX = board->mX;
    const int menuX = menu->mX;
    // The mover is updated directly instead of through Step, so the board gets no update of its
    // own and has to hold both slides.
    mApp->mWidgetMover->Update();
    mApp->mWidgetMover->Update();
    EXPECT_EQ(board->mX, boardX) << "the board waits for its first update";
    EXPECT_EQ(menu->mX, menuX) << "and so does the menu sliding out";

    const double introStart = board->IntroCurve(0).mCurTime;
    int updates = 0;
    while (mApp->mWidgetMover->IsMoving() && updates < 100) {
        Step();
        ++updates;
        // This also covers the step that finishes the slide. The time must be exactly the starting
        // value, and only the extra step after the loop may move it on.
        EXPECT_EQ(board->IntroCurve(0).mCurTime, introStart) << "the intro waits while the board slides";
    }
    EXPECT_EQ(updates, WidgetMover::SlideTicks) << "once released the slide takes its 20 updates";
    EXPECT_EQ(board->mX, Board::FIELD_X);
    Step();
    EXPECT_GT(board->IntroCurve(0).mCurTime, introStart);

    // A board sent away before its first update does not hold the other slides.
    mApp->StartGame(false);
    // StartGame has put a new board in place, so the pointer is fetched again. That board gets no
    // update before the menu replaces it, yet a single mover update must shift it.
    board = mApp->mBoard;
    mApp->ShowMainMenu();
    menu = mApp->mMainMenu;
    ASSERT_NE(menu, nullptr);
    const int before = board->mX;
    mApp->mWidgetMover->Update();
    EXPECT_NE(board->mX, before);
}

TEST_F(LevelChoiceTest, AWonAdventureLevelCountsTheNextLevelAsTheFirstSoItsStageDialogShows)
{
    PlayerInfo* profile = MakeProfile("Ada");
    profile->mStoryPending = false;
    for (int l = 0; l < 5; ++l)
        mApp->mStageMgr->GetStage(0)->GetLevel(l)->mDialogText = "A word before the level.";
    // Plays the level's start until the first turn, answering the dialogs before it; tells whether the
    // stage dialog was one of them.
    ButtonPictures pictures;
    // Steps the game for at most 3000 updates and presses the button of whichever dialog is up,
    // the stage dialog taking precedence over the character choice.
    auto playToFirstTurn = [this](Board& board) {
        bool shown = false;
        for (int i = 0; i < 3000 && board.Rules().mState != LogicMgr::STATE_AIMING; ++i) {
            Step();
            auto* stage = dynamic_cast<StageDialog*>(mApp->GetDialog(StageDialog::STAGE_DIALOG_ID));
            auto* choice = dynamic_cast<CharacterDialog*>(mApp->GetDialog(CharacterDialog::CHARACTER_DIALOG_ID));
            VexilDialog* up = stage != nullptr ? static_cast<VexilDialog*>(stage) : choice;
            // A dialog is pressed only when at rest. One already answered can still be found while
            // it closes, and pressing it again would fail the check that the board has a dialog
            // open.
            if (up == nullptr || up->IsAnimating() || up->mClosing)
                continue;
            EXPECT_TRUE(board.mDialogOpen);
            if (stage != nullptr) {
                EXPECT_EQ(stage->mY, 100);
                shown = true;
            }
            Click(up->mYesButton.get());
            EXPECT_FALSE(board.mDialogOpen) << "its button lets the level begin";
        }
        // Tells a level that reached its first turn from one that ran out of updates, where a
        // result of false would mean little.
        EXPECT_EQ(board.Rules().mState, LogicMgr::STATE_AIMING);
        return shown;
    };
    mApp->StartAdventure();
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(playToFirstTurn(*board)) << "the first level of a game shows its dialog";

    board->StartLevel(true);
    EXPECT_FALSE(playToFirstTurn(*board)) << "a retried level does not show it again";

    mApp->AdvanceAdventureLevel();
    // The count starts again at 0 on advancing, which makes level 1 of the stage count as a first
    // level although the same board plays on.
    EXPECT_EQ(board->mLevelsSinceResume, 0);
    EXPECT_EQ(mApp->mLevelIndex, 1);
    board->StartLevel(false);
    EXPECT_EQ(board->mLevelPath, "levels/s0l1.dat");
    EXPECT_TRUE(playToFirstTurn(*board)) << "the level just reached shows its dialog";
}

TEST_F(LevelChoiceTest, ABoardThatGoesTakesItsDialogsWithItAndTheEndOfLevelDialogSlidesOnlyWhileItStays)
{
    struct Case
    {
        const char* what;
        bool killScreens; // through the screen switch, else the board is simply taken off the manager
        const char* endLevel;
    };
    const Case cases[] = {
        {"screen switch", true, "slid out"},
        {"taken off", false, "removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recording factory has to be in place before StartGame, since the new board gets its
        // dialogs from it. Each case installs a fresh one.
        RecordingDialogs& dialogs = RecordBoardDialogs().mDialogs;
        mApp->mGameMode = 2;
        mApp->StartGame(false);
        Board* board = mApp->mBoard;
        dialogs.mReplay->AddToManager();
        dialogs.mEndLevel->AddToManager();
        // Paused on purpose, so that the check below shows the departing board lifting the pause.
        board->Sounds().SetMusicPaused(true);
        for (int id : {1, 39})
            mApp->ShowDialog(id, "Header", "Text", "Ok", Dialog::BUTTONS_FOOTER);
        ASSERT_NE(mApp->GetDialog(39), nullptr);

        if (c.killScreens) {
            mApp->KillScreens(true);
        } else {
            mApp->mWidgetManager->RemoveWidget(board);
            // Deletion is only deferred, which lets the checks below still read the board's sounds
            // and its dialogs. The list is processed after the last of them.
            mApp->DeferDeleteWidget(board);
        }
        mApp->mBoard = nullptr;
        EXPECT_FALSE(dialogs.mReplay->IsInManager());
        EXPECT_EQ(dialogs.mEndLevel->mLeft, c.endLevel);
        EXPECT_FALSE(board->Sounds().mMusicPaused);
        EXPECT_EQ(mApp->GetDialog(1), nullptr);
        EXPECT_EQ(mApp->GetDialog(39), nullptr);
        mApp->ProcessSafeDeleteList();
    }
}

} // namespace
