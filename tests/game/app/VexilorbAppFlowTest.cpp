/*
 * Walks the application through its screens, dialogs, saved games and replays, with plain widgets
 * in place of most screens. The tests call the app's entry points, then read the pointers, slides
 * and files that result. Dialogs are addressed by number, and an answer is sent with the same
 * number. Boards are brought into a state by writing mode, score and shots directly, since these
 * steer whether leaving asks a question or writes a save. A screen that leaves loses its pointer
 * in the app at once while its widget may still slide, so tests keep the old pointer to check it.
 */
#include "AppFlowFixture.h"
#include "game/StandIns.h"
#include "FakeSoundManager.h"
#include "foundation/DataWriter.h"
#include "foundation/StringHelpers.h"
#include "foundation/SystemHelpers.h"
#include "StandInScreens.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ProfileMgr.h"
#include "game/data/ResourceBindings.h"
#include "game/data/ReplayHandOff.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyMgr.h"
#include "game/app/VexilorbApp.h"
#include "game/board/Board.h"
#include "game/board/CharacterMgr.h"
#include "game/board/LogicMgr.h"
#include "game/fx/WidgetMover.h"
#include "widgets/KeyCodes.h"
#include "platform/WindowMessages.h"
#include "game/physics/Ball.h"
#include "game/editor/LevelEditor.h"
#include "game/screens/AdDialog.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MainMenu.h"
#include "game/screens/NewUserDialog.h"
#include "game/screens/UserDialog.h"
#include "game/screens/VexilDialog.h"
#include "platform/Instance.h"
#include "widgets/DialogButton.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace Lumo;

namespace {

// Stands in for the screens' subsystem: a plain widget for every screen, and browsers that open.
struct FakeScreens : AppFlowTest::StandInScreens
{
    bool OpenReplayBrowser(Board&) override { return true; }
    bool OpenLevelFileBrowser(Board&) override { return true; }
};

// The app owns the factory once it is installed; mScreens is a borrowed pointer into it, good for
// as long as the app keeps that factory. SetUp can be called again within a test to get a fresh
// app and a fresh record of the screens made.
class VexilorbAppFlowTest : public AppFlowTest::AppFlowFixture
{
protected:
    void SetUp() override
    {
        MakeApp();
        auto screens = std::make_unique<FakeScreens>();
        mScreens = screens.get();
        mApp->SetScreenFactory(std::move(screens));
    }

    // An empty text means that no such dialog is open or that it is not a VexilDialog, so
    // comparing with "" also checks that no question was asked.
    std::string Header(int id)
    {
        auto* dialog = dynamic_cast<VexilDialog*>(mApp->GetDialog(id));
        return dialog ? dialog->mDialogHeader : std::string();
    }
    std::string OkLabel(int id)
    {
        Dialog* dialog = mApp->GetDialog(id);
        return dialog && dialog->mYesButton ? dialog->mYesButton->mLabel : std::string();
    }

    FakeScreens* mScreens = nullptr;
};

// Slide gives the side a widget moves from or to: 1 is the left and 2 the right. The side depends
// on the pair of screens, so the same menu is seen arriving from the right and leaving to the
// left.
TEST_F(VexilorbAppFlowTest, ScreensSlideOutAndInFromTheSidesOfTheirTable)
{
    MakeProfile("Ada");
    mApp->ShowMainMenu();
    MainMenu* menu = mApp->mMainMenu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Slide(menu), 2) << "the first menu comes from the right";

    // Forgets the slide the menu came in with, so what is read next belongs to StartGame.
    mApp->mWidgetMover->Clear();
    mApp->mGameMode = 2;
    mApp->StartGame(false);
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(SlidesOut(menu));
    EXPECT_EQ(Slide(menu), 1) << "the menu leaves to the left";
    EXPECT_EQ(Slide(board), 1) << "and the board follows from that side";
    EXPECT_EQ(mApp->mMainMenu, nullptr);
    EXPECT_TRUE(board->mHasFocus);

    mApp->ShowMainMenu();
    EXPECT_TRUE(SlidesOut(board));
    EXPECT_EQ(Slide(board), 2) << "back to the menu the board leaves to the right";
    EXPECT_EQ(Slide(mApp->mMainMenu), 2) << "and the menu comes from the right";
    EXPECT_EQ(mApp->mBoard, nullptr);

    menu = mApp->mMainMenu;
    mApp->ShowLevelScreen();
    EXPECT_EQ(Slide(menu), 1);
    EXPECT_EQ(Slide(mApp->mLevelScreen), 1);
    Widget* level = mApp->mLevelScreen;
    mApp->ShowTrophyScreen();
    EXPECT_EQ(Slide(level), 2) << "from the level screen the trophies come from the right";
    EXPECT_EQ(Slide(mApp->mTrophyScreen), 2);
    Widget* trophy = mApp->mTrophyScreen;
    mApp->ShowIntroScreen();
    EXPECT_EQ(mApp->mTrophyScreen, nullptr) << "a screen not in the intro's list goes without a slide";
    EXPECT_FALSE(SlidesOut(trophy));
    EXPECT_NE(mApp->mIntroScreen, nullptr);

    mApp->ShowHelpScreen(1);
    EXPECT_EQ(Slide(mApp->mHelpScreen), 1) << "help comes from the left over what is shown";
    // Help lies over the current screen instead of replacing it, so the intro has to survive both
    // its opening and its closing.
    EXPECT_NE(mApp->mIntroScreen, nullptr);
    Widget* help = mApp->mHelpScreen;
    mApp->CloseHelpScreen();
    EXPECT_TRUE(SlidesOut(help));
    EXPECT_EQ(mApp->mHelpScreen, nullptr);
}

