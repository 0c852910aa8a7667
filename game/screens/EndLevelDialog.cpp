/*
 * Shows the outcome of a level and sends the player onward. ShowResults runs BuildResults, which
 * copies the board's results and sets flags, texts and tallies, then places the dialog and slides
 * it in. Once it stands still, Update counts the points up row by row and passes the running total
 * to the board's score display. ButtonReleased acts on the answer by result type and game mode.
 * GetPreferredHeight and Resize rely on the flags from BuildResults, so it has to run first.
 */
#include "game/screens/EndLevelDialog.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "foundation/FormatString.h"
#include "foundation/NumberHelpers.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/StageMgr.h"
#include "game/data/TrophyInfo.h"
#include "game/data/TrophyMgr.h"
#include "game/fx/VexilButton.h"
#include "game/screens/BoardDialogPlacement.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenText.h"
#include "game/screens/SkinFactories.h"
#include "graphics/Graphics.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kCountStep = 1500;
constexpr int kEfficiencyStep = 100000;
constexpr int kNoButtonBlinkPeriod = 120;

enum GameMode
{
    MODE_ADVENTURE = 1,
    MODE_QUICK_PLAY = 2,
    MODE_CHALLENGE = 4,
};

// Moves shown towards target by at most step; returns the amount moved.
int MoveTowards(int& shown, int target, int step)
{
    // Clamping on both sides lets the value move down as well as up and land exactly on the
    // target: from 6000 to 7000 with a step of 1500 it moves 1000. The step must not be negative.
    const int delta = std::clamp(target - shown, -step, step);
    shown += delta;
    return delta;
}

} // namespace

EndLevelDialog::EndLevelDialog(ScreenHost& app, BoardScreenHost& board)
    : VexilDialog(END_LEVEL_DIALOG_ID, false, "", "", "", BUTTONS_YES_NO), mApp(app), mBoard(board),
      mExtraButton(CreateButton(EXTRA_ID, this, ""))
{
    mConnectors = true;
    AddWidget(mExtraButton.get());
    mExtraButton->SetVisible(false);
}

EndLevelDialog::~EndLevelDialog()
{
    // The extra button is a child widget owned by a unique_ptr, so it is detached before the
    // members are destroyed.
    RemoveAllWidgets(false, false);
}

VexilButton* EndLevelDialog::Yes() const
{
    // The result is null when the button is missing or is not a VexilButton, so callers must test
    // it.
    return dynamic_cast<VexilButton*>(mYesButton.get());
}

VexilButton* EndLevelDialog::No() const
{
    return dynamic_cast<VexilButton*>(mNoButton.get());
}

bool EndLevelDialog::IsChallenge() const
{
    return mApp.GetGameMode() == MODE_CHALLENGE;
}

