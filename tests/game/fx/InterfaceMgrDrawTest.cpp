#include "display/DDImage.h"
#include "game/StandIns.h"
#include "game/data/TrophyInfo.h"
#include "game/board/Board.h"
#include "game/board/GameServices.h"
#include "game/board/LogicMgr.h"
#include "game/fx/HudFixture.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include <gtest/gtest.h>

#include "game/physics/PhysObj.h"

using namespace Lumo;
using namespace Lumo::HudTest;

namespace {

class ChallengeServices : public FakeHudServices
{
public:
    TrophyInfo* GetChallenge() override { return mChallenge; }
    TrophyInfo* mChallenge = nullptr;
};

class HudDrawTest : public ::testing::Test
{
protected:
    HudDrawTest() : mBoard(mServices, LumoTest::NoDialogs())
    {
        mScreen.Allocate(800, 600);
    }
    InterfaceMgr& Hud() { return mBoard.Hud(); }
    LogicMgr& Rules() { return mBoard.Rules(); }
    void SetOrangeLeft(int n) { HudTest::SetOrangeLeft(Rules(), n); }
    MemoryImage& Frame()
    {
        std::fill(mScreen.GetPixels(), mScreen.GetPixels() + mScreen.PixelCount(), 0u);
        mScreen.OnPixelsChanged();
        Graphics g(&mScreen);
        Hud().Draw(g);
        Hud().DrawOverlay(g);
        return mScreen;
    }
    Probe At(int x, int y) { return ProbeAt(mScreen, x, y); }

