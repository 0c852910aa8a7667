#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Lumo {

class Board;
class DataSync;
class LogicMgr;

// The heads-up display's state: the ball tube with its falling balls and plunger, the free-ball and fever
// meters, the shown scores counting up to the real ones and the replay button's cover. Drawing comes apart.
class InterfaceMgr
{
public:
    static constexpr int MAX_TUBE_BALLS = 25;
    static constexpr int MAX_STACK = 15;
    static constexpr int BALL_X = 30;
    static constexpr int DEFAULT_BALL_HEIGHT = 16;
    static constexpr int MAX_STORED_SLOTS = 100000;
    static constexpr int FEVER_SEGMENTS = 25;

    struct Slot
    {
        float y = 0.0f;
        float speed = 0.0f;
    };

    InterfaceMgr(Board& board, LogicMgr& rules);
    virtual ~InterfaceMgr() = default;

    void Reset();
    void Sync(DataSync& sync);
    void Update();

    void SetBalls(int n);
    void AddBalls(int n);
    void DropBall(int unused = 0);
    void ReleaseBall();
    int GetTopBallY() const;
    int GetBallTubeX() const { return BALL_X; }
    int VisibleBallCount() const;
    int GetTubeBottomY() const;
    int GetBallHeight() const { return mBallHeight; }
    // The tube ball's picture decides the spacing once it is loaded.
    void SetBallHeight(int h) { mBallHeight = h > 0 ? h : DEFAULT_BALL_HEIGHT; }

    void SetCountUpDelay(int ticks) { mCountUpDelay = ticks > mCountUpDelay ? ticks : mCountUpDelay; }
    bool ScoresShown() const;
    void ShowScoresNow();
    void ResetFeverMeter();
    void InitMeterState();
    void FlashFeverMeter();
    void StartTopBarBlink() { mTopBarBlink = 1; }
    void ResetFeverLights();
    void StartFreeBallIndicator() { mIndicatorTimer = 1; }
    void UpdateTopScore();
    // The level's panel values and the window frame; both are drawing state that comes with the drawing.
    void LoadLevelInfo() {}
    void RebuildFrame() {}

    // Fever meter
    int32_t mGlowFrom = -1;
    int32_t mFillBlink = 0;
    int32_t mFlashSegment = -1;
    int32_t mFlashStep = 0;
    int32_t mLevelBeforeShot = -1;
    int32_t mLightsCounter = 0;
    int32_t mTopBarBlink = 0;
    std::array<int32_t, FEVER_SEGMENTS> mLights{};

    // Free-ball meter
    int32_t mMeterShown = 0;
    int32_t mMeterTarget = 0;
    int32_t mMeterPeak = 0;
    int32_t mIndicatorTimer = 0;
    bool mMeterLit = false;

    // Ball tube
    std::vector<Slot> mSlots;
    int32_t mReleaseCounter = 0;
    int32_t mPlungerOffset = 0;
    int32_t mPendingDrop = 0;
    int32_t mLandedCount = 0;
    int32_t mShownCount = 0;
    bool mSettled = true;

    // Score panels
    std::array<int32_t, 2> mShownScore{};
    int32_t mCountUpDelay = 0;
    int32_t mTopScore = 0;
    std::string mTopScoreName;
    int32_t mStageNumber = 0;
    int32_t mLevelNumber = 0;
    int32_t mAdventureTotal = 0;

    // Carried by the record only.
    std::array<std::string, 2> mMessageText;
    std::array<int32_t, 2> mMessageTimer{};
    std::array<int32_t, 2> mScoreBlink{};

    int32_t mButtonCover = 10;
    std::array<float, 2> mHover{};

private:
    void CountScoresUp();
    void UpdateFreeBallMeter();
    void UpdateBallTube();
    void UpdateFeverFlash();
    void UpdateButtonCover();
    void UpdateFeverLights();
    void BallDelivered();

    Board& mBoard;
    LogicMgr& mRules;
    int mBallHeight = DEFAULT_BALL_HEIGHT;
};

} // namespace Lumo