// Resets the dialog for one result. The order counts: the played level and the mode flags come
// first, then the tip and tallies that read them, then the milestone check, and last the texts
// that depend on the quest flag.
void EndLevelDialog::BuildResults(HighScoreMgr::ScoreList* scores, int type)
{
    mResults = mBoard.GetResults();
    const int mode = mApp.GetGameMode();
    const bool adventure = mode == MODE_ADVENTURE;
    PlayerInfo* profile = mApp.GetProfile();
    TrophyInfo* challenge = mBoard.GetChallenge();

    mPitch = 0.0f;
    mScoreList = scores;
    mHandled = false;
    mWidth = WIDTH;
    mNameEntry = nullptr;
    mPause = 50;
    mTick = 0;
    mDoneDelay = mDoneFade = 0;
    mMessage.clear();
    mPlayButton = false;
    mPanelBottom = 0;

    // The application has already moved on to the next level: step back to the one just played.
    mShowProgress = type == ADVENTURE_WON && adventure;
    mStage = mApp.GetCurrentStage();
    mLevel = mApp.GetCurrentLevel();
    mAdventureDone = false;
    if (mShowProgress) {
        // A stage has levels 0 to 4 here: a current position of stage 3, level 0 means stage 2,
        // level 4 was played, and stage 3, level 2 means level 1 of the same stage.
        if (mLevel > 0) {
            --mLevel;
        } else {
            --mStage;
            mLevel = 4;
        }
        if (mStage == -1) {
            // Past the adventure's final level the position wrapped to its start.
            const StageMgr* stages = mApp.GetStages();
            mStage = stages != nullptr && stages->CountStages(true) > 0 ? stages->CountStages(true) - 1 : 1;
            mLevel = 4;
        }
        if (profile != nullptr) {
            // The test below takes the completion just made off the count. One completion with
            // this flag set gives 0 and keeps the panel; one completion without it is a later run
            // and drops the panel.
            mAdventureDone = profile->ShouldResetAdventure();
            // The panel belongs to the first run through the adventure only.
            if (profile->mAdventureCompletions - (mAdventureDone ? 1 : 0) > 0)
                mShowProgress = false;
        }
    }

    // A duel outside a challenge gets results, details and the wider dialog. A duel within a
    // challenge gets the results alone, and only if that challenge resets the score.
    mDuelResults = mResults.mTwoPlayers && (challenge == nullptr || challenge->mScoreReset);
    mDuelDetails = mDuelResults && challenge == nullptr;
    if (mDuelDetails)
        mWidth = DUEL_WIDTH;
    mScoreLines = adventure || mode == MODE_QUICK_PLAY;
    mHighScores = mode == MODE_QUICK_PLAY && scores != nullptr;

    // ChooseTip reads the type and the flags for high scores, progress and a finished adventure,
    // so all of them must be set by now.
    mType = type;
    ChooseTip();
    mExtraRow = false;
    // Both buttons start out visible because ApplyTypeTexts only hides them and never shows them
    // again.
    mNoVisible = mYesVisible = true;
    if (mYesButton != nullptr)
        mYesButton->SetVisible(true);
    if (mNoButton != nullptr)
        mNoButton->SetVisible(true);
    if (VexilButton* no = No()) {
        no->StopBlink();
        no->mPulse = true;
        no->mBlinkPeriod = kNoButtonBlinkPeriod;
        if (adventure)
            no->StartBlink(1000, true);
    }

    // This is the default header: ApplyTypeTexts may replace it, and the duel header set after
    // that wins over both.
    mDialogHeader = mResults.mWon && mResults.mAllPegsCleared ? "Level Cleared!" : "Level Complete!";
    if (adventure && !mResults.mWon && profile != nullptr)
        profile->AddAdventureRetry();
    if (mYesButton != nullptr)
        mYesButton->mLabel = "Main Menu";

    ComputeTallies();

    mMilestoneNow = false;
    // The milestone check must come before ApplyTypeTexts, where a completed quest changes the
    // labels and hides buttons.
    if (profile != nullptr && mApp.GetTrophies() != nullptr && mApp.GetStages() != nullptr)
        mMilestoneNow = profile->CheckMilestones(*mApp.GetTrophies(), *mApp.GetStages()) > 0;
    mQuestComplete = mQuestComplete || mMilestoneNow;

    ApplyTypeTexts(type);

    if (mDuelResults)
        mDialogHeader = "Results";
    mNoVisible = mNoButton != nullptr && mNoButton->mVisible;
    mYesVisible = mYesButton != nullptr && mYesButton->mVisible;
    mExtraButton->SetVisible(mExtraRow);
}

