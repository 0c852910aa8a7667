// What the rules show of a game through the effect builders, the challenge panels' bubbles, the aim area
// and the replay-file browser of a replay's end.
#include "../DrawCount.h"
#include "game/data/ResourceBindings.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/fx/InfoBubble.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/Hole.h"
#include "game/physics/Poly.h"
#include "graphics/MemoryImage.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>

using namespace Lumo;
using namespace LumoTest;

namespace {

void Aiming(PlayHarness& h, const std::vector<FixtureObject>& level)
{
    ASSERT_TRUE(h.StartAiming("e1", level, 21));
}

std::map<int, int> CountByType(EffectMgr& effects)
{
    std::map<int, int> counts;
    for (int layer = -1; layer <= 3; ++layer)
        for (const Effect& e : effects.Layer(layer))
            ++counts[e.mType];
    return counts;
}

} // namespace

// The last required peg throws the large burst and eight homing sparkles, two draws each; the shared
// sequence moves by exactly that much, so replays stay in step.
TEST(RulesEffectsTest, LastRequiredPegBurstsWithAFixedNumberOfDraws)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2), FixedPeg(200, 300, 1)});
    LogicMgr& rules = h.Rules();
    EffectMgr& effects = h.GetBoard().Effects();
    effects.Clear();
    RefPtr<Ball> ball(new Ball(false));
    rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
    PhysObj* orange = rules.mOrangeLeft.begin()->Get();
    const int draws = CountDraws([&] { rules.PegHit(ball.Get(), orange, false); });
    EXPECT_TRUE(rules.mFever);
    EXPECT_EQ(draws, 80 * 4 + 150 * 5 + 8 * 2);
    std::map<int, int> counts = CountByType(effects);
    EXPECT_EQ(counts[EFFECT_STREAK], 80);
    EXPECT_EQ(counts[EFFECT_BURST_STAR], 150);
    EXPECT_EQ(counts[EFFECT_PEG_SPARKLE], 8);
    EXPECT_EQ(counts[EFFECT_FEVER_LETTER], 5 + 7); // "extreme fever": a blue peg is still standing
    EXPECT_EQ(h.GetBoard().mShakeTicks, 20);

    // In the fever each new peg's value comes with the small burst.
    effects.Clear();
    PhysObj* blue = rules.mOthersLeft.begin()->Get();
    EXPECT_EQ(CountDraws([&] { rules.PegHit(ball.Get(), blue, false); }), 20 * 4 + 20 * 5);
    counts = CountByType(effects);
    EXPECT_EQ(counts[EFFECT_STREAK], 20);
    EXPECT_EQ(counts[EFFECT_FEVER_LETTER], 5 + 5 + 7) << "the cleared board spells ultra";
}

// A fever bucket's fireworks grow with its value (doubled in a duel); the size shows in the rays' life.
TEST(RulesEffectsTest, FeverBucketFireworksBySize)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    LogicMgr& rules = h.Rules();
    EffectMgr& effects = h.GetBoard().Effects();
    RefPtr<Hole> bucket(new Hole());
    bucket->mId = "fever";
    const struct
    {
        int value;
        bool duel;
        int rayLife;
    } rows[] = {{10000, false, 150}, {10001, false, 180}, {50000, false, 180}, {50001, false, 250},
                {25001, true, 250}};
    for (const auto& row : rows) {
        effects.Clear();
        bucket->mScore = row.value;
        rules.mTwoPlayers = row.duel;
        RefPtr<Ball> ball(new Ball(false));
        ball->mRuleFlag5 = true; // the ball stays on the board
        rules.OnBallInHole(bucket.Get(), ball.Get());
        const Effect* ray = effects.FindEffect(EFFECT_FEVER_RAY);
        ASSERT_NE(ray, nullptr) << row.value;
        EXPECT_EQ(ray->mEndTick, row.rayLife) << row.value << " " << row.duel;
    }
    rules.mTwoPlayers = false;
}

