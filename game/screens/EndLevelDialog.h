#pragma once
#include <memory>
#include <string>

#include "game/data/HighScoreMgr.h"
#include "game/board/BoardDialogs.h"
#include "game/screens/BoardScreenHost.h"
#include "game/screens/VexilDialog.h"

namespace Lumo {

class ScreenHost;
class VexilButton;

// The result panel over the play field when a level ends: the score taken apart and counted up, the try
// bonus, the adventure total and stage progress, the end of the adventure, a duel's winner, a challenge's
// outcome, the level's top ten and a tip; its buttons lead to the next level, a retry or another screen.
class EndLevelDialog : public VexilDialog, public EndLevelDialogView
{
public:
    static constexpr int END_LEVEL_DIALOG_ID = 12;
    static constexpr int EXTRA_ID = 0;
    static constexpr int WIDTH = 440;
    static constexpr int DUEL_WIDTH = 500;

    enum ResultType
    {
        ADVENTURE_WON = 0,
        OTHER_GAME = 1,
        LOST = 2,
        CHALLENGE_LIFE_LOST = 3,
        CHALLENGE_LEVEL_DONE = 4,
        CHALLENGE_LEVEL_PASSED = 5,
        CHALLENGE_BEATEN = 6,
    };

    EndLevelDialog(ScreenHost& app, BoardScreenHost& board);
    ~EndLevelDialog() override;

    using VexilDialog::ButtonReleased;
    using VexilDialog::MouseDown;
    using VexilDialog::Resize;
    using VexilDialog::SlideOut;

    void BuildResults(HighScoreMgr::ScoreList* scores, int type);
    void SetPlayerName(const std::string& name) override;

    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void SetVisible(bool visible) override;
    int GetPreferredHeight(int width) override;
    void ButtonReleased(int id) override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseLeave() override;

    // The board's view.
    int GetResultCode() const override { return mType; }
    void ShowResults(int result) override;
    // No result waits to be counted: the profile keeps no count of game results.
    bool HasPendingResult() const override { return false; }
    // Centred over the window at its preferred height, kept clear of the top panels and the bottom edge.
    void PlaceOverField();
    bool IsInManager() const override { return mManager != nullptr; }
    bool IsVisible() const override { return mManager != nullptr && Widget::mVisible; }
    void AddToManager() override;
    void RemoveFromManager() override;
    void SlideOut() override { SlideOut(false); }

    // One step of the counting, run by Update while the dialog stands shown.
    void StepCountUp();
    // Where the stage progress panel that starts at top (dialog coordinates) puts its pieces: the frame,
    // the portrait (the part of it shown) and the plate with the bar, which sit inside the frame.
    struct ProgressLayout
    {
        Rect frame;
        Rect portrait;
        Rect plate;
    };
    ProgressLayout LayoutProgressPanel(int top) const;

    // The failure reason of a lost challenge, ending in two line breaks; empty when none applies.
    std::string ChallengeFailureReason() const;

    ScreenHost& mApp;
    BoardScreenHost& mBoard;
    LevelResults mResults;
    int mType = -1;
    std::unique_ptr<VexilButton> mExtraButton;
    bool mExtraRow = false;
    HighScoreMgr::ScoreList* mScoreList = nullptr;
    bool mNoVisible = true;
    bool mYesVisible = true;
    int mNameRowY = -1000;
    // The running y of the panels while drawing, in dialog coordinates (the widget's own mY is its place).
    int mDrawY = 0;
    int mTick = 0;
    int mStage = 0;
    int mLevel = 0;
    int mPanelBottom = 0;
    bool mShowProgress = false;
    bool mAdventureDone = false;
    int mDoneFade = 0;
    int mDoneDelay = 0;
    std::string mMessage;
    std::string mTip;
    std::string* mNameEntry = nullptr;
    bool mHandled = false;
    bool mQuestComplete = false;
    bool mMilestoneNow = false;
    int mAceScore = 0;
    int mAdventureTotal = 0;
    int mTotalShown = 0;
    int mLevelScore = 0;
    int mLevelShown = 0;
    int mTryBonus = 0;
    int mTryShown = 0;
    int mFeverPoints = 0;
    int mFeverShown = 0;
    int mStylePoints = 0;
    int mStyleShown = 0;
    int mShotPoints = 0;
    int mShotShown = 0;
    int mFreeBalls = 0;
    int mShots = 0;
    int mPercentCleared = 0;
    int mEfficiencyBonus = 0;
    int mEfficiencyShown = 0;
    int mRetries = 0;
    int mPause = 0;
    bool mDuelResults = false;
    bool mDuelDetails = false;
    bool mScoreLines = false;
    bool mHighScores = false;
    bool mPlayButton = false;
    int mQuoteIndex = -1;
    float mPitch = 0.0f;

private:
    void ComputeTallies();
    void ChooseTip();
    void ApplyTypeTexts(int type);
    void UsePlayButton();
    VexilButton* Yes() const;
    VexilButton* No() const;
    void DrawProgressPanel(Graphics* g);
    void DrawAdventureDone(Graphics* g);
    void DrawDuelResults(Graphics* g);
    void DrawScoreLines(Graphics* g);
    void DrawTopTen(Graphics* g);
    int WrappedHeight(Font* font, int width, const std::string& text);
    bool IsChallenge() const;
    bool mPointerHand = false;
};

} // namespace Lumo