void EndLevelDialog::ComputeTallies()
{
    const LevelResults& r = mResults;
    PlayerInfo* profile = mApp.GetProfile();
    mAceScore = 0;
    if (const StageMgr* stages = mApp.GetStages())
        if (const StageInfo* stage = stages->GetStage(mStage))
            if (const LevelInfo* level = stage->GetLevel(mLevel))
                mAceScore = level->mAceScore;
    mAdventureTotal = profile != nullptr ? profile->mAdventureScore : 0;
    mEfficiencyBonus = mRetries = 0;
    if (mAdventureDone && profile != nullptr) {
        mEfficiencyBonus = profile->GetEfficiencyBonus();
        mRetries = profile->mAdventureRetries;
    }
    mLevelScore = r.mScore - r.mScoreAtLevelStart;
    mTryBonus = r.mTryBonus;
    // The total starts short by what the count-up will add, so it ends on mAdventureTotal: 500000
    // with a level score of 20000, a try bonus of 5000 and no efficiency bonus starts at 475000.
    mTotalShown = mAdventureTotal - mLevelScore - mTryBonus - mEfficiencyBonus;
    mFeverPoints = r.mFeverPoints;
    mShots = r.mShots;
    mFreeBalls = r.mFreeBalls;
    // Integer division rounds down, so 84 of 85 pegs shows 98; a level without pegs shows 0
    // instead of dividing by zero.
    mPercentCleared = r.mPegCount > 0 ? r.mPegsCleared * 100 / r.mPegCount : 0;
    mStylePoints = r.mStylePoints;
    // Shot points are the remainder, which makes the three parts add up to the level score: 20000
    // with 10000 fever and 3000 style points leaves 7000.
    mShotPoints = mLevelScore - mFeverPoints - mStylePoints;
    mLevelShown = mFeverShown = mStyleShown = mShotShown = mTryShown = 0;
    mEfficiencyShown = 0;
    // Only a won adventure level counts up.
    if (!(mApp.GetGameMode() == MODE_ADVENTURE && r.mWon)) {
        mLevelShown = mLevelScore;
        mFeverShown = mFeverPoints;
        mStyleShown = mStylePoints;
        mShotShown = mShotPoints;
        mTryShown = mTryBonus;
        mTotalShown = mAdventureTotal;
    }
}

void EndLevelDialog::ChooseTip()
{
    mTip.clear();
    mQuoteIndex = -1;
    const int mode = mApp.GetGameMode();
    PlayerInfo* profile = mApp.GetProfile();
    if ((mode != MODE_ADVENTURE && mode != MODE_QUICK_PLAY) || mHighScores || profile == nullptr)
        return;
    if (mType == ADVENTURE_WON && (mShowProgress || mAdventureDone))
        return;
    const int seen = profile->mTipsSeen;
    // Every fifth tip is a character quote once the adventure progress reaches 2: it comes up at 5
    // or 10 tips seen, but not at 0.
    if (seen > 0 && seen % 5 == 0 && profile->GetAdventureProgress() >= 2) {
        // The double remainder keeps the counter index within 0 to 9 even for a negative
        // character: -3 gives 7 and 12 gives 2.
        const int character = ((mResults.mCharacter % 10) + 10) % 10;
        mQuoteIndex = character;
        mTip = mBoard.GetCharacterQuote(character, profile->mQuoteCounters[character]);
    }
    // Reached without a quote turn or when the quote came back empty. The index -1 tells
    // CountTipSeen, on the way out, that a general tip was shown.
    if (mTip.empty()) {
        mQuoteIndex = -1;
        if (const StageMgr* stages = mApp.GetStages())
            mTip = stages->GetCyclicString(profile->mGeneralTipCounter);
    }
}

// The first test that applies supplies the reason, so the order decides when several goals were
// missed. Each text ends in a blank line because the caller appends its question; with no reason
// the question stands alone.
std::string EndLevelDialog::ChallengeFailureReason() const
{
    const TrophyInfo* c = mBoard.GetChallenge();
    if (c == nullptr)
        return {};
    const LevelResults& r = mResults;
    if (c->mScoreReq > 0 && r.mScore < c->mScoreReq)
        return "You didn't get " + FormatThousands(c->mScoreReq) + " points.\n\n";
    if (c->mScoreCeil > 0 && c->mScoreCeil < r.mScore)
        return "You didn't stay under " + std::to_string(c->mScoreCeil) + " points.\n\n";
    if (c->mClearLevel)
        return "You didn't clear all of the pegs on the level.\n\n";
    if (c->mLives > 1)
        return "You ran out of lives.\n\n";
    if (c->mStyleScoreReq > 0 && r.mStylePoints < c->mStyleScoreReq)
        return "You didn't get " + std::to_string(c->mStyleScoreReq) + " style points.\n\n";
    if (!c->mNoForceWin && !r.mFeverStarted)
        return "You didn't clear all of the orange pegs on the level.\n\n";
    return {};
}

// GetPreferredHeight and Resize both make room for the play button by this flag, so it must be set
// before the dialog is placed.
void EndLevelDialog::UsePlayButton()
{
    mPlayButton = true;
    if (VexilButton* no = No())
        SetTwoStateFrames(no, IMAGE_DLG_PLAYBUTTON1);
}