// The goal panel's bubble comes with the mouse over it, gives way to the info panel's, and fades once the
// mouse leaves both; the panels' hover levels follow by 0.03 an update.
TEST(RulesEffectsTest, ChallengePanelsShowTheirBubbles)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    TrophyInfo trophy;
    trophy.mId = 4;
    trophy.mLevels = {"e1"};
    trophy.mDesc = "Clear it.";
    trophy.mScoreReq = 1000;
    Board& board = h.GetBoard();
    board.mChallenge = &trophy;
    FakeGameServices& services = h.Services();

    services.mouseX = 150;
    services.mouseY = 20;
    board.UpdateGoalPanels();
    ASSERT_NE(board.mBubble, nullptr);
    EXPECT_EQ(board.mBubble->mTailPosition, 3);
    EXPECT_EQ(board.mBubble->mText, board.BuildGoalText());
    InfoBubble* goal = board.mBubble.get();
    board.UpdateGoalPanels();
    EXPECT_EQ(board.mBubble.get(), goal) << "the same text keeps its bubble";
    EXPECT_FLOAT_EQ(board.Hud().mHover[0], 0.06f);

    services.mouseX = 500;
    board.UpdateGoalPanels();
    ASSERT_NE(board.mBubble, nullptr);
    EXPECT_EQ(board.mBubble->mTailPosition, 1);
    EXPECT_EQ(board.mBubble->mText, "Clear it.\n\nYour Best: 0");
    EXPECT_EQ(board.mFadingBubbles.size(), 1u);
    EXPECT_FLOAT_EQ(board.Hud().mHover[0], 0.03f);
    EXPECT_FLOAT_EQ(board.Hud().mHover[1], 0.03f);

    services.mouseY = 300;
    board.UpdateGoalPanels();
    EXPECT_EQ(board.mBubble, nullptr);
    // The hidden bubbles fade out and go.
    for (int i = 0; i < 200 && !board.mFadingBubbles.empty(); ++i)
        board.UpdateGoalPanels();
    EXPECT_TRUE(board.mFadingBubbles.empty());
    EXPECT_FLOAT_EQ(board.Hud().mHover[1], 0.0f);

    // During the fever no bubble comes.
    services.mouseX = 150;
    services.mouseY = 20;
    h.Rules().mFever = true;
    board.UpdateGoalPanels();
    EXPECT_EQ(board.mBubble, nullptr);
    h.Rules().mFever = false;
    board.mChallenge = nullptr;
}

// The guide follows the mouse only over the Board and outside the two button corners; the replay corner
// counts only while its button can be used.
TEST(RulesEffectsTest, AimAreaLeavesOutTheButtonCorners)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    Board& board = h.GetBoard();
    // The menu button's picture gives its width: 100, so its corner reaches x 112.
    MemoryImage menu;
    menu.Allocate(100, 104);
    menu.mNumRows = 2;
    Image* const before = IMAGE_DLG_MENU;
    IMAGE_DLG_MENU = &menu;
    const struct
    {
        int x, y;
        bool over, replayEnabled, paused;
        bool hover;
    } rows[] = {
        {400, 300, true, true, false, true},   {400, 300, false, true, false, false},
        {400, 300, true, true, true, false},   {50, 535, true, true, false, false},
        {50, 525, true, true, false, true},    {760, 560, true, true, false, false},
        {760, 560, true, false, false, true},  {700, 560, true, true, false, true},
        {112, 560, true, true, false, false},  {113, 560, true, true, false, true},
    };
    for (const auto& row : rows) {
        h.Services().mouseX = row.x;
        h.Services().mouseY = row.y;
        board.mIsOver = row.over;
        board.mReplayButtonDisabled = !row.replayEnabled;
        board.mPauseCount = row.paused ? 1 : 0;
        board.UpdateAimAreaHover();
        EXPECT_EQ(board.mAimAreaHover, row.hover) << row.x << "," << row.y << " over " << row.over;
    }
    board.mPauseCount = 0;
    IMAGE_DLG_MENU = before;
}