    HudImages mImages;
    ChallengeServices mServices;
    Board mBoard;
    // The screen is a display image, as in the game: mirrored drawing is the display's.
    DDImage mScreen;
};

uint64_t Hash(MemoryImage& image)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        h ^= image.GetPixels()[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

TEST_F(HudDrawTest, FrameIsBuiltOnceAndStraddlingPiecesLandInBoth)
{
    Hud().RebuildFrame();
    EXPECT_EQ(Hud().mFrameCell, 0);
    EXPECT_EQ(mServices.mPortraits, std::vector<int>{0});
    const int TLC = HudImages::FIRST_PIECE, BLC = HudImages::FIRST_PIECE + 10,
              SHOOTER = HudImages::FIRST_PIECE + 17;
    const int LWINDOW = HudImages::FIRST_PIECE + 15, BALLTUBE = HudImages::FIRST_PIECE + 13;
    auto frame = [&](int which, int wx, int wy) {
        return ProbeAt(*Hud().GetFrameImage(which), wx - InterfaceMgr::FrameOriginX(which),
                       wy - InterfaceMgr::FrameOriginY(which));
    };
    // The top-left corner (130 x 62 at 0, 0) lies in the left and the top image.
    EXPECT_EQ(frame(InterfaceMgr::FRAME_LEFT, 0, 0), (Probe{TLC, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_LEFT, 87, 61), (Probe{TLC, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_TOP, 88, 0), (Probe{TLC, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_TOP, 109, 61), (Probe{TLC, 0}));
    // Later pieces go over earlier ones: the left window over the corner, the ball tube below it.
    EXPECT_EQ(frame(InterfaceMgr::FRAME_TOP, 110, 0), (Probe{LWINDOW, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_LEFT, 10, 62), (Probe{BALLTUBE, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_TOP, 400, 10), (Probe{SHOOTER, 0}));
    // The bottom-left corner (99 x 101 at 0, 499) reaches into the bottom strip.
    EXPECT_EQ(frame(InterfaceMgr::FRAME_LEFT, 0, 599), (Probe{BLC, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_BOTTOM, 98, 599), (Probe{BLC, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_BOTTOM, 99, 599), (Probe{HudImages::FIRST_PIECE + 11, 0}));
    EXPECT_EQ(frame(InterfaceMgr::FRAME_RIGHT, 799, 0), (Probe{HudImages::FIRST_PIECE + 5, 0}));

    // Cut-outs: the left frame's pixels under each mask, with the mask's alpha; a clear mask pixel stays 0.
    MemoryImage& bl = *Hud().GetCutout(InterfaceMgr::CUT_BL);
    ASSERT_EQ(bl.GetWidth(), 4);
    EXPECT_EQ(bl.GetPixels()[0], 0u);
    EXPECT_EQ(bl.GetPixels()[5] >> 24, 200u);
    EXPECT_EQ(bl.GetPixels()[5] & 0xFFFFFF, Hud().GetFrameImage(0)->GetPixels()[500 * 88 + 6] & 0xFFFFFF);
    EXPECT_EQ(ProbeAt(*Hud().GetFrameImage(0), 6, 500).tag, BLC);

    // Built once: a changed piece and a second call leave the frame as it is.
    uint64_t before = Hash(*Hud().GetFrameImage(InterfaceMgr::FRAME_LEFT));
    IMAGE_IP_TLC = nullptr;
    Hud().RebuildFrame();
    EXPECT_EQ(Hash(*Hud().GetFrameImage(InterfaceMgr::FRAME_LEFT)), before);
    EXPECT_EQ(mServices.mPortraits.size(), 1u);
}

TEST_F(HudDrawTest, TubeCoverAndFeverMeterProbes)
{
    Hud().SetBalls(0);
    Frame();
    EXPECT_EQ(At(25, 181), (Probe{HudImages::BALLBACK, 0}));
    EXPECT_EQ(At(3, 92), (Probe{HudImages::BALLGLASS, 0}));
    EXPECT_EQ(At(29, 427), (Probe{HudImages::PLUNGER, 0})) << "the plunger at the empty tube's bottom + 17";
    EXPECT_EQ(At(29, 426), (Probe{HudImages::BALLBACK, 0}));
    EXPECT_EQ(At(736, 539), (Probe{HudImages::COVER, 0})) << "a closed cover";

    // 20 balls: all drawn, but the stack presses the plunger only 15 deep.
    Hud().SetBalls(20);
    Frame();
    EXPECT_EQ(At(29, 472), (Probe{HudImages::PLUNGER, 0}));
    EXPECT_EQ(At(29, 471), (Probe{HudImages::BALLBACK, 0}));
    EXPECT_EQ(At(31, 455), (Probe{HudImages::BALL, 0}));
    EXPECT_EQ(At(31, 455 - 19 * 16), (Probe{HudImages::BALL, 0}));
    EXPECT_EQ(At(31, 455 - 19 * 16 - 1), (Probe{0, 0}));
    // 30 slots draw 25.
    Hud().SetBalls(30);
    Frame();
    EXPECT_EQ(At(31, 455 - 24 * 16), (Probe{HudImages::BALL, 0}));
    EXPECT_EQ(At(31, 455 - 24 * 16 - 1), (Probe{0, 0}));
    EXPECT_EQ(Hud().GetTopBallY(), -1);

    // A half-open cover: the two halves' outer columns only.
    Hud().mButtonCover = 5;
    Frame();
    EXPECT_EQ(At(735, 539), (Probe{HudImages::COVER, 0}));
    EXPECT_EQ(At(749, 539), (Probe{HudImages::COVER, 0}));
    EXPECT_EQ(At(750, 539), (Probe{0, 0}));
    EXPECT_EQ(At(779, 539), (Probe{0, 0}));
    EXPECT_EQ(At(780, 539), (Probe{HudImages::COVER, 0}));
    Hud().mButtonCover = 0;
    Frame();
    EXPECT_EQ(At(735, 539), (Probe{0, 0}));

    // Fever meter: 25 or more orange left draws nothing lit; 15 left draws ten segments and lights bar 0.
    SetOrangeLeft(25);
    Frame();
    EXPECT_EQ(At(738, 510), (Probe{0, 0}));
    EXPECT_EQ(At(747, 374), (Probe{HudImages::BARS, 0})) << "the bar itself, unlit";
    SetOrangeLeft(15);
    Frame();
    EXPECT_EQ(At(738, 510), (Probe{HudImages::FEVER_BOTTOM, 0}));
    EXPECT_EQ(At(738, 510 - 14 * 9), (Probe{HudImages::FEVER, 0}));
    EXPECT_EQ(At(738, 510 - 14 * 10), (Probe{0, 0}));
    EXPECT_EQ(At(747, 374), (Probe{HudImages::LITES, 0}));
    EXPECT_EQ(At(747, 304), (Probe{HudImages::BARS, 1}));
    // The highest lit bar blinks with the top-bar counter: off for ticks 15-29.
    Hud().mTopBarBlink = 15;
    Frame();
    EXPECT_EQ(At(747, 374), (Probe{HudImages::BARS, 0}));
    SetOrangeLeft(0);
    Hud().mTopBarBlink = 0;
    Frame();
    EXPECT_EQ(At(738, 510 - 14 * 24), (Probe{HudImages::FEVER_TOP, 0}));
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(At(747, (int[]){373, 303, 246, 205}[j]), (Probe{HudImages::LITES, j})) << j;
}

TEST_F(HudDrawTest, FreeBallMeterIndicatorAndHighlightProbes)
{
    // 50000: cell 0 whole as the background, cell 1 filled half way, mirrored at x 59.
    Hud().mMeterShown = 50000;
    Frame();
    const int bottom = 165 + 330;
    EXPECT_EQ(At(6, 166), (Probe{HudImages::METER, 0}));
    EXPECT_EQ(At(59 + 23, 166), (Probe{HudImages::METER, 0}));
    EXPECT_EQ(At(59 + 24, 166), (Probe{0, 0}));
    EXPECT_EQ(At(6, bottom - 1), (Probe{HudImages::METER, 1}));
    EXPECT_EQ(At(6, bottom - 165), (Probe{HudImages::METER, 1}));
    EXPECT_EQ(At(6, bottom - 166), (Probe{HudImages::METER_TOP, 1})) << "the cap right on the fill";
    EXPECT_EQ(At(6, bottom - 166 - 20), (Probe{HudImages::METER, 0}));

    // Blinking indicator (timer 30-59 below 140): no background, the fill stays.
    Hud().mIndicatorTimer = 30;
    Frame();
    EXPECT_EQ(At(6, 166), (Probe{0, 0}));
    EXPECT_EQ(At(6, bottom - 1), (Probe{HudImages::METER, 1}));
    // The indicator at timer 30: k 2, the free-ball picture's column 0, level 0, centred on (39, 125).
    EXPECT_EQ(At(39, 125), (Probe{HudImages::FREEBALL, 0}));
    // At 60 (k 4) it alternates to points.
    Hud().mIndicatorTimer = 60;
    Frame();
    EXPECT_EQ(At(39, 125), (Probe{HudImages::POINTS, 0}));
    // From 300 the free ball's column 1, at the level of the peak.
    Hud().mIndicatorTimer = 300;
    Hud().mMeterPeak = 130000;
    Frame();
    EXPECT_EQ(At(39, 125), (Probe{HudImages::FREEBALL, 2 * 2 + 1}));
    // In a two-player game it is always the points picture.
    Rules().mTwoPlayers = true;
    Frame();
    EXPECT_EQ(At(39, 125), (Probe{HudImages::POINTS, 2 * 2 + 1}));
    Rules().mTwoPlayers = false;
    // Faded out past u = 72.
    Hud().mIndicatorTimer = 373;
    Frame();
    EXPECT_EQ(At(39, 125), (Probe{0, 0}));

    // The indicator's glow sits at (0, 20) and shows from its first tick.
    Hud().mIndicatorTimer = 1;
    Frame();
    EXPECT_NE(mScreen.GetPixels()[21 * 800 + 1] & 0xFFFFFF, 0u);
    Hud().mIndicatorTimer = 0;
    Frame();
    EXPECT_EQ(mScreen.GetPixels()[21 * 800 + 1] & 0xFFFFFF, 0u);

    // The fever lights' glows: centred on (759, 126), and the big glow at (682, 49), by the phase's bits.
    struct Glow
    {
        int counter;
        bool centre, big;
    };
    // Phase k = (counter / 10 + 5) % 6 picks 0, 1, 3, 7, 6, 4.
    for (const Glow& row : {Glow{10, false, false}, Glow{20, true, true}, Glow{50, true, true}}) {
        Hud().mLightsCounter = row.counter;
        Frame();
        EXPECT_EQ((mScreen.GetPixels()[126 * 800 + 759] & 0xFFFFFF) != 0, row.centre) << row.counter;
        EXPECT_EQ((mScreen.GetPixels()[50 * 800 + 683] & 0xFFFFFF) != 0, row.big) << row.counter;
    }
    Hud().mLightsCounter = 0;

    // Score highlights by hover; steady while the blink counter is in an even half period.
    Hud().mIndicatorTimer = 0;
    Hud().mHover = {1.0f, 0.0f};
    Frame();
    EXPECT_EQ(At(114, 3), (Probe{HudImages::HILIGHT, 0}));
    EXPECT_EQ(At(493, 3), (Probe{0, 0}));
    Hud().mScoreBlink = {0, 5};
    Frame();
    EXPECT_EQ(At(493, 3), (Probe{HudImages::HILIGHT, 0}));

    // A cap near the tube's top end is cut back to the window (0, 163, 75, 350) with the corners over it.
    Hud().RebuildFrame();
    Hud().mMeterShown = 24000;
    Frame();
    EXPECT_EQ(At(6, 162), (Probe{HudImages::FIRST_PIECE + 6, 0})) << "above the clip the frame stays";
    EXPECT_EQ(At(6, 164), (Probe{HudImages::METER_TOP, 0}));
}

TEST_F(HudDrawTest, PanelTextsByMode)
{
    using T = InterfaceMgr::PanelText;
    Font* s = &mImages.mSmall;
    Font* b = &mImages.mScore;
    std::vector<T> texts;
    Hud().mShownScore = {1234, 0};

    mBoard.mMode = 2;
    Hud().mTopScore = 5000;
    mServices.mAce = 9000;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts, (std::vector<T>{{s, "Quick", 128, 20},
                                     {s, "Score", 128, 35},
                                     {b, "1,234", 295 - 60, 28},
                                     {s, "Top Score", 508, 20},
                                     {s, "5,000", 678 - 35, 20},
                                     {s, "Ace Score", 508, 35},
                                     {s, "9,000", 678 - 35, 35}}));
    mServices.mAce = -1;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts.size(), 6u) << "no level information: no ace score";

    for (auto [mode, label] : {std::pair{0, "Dev"}, std::pair{6, "Demo"}}) {
        mBoard.mMode = mode;
        Hud().mTopScore = 0;
        Hud().GetPanelTexts(texts);
        EXPECT_EQ(texts, (std::vector<T>{{s, label, 128, 20},
                                         {s, "Score", 128, 35},
                                         {b, "1,234", 235, 28},
                                         {s, "Top Score", 508, 20}}));
    }
    Hud().mTopScore = 12345678;
    Hud().mTopScoreName = "Ann";
    Hud().GetPanelTexts(texts);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[4], (T{s, "Ann", 508, 35}));
    EXPECT_EQ(texts[5], (T{b, "12,345,678", 670 + 5 - 120, 28})) << "5 further right when wider than 100";

    mBoard.mMode = 1;
    Hud().mStageNumber = 2;
    Hud().mLevelNumber = 3;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts, (std::vector<T>{{s, "Stage", 128, 20}, {s, "2-3", 140, 35}, {b, "1,234", 235, 28}}));
    Hud().mAdventureTotal = 123456;
    Hud().GetPanelTexts(texts);
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[3], (T{s, "Total", 508, 20}));
    EXPECT_EQ(texts[5], (T{b, "123,456", 670 - 84, 28}));

    TrophyInfo challenge;
    challenge.mName = "Peg Party";
    challenge.mSmallDesc = "Clear it";
    challenge.mLevels = {"a"};
    mServices.mChallenge = &challenge;
    mBoard.mMode = 4;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts, (std::vector<T>{{s, "Challenge", 128, 20},
                                     {s, "Score", 128, 35},
                                     {b, "1,234", 235, 28},
                                     {s, "Peg Party", 508, 20},
                                     {s, "Clear it", 508, 35}}));
    // Lives 3 with one left; style-shot progress wider than 75 pixels moves 6 left.
    challenge.mLives = 3;
    mBoard.mChallengeTries = 1;
    challenge.mStyleShotReqs[0] = 24;
    Rules().mStyleShotsRequired[0] = 12;
    Hud().GetPanelTexts(texts);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], (T{s, "Chal. 12/24", 122, 20}));
    EXPECT_EQ(texts[3], (T{s, "Last Life", 508, 20}));
    mBoard.mChallengeTries = 2;
    challenge.mStyleShotReqs[0] = 0;
    challenge.mUniqueStyleShotsReq = 4;
    Rules().mLevelStyleCounts = {1, 0, 2};
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts[0].text, "Chal. 2/4");
    EXPECT_EQ(texts[3].text, "Lives: 2");
    challenge.mUniqueStyleShotsReq = 0;
    challenge.mStyleScoreReq = 50000;
    Rules().mStyleTotal = 12999;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts[0].text, "Chal. 12K/50K");

    // Duel: names, the balls texts and both scores.
    mServices.mChallenge = nullptr;
    mBoard.mMode = 2;
    Rules().mTwoPlayers = true;
    Rules().mPlayerName = {"Ann", "Bob"};
    Rules().mBalls = {1, 5};
    Rules().mCharacter = {0, 3};
    Rules().mState = LogicMgr::STATE_AIMING;
    Hud().mShownScore = {10, 20};
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts, (std::vector<T>{{s, "Ann", 128, 20},
                                     {s, "Last Ball", 128, 35},
                                     {b, "10", 295 - 24, 28},
                                     {s, "Bob", 508, 20},
                                     {s, "Rufo", 508, 35},
                                     {b, "20", 670 - 24, 28}}));
    Rules().mStats[1][GameStats::SHOTS] = 1;
    Rules().mState = LogicMgr::STATE_BALL_IN_PLAY;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts[1].text, "Balls 1");
    EXPECT_EQ(texts[4].text, "Balls 5");
    // In a challenge the duel's left side shows the level count and the lives.
    challenge.mLevels = {"a", "b", "c"};
    mServices.mChallenge = &challenge;
    mBoard.mMode = 4;
    mBoard.mChallengeLevel = 1;
    Hud().GetPanelTexts(texts);
    EXPECT_EQ(texts[0].text, "Chal. 2/3");
    EXPECT_EQ(texts[1].text, "Lives: 2");
}