void EndLevelDialog::ApplyTypeTexts(int type)
{
    auto hide = [](DialogButton* button) {
        if (button != nullptr)
            button->SetVisible(false);
    };
    auto label = [](DialogButton* button, const char* text) {
        if (button != nullptr)
            button->mLabel = text;
    };
    const TrophyInfo* challenge = mBoard.GetChallenge();
    // This is the application's position, already advanced after an adventure win, unlike mStage
    // and mLevel. Level 0 therefore means a stage was just finished, and stage 0, level 0 that the
    // adventure wrapped around.
    const int stage = mApp.GetCurrentStage();
    const int level = mApp.GetCurrentLevel();
    const bool atStart = stage == 0 && level == 0;
    switch (type) {
    case ADVENTURE_WON:
        if (mQuestComplete) {
            label(mNoButton.get(), "Quest Complete!");
            hide(mYesButton.get());
            break;
        }
        if (level == 0)
            mDialogHeader = "Stage Complete!";
        label(mNoButton.get(), level != 0 ? "Next Level" : (mAdventureDone || atStart) ? "Continue" : "Next Stage");
        hide(mYesButton.get());
        if (!atStart)
            UsePlayButton();
        break;
    case OTHER_GAME:
        if (!mResults.mWon)
            mDialogHeader = "Try Again!";
        if (mQuestComplete) {
            label(mNoButton.get(), "Quest Complete!");
            hide(mYesButton.get());
            break;
        }
        label(mNoButton.get(), "Replay Level");
        mExtraButton->mLabel = "Play New Level";
        mExtraRow = true;
        break;
    case LOST:
        mDialogHeader = "Try Again!";
        if (!IsChallenge()) {
            label(mNoButton.get(), "Retry Level");
            hide(mYesButton.get());
            break;
        }
        mMessage = ChallengeFailureReason() + "Would you like to retry the challenge?";
        label(mNoButton.get(), "Retry Challenge");
        mExtraButton->mLabel = "New Challenge";
        mExtraRow = true;
        break;
    case CHALLENGE_LIFE_LOST:
        mDialogHeader = "Continue Challenge?";
        mMessage = "Don't let this level stop you.  You can do it!";
        if (challenge != nullptr && challenge->mLives > 1)
            mMessage += mResults.mLivesLeft == 1 ? std::string("\n\nThis is your last life.")
                                                 : FormatString("\n\nYou have %d lives left.", mResults.mLivesLeft);
        label(mNoButton.get(), "Continue Challenge");
        label(mYesButton.get(), "Restart Challenge");
        break;
    case CHALLENGE_LEVEL_DONE: {
        mDialogHeader = "Level Done";
        // The challenge level counts from 0: with 5 levels and index 1 just done, 5 - 1 - 1 = 3
        // are left.
        const int left = challenge != nullptr
                             ? static_cast<int>(challenge->mLevels.size()) - mResults.mChallengeLevel - 1
                             : 0;
        mMessage = left == 1 ? std::string("There is 1 level left in this challenge.")
                             : FormatString("There are %d levels left in this challenge.", left);
        label(mNoButton.get(), "Continue Challenge");
        label(mYesButton.get(), "Restart Challenge");
        break;
    }
    case CHALLENGE_LEVEL_PASSED:
    case CHALLENGE_BEATEN:
        mDialogHeader = type == CHALLENGE_BEATEN ? "Way to Go!" : "Level Passed!";
        mMessage = type == CHALLENGE_BEATEN
                       ? "Yay!  You beat the challenge!"
                       : "You're doing great.  Keep up the excellent work on the next level!";
        // Here Yes is the button that leads on, and No appears only to announce a completed quest.
        label(mYesButton.get(), type == CHALLENGE_BEATEN ? "Trophy Menu" : "Continue Challenge");
        if (mQuestComplete)
            label(mNoButton.get(), "Quest Complete!");
        else
            hide(mNoButton.get());
        break;
    default:
        break;
    }
}

void EndLevelDialog::ShowResults(int result)
{
    BuildResults(mBoard.GetLevelScores(), result);
    PlaceOverField();
    SlideIn(1);
}