// At the end of a replay file's last shot the browser opens once the scores and the ribbon have come in;
// until then the test waits a step at a time. A factory that opens nothing leaves the Board running.
TEST(RulesEffectsTest, ReplayFileEndOpensTheBrowserOnceTheRibbonIsIn)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    Board& board = h.GetBoard();
    LogicMgr& rules = h.Rules();
    board.mReplayFileMode = true;
    rules.mReplaying = true;
    rules.SetState(LogicMgr::STATE_LEVEL_OVER);
    board.Effects().Clear();
    Effect& ribbon = board.Effects().AddRibbon(0, 325, 320, 1);
    ribbon.mAge = 50;
    rules.mStateTicks = 99;
    for (int i = 0; i < 10; ++i)
        rules.Update();
    EXPECT_EQ(h.Dialogs().replayFileDialogs, 0);
    EXPECT_EQ(rules.mStateTicks, 99);
    ribbon.mAge = 100;
    rules.Update();
    EXPECT_EQ(h.Dialogs().replayFileDialogs, 1);
    EXPECT_TRUE(board.IsPaused());
    board.Pause(false);

    rules.mReplaying = false;
    board.mReplayFileMode = false;
}

// A shot leaves the launcher in a spray of debris; a fireball in flight sheds embers (flames with 3D).
TEST(RulesEffectsTest, ShotsSprayDebrisAndFireballsShedEmbers)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 400, 2)});
    EffectMgr& effects = h.GetBoard().Effects();
    effects.Clear();
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    std::map<int, int> counts = CountByType(effects);
    EXPECT_EQ(counts[EFFECT_SMOKE], 35);
    EXPECT_EQ(counts[EFFECT_FLECK], 35);

    LogicMgr& rules = h.Rules();
    Ball& ball = *h.GetBoard().Balls().front();
    ball.mPassThrough = true;
    effects.Clear();
    // Fast: one ember every 6 steps.
    ball.mVel = {3.0f, 0.0f};
    for (int i = 0; i < 12; ++i) {
        ++rules.mStateTicks;
        rules.AddFlightEffects();
        ball.mVel = {3.0f, 0.0f};
    }
    EXPECT_EQ(CountByType(effects)[EFFECT_EMBER], 2);
    EXPECT_EQ(CountByType(effects)[EFFECT_FIREBALL_FLAME], 0);
}

// A polygon's bubbles rise from the Board's own effects, one after another, with the Board's bubble sound,
// and leave the game's random sequence where it was (the computer's copy of the level makes none).
TEST(RulesEffectsTest, PolygonBubblesRiseOnTheBoardWithoutGameDraws)
{
    PlayHarness h;
    Aiming(h, {FixedPeg(330, 200, 2)});
    EffectMgr& effects = h.GetBoard().Effects();
    effects.Clear();
    RefPtr<Poly> poly(new Poly());
    poly->mPos = {200.0f, 300.0f};
    const int bubbleSound = 77;
    EXPECT_EQ(CountDraws([&] { poly->BubbleBurst(bubbleSound); }), 0);
    EXPECT_EQ(h.GetBoard().Sounds().mLastPlayed.count({bubbleSound, 0.0f, 0}), 1u);
    const std::map<int, int> counts = CountByType(effects);
    ASSERT_EQ(counts.size(), 1u);
    const int bubbles = counts.at(EFFECT_BUBBLE);
    EXPECT_GE(bubbles, 2);
    EXPECT_LE(bubbles, 4);
    for (const Effect& e : effects.Layer(0)) {
        EXPECT_LE(e.mAge, 0);
        EXPECT_GT(e.mAge, -20);
        EXPECT_LE(std::fabs(e.mY - 300.0f), 10.0f);
    }
}