TEST_F(VexilorbAppFlowTest, TheMainMenuStaysWhileTheOthersGoAndAGameWorthSavingIsSaved)
{
    PlayerInfo* profile = MakeProfile("Ada");
    mApp->ShowMainMenu();
    MainMenu* menu = mApp->mMainMenu;
    mApp->StartQuickPlayGame();
    ASSERT_NE(mApp->mBoard, nullptr);
    EXPECT_FALSE(mApp->mBoard->mVisible) << "the level-file browser opens over the menu";
    EXPECT_EQ(mApp->mMainMenu, menu);
    // Mode 2 matches the save path taken below, and the 500 points make this a game worth saving.
    // The board comes fresh from the browser start, so both are written by hand.
    mApp->mBoard->mMode = 2;
    mApp->mBoard->Rules().mScore[0] = 500;
    const std::string save = profile->GetSaveGamePath(2);
    ASSERT_FALSE(std::filesystem::exists(save));

    mApp->ShowMainMenu();
    EXPECT_EQ(mApp->mMainMenu, menu) << "the same menu, with its state";
    EXPECT_EQ(mApp->mBoard, nullptr);
    EXPECT_TRUE(std::filesystem::exists(save)) << "the game in progress was saved";
}

TEST_F(VexilorbAppFlowTest, ABrowserStartedOverABoardTakesThatBoardAwayFirst)
{
    PlayerInfo* profile = MakeProfile("Ada");
    Write("userdata/replays/Best.rplx", "a replay");
    profile->FlagHintShown(9);
    struct Case
    {
        const char* name;
        void (VexilorbApp::*start)();
        int mode;
    } cases[] = {
        {"level files", &VexilorbApp::StartQuickPlayGame, 2},
        {"replays", &VexilorbApp::StartReplayBrowsing, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = profile->GetSaveGamePath(2);
        // The file is removed before each start, so finding it at the end proves that this pass
        // wrote it and not the one before.
        std::filesystem::remove(save);
        mApp->mGameMode = 2;
        mApp->StartGame(false);
        Board* old = mApp->mBoard;
        old->mMode = 2;
        old->Rules().mScore[0] = 500;
        (mApp.get()->*c.start)();
        ASSERT_NE(mApp->mBoard, old);
        EXPECT_EQ(mApp->mGameMode, c.mode);
        // The widget manager's children are searched because mBoard names just the newest board;
        // an old one left in the window would not show there.
        std::vector<Widget*> boards;
        for (Widget* widget : mApp->mWidgetManager->mChildren)
            if (dynamic_cast<Board*>(widget) != nullptr)
                boards.push_back(widget);
        EXPECT_EQ(boards, std::vector<Widget*>{mApp->mBoard}) << "the Board before is out of the window";
        EXPECT_TRUE(std::filesystem::exists(save)) << "with its game saved";
        // Ends the pass cleanly: running slides are dropped and removed widgets are deleted, so
        // the next start is not measured against leftovers.
        mApp->mWidgetMover->Clear();
        mApp->ProcessSafeDeleteList();
    }
}

TEST_F(VexilorbAppFlowTest, StartAdventureClampsToTheLevelsThatExist)
{
    // Stage and level are clamped separately to the two stages of five levels. Stage 14, level 9
    // becomes 1 and 4, stage 0, level 7 becomes 0 and 4, and negative values become 0. Without a
    // profile the adventure starts at 0 and 0.
    struct Case
    {
        bool profile;
        int stage, level, wantStage, wantLevel;
    } cases[] = {
        {false, 0, 0, 0, 0}, {true, 14, 9, 1, 4}, {true, -3, -1, 0, 0}, {true, 1, 2, 1, 2}, {true, 0, 7, 0, 4},
    };
    char name = 'A';
    for (const Case& c : cases) {
        mApp->mProfile = nullptr;
        if (c.profile) {
            // Each row with a profile gets a new name, "Player A", "Player B" and so on, because a
            // name that is taken cannot be used twice.
            PlayerInfo* p = MakeProfile(std::string("Player ") + name++);
            ASSERT_NE(p, nullptr);
            p->mAdventureStage = c.stage;
            p->mAdventureLevel = c.level;
            // With a story pending, StartAdventure would show the intro first and there would be
            // no board to check.
            p->mStoryPending = false;
        }
        mApp->StartAdventure();
        EXPECT_EQ(mApp->mGameMode, 1);
        EXPECT_EQ(mApp->mStageIndex, c.wantStage) << c.stage << "," << c.level;
        EXPECT_EQ(mApp->mLevelIndex, c.wantLevel) << c.stage << "," << c.level;
        EXPECT_NE(mApp->GetCurrentLevelInfo(), nullptr);
        EXPECT_NE(mApp->mBoard, nullptr);
    }
    PlayerInfo* pending = MakeProfile("Story");
    pending->mStoryPending = true;
    mApp->StartAdventure();
    EXPECT_NE(mApp->mIntroScreen, nullptr) << "a pending story comes first";
    // Showing the story uses up the flag, so the next start goes on to the level.
    EXPECT_FALSE(pending->mStoryPending);
}

// Solo released with the right button starts a random level the player has passed; a player who has
// passed none is shown the level screen instead of the level the adventure stands at.
TEST_F(VexilorbAppFlowTest, ARandomStartWithNothingPassedShowsTheLevelScreen)
{
    PlayerInfo* fresh = MakeProfile("Fresh");
    ASSERT_NE(fresh, nullptr);
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 0;
    mApp->StartRandomLevel();
    EXPECT_EQ(mApp->mBoard, nullptr) << "no level started";
    EXPECT_NE(mApp->mLevelScreen, nullptr);

    // Progress now stands at stage 0, level 2, so there are passed levels to draw from. The draw
    // is random: the checks below ask for the right stage and an unlocked level, not for a certain
    // index.
    fresh->mHighestLevel = 2;
    mApp->StartRandomLevel();
    ASSERT_NE(mApp->mBoard, nullptr);
    EXPECT_EQ(mApp->mStageIndex, 0);
    EXPECT_TRUE(fresh->IsLevelUnlocked(mApp->mStageIndex, mApp->mLevelIndex)) << mApp->mLevelIndex;
}

// Advancing has three outcomes, tried in turn on one profile: the next level of the stage, the
// first level of the next stage, and the end of the adventure. Each step builds on the state the
// one before left behind.
TEST_F(VexilorbAppFlowTest, AdvancingMovesOnWithinAStageToTheNextStageAndPastTheLast)
{
    PlayerInfo* p = MakeProfile("Ada");
    mApp->mGameMode = 1;
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 2;
    // Four retries are set so that the return to 0 on the new level can be seen.
    p->mLevelRetries = 4;
    mApp->AdvanceAdventureLevel();
    EXPECT_EQ(mApp->mLevelIndex, 3);
    EXPECT_EQ(p->mHighestLevel, 3);
    EXPECT_EQ(p->mLevelRetries, 0);
    EXPECT_FALSE(p->mStoryPending);

    // Level 4 is the last of the stage's five, so the step goes from stage 0, level 4 to stage 1,
    // level 0. That also records the new highest position, where the adventure stands, the stage's
    // character and a pending story.
    mApp->mLevelIndex = 4;
    mApp->AdvanceAdventureLevel();
    EXPECT_EQ(mApp->mStageIndex, 1);
    EXPECT_EQ(mApp->mLevelIndex, 0);
    EXPECT_TRUE(p->mStoryPending) << "the story comes before the next stage";
    EXPECT_EQ(p->mHighestStage, 1);
    EXPECT_EQ(p->mHighestLevel, 0);
    EXPECT_EQ(p->mCharacter, CharacterMgr::CharacterByUnlockOrder(1));
    EXPECT_EQ(p->mAdventureStage, 1);
    EXPECT_EQ(p->mAdventureLevel, 0);
    EXPECT_EQ(p->mAdventureCompletions, 0);

    // The last level of the last stage. The stage index becomes 2, one past the highest valid
    // index of 1, which is how a finished adventure is marked, and the completion is counted.
    mApp->mLevelIndex = 4;
    mApp->AdvanceAdventureLevel();
    EXPECT_EQ(mApp->mStageIndex, 2) << "past the last stage";
    EXPECT_EQ(mApp->mLevelIndex, 0);
    EXPECT_TRUE(p->mStoryPending);
    EXPECT_EQ(p->mAdventureCompletions, 1);
    EXPECT_EQ(mApp->mKeptProgress.stage, 2);
    EXPECT_TRUE(std::filesystem::exists(p->GetFilePath())) << "the profile is saved";

    // Already past the end, a further call must not count a second completion or move the index
    // again.
    mApp->AdvanceAdventureLevel();
    EXPECT_EQ(mApp->mStageIndex, 2) << "nothing moves past the end";
    EXPECT_EQ(p->mAdventureCompletions, 1);
}

// Sends answers straight to DialogButtonReleased, as a pressed button would, and checks what each
// number sets off. Numbers with a flow of their own act on the app or the board, while the others
// just close their dialog.
TEST_F(VexilorbAppFlowTest, AnswersGoWhereTheirDialogIdSends)
{
    PlayerInfo* p = MakeProfile("Ada");
    mApp->ShowMainMenu();
    // Quit: no closes the question, yes brings the promotion.
    mApp->DoQuitDialog();
    ASSERT_EQ(Header(5), "Quit?");
    EXPECT_EQ(mApp->GetDialog(5)->mX, 235);
    // The dialog is created away from its resting place: mSlideTarget holds the height it moves
    // to, while mX is already final.
    EXPECT_EQ(dynamic_cast<VexilDialog*>(mApp->GetDialog(5))->mSlideTarget, 280) << "it rises into place";
    mApp->DialogButtonReleased(5, Dialog::ID_NO);
    EXPECT_EQ(mApp->GetDialog(5), nullptr);
    EXPECT_EQ(mApp->mAdDialog, nullptr);
    mApp->DoQuitDialog();
    mApp->DialogButtonReleased(5, Dialog::ID_YES);
    EXPECT_NE(mApp->mAdDialog, nullptr);
    EXPECT_EQ(mApp->mMainMenu, nullptr);

    // Ids without their own flow just close.
    for (int id : {0, 3, 14, 26, 42, 99}) {
        mApp->ShowDialog(id, "Notice", "text", "OK", Dialog::BUTTONS_FOOTER);
        mApp->DialogButtonReleased(id, Dialog::ID_OK);
        EXPECT_EQ(mApp->GetDialog(id), nullptr) << id;
    }
    // Restart adventure: yes starts the adventure over.
    p->mAdventureStage = 1;
    p->mAdventureLevel = 3;
    mApp->ConfirmRestartAdventure();
    EXPECT_EQ(Header(8), "Restart Adventure?");
    EXPECT_EQ(OkLabel(8), "Restart Adventure");
    mApp->DialogButtonReleased(8, Dialog::ID_YES);
    EXPECT_EQ(p->mAdventureStage, 0);
    // The duel rules free the board's input; the replay error resumes the board.
    mApp->mGameMode = 3;
    mApp->StartGame(false);
    // Set by hand so that there is something to undo: answering 13 has to clear it, or the board
    // would go on ignoring input. The pause before dialog 34 serves the same end.
    mApp->mBoard->mDialogOpen = true;
    mApp->ShowDialog(13, "Duel Rules", "text", "Continue", Dialog::BUTTONS_FOOTER);
    mApp->DialogButtonReleased(13, Dialog::ID_OK);
    EXPECT_EQ(mApp->GetDialog(13), nullptr);
    EXPECT_FALSE(mApp->mBoard->mDialogOpen);
    mApp->mBoard->Pause(true);
    mApp->ShowDialog(34, "Replay Load Error", "text", "Ok", Dialog::BUTTONS_FOOTER);
    mApp->DialogButtonReleased(34, Dialog::ID_OK);
    EXPECT_EQ(mApp->GetDialog(34), nullptr);
    EXPECT_FALSE(mApp->mBoard->IsPaused());
    mApp->ShowMainMenu();
    // Answers for dialogs that are not open do nothing.
    for (int id : {2, 4, 6, 7, 10, 16, 19, 20, 24})
        mApp->DialogButtonReleased(id, Dialog::ID_YES);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
}

// The warning is counted in the profile and stops at three. Over the five departures
// mLeaveWarnings reads 1, 2, 3, 3, 3; the fourth and fifth leave at once, yet the game is still
// saved.
TEST_F(VexilorbAppFlowTest, LeavingAGameWarnsOnTheFirstThreeDeparturesWithShotsTaken)
{
    PlayerInfo* p = MakeProfile("Ada");
    for (int departure = 0; departure < 5; ++departure) {
        mApp->mGameMode = 1;
        mApp->StartGame(false);
        Board* board = mApp->mBoard;
        board->mMode = 1;
        // A shot taken is what makes the question worth asking; with none, the app leaves without
        // it.
        board->Rules().mStats[0][GameStats::SHOTS] = 2;
        mApp->DoLeaveGameDialog();
        if (departure < 3) {
            ASSERT_EQ(Header(4), "Leave Game?") << departure;
            EXPECT_EQ(OkLabel(4), "Leave");
            EXPECT_EQ(mApp->mBoard, board);
            mApp->DialogButtonReleased(4, Dialog::ID_YES);
        }
        EXPECT_EQ(mApp->mBoard, nullptr) << departure;
        EXPECT_NE(mApp->mMainMenu, nullptr);
        EXPECT_EQ(p->mLeaveWarnings, std::min(departure + 1, 3));
        EXPECT_TRUE(std::filesystem::exists(p->GetSaveGamePath(1))) << "left games are saved";
    }
    // No shot yet: no question; "Cancel" keeps the game.
    p->mLeaveWarnings = 0;
    mApp->StartGame(false);
    mApp->mBoard->mMode = 1;
    mApp->DoLeaveGameDialog();
    // Leaving without a shot asks nothing and uses up none of the three warnings, as the count
    // still being 0 at the end shows.
    EXPECT_EQ(mApp->GetDialog(4), nullptr);
    EXPECT_EQ(mApp->mBoard, nullptr);
    mApp->StartGame(false);
    mApp->mBoard->mMode = 1;
    mApp->mBoard->Rules().mStats[0][GameStats::SHOTS] = 1;
    mApp->DoLeaveGameDialog();
    mApp->DialogButtonReleased(4, Dialog::ID_NO);
    EXPECT_NE(mApp->mBoard, nullptr);
    // The count goes up when the player leaves, not when the question is shown, so cancelling
    // keeps it at 0.
    EXPECT_EQ(p->mLeaveWarnings, 0);
}

TEST_F(VexilorbAppFlowTest, RestartAndNewLevelFollowTheGameMode)
{
    MakeProfile("Ada");
    // The mode decides the wording and what yes does. Modes 1 and 4 start again on the same board;
    // modes 2 and 3 drop the board for the level screen. The last row has no game in progress, so
    // no question comes and both texts are empty.
    struct Case
    {
        int mode;
        bool inProgress;
        const char* header;
        const char* label;
    } cases[] = {
        {1, true, "Restart Level?", "Restart"},
        {4, true, "Restart Challenge?", "Restart"},
        {2, true, "New Level?", "New Level"},
        {3, true, "New Level?", "New Level"},
        {2, false, "", ""},
    };
    for (const Case& c : cases) {
        mApp->mGameMode = c.mode;
        mApp->StartGame(false);
        Board* board = mApp->mBoard;
        board->mMode = c.mode;
        board->mGameInProgress = c.inProgress;
        board->Rules().mScore[0] = 100;
        // With -1 the app places the question itself; any other height comes from the caller, as
        // with 220 after the loop.
        mApp->ConfirmRestartOrNewLevel(-1);
        EXPECT_EQ(Header(6), c.header) << c.mode;
        EXPECT_EQ(OkLabel(6), c.label) << c.mode;
        if (!c.inProgress) {
            EXPECT_EQ(mScreens->mMade.back(), "level") << "straight to the level screen";
            EXPECT_EQ(mApp->mBoard, nullptr);
            continue;
        }
        // Remembers how many screens have been made, so that exactly one new one can be shown to
        // come from the answer.
        const size_t screens = mScreens->mMade.size();
        // Put past the first level so that the return to 0 in mode 4 is visible.
        board->mChallengeLevel = 2;
        mApp->DialogButtonReleased(6, Dialog::ID_YES);
        EXPECT_EQ(mApp->GetDialog(6), nullptr);
        if (c.mode == 2 || c.mode == 3) {
            EXPECT_EQ(mScreens->mMade.size(), screens + 1) << "quick play picks its next level";
            EXPECT_EQ(mApp->mBoard, nullptr);
            EXPECT_FALSE(std::filesystem::exists(mApp->mProfile->GetSaveGamePath(c.mode))) << "not saved";
        } else {
            EXPECT_EQ(mApp->mBoard, board) << "the level starts again on the same board";
            if (c.mode == 4) {
                EXPECT_EQ(board->mChallengeLevel, 0) << "the challenge starts from its first level";
            }
        }
    }
    // The last row left no board and no game in progress, yet the question comes: a height given
    // by the caller asks for it regardless, and that height becomes the slide target.
    mApp->ConfirmRestartOrNewLevel(220);
    ASSERT_NE(mApp->GetDialog(6), nullptr);
    EXPECT_EQ(dynamic_cast<VexilDialog*>(mApp->GetDialog(6))->mSlideTarget, 220) << "the end-of-level dialog places it";
}

// Takes one roster from empty through two profiles and back to empty. After each step the current
// profile, the picker's selection and the roster on disk must agree, since the next step starts
// from them.
TEST_F(VexilorbAppFlowTest, CreateRenameAndDeleteKeepRosterCurrentProfileAndMenuInStep)
{
    const std::string roster = ProfileMgr::GetFilePath();
    mApp->ShowMainMenu();
    auto* certificate = dynamic_cast<NewUserDialog*>(mApp->GetDialog(10));
    ASSERT_NE(certificate, nullptr) << "no profile: the menu asks for a name";
    EXPECT_EQ(certificate->mX, 30);
    certificate->SetName("Ada");
    mApp->DialogButtonReleased(10, Dialog::ID_OK);
    ASSERT_NE(mApp->mProfile, nullptr);
    EXPECT_EQ(mApp->mProfile->mName, "Ada");
    EXPECT_TRUE(std::filesystem::exists(roster));

    // A second profile through the picker's "Create New User", then a taken name.
    mApp->ShowUserDialog();
    mApp->ShowNewUserDialog();
    auto* plain = dynamic_cast<NewUserDialog*>(mApp->GetDialog(10));
    ASSERT_NE(plain, nullptr);
    // Differs from "Ada" in case alone and is still refused: names are compared without regard to
    // case.
    plain->SetName("ada");
    mApp->DialogButtonReleased(10, Dialog::ID_OK);
    EXPECT_EQ(Header(11), "Name Conflict");
    EXPECT_EQ(mApp->mProfile->mName, "Ada");
    // Closing the notice leaves the name dialog open underneath, so the same pointer can take
    // another name.
    mApp->DialogButtonReleased(11, Dialog::ID_OK);
    plain->SetName("Bo");
    mApp->DialogButtonReleased(10, Dialog::ID_OK);
    EXPECT_EQ(mApp->mProfile->mName, "Bo");
    EXPECT_EQ(mApp->mProfileMgr->GetProfiles().size(), 2u);

    // Renaming the current profile keeps it current under the new name.
    mApp->ShowUserDialog();
    auto* picker = dynamic_cast<UserDialog*>(mApp->GetDialog(24));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetSelectedName(), "Bo") << "the current profile first";
    mApp->ShowRenameUserDialog("Bo");
    dynamic_cast<NewUserDialog*>(mApp->GetDialog(20))->SetName("Bob");
    mApp->DialogButtonReleased(20, Dialog::ID_OK);
    EXPECT_EQ(mApp->mProfile->mName, "Bob");
    // The open picker has to follow the rename; a selection still reading "Bo" would name a
    // profile that no longer exists.
    EXPECT_EQ(picker->GetSelectedName(), "Bob");
    EXPECT_EQ(mApp->GetDialog(20), nullptr);
    {
        // A second manager reads the roster from disk, so this checks what was written and not
        // what the app holds in memory.
        ProfileMgr reread;
        reread.Load();
        EXPECT_NE(reread.FindProfile("Bob"), nullptr) << "the roster file follows";
        EXPECT_EQ(reread.FindProfile("Bo"), nullptr);
    }

    // Deleting the current profile makes the picker's new selection current.
    mApp->ConfirmDeleteUser("Bob");
    EXPECT_EQ(Header(2), "Delete User?");
    EXPECT_EQ(OkLabel(2), "Delete");
    // Yes deletes the selected profile from the open picker; the row selected afterwards, "Ada",
    // becomes the current profile, so mProfile does not keep pointing at the deleted one.
    mApp->DialogButtonReleased(2, Dialog::ID_YES);
    ASSERT_NE(mApp->mProfile, nullptr);
    EXPECT_EQ(mApp->mProfile->mName, "Ada");
    // Deleting the last leaves none: the name dialog opens without cancel.
    picker->mList->SetSelect(0);
    mApp->ConfirmDeleteUser("Ada");
    mApp->DialogButtonReleased(2, Dialog::ID_YES);
    EXPECT_EQ(mApp->mProfile, nullptr);
    auto* again = dynamic_cast<NewUserDialog*>(mApp->GetDialog(10));
    ASSERT_NE(again, nullptr);
    // A missing cancel button is as good as a hidden one: with no profile left there is nothing to
    // go back to.
    EXPECT_FALSE(again->mNoButton && again->mNoButton->mVisible);
    ProfileMgr reread;
    reread.Load();
    EXPECT_TRUE(reread.GetProfiles().empty());
}

