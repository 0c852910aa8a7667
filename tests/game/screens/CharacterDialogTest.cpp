/*
 * Drives a CharacterDialog by direct button calls and hand-made updates, and checks its slots,
 * names, duel reveal and the choices it stores. The fake board answers the dialog's questions from
 * plain fields and logs the commands it gets, so a test can compare them in their exact order.
 * Board and profile fields have to be set before the dialog is built, because the first checks
 * read the state that construction left. Opening empties the board's log, so what a test takes
 * from it later comes from its own actions. Closing removes the dialog from the app again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/PlayerInfo.h"
#include "game/data/TrophyInfo.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardDialogHost.h"
#include "game/screens/CharacterDialog.h"
#include "game/screens/EditDialog.h"
#include "game/screens/SimpleButton.h"
#include "DataSetArt.h"
#include "game/screens/SkinFixture.h"
#include "game/screens/VexilCheckbox.h"
#include "widgets/EditWidget.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// Queries return the fields below and commands append a line to one shared log, so a wrong order
// fails a test as surely as a missing call.
class FakeBoard : public BoardDialogHost
{
public:
    int GetMode() override { return mMode; }
    bool IsDuel() override { return mDuel; }
    TrophyInfo* GetChallenge() override { return mChallenge; }
    int GetLevelIndex() override { return mLevel; }
    bool IsPreGameWaiting() override { return mWaiting; }
    int GetDrawnCharacter(int player) override { return mDrawn[player]; }
    // The suffix tells the two kinds of call apart: "setup random" stands for drawRandom true,
    // plain "setup" for false.
    void SetupPlayers(bool drawRandom) override { Add(std::string("setup") + (drawRandom ? " random" : "")); }
    void ClearDialogPause() override { Add("unpause"); }
    void FocusBoard() override { Add("focus board"); }
    void SelectCharacter(int character) override { Add("select " + std::to_string(character)); }
    std::string GetDuelName(int player) override { return mDuelNames[player]; }
    // Stored but not logged, so tests read mDuelNames and the expected logs hold no entry for a
    // name.
    void SetDuelName(int player, const std::string& name) override { mDuelNames[player] = name; }

    void Add(const std::string& text) { mLog.push_back(text); }
    // Swapping with a fresh vector leaves the log empty, so each check sees only what came after
    // the previous one.
    Log Take()
    {
        Log out;
        out.swap(mLog);
        return out;
    }

    int mMode = 2;
    bool mDuel = false;
    TrophyInfo* mChallenge = nullptr;
    int mLevel = 0;
    bool mWaiting = false;
    // Holds character numbers by player, not slot numbers: a drawn character 3 is shown in slot 1.
    int mDrawn[2] = {0, 0};
    std::string mDuelNames[2];
    Log mLog;
};

class CharacterDialogTest : public SkinTest
{
protected:
    CharacterDialogTest()
    {
        // With highest stage 1, slots 0, 1 and 11 are open, so tests that keep this default can
        // pick slot 1.
        mProfile.mName = "Ada";
        mProfile.mHighestStage = 1;
        mProfile.mCharacter = 0;
        mProfile.mDuelCharacter = 0;
    }
    // Made, placed and registered as the board does, without the slide.
    CharacterDialog* Open()
    {
        auto* dialog = new CharacterDialog(&mBoard, &mProfile);
        dialog->Resize((800 - dialog->mWidth) / 2, mBoard.mDuel ? 40 : 60, dialog->mWidth,
                       dialog->GetPreferredHeight(dialog->mWidth));
        mApp.AddDialog(dialog);
        // Drops whatever building and adding the dialog logged.
        mBoard.Take();
        return dialog;
    }
    void Close()
    {
        // 40 is the name editor and 1 the character dialog. Most tests never open the editor, so
        // the first call often has nothing to remove.
        mApp.KillDialog(40);
        mApp.KillDialog(1);
        // Killed dialogs wait in a list; this empties it within the test, while the board and
        // profile they were given still exist.
        mApp.ProcessSafeDeleteList();
    }
    // Column 0 belongs to the first player and column 1 to the second.
    VexilButton& Slot(CharacterDialog& d, int column, int slot)
    {
        return *d.mColumns[static_cast<size_t>(column)][static_cast<size_t>(slot)].mButton;
    }

    FakeBoard mBoard;
    PlayerInfo mProfile;
};

// Slots and character numbers differ: stored character 3 belongs to slot 1. At stage 0 that slot
// is locked, so slot 0 is shown instead. Stage 5 opens no more than stage 1 does, and character 5
// also falls back to slot 0. Slot 11 is open in every case.
TEST_F(CharacterDialogTest, SlotsOpenByTheHighestStageAndLockedStoredCharactersShowAsSlotZero)
{
    struct Case
    {
        int stage;
        int stored;
        std::vector<int> enabled;
        int shown;
    } cases[] = {{0, 0, {0, 11}, 0},
                 {0, 3, {0, 11}, 0},
                 {1, 3, {0, 1, 11}, 1},
                 {5, 5, {0, 1, 11}, 0},
                 {1, 11, {0, 1, 11}, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + " character " + std::to_string(c.stored));
        mProfile.mHighestStage = c.stage;
        mProfile.mCharacter = c.stored;
        // Built on the stack and never added to the app, so the constructor alone has to settle
        // the slots.
        CharacterDialog dialog(&mBoard, &mProfile);
        std::vector<int> enabled;
        for (int slot = 0; slot < 12; ++slot)
            if (!Slot(dialog, 0, slot).mDisabled)
                enabled.push_back(slot);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(dialog.SelectedSlot(0), c.shown);
        // The query and the buttons' disabled flags must agree for all twelve slots.
        for (int slot = 0; slot < 12; ++slot)
            EXPECT_EQ(dialog.IsSlotOpen(slot),
                      std::find(c.enabled.begin(), c.enabled.end(), slot) != c.enabled.end());
        EXPECT_FALSE(Slot(dialog, 1, 0).mVisible) << "one player: no right column";
    }
}

TEST_F(CharacterDialogTest, ClicksOnLockedSlotsAndRightClicksDoNothingAndADoubleClickPlays)
{
    mProfile.mHighestStage = 0;
    CharacterDialog* dialog = Open();
    // Slots 1 and 4 are locked at stage 0. The next press goes to the open slot 11, so there only
    // the click count of -1, a right click, can be what stops it.
    dialog->ButtonPressed(1, 1);
    dialog->ButtonPressed(4, 1);
    dialog->ButtonPressed(11, -1);
    EXPECT_EQ(dialog->SelectedSlot(0), 0);
    EXPECT_TRUE(mBoard.Take().empty());
    dialog->ButtonPressed(11, 1);
    EXPECT_EQ(dialog->SelectedSlot(0), 11);
    // The exact match also proves that the three ignored presses made no sound.
    EXPECT_EQ(mApp.mSounds.Take(),
              Log({"get " + std::to_string(SOUND_LEVELDONE), "play " + std::to_string(SOUND_LEVELDONE)}));
    // A click count of 2 both selects the slot and plays.
    dialog->ButtonPressed(0, 2);
    // The sound still held from the previous choice is released before the new one is fetched.
    EXPECT_EQ(mApp.mSounds.Take(),
              Log({"release " + std::to_string(SOUND_LEVELDONE), "get " + std::to_string(SOUND_POWERUP_GUIDE),
                   "play " + std::to_string(SOUND_POWERUP_GUIDE)}));
    // The character has to reach the board before the players are set up, and the pause ends only
    // after that.
    EXPECT_EQ(mBoard.Take(), Log({"select 0", "setup random", "unpause", "focus board"}));
    EXPECT_EQ(mApp.Take(), Log({"released 1 1000"}));
    EXPECT_EQ(mProfile.mCharacter, 0);
    Close();
}

TEST_F(CharacterDialogTest, DuelRevealShowsTheDrawnCharactersBlinksTheRandomColumnAndReportsAfter120)
{
    mBoard.mDuel = true;
    mBoard.mWaiting = true;
    mBoard.mDrawn[0] = 0;
    mBoard.mDrawn[1] = 3;
    CharacterDialog* dialog = Open();
    EXPECT_EQ(dialog->mDialogHeader, "Two Player Selection");
    // The right column's buttons start at 12, so 23 is 12 + 11, its random slot.
    dialog->ButtonPressed(23, 1); // random for player 2
    EXPECT_TRUE(mBoard.Take().empty()) << "duel choices do not change the board's character";
    dialog->ButtonReleased(Dialog::ID_FOOTER);
    // The counter is 1 before any update, so update n leaves it at n + 1. shown[18], taken after
    // update 19, therefore belongs to counter 20, and shown[38] to counter 40.
    EXPECT_EQ(dialog->mRevealCounter, 1);
    EXPECT_EQ(dialog->SelectedSlot(1), 1) << "the drawn character at once";
    // Without the mouse flag the choices cannot be clicked while the reveal runs.
    EXPECT_TRUE(dialog->mFlagsMod.mRemoveFlags & WF_MOUSE);
    std::vector<int> shown;
    // Stops at the update in which the app logs the dialog's report. A count of 119 could also
    // mean that no report came, which the later check of the app's log rules out.
    for (int update = 1; update <= 119 && mApp.mLog.empty(); ++update) {
        Updates(1);
        shown.push_back(dialog->SelectedSlot(1));
    }
    ASSERT_EQ(shown.size(), 119u);
    EXPECT_EQ(shown[17], 1);
    EXPECT_EQ(shown[18], -1) << "blank from counter 20";
    EXPECT_EQ(shown[37], -1);
    EXPECT_EQ(shown[38], 1) << "shown again at counter 40";
    EXPECT_EQ(mApp.Take(), Log({"released 1 1000"}));
    EXPECT_EQ(mBoard.Take(), Log({"setup random", "unpause", "focus board"}));
    Close();
}

TEST_F(CharacterDialogTest, TypedNamesAreCleanedAndEmptyOnesTakeTheirDefaults)
{
    mBoard.mDuel = true;
    CharacterDialog* dialog = Open();
    EXPECT_EQ(dialog->mNames[0], "Ada");
    // The board's stored name for the second player is empty here, so the default shows.
    EXPECT_EQ(dialog->mNames[1], "Player 2");
    // Buttons 100 and 101 open the editor for players 0 and 1. Outer blanks go and inner runs
    // shrink to one, so "  Big   Bo " becomes "Big Bo". A name of blanks alone counts as empty and
    // takes the default, not the name stored by the case before.
    struct Case
    {
        int button;
        const char* typed;
        int player;
        const char* stored;
    } cases[] = {{101, "  Big   Bo ", 1, "Big Bo"},
                 {101, "   ", 1, "Player 2"},
                 {100, "", 0, "Ada"},
                 {100, "Zed", 0, "Zed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog->ButtonReleased(c.button);
        auto* names = dynamic_cast<EditDialog*>(mApp.GetDialog(40));
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->mEditWidget->mMaxChars, 12);
        EXPECT_EQ(names->mSlideTarget, dialog->mY + 50) << "dropped in from above";
        // The first player's editor starts 20 pixels inside the dialog; the second player's ends
        // 10 pixels short of the 800-pixel screen's right edge.
        EXPECT_EQ(names->mX, c.player == 0 ? dialog->mX + 20 : 800 - names->mWidth - 10);
        names->SetText(c.typed);
        dialog->DialogButtonReleased(40, Dialog::ID_OK);
        EXPECT_EQ(dialog->mNames[static_cast<size_t>(c.player)], c.stored);
        EXPECT_EQ(mApp.Take(), Log({"close 40"}));
        // Removes this case's editor, so that the next lookup of dialog 40 finds the new one.
        mApp.KillDialog(40);
    }
    Close();
}

TEST_F(CharacterDialogTest, StoreChoicesWritesTheProfileAndSetsThePlayersUp)
{
    CharacterDialog* dialog = Open();
    dialog->ButtonPressed(1, 1);
    // Called without the play button, so the log holds no "unpause" and no "focus board".
    dialog->StoreChoices();
    EXPECT_EQ(mProfile.mCharacter, 3);
    EXPECT_EQ(mBoard.Take(), Log({"select 3", "setup random"})) << "changed: random characters drawn again";
    Close();

    mBoard.mDuel = true;
    mProfile.mDuelCharacter = 3;
    // False stands for a friend as opponent and true for the computer, as the boxes below show.
    mProfile.mDuelOption = false;
    dialog = Open();
    EXPECT_EQ(dialog->SelectedSlot(1), 1);
    EXPECT_TRUE(dialog->mFriendBox->mChecked);
    EXPECT_FALSE(dialog->mDifficultyBoxes[0]->mVisible);
    dialog->mComputerBox->SetChecked(true, true);
    EXPECT_FALSE(dialog->mFriendBox->mChecked);
    EXPECT_TRUE(dialog->mDifficultyBoxes[3]->mVisible);
    // Box n stands for difficulty n - 1, so box 3 is stored as 2.
    dialog->mDifficultyBoxes[3]->SetChecked(true, true);
    EXPECT_FALSE(dialog->mDifficultyBoxes[1]->mChecked);
    dialog->ButtonPressed(0, 1);
    dialog->mNames[1] = "";
    dialog->StoreChoices();
    EXPECT_TRUE(mProfile.mDuelOption);
    EXPECT_EQ(mProfile.mDuelDifficulty, 2);
    EXPECT_EQ(mProfile.mCharacter, 0);
    EXPECT_EQ(mProfile.mDuelCharacter, 3) << "each player keeps their own character";
    EXPECT_EQ(mBoard.mDuelNames[0], "") << "the profile's own name is not stored";
    EXPECT_EQ(mBoard.mDuelNames[1], "Player2");
    Close();
}

TEST_F(CharacterDialogTest, ChallengeDuelFixesTheOpponentAndTheDifficulty)
{
    TrophyInfo challenge;
    // The pair's second number is the difficulty: 1 checks box 2.
    challenge.mOpponents.push_back({1, 1});
    mBoard.mDuel = true;
    mBoard.mMode = 4;
    mBoard.mChallenge = &challenge;
    CharacterDialog* dialog = Open();
    EXPECT_EQ(dialog->mDialogHeader, "Choose Character");
    EXPECT_EQ(dialog->mNames[1], "Computer");
    EXPECT_TRUE(dialog->mComputerBox->mChecked);
    EXPECT_TRUE(dialog->mDifficultyBoxes[2]->mChecked) << "difficulty 1 is Hard";
    EXPECT_TRUE(dialog->mComputerBox->mDisabled);
    EXPECT_EQ(dialog->SelectedSlot(1), 1);
    // The opponent's slot is shown but takes no mouse, and the column's other choice is disabled,
    // so the player cannot change it.
    EXPECT_FALSE(Slot(*dialog, 1, 1).mMouseVisible);
    EXPECT_TRUE(Slot(*dialog, 1, 0).mDisabled);
    EXPECT_FALSE(dialog->mEditNameButtons[0]->mVisible);
    Close();
}

TEST_F(CharacterDialogTest, DraggingWith3DFadesToAQuarterInFifteenUpdatesAndBack)
{
    mApp.m3D = true;
    CharacterDialog* dialog = Open();
    dialog->mDragging = true;
    // The fade drops by 0.75 in 15 updates, 0.05 an update on average.
    Updates(15);
    EXPECT_FLOAT_EQ(dialog->mFade, 0.25f);
    dialog->mDragging = false;
    Updates(15);
    EXPECT_FLOAT_EQ(dialog->mFade, 1.0f);
    Close();
}

} // namespace

// The "Play Now!" caption stands in the middle of its button, and the button in the middle of the plate the
// dialog draws under it, in the data set's own pictures, alone and in a duel.
TEST_F(CharacterDialogTest, PlayNowStandsInTheMiddleOfItsPlate)
{
    // The bindings restore the old pictures at the end of the test, so each dialog has to be
    // closed before then.
    LumoTest::ArtBinding button1(IMAGE_DLG_PLAYBUTTON1, "IMAGE_DLG_PLAYBUTTON1");
    LumoTest::ArtBinding button2(IMAGE_DLG_PLAYBUTTON2, "IMAGE_DLG_PLAYBUTTON2");
    LumoTest::ArtBinding plate1(IMAGE_DLG_PLAYWIDGET1, "IMAGE_DLG_PLAYWIDGET1");
    LumoTest::ArtBinding plate2(IMAGE_DLG_PLAYWIDGET2, "IMAGE_DLG_PLAYWIDGET2");
    for (bool duel : {false, true}) {
        SCOPED_TRACE(duel ? "duel" : "alone");
        mBoard.mDuel = duel;
        CharacterDialog* dialog = Open();
        const Image* plate = duel ? IMAGE_DLG_PLAYWIDGET2 : IMAGE_DLG_PLAYWIDGET1;
        // These offsets repeat the ones the dialog draws its plate with, and have to change
        // together with them.
        const int plateX = dialog->mX + (duel ? 172 : 185);
        const int plateY = dialog->mY + dialog->mHeight - plate->mHeight - 6;
        const Widget& play = *dialog->mYesButton;
        // Twice the position plus the size is twice the centre, which avoids halving odd sizes.
        // The tolerance of 2 is thus one pixel.
        EXPECT_NEAR(2 * play.mX + play.mWidth, 2 * plateX + plate->mWidth, 2) << "across";
        EXPECT_NEAR(2 * play.mY + play.mHeight, 2 * plateY + plate->mHeight, 2) << "up and down";
        Close();
    }
}
