#pragma once
#include "game/fx/BoardView.h"
#include "game/fx/HudServices.h"
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class DataSync;
class Font;
class Graphics;
class Image;
class MemoryImage;
class TrophyInfo;
class Widget;

// The heads-up display: the window frame around the field, the ball tube with its falling balls and plunger,
// the free-ball and fever meters, the score panels with the shown scores counting up to the real ones, and
// the replay button's cover. Window coordinates throughout.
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

    // The frame images: left, right, top, top centre, bottom.
    enum FrameImage
    {
        FRAME_LEFT = 0,
        FRAME_RIGHT,
        FRAME_TOP,
        FRAME_TOP_CENTRE,
        FRAME_BOTTOM,
        FRAME_COUNT
    };
    // The corner cut-outs of the ball-tube window.
    enum Cutout
    {
        CUT_BL = 0,
        CUT_BR,
        CUT_TL,
        CUT_TR,
        CUT_COUNT
    };
    // One text of a score panel as it is drawn: font, text and baseline start.
    struct PanelText
    {
        Font* font = nullptr;
        std::string text;
        int x = 0;
        int y = 0;
        bool operator==(const PanelText& o) const
        {
            return font == o.font && text == o.text && x == o.x && y == o.y;
        }
    };

    explicit InterfaceMgr(BoardView& board);
    virtual ~InterfaceMgr();
    InterfaceMgr(const InterfaceMgr&) = delete;
    InterfaceMgr& operator=(const InterfaceMgr&) = delete;

    // Null gives the stand-in that answers "none"; the services outlive the display.
    void SetHudServices(HudServices* services) { mHudServices = services ? services : &mNoHudServices; }
    // The Board's two image buttons, drawn by the display instead of the widget manager.
    void SetBoardButtons(Widget* menuButton, Widget* replayButton)
    {
        mMenuButton = menuButton;
        mReplayButton = replayButton;
    }
    void RebuildFrame();
    void LoadTopScore();
    void LoadLevelInfo();
    void Draw(Graphics& g);
    void DrawOverlay(Graphics& g);
    // The score panels' texts for the mode, in drawing order.
    void GetPanelTexts(std::vector<PanelText>& out);
    MemoryImage* GetFrameImage(int which) { return mFrame[static_cast<size_t>(which)].get(); }
    MemoryImage* GetCutout(int which) { return mCutouts[static_cast<size_t>(which)].get(); }
    static int FrameOriginX(int which);
    static int FrameOriginY(int which);
    Image* GetBallImage() const;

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
    // -1 until the frame is built.
    int32_t mFrameCell = -1;

private:
    void CountScoresUp();
    void BoundCounters();
    void UpdateFreeBallMeter();
    void UpdateBallTube();
    void UpdateFeverFlash();
    void UpdateButtonCover();
    void UpdateFeverLights();
    void BallDelivered();
    void ClearFrameImage(MemoryImage& image);
    void CopyFramePiece(Image* piece, int x, int y);
    void DrawFeverMeter(Graphics& g);
    void DrawButtonCover(Graphics& g);
    void DrawHighlights(Graphics& g);
    void DrawHighlight(Graphics& g, int side, bool steady);
    void DrawFreeBallMeter(Graphics& g);
    void DrawMeterPart(Graphics& g, int cell, int64_t value, int64_t range, bool whole);
    void DrawIndicator(Graphics& g);
    void AddLabel(std::vector<PanelText>& out, const std::string& text, int side, int y, int offset = 0);
    void AddScore(std::vector<PanelText>& out, int value, int side);
    void AddRightNumber(std::vector<PanelText>& out, int value, int y);
    std::string ChallengeProgress(const TrophyInfo& challenge, bool duel) const;
    std::string LivesText(const TrophyInfo* challenge) const;
    std::string BallsText(int player) const;

    HudServices mNoHudServices;
    HudServices* mHudServices = &mNoHudServices;
    std::array<std::unique_ptr<MemoryImage>, FRAME_COUNT> mFrame;
    std::array<std::unique_ptr<MemoryImage>, CUT_COUNT> mCutouts;
    Widget* mMenuButton = nullptr;
    Widget* mReplayButton = nullptr;
    BoardView& mBoard;
    int mBallHeight = DEFAULT_BALL_HEIGHT;
};

} // namespace Lumo
