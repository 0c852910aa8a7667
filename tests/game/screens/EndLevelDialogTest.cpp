/*
 * Gives an EndLevelDialog the results of a level and checks its texts, buttons, score count-up,
 * panel sizes, drawing and the places its buttons lead to. A test fills the fake app and board
 * first and then calls BuildResults with a score list or null and a result type, which turns that
 * state into the dialog's captions and flags. Time passes only through hand-made steps, so the
 * count-up can be checked update by update. The fakes log what the dialog asks of them, and the
 * skin's fonts record the texts drawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FakeScreenHosts.h"
#include "game/fx/VexilButton.h"
#include "SkinFixture.h"
#include "common/TestEnv.h"
#include "game/data/PlayerInfo.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyInfo.h"
#include "game/screens/EndLevelDialog.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/DialogButton.h"

using namespace Lumo;
using namespace ScreenTest;

namespace {

// The dialog is made on first use, which leaves a test time to set the hosts up before the
// constructor sees them.
class EndLevelDialogTest : public LumoTest::SkinTest
{
protected:
    // Shares its name with the class Dialog. Dialog::ID_YES still finds the class inside the
    // tests, because lookup before :: passes over functions.
    EndLevelDialog& Dialog()
    {
        if (!mDialog)
            mDialog = std::make_unique<EndLevelDialog>(mApp35, mBoard);
        return *mDialog;
    }
    // Runs just the count-up and the tick, not the dialog's whole Update. The tick grows after the
    // step, so the first step of a new dialog sees the starting tick.
    void RunUpdates(int n)
    {
        for (int i = 0; i < n; ++i) {
            Dialog().StepCountUp();
            ++Dialog().mTick;
        }
    }

    FakeScreenHost mApp35;
    FakeBoardHost mBoard;
    // Declared after the hosts and so destroyed before them, as the dialog refers to both.
    std::unique_ptr<EndLevelDialog> mDialog;
};

// One row of hosts' state and the dialog expected from it. A null caption means that the button
// must be hidden, which is different from an empty label.
struct ResultCase
{
    const char* name;
    int mode;
    int type;
    bool won;
    bool allCleared;
    // The level the app has already moved on to, not the one just played. A 0 in a won adventure
    // level means that a new stage has begun, hence "Stage Complete!".
    int appLevel;
    bool challenge;
    int lives;
    int livesLeft;
    bool quest;
    const char* header;
    const char* message;
    const char* no;  // null: hidden
    const char* yes; // null: hidden
    const char* extra;
};

TEST_F(EndLevelDialogTest, EachResultTypeHasItsHeaderMessageAndButtons)
{
    // In the type 4 row the challenge has three levels and the first is done, so the text says 3 -
    // 1 = 2 are left. The type 3 rows show that the last life has its own sentence. A completed
    // quest replaces the first button's caption and, in quick play, also hides the other two
    // buttons.
    const ResultCase cases[] = {
        {"adventure level won", 1, 0, true, false, 3, false, 0, 0, false, "Level Complete!", "", "Next Level",
         nullptr, nullptr},
        {"adventure level cleared", 1, 0, true, true, 3, false, 0, 0, false, "Level Cleared!", "", "Next Level",
         nullptr, nullptr},
        {"adventure stage's last level", 1, 0, true, false, 0, false, 0, 0, false, "Stage Complete!", "",
         "Next Stage", nullptr, nullptr},
        {"adventure, quest complete", 1, 0, true, false, 3, false, 0, 0, true, "Level Complete!", "",
         "Quest Complete!", nullptr, nullptr},
        {"quick play won", 2, 1, true, false, 0, false, 0, 0, false, "Level Complete!", "", "Replay Level",
         "Main Menu", "Play New Level"},
        {"quick play lost", 2, 1, false, false, 0, false, 0, 0, false, "Try Again!", "", "Replay Level",
         "Main Menu", "Play New Level"},
        {"quick play, quest complete", 2, 1, true, false, 0, false, 0, 0, true, "Level Complete!", "",
         "Quest Complete!", nullptr, nullptr},
        {"adventure level lost", 1, 2, false, false, 3, false, 0, 0, false, "Try Again!", "", "Retry Level",
         nullptr, nullptr},
        {"challenge failed", 4, 2, false, false, 0, true, 0, 0, false, "Try Again!",
         "You didn't clear all of the orange pegs on the level.\n\nWould you like to retry the challenge?",
         "Retry Challenge", "Main Menu", "New Challenge"},
        {"challenge out of lives", 4, 2, false, false, 0, true, 3, 0, false, "Try Again!",
         "You ran out of lives.\n\nWould you like to retry the challenge?", "Retry Challenge", "Main Menu",
         "New Challenge"},
        {"challenge life lost, two left", 4, 3, false, false, 0, true, 3, 2, false, "Continue Challenge?",
         "Don't let this level stop you.  You can do it!\n\nYou have 2 lives left.", "Continue Challenge",
         "Restart Challenge", nullptr},
        {"challenge life lost, the last", 4, 3, false, false, 0, true, 3, 1, false, "Continue Challenge?",
         "Don't let this level stop you.  You can do it!\n\nThis is your last life.", "Continue Challenge",
         "Restart Challenge", nullptr},
        {"challenge level done, two follow", 4, 4, true, false, 0, true, 0, 0, false, "Level Done",
         "There are 2 levels left in this challenge.", "Continue Challenge", "Restart Challenge", nullptr},
        {"challenge level passed", 4, 5, true, false, 0, true, 0, 0, false, "Level Passed!",
         "You're doing great.  Keep up the excellent work on the next level!", nullptr, "Continue Challenge",
         nullptr},
        {"challenge passed, quest complete", 4, 5, true, false, 0, true, 0, 0, true, "Level Passed!",
         "You're doing great.  Keep up the excellent work on the next level!", "Quest Complete!",
         "Continue Challenge", nullptr},
        {"challenge beaten", 4, 6, true, false, 0, true, 0, 0, false, "Way to Go!", "Yay!  You beat the challenge!",
         nullptr, "Trophy Menu", nullptr},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.name);
        TrophyInfo challenge;
        challenge.mLevels = {"a", "b", "c"};
        challenge.mLives = c.lives;
        mApp35.mMode = c.mode;
        mApp35.mStage = 1;
        mApp35.mLevel = c.appLevel;
        mBoard.mChallenge = c.challenge ? &challenge : nullptr;
        // Starts from default results, so nothing is carried over from the case before.
        mBoard.mResults = LevelResults();
        mBoard.mResults.mWon = c.won;
        mBoard.mResults.mAllPegsCleared = c.allCleared;
        mBoard.mResults.mLivesLeft = c.livesLeft;
        // Forces a new dialog, so no caption or flag of the previous case can make this one pass.
        mDialog.reset();
        // Has to come before BuildResults, which picks the captions by it.
        Dialog().mQuestComplete = c.quest;
        Dialog().BuildResults(nullptr, c.type);
        EndLevelDialog& d = Dialog();
        EXPECT_EQ(d.mDialogHeader, c.header);
        EXPECT_EQ(d.mMessage, c.message);
        EXPECT_EQ(d.mNoVisible, c.no != nullptr);
        // The label is compared only where a caption is expected; a hidden button's label does not
        // matter.
        if (c.no != nullptr) {
            EXPECT_EQ(d.mNoButton->mLabel, c.no);
        }
        EXPECT_EQ(d.mYesVisible, c.yes != nullptr);
        if (c.yes != nullptr) {
            EXPECT_EQ(d.mYesButton->mLabel, c.yes);
        }
        // The flag reserves the row's height and the button fills it, so the two must agree.
        EXPECT_EQ(d.mExtraRow, c.extra != nullptr);
        EXPECT_EQ(d.mExtraButton->mVisible, c.extra != nullptr);
        if (c.extra != nullptr) {
            EXPECT_EQ(d.mExtraButton->mLabel, c.extra);
        }
    }
}

// The rows set several conditions at once to prove the order. In the first, 1,200 points miss
// 50,000 and the level also had to be cleared, but only the score is named. In the third, clearing
// the level wins over having no lives left. The score texts group thousands with commas, while the
// style text prints 9000 plain.
TEST_F(EndLevelDialogTest, ChallengeFailureReasonsTakeTheFirstThatApplies)
{
    struct Case
    {
        const char* name;
        int scoreReq, scoreCeil;
        bool clear;
        int lives, styleReq;
        bool noForceWin, fever;
        int score, style;
        const char* reason;
    };
    const Case cases[] = {
        {"score short", 50000, 0, true, 3, 0, false, false, 1200, 0, "You didn't get 50,000 points.\n\n"},
        {"ceiling passed", 0, 900, true, 0, 0, false, false, 1200, 0, "You didn't stay under 900 points.\n\n"},
        {"level not cleared", 0, 0, true, 3, 0, false, true, 0, 0, "You didn't clear all of the pegs on the level.\n\n"},
        {"style short", 0, 0, false, 0, 9000, true, true, 0, 100, "You didn't get 9000 style points.\n\n"},
        {"no reason", 0, 0, false, 0, 0, true, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrophyInfo challenge;
        challenge.mScoreReq = c.scoreReq;
        challenge.mScoreCeil = c.scoreCeil;
        challenge.mClearLevel = c.clear;
        challenge.mLives = c.lives;
        challenge.mStyleScoreReq = c.styleReq;
        challenge.mNoForceWin = c.noForceWin;
        mBoard.mChallenge = &challenge;
        mBoard.mResults.mScore = c.score;
        mBoard.mResults.mStylePoints = c.style;
        mBoard.mResults.mFeverStarted = c.fever;
        // BuildResults is not run here, so the results that the reason is worked out from are put
        // into the dialog by hand.
        Dialog().mResults = mBoard.mResults;
        EXPECT_EQ(Dialog().ChallengeFailureReason(), c.reason);
    }
}

// A won first-run adventure level: nothing for 30 updates, the 50-update pause, the three score parts at
// 1,500 an update with the total alongside, a pause of 50, then the try bonus.
TEST_F(EndLevelDialogTest, AWonAdventureLevelCountsUpOnItsTimeline)
{
    mApp35.mMode = 1;
    mApp35.mStage = 0;
    mApp35.mLevel = 3;
    LevelResults& r = mBoard.mResults;
    r.mWon = true;
    // The 4,500 include the 1,500 fever points, so the shot part counts to 3,000.
    r.mScore = 4500;
    r.mFeverPoints = 1500;
    r.mTryBonus = 100000;
    r.mTry = 1;
    Dialog().BuildResults(nullptr, 0);
    EndLevelDialog& d = Dialog();
    ASSERT_TRUE(d.mShowProgress);
    EXPECT_EQ(d.mLevel, 2) << "the level just played";
    // The total starts at its final value less all that will be counted: 0 - 4,500 - 100,000 =
    // -104,500. It then rises with the parts and ends exactly at 0.
    EXPECT_EQ(d.mTotalShown, -104500);
    RunUpdates(80);
    EXPECT_EQ(d.mShotShown, 0) << "30 updates for the panel, then the pause of 50";
    RunUpdates(1);
    EXPECT_EQ(d.mShotShown, 1500);
    EXPECT_EQ(d.mLevelShown, 1500);
    EXPECT_EQ(d.mTotalShown, -103000);
    // The board's score display gets the same running total as the dialog.
    EXPECT_EQ(mBoard.mHudScore, -103000);
    EXPECT_EQ(mBoard.mSoundRequests.front(), std::to_string(SOUND_SCORECOUNTER) + " 1 1");
    // Updates 82 and 83: the shot part reaches 3,000, then the fever part takes its single step.
    // The level line is the sum, 4,500, and the next pause is set in that same update.
    RunUpdates(2);
    EXPECT_EQ(d.mShotShown, 3000);
    EXPECT_EQ(d.mFeverShown, 1500);
    EXPECT_EQ(d.mLevelShown, 4500);
    EXPECT_EQ(d.mPause, 50);
    RunUpdates(50);
    EXPECT_EQ(d.mTryShown, 0);
    RunUpdates(1);
    EXPECT_EQ(d.mTryShown, 1500);
    // Together with the step before, this makes 67 steps. 67 x 1,500 would be 100,500, so the last
    // one is cut to 100,000.
    RunUpdates(66);
    EXPECT_EQ(d.mTryShown, 100000) << "the last step stops at the target";
    EXPECT_EQ(d.mTotalShown, 0);
    EXPECT_EQ(d.mDoneDelay, 1);
    EXPECT_EQ(d.mPause, 100);
    // Far past the end the total must stay where it is, so no part is added twice.
    RunUpdates(200);
    EXPECT_EQ(d.mTotalShown, 0);
}

TEST_F(EndLevelDialogTest, TheStageProgressPanelKeepsItsPlateInsideThePortraitsFrameBelowTheHeader)
{
    mApp35.mMode = 1;
    mApp35.mStage = 0;
    mApp35.mLevel = 1;
    mBoard.mResults.mWon = true;
    Dialog().BuildResults(nullptr, 0);
    EndLevelDialog& d = Dialog();
    ASSERT_TRUE(d.mShowProgress);
    // The layout depends on the dialog's size, so it is given its place and preferred height
    // first.
    d.Resize(180, 40, d.mWidth, d.GetPreferredHeight(d.mWidth));
    ASSERT_NE(d.mHeaderFont, nullptr);
    // The panel is laid out in coordinates relative to the dialog, so its screen position is taken
    // off.
    const int start = d.ContentTop() - d.mY;
    const EndLevelDialog::ProgressLayout layout = d.LayoutProgressPanel(start);
    const Rect& frame = layout.frame;
    // Touching the frame's edge counts as inside.
    auto within = [&frame](const Rect& r) {
        return r.mX >= frame.mX && r.mY >= frame.mY && r.mX + r.mWidth <= frame.mX + frame.mWidth &&
               r.mY + r.mHeight <= frame.mY + frame.mHeight;
    };
    // The lower edge of the header text, measured from the dialog's top: both insets, less the
    // font's padding above its letters, plus the font's height.
    const int headerBottom = d.mContentInsets.mTop + d.mBackgroundInsets.mTop - d.mHeaderFont->GetAscentPadding() +
                             d.mHeaderFont->GetHeight();
    EXPECT_LE(headerBottom, frame.mY) << "\"" << d.mDialogHeader << "\" is not cut by the frame";
    EXPECT_TRUE(within(layout.plate)) << layout.plate.mWidth << " wide plate, " << frame.mWidth << " wide frame";
    EXPECT_TRUE(within(layout.portrait));
    EXPECT_LE(layout.portrait.mY + layout.portrait.mHeight, layout.plate.mY);
    EXPECT_GT(layout.portrait.mHeight, 0);
    // The whole frame has to end less than 210 pixels below the start of the content.
    EXPECT_LT(frame.mY + frame.mHeight, start + 210) << "the score lines start below the panel";
    EXPECT_GE(frame.mX, d.ContentLeft() - d.mX - 35);
    EXPECT_LE(frame.mX + frame.mWidth, d.mWidth);
}

TEST_F(EndLevelDialogTest, TheAdventureCompletePanelComesUp49UpdatesAfterTheTryBonusThenTheEfficiencyBonus)
{
    PlayerInfo profile;
    profile.mAdventureCompletions = 1;
    profile.mAdventureStage = 2;
    profile.mAdventureLevel = 0;
    profile.mLevelRetries = 0;
    profile.mAdventureRetries = 2;
    profile.mAdventureScore = 2000000;
    mApp35.mProfile = &profile;
    // App stage and level are both 0 although a level was won, and the profile has one completion:
    // together they make this the end of the adventure.
    mApp35.mMode = 1;
    mApp35.mStage = 0;
    mApp35.mLevel = 0;
    mBoard.mResults.mWon = true;
    mBoard.mResults.mScore = 1500;
    mBoard.mResults.mTryBonus = 1500;
    Dialog().BuildResults(nullptr, 0);
    EndLevelDialog& d = Dialog();
    ASSERT_TRUE(d.mAdventureDone);
    EXPECT_EQ(d.mNoButton->mLabel, "Continue");
    EXPECT_EQ(d.mEfficiencyBonus, 1700000);
    // The profile's score already holds everything, so all three parts are taken off first:
    // 2,000,000 - 1,500 - 1,500 - 1,700,000 = 297,000.
    EXPECT_EQ(d.mTotalShown, 2000000 - 1500 - 1500 - 1700000);
    // 30 + 50 updates, one shot step, the 50 pause, one try-bonus step.
    RunUpdates(30 + 50 + 1 + 50 + 1);
    ASSERT_EQ(d.mTryShown, 1500);
    // The delay already stands at 1 in the update that ends the try bonus, so the panel starts 49
    // updates later, not 50.
    EXPECT_EQ(d.mDoneDelay, 1);
    RunUpdates(48);
    EXPECT_EQ(d.mDoneFade, 0);
    // Checked just before the panel appears, so the one ting below can only belong to its first
    // update.
    EXPECT_TRUE(mApp35.mSounds.empty());
    RunUpdates(1);
    EXPECT_EQ(d.mDoneFade, 1);
    EXPECT_EQ(mApp35.mSounds, std::vector<int>{SOUND_TING});
    // 49 updates have gone by since the try bonus, so these 51 complete the pause of 100.
    RunUpdates(100 - 49);
    EXPECT_EQ(d.mEfficiencyShown, 0) << "still in the pause of 100";
    RunUpdates(1);
    EXPECT_EQ(d.mEfficiencyShown, 100000);
    // The efficiency bonus counts 100,000 an update: the first step and these 16 make 1,700,000.
    RunUpdates(16);
    EXPECT_EQ(d.mEfficiencyShown, 1700000);
    EXPECT_EQ(d.mTotalShown, 2000000);
}

TEST_F(EndLevelDialogTest, PreferredHeightAddsEachPanelsShare)
{
    EndLevelDialog& d = Dialog();
    // Names the base class to get the height without any panel. The expected values are what each
    // panel adds to it.
    const int base = d.VexilDialog::GetPreferredHeight(440);
    struct Case
    {
        const char* name;
        bool extraRow, playButton;
        int ace, type, tryBonus;
        bool progress, done, scoreLines, duel, duelDetails, topTen;
        int expected;
    };
    // Type 1 adds nothing and serves as the neutral type, while type 0 adds 30, or 60 with a try
    // bonus. Panels that exclude each other do not add up: the progress row also has the adventure
    // flag set and still gets 200, not 320, and the duel columns' 210 replace the 50 of the duel
    // line. The last row does add up, to 426.
    const Case cases[] = {
        {"nothing", false, false, 0, 1, 0, false, false, false, false, false, false, 0},
        {"extra row", true, false, 0, 1, 0, false, false, false, false, false, false, 30},
        {"play button", false, true, 0, 1, 0, false, false, false, false, false, false, 16},
        {"ace score", false, false, 5000, 1, 0, false, false, false, false, false, false, 30},
        {"type 0 with try bonus", false, false, 0, 0, 100, false, false, false, false, false, false, 60},
        {"type 0 without", false, false, 0, 0, 0, false, false, false, false, false, false, 30},
        {"progress panel", false, false, 0, 1, 0, true, true, false, false, false, false, 200},
        {"adventure done", false, false, 0, 1, 0, false, true, false, false, false, false, 120},
        {"score lines", false, false, 0, 1, 0, false, false, true, false, false, false, 120},
        {"duel line", false, false, 0, 1, 0, false, false, false, true, false, false, 50},
        {"duel columns", false, false, 0, 1, 0, false, false, false, true, true, false, 210},
        {"top ten", false, false, 0, 1, 0, false, false, false, false, false, true, 210},
        {"a won first-run level", false, true, 5000, 0, 100, true, false, true, false, false, false,
         16 + 30 + 60 + 200 + 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One dialog serves all rows, so each of these fields is written again every time.
        d.mExtraRow = c.extraRow;
        d.mPlayButton = c.playButton;
        d.mAceScore = c.ace;
        d.mType = c.type;
        d.mTryBonus = c.tryBonus;
        d.mShowProgress = c.progress;
        d.mAdventureDone = c.done;
        d.mScoreLines = c.scoreLines;
        d.mDuelResults = c.duel;
        d.mDuelDetails = c.duelDetails;
        d.mHighScores = c.topTen;
        // Both texts take height of their own and would blur the panel's share.
        d.mTip.clear();
        d.mMessage.clear();
        EXPECT_EQ(d.GetPreferredHeight(440), base + c.expected);
    }
}

TEST_F(EndLevelDialogTest, OnlyTheFirstButtonActsAndLeadsWhereItsTypeSays)
{
    mApp35.mMode = 2;
    Dialog().BuildResults(nullptr, 1);
    // Two presses but one logged action: the first one leaves the page and the second is ignored.
    Dialog().ButtonReleased(EndLevelDialog::EXTRA_ID);
    Dialog().ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(mApp35.Take(), std::vector<std::string>{"level screen"});

    mApp35.mMode = 4;
    TrophyInfo challenge;
    challenge.mLevels = {"a", "b"};
    mBoard.mChallenge = &challenge;
    mBoard.mResults.mChallengeLevel = 0;
    // Building again makes the buttons act once more, so the same dialog can serve the next type.
    Dialog().BuildResults(nullptr, 4);
    Dialog().ButtonReleased(Dialog::ID_NO);
    // Type 4 moves on from challenge level 0 to 1 before the level is started.
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"challenge level 1", "start level"}));
    Dialog().BuildResults(nullptr, 2);
    Dialog().ButtonReleased(Dialog::ID_NO);
    // Type 2 starts the whole challenge over, from the same button that continued it above.
    EXPECT_EQ(mBoard.Take(), (std::vector<std::string>{"restart challenge", "start level"}));
    Dialog().BuildResults(nullptr, 6);
    Dialog().ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(mApp35.Take(), std::vector<std::string>{"trophy screen"});
}

TEST_F(EndLevelDialogTest, ATipShownIsCountedOnceWhenThePageIsLeft)
{
    PlayerInfo profile;
    // Five tips seen makes this the turn of the character's quote.
    profile.mTipsSeen = 5;
    profile.mHighestStage = 1;
    mApp35.mProfile = &profile;
    mApp35.mMode = 2;
    mBoard.mResults.mCharacter = 13;
    Dialog().BuildResults(nullptr, 1);
    ASSERT_EQ(Dialog().mTip, "quote 3") << "every fifth tip is the character's quote";
    const int quotes = profile.mQuoteCounters[3];
    // The tip counts when the page is left, not when it is built. The second press must not count
    // it again, so 5 becomes 6 and not 7.
    Dialog().ButtonReleased(Dialog::ID_NO);
    Dialog().ButtonReleased(Dialog::ID_YES);
    EXPECT_EQ(profile.mTipsSeen, 6);
    EXPECT_EQ(profile.mQuoteCounters[3], quotes + 1);
    // The profile ends with this test body, before the fixture's host and dialog do, so the host
    // lets go of it here.
    mApp35.mProfile = nullptr;
}

TEST_F(EndLevelDialogTest, TheNewHighScoreTakesTheTypedName)
{
    HighScoreMgr::ScoreList list(3);
    // The name goes to the entry marked as new. The others stay as they are, which the empty first
    // entry proves.
    list[1].mNew = true;
    list[1].mName = "Ada";
    Dialog().BuildResults(&list, 1);
    Dialog().SetPlayerName("Bo");
    EXPECT_EQ(list[1].mName, "Bo");
    EXPECT_EQ(list[0].mName, "");
}

// Returns the texts drawn with one font since the last call and clears the record, so a call
// before Draw throws away older texts.
std::vector<std::string> Drawn(LumoTest::SkinHandles& handles, Font* font)
{
    std::vector<std::string> texts;
    for (const auto& call : *handles.Font(font)->mCalls)
        texts.push_back(call.mText);
    handles.Font(font)->mCalls->clear();
    return texts;
}

// Compares whole strings, so blanks count: " ACED!!" is found only with its leading space.
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(EndLevelDialogTest, ALostQuickPlayLevelShowsTheTableAndPutsTheFullWidthButtonBelowThePair)
{
    mApp35.mMode = 2;
    HighScoreMgr::ScoreList list(10);
    for (int i = 0; i < 10; ++i) {
        list[static_cast<size_t>(i)].mName = "P" + std::to_string(i);
        list[static_cast<size_t>(i)].mScore = 100000 - i;
    }
    EndLevelDialog& d = Dialog();
    d.BuildResults(&list, 1);
    LayoutDialog(&d, d.mWidth, false, -1);
    EXPECT_EQ(d.mDialogHeader, "Try Again!");
    const Widget& yes = *d.mYesButton;
    const Widget& no = *d.mNoButton;
    const Widget& extra = *d.mExtraButton;
    EXPECT_EQ(yes.mY, no.mY);
    // The extra button's position is relative to the dialog, while the other two stand in screen
    // coordinates. The dialog's own position is therefore added before they are compared.
    EXPECT_GT(d.mY + extra.mY, yes.mY) << "the extra row lies below";
    EXPECT_EQ(d.mX + extra.mX, yes.mX);
    // From the left edge of one button to the right edge of the other, with the gap between them
    // included.
    EXPECT_EQ(extra.mWidth, no.mX + no.mWidth - yes.mX);

    MemoryImage image;
    image.Allocate(800, 600);
    Graphics g(&image);
    Drawn(mHandles, FONT_OVERLOAD12OUTLINE);
    d.Draw(&g);
    const std::vector<std::string> texts = Drawn(mHandles, FONT_OVERLOAD12OUTLINE);
    EXPECT_TRUE(Has(texts, "New High Score!"));
    EXPECT_TRUE(Has(texts, "10."));
    EXPECT_EQ(d.mNameEntry, nullptr) << "no new entry: no cycling row and no clickable name";
    // Changed in place without a new BuildResults: the dialog keeps the list's address and looks
    // for the new entry when it draws. The list must therefore outlive its use by the dialog.
    list[3].mNew = true;
    d.Draw(&g);
    EXPECT_EQ(d.mNameEntry, &list[3].mName);
    // The name can be clicked only after a Draw has found it, so this click has to follow the one
    // above.
    d.MouseDown(100, d.mNameRowY, 0, 1);
    EXPECT_EQ(mBoard.Take(), std::vector<std::string>{"name entry P3"});
}

TEST_F(EndLevelDialogTest, ADuelNamesItsWinnerOnceTheCounterPassesTheLowerScore)
{
    mApp35.mMode = 3;
    LevelResults& r = mBoard.mResults;
    r.mTwoPlayers = true;
    r.mPlayerNames[0] = "Ada";
    r.mPlayerNames[1] = "Bo";
    r.mPlayerScores[0] = 2000;
    r.mPlayerScores[1] = 1000;
    EndLevelDialog& d = Dialog();
    d.BuildResults(nullptr, 1);
    EXPECT_EQ(d.mDialogHeader, "Results");
    EXPECT_EQ(d.mWidth, EndLevelDialog::DUEL_WIDTH);
    MemoryImage image;
    image.Allocate(800, 600);
    Graphics g(&image);
    // Set directly instead of running updates, as the drawing takes the counter's state from the
    // tick.
    d.mTick = 50;
    d.Draw(&g);
    EXPECT_FALSE(Has(Drawn(mHandles, FONT_OVERLOAD24OUTLINE), "Ada Wins!")) << "cap 500 is below both";
    // By now the counter has caught up with Bo's 1,000, the lower score. The winner is named from
    // here on, though Ada's 2,000 may still be counting.
    d.mTick = 100;
    d.Draw(&g);
    EXPECT_TRUE(Has(Drawn(mHandles, FONT_OVERLOAD24OUTLINE), "Ada Wins!"));
    // Changes the board's own results through the reference, and the next BuildResults picks them
    // up.
    r.mPlayerScores[1] = 2000;
    d.BuildResults(nullptr, 1);
    d.Draw(&g);
    EXPECT_TRUE(Has(Drawn(mHandles, FONT_OVERLOAD24OUTLINE), "It's a Tie!")) << "a draw is told at once";
}

TEST_F(EndLevelDialogTest, AnAcedWonLevelSaysSoAndAMilestoneKeepsQuestCompleteForTheGame)
{
    mApp35.mMode = 2;
    StageMgr stages;
    const std::string path = LumoTest::ScratchDir() + "/ace-stages.cfg";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(path) << "Stage \"S\" {\n  Level: \"a\";\n}\n";
    ASSERT_TRUE(stages.ReadGroups(path, false));
    // The file gives no ace score, so it is set on the loaded level.
    stages.GetStage(0)->GetLevel(0)->mAceScore = 40000;
    mApp35.mStages = &stages;
    mBoard.mResults.mWon = true;
    mBoard.mResults.mScore = 50000;
    // 50,000 points against an ace score of 40,000 make the level aced.
    EndLevelDialog& d = Dialog();
    d.BuildResults(nullptr, 1);
    EXPECT_EQ(d.mAceScore, 40000);
    MemoryImage image;
    image.Allocate(800, 600);
    Graphics g(&image);
    Drawn(mHandles, FONT_OVERLOAD16OUTLINE);
    d.Draw(&g);
    EXPECT_TRUE(Has(Drawn(mHandles, FONT_OVERLOAD16OUTLINE), " ACED!!"));

    d.mQuestComplete = true;
    // Built twice on purpose: the quest flag has to survive a build, or the second one would bring
    // back the usual captions.
    d.BuildResults(nullptr, 1);
    d.BuildResults(nullptr, 1);
    EXPECT_EQ(d.mNoButton->mLabel, "Quest Complete!");
    EXPECT_FALSE(d.mYesVisible);
    d.ButtonReleased(Dialog::ID_NO);
    // With the quest complete, the button that otherwise replays the level leads to the main menu.
    EXPECT_EQ(mApp35.Take(), std::vector<std::string>{"main menu"});
}

} // namespace