// DoContinueDialog returns true when it took up a saved game, by asking or by resuming at once,
// and false when it leaves the save alone. Which it is depends on the mode, the level and the
// shots in the save.
TEST_F(VexilorbAppFlowTest, ASavedGameIsOfferedResumedOrLeftAloneByItsHeader)
{
    PlayerInfo* p = MakeProfile("Ada");
    mApp->ShowMainMenu();
    // Leaves a save of the given mode and shots on disk and the app back at the menu. The level
    // path names stage 0, level 1, and the cases below set the app's indices to match that or to
    // differ from it.
    auto save = [&](int mode, int shots) {
        mApp->mGameMode = mode;
        mApp->StartGame(false);
        Board* board = mApp->mBoard;
        board->mMode = mode;
        board->mLevelPath = "levels/s0l1.dat";
        board->Rules().mStats[0][GameStats::SHOTS] = shots;
        board->Rules().mScore[0] = 4321;
        ASSERT_TRUE(board->SaveGame());
        mApp->ShowMainMenu();
    };
    // An adventure game with no shot yet goes on without a question.
    save(1, 0);
    // In adventure the indices must name the saved level, here 0 and 1 for s0l1, or the save is
    // not offered.
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 1;
    ASSERT_TRUE(mApp->DoContinueDialog(true));
    EXPECT_EQ(mApp->GetDialog(25), nullptr);
    ASSERT_NE(mApp->mBoard, nullptr) << "resumed at once";
    EXPECT_FALSE(std::filesystem::exists(p->GetSaveGamePath(1))) << "the file goes once it is taken up";

    // With shots taken the player is asked.
    mApp->ShowMainMenu();
    save(1, 3);
    mApp->mStageIndex = 0;
    mApp->mLevelIndex = 1;
    ASSERT_TRUE(mApp->DoContinueDialog(true));
    EXPECT_NE(mApp->GetDialog(25), nullptr);
    // KillDialog drops the question without an answer, so the save stays untouched for the next
    // case.
    mApp->KillDialog(25);
    // A save of another level than the adventure stands at is not offered, and stays.
    mApp->mLevelIndex = 2;
    EXPECT_FALSE(mApp->DoContinueDialog(true));
    EXPECT_TRUE(std::filesystem::exists(p->GetSaveGamePath(1)));
    // Quick play finds its level by name and takes its place.
    save(2, 3);
    // Both indices are set to 4, away from the saved level and past the last stage. Reading 0 and
    // 1 afterwards proves that the level was looked up from the name in the save.
    mApp->mStageIndex = mApp->mLevelIndex = 4;
    ASSERT_TRUE(mApp->DoContinueDialog(true));
    EXPECT_EQ(mApp->mStageIndex, 0);
    EXPECT_EQ(mApp->mLevelIndex, 1);
    mApp->KillDialog(25);
    // A damaged state behind a good header: back to the menu with the notice.
    std::vector<uint8_t> bytes = mApp->mSavedGame;
    bytes.resize(bytes.size() / 2);
    std::ofstream(p->GetSaveGamePath(2), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(mApp->DoContinueDialog(true));
    mApp->ResumeSavedGame(true);
    EXPECT_EQ(Header(26), "Save Game Error");
    EXPECT_EQ(mApp->mBoard, nullptr);
    EXPECT_NE(mApp->mMainMenu, nullptr);
}

// A replay of one shot of an empty board, written as the replay controls write it.
std::string WriteReplay(const std::string& folder)
{
    Board board(LumoTest::NoServices(), LumoTest::NoDialogs());
    // One snapshot makes a replay of one entry, which is the count checked once the replay has
    // been loaded.
    board.PushSnapshot();
    const std::vector<uint8_t> bytes = board.WriteReplayBuffer();
    const std::string path = folder + "shot.rplx";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_F(VexilorbAppFlowTest, AReplayFromOutsidePlaysOnlyWhenNothingStandsInTheWay)
{
    // The replay plays when there is a profile, loading is done, help is closed and no dialog is
    // open except the browser, 28. The browser together with another dialog still blocks it.
    struct Case
    {
        const char* what;
        bool profile, loaded, help;
        std::vector<int> dialogs;
        bool plays;
    } cases[] = {
        {"nothing in the way", true, true, false, {}, true},
        {"no profile", false, true, false, {}, false},
        {"still loading", true, false, false, {}, false},
        {"help shown", true, true, true, {}, false},
        {"the options dialog open", true, true, false, {19}, false},
        {"a question", true, true, false, {5}, false},
        {"the browser and another", true, true, false, {28, 14}, false},
        {"the browser alone", true, true, false, {28}, true},
    };
    for (const Case& c : cases) {
        // The framework sets up a fixture once per test, so each row rebuilds the app itself. The
        // framework's own TearDown then ends the last row.
        TearDown();
        SetUp();
        // Written after SetUp, because mFolder belongs to the fixture that was just made.
        const std::string replay = WriteReplay(mFolder);
        if (c.profile)
            MakeProfile("Ada");
        mApp->mLoadingHandled = c.loaded;
        mApp->ShowMainMenu();
        // Without a profile the menu opens the name dialog, which would block the replay too.
        // Killing it leaves the row's own obstacle as the one being tested.
        mApp->KillDialog(10);
        if (c.help)
            mApp->ShowHelpScreen(1);
        for (int id : c.dialogs)
            mApp->ShowDialog(id, "d", "d", "OK", Dialog::BUTTONS_FOOTER);
        mApp->OnFileDrop({replay});
        // The path is kept even when the replay does not play, so this holds for every row.
        EXPECT_EQ(mApp->mReplayPath, replay) << c.what;
        EXPECT_EQ(mApp->mBoard != nullptr && mApp->mGameMode == 5, c.plays) << c.what;
        if (c.plays) {
            EXPECT_EQ(mApp->mMainMenu, nullptr) << c.what;
            EXPECT_EQ(mApp->mBoard->SnapshotCount(), 1u);
            EXPECT_EQ(mApp->GetDialog(28), nullptr);
        }
    }
}

TEST_F(VexilorbAppFlowTest, OnlyTheFirstDroppedFileIsConsideredAndADamagedReplayChangesNothing)
{
    const std::string replay = WriteReplay(mFolder);
    MakeProfile("Ada");
    mApp->ShowMainMenu();
    // The first name is not a replay, so the good one behind it is not looked at and no path is
    // kept.
    mApp->OnFileDrop({mFolder + "notes.txt", replay});
    EXPECT_EQ(mApp->mBoard, nullptr);
    EXPECT_EQ(mApp->mReplayPath, "");
    const std::string damaged = mFolder + "damaged.rplx";
    // The extension is right and the content is not: the file is taken for a replay, fails to
    // load, and must leave the menu as it was.
    std::ofstream(damaged) << "not a replay at all, but long enough";
    mApp->OnFileDrop({damaged, replay});
    EXPECT_EQ(mApp->mBoard, nullptr);
    EXPECT_NE(mApp->mMainMenu, nullptr);
    // A game in progress is saved before the board turns to the replay.
    mApp->mGameMode = 2;
    mApp->StartGame(false);
    Board* board = mApp->mBoard;
    board->mMode = 2;
    board->Rules().mScore[0] = 10;
    mApp->OnFileDrop({replay, damaged});
    EXPECT_EQ(mApp->mBoard, board) << "the board is reused";
    EXPECT_EQ(mApp->mGameMode, 5);
    EXPECT_TRUE(std::filesystem::exists(mApp->mProfile->GetSaveGamePath(2)));
}

// Here a board already exists, hidden behind the menu by the quick play start. The replay has to
// use that board and make it visible; a second one would leave the hidden one behind in the
// window.
TEST_F(VexilorbAppFlowTest, AReplayOverTheBrowserRevealsTheHiddenBoardAndThatBoardPlaysIt)
{
    const std::string replay = WriteReplay(mFolder);
    MakeProfile("Ada");
    mApp->ShowMainMenu();
    MainMenu* menu = mApp->mMainMenu;
    mApp->mWidgetMover->Clear();
    mApp->StartQuickPlayGame();
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    ASSERT_FALSE(board->mVisible);
    mApp->ShowDialog(28, "Replays", "the browser", "OK", Dialog::BUTTONS_FOOTER);
    mApp->OnFileDrop({replay});
    EXPECT_EQ(mApp->GetDialog(28), nullptr) << "the browser is gone at once";
    EXPECT_TRUE(SlidesOut(menu));
    EXPECT_EQ(Slide(menu), 1) << "the menu leaves to the left";
    EXPECT_EQ(mApp->mBoard, board);
    EXPECT_TRUE(board->mVisible);
    EXPECT_EQ(mApp->mGameMode, 5);
    EXPECT_TRUE(board->mReplayFromFile);
}

// The second copy, started with a replay: it hands the path over and ends.
struct SecondCopy : VexilorbApp
{
    // Records the code instead of ending the process, so that the child can tidy up and pass the
    // code on itself. If DoExit were not called, mExit would stay -1 and the child would end with
    // 255, not 0.
    void DoExit(int code) override { mExit = code; }
    int mExit = -1;
};

// The test plays the running copy by holding the instance lock, and a forked child plays the
// second one. The child leaves the path in replayfile.txt and sends a notification; the parent
// collects it and feeds it to its own app.
TEST_F(VexilorbAppFlowTest, ASecondCopyHandsItsReplayToTheRunningOne)
{
    const std::string replay = WriteReplay(mFolder);
    bool running = false;
    auto lock = Platform::InstanceLock::Acquire("VexilorbHandOffTestMutex", running);
    ASSERT_NE(lock, nullptr);
    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        int code = 1;
        {
            SecondCopy copy;
            // The name has to fit the lock taken above, which is this name followed by "Mutex";
            // otherwise the child would not find the running copy.
            copy.mProductName = "VexilorbHandOffTest";
            copy.mNotifyMessage = Platform::RegisterWindowMessage("PinzoSkarnNotify");
            // Given as a relative path on purpose: the two copies may run in different folders, so
            // the path must arrive absolute, as checked further down.
            const std::string relative = std::filesystem::relative(replay).string();
            copy.HandleCmdLineParam(relative, "");
            copy.HandleGameAlreadyRunning();
            code = copy.mExit;
        }
        // _exit ends the child without running the exit handlers and static destructors it shares
        // with the test program, and without going on to the remaining tests.
        _exit(code);
    }
    int status = 0;
    std::vector<Platform::InstanceMessage> got;
    // WNOHANG makes waitpid return at once, so messages are collected for as long as the child
    // runs.
    while (waitpid(second, &status, WNOHANG) != second)
        for (Platform::InstanceMessage& message : lock->TakeMessages())
            got.push_back(message);
    // Picks up what arrived between the last collection in the loop and the end of the child.
    for (Platform::InstanceMessage& message : lock->TakeMessages())
        got.push_back(message);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second copy ends with 0";
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].mCode, ReplayHandOff::HANDOFF_NOTIFY);
    ASSERT_TRUE(std::filesystem::exists(mFolder + "replayfile.txt"));

    MakeProfile("Ada");
    mApp->ShowMainMenu();
    mApp->HandleNotifyMessage(got[0].mCode, got[0].mParam);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "replayfile.txt")) << "read once and deleted";
    EXPECT_EQ(std::filesystem::path(mApp->mReplayPath), std::filesystem::absolute(replay));
    ASSERT_NE(mApp->mBoard, nullptr) << "the running copy plays it";
    EXPECT_EQ(mApp->mGameMode, 5);
}