void EndLevelDialog::PlaceOverField()
{
    constexpr int screenWidth = 800, screenHeight = 600, top = 55, bottom = 590;
    const int height = GetPreferredHeight(mWidth);
    // The dialog is centred but kept below 55, unless it would then pass 590. A height of 400
    // gives y = 100, 520 gives 55, and 560 is pushed up to 30.
    int y = std::max((screenHeight - height) / 2, top);
    if (y + height > bottom)
        y = bottom - height;
    Resize((screenWidth - mWidth) / 2, y, mWidth, height);
}

void EndLevelDialog::SetPlayerName(const std::string& name)
{
    if (mScoreList == nullptr)
        return;
    // The new entries can be renamed until ButtonReleased clears their mNew marks.
    for (HighScoreEntry& entry : *mScoreList)
        if (entry.mNew)
            entry.mName = name;
    if (HighScoreMgr* scores = mApp.GetHighScores())
        scores->Save();
}

void EndLevelDialog::AddToManager()
{
    AddToAppManager(this);
}

void EndLevelDialog::RemoveFromManager()
{
    RemoveFromParent(this);
}

void EndLevelDialog::SetVisible(bool visible)
{
    if (visible == Widget::mVisible)
        return;
    Widget::SetVisible(visible);
    // A button that this result type hides must stay hidden when the dialog reappears, so the
    // flags stored by BuildResults decide.
    if (mYesButton != nullptr)
        mYesButton->SetVisible(visible && mYesVisible);
    if (mNoButton != nullptr)
        mNoButton->SetVisible(visible && mNoVisible);
}

void EndLevelDialog::Update()
{
    VexilDialog::Update();
    // Ticks advance only while the dialog is visible, at rest and in a manager, so no points run
    // up during the slide.
    if (Widget::mVisible && !IsAnimating() && mManager != nullptr) {
        StepCountUp();
        ++mTick;
    }
    if (mScoreList != nullptr && mApp.IsActive())
        MarkDirty();
}

void EndLevelDialog::StepCountUp()
{
    // The progress panel delays the count by 30 ticks; Update still advances mTick after this
    // return, so the wait ends.
    if (mShowProgress && mTick < 30)
        return;
    if (mDoneFade > 0)
        ++mDoneFade;
    // This runs before the pause check on purpose of timing: after a try bonus the delay goes from
    // 1 to 50 within the pause of 100 updates, so the sound and fade start about halfway through
    // it.
    if (mAdventureDone && mDoneDelay >= 1 && mDoneDelay <= 49) {
        if (++mDoneDelay == 50) {
            mApp.PlaySound(SOUND_TING);
            mDoneFade = 1;
        }
    }
    if (mDuelResults && mTick < 200)
        mBoard.RequestSound(SOUND_SCORECOUNTER, 0.0f, 10);
    if (mPause > 0) {
        --mPause;
        return;
    }
    struct Pair
    {
        int* shown;
        int target;
    };
    // The rows count in this order, one at a time. The first three together make up the level
    // score, while the two bonuses go to the total only.
    const Pair pairs[] = {{&mShotShown, mShotPoints},
                          {&mFeverShown, mFeverPoints},
                          {&mStyleShown, mStylePoints},
                          {&mTryShown, mTryBonus},
                          {&mEfficiencyShown, mEfficiencyBonus}};
    int index = 0;
    while (index < 5 && *pairs[index].shown == pairs[index].target)
        ++index;
    if (index == 5)
        return;
    // A row of 7000 takes five updates, four of 1500 and one of 1000. The amount really moved is
    // added to the total, so the sums stay exact on the last, shorter step.
    const int moved = MoveTowards(*pairs[index].shown, pairs[index].target,
                                  index == 4 ? kEfficiencyStep : kCountStep);
    mTotalShown += moved;
    if (index < 3) {
        mLevelShown += moved;
        if (mLevelShown == mLevelScore)
            mPause = 50;
    } else if (mTryShown == mTryBonus && mDoneDelay == 0) {
        // Leaving 0 here makes this branch run once per result, so the pitch reset and the long
        // pause do not repeat during the efficiency bonus.
        mDoneDelay = 1;
        mPitch = 0.0f;
        mPause = 100;
    }
    if (mTick % 10 == 0) {
        mPitch += 1.0f;
        mBoard.RequestSound(SOUND_SCORECOUNTER, mPitch, 1);
    }
    mBoard.SetHudScore(mTotalShown);
    mBoard.MarkBoardDirty();
}