TEST_F(HudDrawTest, TopScoreAndLevelInfoComeFromTheServices)
{
    mBoard.mLevelPath = "levels/plinko.dat";
    mServices.mTopScore = 4321;
    mServices.mTopName = "Zed";
    mServices.mAdventureTotal = 77;
    mServices.mStage = 1;
    mServices.mLevel = 4;
    Hud().LoadLevelInfo();
    EXPECT_EQ(mServices.mAskedLevel, "plinko.dat");
    EXPECT_EQ(Hud().mTopScore, 4321);
    EXPECT_EQ(Hud().mTopScoreName, "Zed");
    EXPECT_EQ(Hud().mAdventureTotal, 77);
    EXPECT_EQ(Hud().mStageNumber, 2);
    EXPECT_EQ(Hud().mLevelNumber, 5);
    // A level without a file name asks nothing and shows no top score.
    mBoard.mLevelPath.clear();
    mServices.mAskedLevel.clear();
    Hud().LoadTopScore();
    EXPECT_TRUE(mServices.mAskedLevel.empty());
    EXPECT_EQ(Hud().mTopScore, 0);
    EXPECT_TRUE(Hud().mTopScoreName.empty());
}

TEST_F(HudDrawTest, OneFrameHashPerMode)
{
    Hud().RebuildFrame();
    Hud().SetBalls(7);
    SetOrangeLeft(12);
    Hud().mShownScore = {48250, 31000};
    Hud().mMeterShown = 60000;
    Hud().mTopScore = 99000;
    Hud().mTopScoreName = "Ann";
    Hud().mStageNumber = 3;
    Hud().mLevelNumber = 2;
    Hud().mAdventureTotal = 250000;
    Hud().mButtonCover = 4;
    Rules().mBalls = {7, 6};
    Rules().mPlayerName = {"Ann", "Bob"};
    mServices.mAce = 60000;
    TrophyInfo challenge;
    challenge.mName = "Peg Party";
    challenge.mSmallDesc = "Clear it";
    challenge.mLevels = {"a", "b"};
    mServices.mChallenge = &challenge;
    struct Case
    {
        int mode;
        bool duel;
        uint64_t hash;
    };
    // Synthetic pictures and box fonts: a change of any position, order or text shows here.
    for (const Case& c : {Case{0, false, 0x6cde82255e798856}, Case{1, false, 0xc9e96c427e35e6aa},
                          Case{2, false, 0x07d79ee0973247ba}, Case{4, false, 0x5c890d285319f41a},
                          Case{6, false, 0x08fa572188b47a72}, Case{2, true, 0x1c885b95f2b44529}}) {
        mBoard.mMode = c.mode;
        Rules().mTwoPlayers = c.duel;
        uint64_t h = Hash(Frame());
        EXPECT_EQ(h, c.hash) << "mode " << c.mode << (c.duel ? " duel" : "") << std::hex << " 0x" << h;
    }
}

TEST_F(HudDrawTest, FeverGlowFromNeverHitsTheNoneMark)
{
    // 26 orange pegs (a challenge can set that many) would give 25 - 26 = -1, the mark for "none".
    SetOrangeLeft(26);
    Hud().ResetFeverMeter();
    EXPECT_EQ(Hud().mGlowFrom, 0);
    SetOrangeLeft(14);
    Hud().FlashFeverMeter();
    EXPECT_EQ(Hud().mFillBlink, 1);
    EXPECT_EQ(Hud().mLevelBeforeShot, 0);
    // The drop sound is queued 56 + 4 x (n - slots) ticks on for one or two balls only.
    Hud().SetBalls(3);
    Hud().AddBalls(2);
    ASSERT_EQ(mBoard.Sounds().mQueue.size(), 1u);
    EXPECT_EQ(mBoard.Sounds().mQueue.begin()->first - mBoard.Sounds().mTick, 56 + 4 * (2 - 3));
    Hud().AddBalls(3);
    EXPECT_EQ(mBoard.Sounds().mQueue.size(), 1u);
}