TEST_F(VexilorbAppFlowTest, AHandedCommandLineOnlyEverPlaysAReplay)
{
    const std::string replay = WriteReplay(mFolder);
    MakeProfile("Ada");
    mApp->ShowMainMenu();
    // None of these switches may take effect when handed over by another copy: no path is kept and
    // no board appears.
    mApp->HandleCommandLineHandover(L"-crash -record -bogus");
    EXPECT_EQ(mApp->mReplayPath, "");
    EXPECT_EQ(mApp->mBoard, nullptr);
    // The replay is still found behind a switch that is ignored, and the quotes around its path
    // are taken off.
    mApp->HandleCommandLineHandover(StringToWString("-crash -replay=\"" + replay + "\""));
    EXPECT_EQ(mApp->mReplayPath, replay);
    EXPECT_NE(mApp->mBoard, nullptr);
}

} // namespace

TEST_F(VexilorbAppFlowTest, TheEasterEggsGallopLoopsThroughTheSoundManagerUntilTheSceneComesBack)
{
    auto* sounds = new SoundTest::FakeSoundManager();
    mApp->mSoundManager = sounds; // the base deletes it
    const int savedGallop = SOUND_GALLOP;
    // A number of its own for the gallop, so that Made(21) lists gallops and nothing else.
    SOUND_GALLOP = 21;
    MakeProfile("Ada");
    mApp->ShowMainMenu();
    MainMenu* menu = mApp->mMainMenu;
    ASSERT_NE(menu, nullptr);
    menu->StartEasterEgg();
    std::vector<SoundTest::FakeSoundInstance*> loop;
    for (int tick = 0; tick <= 200; ++tick)
        menu->Update();
    // Three gallops have been made by now, two that play once and one that loops; mLooping tells
    // them apart.
    for (SoundTest::FakeSoundInstance* gallop : sounds->Made(21))
        if (gallop->mLooping)
            loop.push_back(gallop);
    ASSERT_EQ(loop.size(), 1u) << "one looping gallop from tick 190; the two before it play once";
    EXPECT_EQ(sounds->Made(21).size(), 3u);
    EXPECT_TRUE(loop[0]->mPlaying);
    // The loop starts at tick 190 and the updates above run to tick 200, so at least ten volume
    // settings must have arrived.
    ASSERT_GE(loop[0]->mVolumes.size(), 10u) << "its volume is set every tick";
    for (double volume : loop[0]->mVolumes)
        EXPECT_TRUE(volume >= 0.0 && volume <= 1.0) << volume;

    // The tick falls to -1 when the scene is over; the limit of 400 updates keeps the test from
    // hanging if it does not.
    for (int tick = 0; tick < 400 && menu->mEasterEggTick >= 0; ++tick)
        menu->Update();
    EXPECT_EQ(menu->mEasterEggTick, -1);
    EXPECT_TRUE(loop[0]->mReleased) << "the loop ends with the easter egg";
    SOUND_GALLOP = savedGallop;
}