// Measures with a temporary Graphics, so the height is known before anything is drawn; empty text
// or a missing font takes no room.
int EndLevelDialog::WrappedHeight(Font* font, int width, const std::string& text)
{
    if (text.empty() || font == nullptr)
        return 0;
    Graphics measure;
    measure.SetFont(font);
    return measure.MeasureWrappedText(text, width, -1);
}

// Each block adds its height under the flag or value that BuildResults set for it, so a new block
// needs its share here. The progress panel and the finished-adventure block exclude each other.
int EndLevelDialog::GetPreferredHeight(int width)
{
    int height = VexilDialog::GetPreferredHeight(width);
    const int content = width - mContentInsets.mLeft - mContentInsets.mRight - mBackgroundInsets.mLeft -
                        mBackgroundInsets.mRight;
    if (mExtraRow)
        height += 30;
    if (mPlayButton)
        height += 16;
    if (mAceScore > 0)
        height += 30;
    if (mType == ADVENTURE_WON)
        height += mTryBonus > 0 ? 60 : 30;
    if (mShowProgress)
        height += 200;
    else if (mAdventureDone)
        height += 120;
    if (mScoreLines)
        height += 120;
    if (!mTip.empty())
        height += WrappedHeight(FONT_PLAINOUTLINE, content + 5 - 47, mTip) + 20;
    if (mDuelResults)
        height += 50;
    if (mDuelDetails)
        height += 160;
    if (mHighScores)
        height += 210;
    if (!mMessage.empty())
        height += WrappedHeight(mLinesFont.get(), content - 4, mMessage) + 30;
    return height;
}

void EndLevelDialog::Resize(int x, int y, int width, int height)
{
    VexilDialog::Resize(x, y, width, height);
    DialogButton* yes = mYesButton.get();
    DialogButton* no = mNoButton.get();
    if (yes == nullptr || no == nullptr)
        return;
    // A lone button takes the width of both: with Yes starting at 100 and No ending at 480 it
    // becomes 380 wide.
    const int noRight = no->mX + no->mWidth;
    if (!mNoVisible) {
        yes->Resize(yes->mX, yes->mY, noRight - yes->mX, yes->mHeight);
    } else if (!mYesVisible) {
        // The play button is drawn in by 32 on each side, so 380 becomes 316. It keeps its own
        // height, and the move below lines its bottom edge up with that of the Yes button.
        const int inset = mPlayButton ? 32 : 0;
        no->Resize(yes->mX + inset, no->mY, noRight - yes->mX - 2 * inset, mPlayButton ? no->mHeight : yes->mHeight);
        if (mPlayButton)
            no->Move(no->mX, yes->mY + yes->mHeight - no->mHeight);
    }
    if (mExtraRow) {
        // The pair moves up a row; the full-width extra button takes the bottom row.
        const int rowY = yes->mY;
        const int upY = rowY - 5 - yes->mHeight;
        // The extra button is a child of the dialog, so its position is relative to x and y, while
        // the other two use the dialog's own coordinate space. The pair ends 5 pixels above it.
        mExtraButton->Resize(yes->mX - x, rowY - y, noRight - yes->mX, yes->mHeight);
        yes->Move(yes->mX, upY);
        no->Move(no->mX, upY);
    }
}