TEST_F(VexilorbAppFlowTest, LeavingTheProgramPausesTheBoardAndComingBackResumesItAndMarksTheFileListsStale)
{
    ScreenHost& screens = mApp->GetScreenHost();
    EXPECT_FALSE(screens.FilesMayHaveChanged());
    mApp->AppLostFocus();
    mApp->AppGotFocus();
    EXPECT_TRUE(screens.FilesMayHaveChanged()) << "without a board as well";
    // The mark stays set until it is cleared, so it is taken away here for the second half to show
    // that it is set anew.
    screens.ClearFilesChanged();
    EXPECT_FALSE(screens.FilesMayHaveChanged());

    MakeProfile("Ada");
    mApp->mGameMode = 2;
    mApp->StartGame(false);
    ASSERT_NE(mApp->mBoard, nullptr);
    // Coming back has to restore the state from before, which need not be running, so the earlier
    // value is kept for comparison.
    const bool pausedBefore = mApp->mBoard->IsPaused();
    mApp->AppLostFocus();
    EXPECT_TRUE(mApp->mBoard->IsPaused());
    mApp->AppGotFocus();
    EXPECT_EQ(mApp->mBoard->IsPaused(), pausedBefore);
    EXPECT_TRUE(screens.FilesMayHaveChanged());
}

// The developer's way into the level editor goes the way real keys go: the window's messages.
TEST_F(VexilorbAppFlowTest, TheDeveloperKeyOpensTheLevelEditorOnTheBoardAndItsAltKeysReachIt)
{
    mApp->StartGame(false);
    Board* board = mApp->mBoard;
    ASSERT_NE(board, nullptr);
    auto* editor = dynamic_cast<LevelEditor*>(&board->Editor());
    ASSERT_NE(editor, nullptr);
    // Handling a message may put off part of the work, so the deferred messages are run until none
    // is left. Without that, the checks after a key could come before its effect.
    auto send = [&](uint32_t message, int key) {
        mApp->HandleWindowMessage(mApp->mMainWindow, message, static_cast<uintptr_t>(key), 1);
        while (mApp->ProcessDeferredMessages()) {
        }
    };
    // With Alt held, keys arrive as system key messages, so both halves of the press switch to
    // that kind.
    auto press = [&](int key, bool alt) {
        send(alt ? Platform::WM_SYSKEYDOWN : Platform::WM_KEYDOWN, key);
        send(alt ? Platform::WM_SYSKEYUP : Platform::WM_KEYUP, key);
    };
    press(KEYCODE_F9, false);
    EXPECT_FALSE(editor->IsShown()) << "only with the developer keys on";
    // Ctrl+Alt+D turns the developer keys on. Ctrl goes down as a plain key, and from Alt on the
    // messages are system keys; the releases come in reverse order, so no modifier is left held
    // for the F9 that follows.
    send(Platform::WM_KEYDOWN, KEYCODE_CONTROL);
    send(Platform::WM_SYSKEYDOWN, KEYCODE_MENU);
    press('D', true);
    send(Platform::WM_SYSKEYUP, KEYCODE_MENU);
    send(Platform::WM_KEYUP, KEYCODE_CONTROL);
    ASSERT_TRUE(mApp->mDebugKeys);
    mApp->mRecording = true;
    press(KEYCODE_F9, false);
    EXPECT_FALSE(editor->IsShown()) << "not into a recording, which could not play it back";
    mApp->mRecording = false;
    press(KEYCODE_F9, false);
    ASSERT_TRUE(editor->IsShown());
    EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, editor);
    EXPECT_EQ(editor->mWidth, 800);

    // Alt+Right nudges the selection: the Alt keys reach the editor.
    RefPtr<Ball> peg(new Ball(true));
    peg->SetPosition(200, 200);
    editor->AddToBoard(peg.Get());
    editor->SelectObject(peg.Get(), true);
    send(Platform::WM_SYSKEYDOWN, KEYCODE_MENU);
    press(KEYCODE_RIGHT, true);
    send(Platform::WM_SYSKEYUP, KEYCODE_MENU);
    // One press moves the peg by one unit, from 200 to 201.
    EXPECT_FLOAT_EQ(peg->GetX(), 201.0f);

    // The system characters the game keeps from the window system's menu handling.
    struct Case
    {
        // The three flags are the expected answers with the editor shown, with it closed, and with
        // the board out of the window. So 'r' is kept in all three, 'e' needs the board, 'z' and
        // 'Z' need the editor, and 'E' and 'x' are not kept.
        char mChar;
        bool mOpen, mClosed, mNoBoard;
    } cases[] = {
        {'e', true, true, false}, {'z', true, false, false}, {'Z', true, false, false},
        {'E', false, false, false}, {'x', false, false, false}, {'r', true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mApp->IsSystemKeyHandled(c.mChar), c.mOpen) << c.mChar;
    editor->RemoveFromManager();
    for (const Case& c : cases)
        EXPECT_EQ(mApp->IsSystemKeyHandled(c.mChar), c.mClosed) << c.mChar;
    mApp->mWidgetManager->RemoveWidget(board);
    for (const Case& c : cases)
        EXPECT_EQ(mApp->IsSystemKeyHandled(c.mChar), c.mNoBoard) << c.mChar;
    // Puts the board back where the app expects it before the fixture takes the app down.
    mApp->mWidgetManager->AddWidget(board);
}


TEST_F(VexilorbAppFlowTest, ABrokenLevelPackIsReportedOnceTheMainMenuIsUp)
{
    constexpr int BROKEN_PACK = 42;
    MakeProfile("Ada");
    // The same call is made twice with a different result: without a main menu it opens no dialog,
    // and with one it shows the notice.
    mApp->ReportBrokenLevelPack("/game/levelpacks/extra.pak");
    EXPECT_EQ(mApp->GetDialog(BROKEN_PACK), nullptr)
        << "at start-up the definition error has said it";
    mApp->ShowMainMenu();
    mApp->ReportBrokenLevelPack("/game/levelpacks/extra.pak");
    auto* notice = dynamic_cast<VexilDialog*>(mApp->GetDialog(BROKEN_PACK));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mDialogHeader, "Error");
    EXPECT_EQ(notice->mDialogLines, "There was a problem loading expansion content, please exit game and redownload.");
    EXPECT_EQ(OkLabel(BROKEN_PACK), "Ok");
}