void EndLevelDialog::ButtonReleased(int id)
{
    // Only one answer counts per result: mHandled is set further down and cleared by BuildResults.
    // Clicks during a slide are ignored.
    if (mHandled || IsAnimating())
        return;
    if (id != EXTRA_ID && id != ID_YES && id != ID_NO)
        return;
    if (mScoreList != nullptr)
        for (HighScoreEntry& entry : *mScoreList)
            entry.mNew = false;
    mApp.StopAllMusic();
    mHandled = true;
    // The tip shown was read: the profile moves on to its next tip or the character's next quote.
    if (PlayerInfo* reader = mApp.GetProfile(); reader != nullptr && !mTip.empty())
        reader->CountTipSeen(mQuoteIndex);
    const bool challenge = IsChallenge();
    if (id == EXTRA_ID) {
        if (challenge)
            mApp.ShowTrophyScreen();
        else
            mApp.ShowLevelScreen();
        return;
    }
    if (id == ID_YES) {
        if (mType == CHALLENGE_LIFE_LOST || mType == CHALLENGE_LEVEL_DONE) {
            mApp.ConfirmRestartOrNewLevel(mY);
            return;
        }
        // The type and results are still read after the removal, so taking the dialog out of its
        // parent must not delete it.
        if (mParent != nullptr)
            mParent->RemoveWidget(this);
        if (mType == CHALLENGE_LEVEL_PASSED) {
            mBoard.SetChallengeLevel(mResults.mChallengeLevel + 1);
            mBoard.StartLevel();
        } else if (mType == CHALLENGE_BEATEN) {
            mApp.ShowTrophyScreen();
        } else {
            mApp.ShowMainMenu();
        }
        return;
    }
    PlayerInfo* profile = mApp.GetProfile();
    const int mode = mApp.GetGameMode();
    bool adDue = false;
    bool storyShown = false;
    if (mode == MODE_CHALLENGE) {
        // The challenge level must be chosen or reset before StartLevel below. A lost life needs
        // neither, as the same level is started again.
        if (mType == LOST)
            mBoard.RestartChallenge();
        else if (mType == CHALLENGE_LEVEL_DONE)
            mBoard.SetChallengeLevel(mResults.mChallengeLevel + 1);
    } else if (mode == MODE_ADVENTURE) {
        // mStage is the stage just played, counted from 0. A pending story after stage 1 leads to
        // the ad dialog, which opens after StartLevel; after other stages the story screen opens
        // before it. Either way the slide is cut short.
        if (profile != nullptr && profile->mStoryPending && mType == ADVENTURE_WON) {
            if (mStage == 1) {
                adDue = true;
            } else {
                mApp.ShowStoryScreen();
                storyShown = true;
            }
        } else if (mQuestComplete) {
            adDue = true;
        }
        if (adDue || storyShown)
            SnapToTarget();
    } else if (mQuestComplete) {
        mApp.ShowMainMenu();
        SnapToTarget();
    }
    const bool won = mResults.mWon;
    mBoard.StartLevel();
    if (adDue)
        mApp.ShowAdDialog();
    if (mStage == 1 && mType == ADVENTURE_WON && profile != nullptr && profile->mStoryPending)
        profile->Save();
    if (won && profile != nullptr)
        profile->mLevelRetries = 0;
}

void EndLevelDialog::MouseMove(int x, int y)
{
    VexilDialog::MouseMove(x, y);
    // The name row is a band of 30 pixels: with its centre at 300 it covers y from 285 to 314.
    // Without a name entry there is no such band.
    const bool hand = mNameEntry != nullptr && y >= mNameRowY - 15 && y < mNameRowY + 15;
    // The cursor is set only when the pointer enters or leaves the band, not on each move.
    if (hand != mPointerHand && gLumoAppBase != nullptr)
        gLumoAppBase->SetCursor(hand ? 1 : 0);
    mPointerHand = hand;
}

void EndLevelDialog::MouseLeave()
{
    VexilDialog::MouseLeave();
    if (mPointerHand && gLumoAppBase != nullptr)
        gLumoAppBase->SetCursor(0);
    mPointerHand = false;
}

void EndLevelDialog::MouseDown(int x, int y, int button, int clickCount)
{
    // Uses the same band as MouseMove, so the hand cursor marks what can be clicked. A click taken
    // here does not reach the base dialog.
    if (button == 0 && clickCount == 1 && mNameEntry != nullptr && y >= mNameRowY - 15 &&
        y < mNameRowY + 15 && !IsAnimating()) {
        mApp.PlaySound(SOUND_BUTTON1);
        mBoard.OpenNameEntryDialog(mNameEntry);
        return;
    }
    VexilDialog::MouseDown(x, y, button, clickCount);
}

} // namespace Lumo
