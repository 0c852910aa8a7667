#include "foundation/Random.h"
#include "game/data/PlayerInfo.h"
#include "game/data/ResourceBindings.h"
#include "game/data/TrophyInfo.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/InterfaceMgr.h"
#include "game/fx/SoundMgr.h"
#include "game/physics/Ball.h"
#include "game/physics/PegInfo.h"
#include "graphics/Font.h"
#include <gtest/gtest.h>

using namespace Lumo;
using namespace LumoTest;

namespace {

// Sound handles are unbound in a headless board: a test that tells sounds apart gives each its own id.
class BoundSounds
{
public:
    BoundSounds()
    {
        int id = 9000;
        for (int* handle : HANDLES) {
            mSaved.push_back(*handle);
            *handle = ++id;
        }
    }
    ~BoundSounds()
    {
        for (size_t i = 0; i < std::size(HANDLES); ++i)
            *HANDLES[i] = mSaved[i];
    }
    static bool Heard(Board& board, int sound, float pitch = 0.0f)
    {
        return board.Sounds().mLastPlayed.count({sound, pitch, 0}) != 0;
    }

private:
    static inline int* const HANDLES[] = {&SOUND_EXTRABALL, &SOUND_EXTRABALL2, &SOUND_EXTRABALL3, &SOUND_PEGHIT,
                                          &SOUND_PEGHIT2,   &SOUND_PEGHIT3,    &SOUND_PENALTY,    &SOUND_SKILLSHOT,
                                          &SOUND_FREEBALL,  &SOUND_AWARD};
    std::vector<int> mSaved;
};

// Every glyph 6 pixels wide, ascent 10.
class BlockFont : public Font
{
public:
    BlockFont()
    {
        mAscent = 10;
        mHeight = 14;
    }
    int GetAscent() override { return 10; }
    int GetLineSpacing() override { return 14; }
    int MeasureString(const std::string& text) override { return 6 * static_cast<int>(text.size()); }
    void DrawString(Graphics*, int, int, const std::string&, const Color&, const Rect&) override {}
    Font* Clone() override { return new BlockFont(); }
};

PhysObj* PegAt(LogicMgr& rules, size_t index)
{
    auto it = rules.mAllPegs.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    return it->Get();
}

const FloatingText* FindLine(Board& board, const std::string& ending)
{
    for (const FloatingText& t : board.Texts().mTexts)
        for (const std::string& line : t.mLines)
            if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
                return &t;
    return nullptr;
}

// Pegs the ball of a shot aimed at field (506, 300) meets as a Long Shot: two orange pegs far apart.
std::vector<FixtureObject> LongShotLevel()
{
    std::vector<FixtureObject> level;
    for (int i = 0; i < 8; ++i)
        level.push_back(FixedPeg(60.0f + 75.0f * static_cast<float>(i), 420.0f, 2));
    for (int i = 0; i < 6; ++i)
        level.push_back(FixedPeg(100.0f + 90.0f * static_cast<float>(i), 300.0f, 1));
    return level;
}

} // namespace

// A shot that earns style points shows "+N Style Points" while the shot is counted, and that text then
// flies to the score with the value and ends there: nothing waits hidden to show up on the board minutes
// later, and a saved game holds no such text.
TEST(RulesStepsTest, TheStylePointsTextFliesWithTheShotAndEnds)
{
    PlayHarness h;
    h.Services().mouseX = 506 + Board::FIELD_X;
    h.Services().mouseY = 300 + Board::FIELD_Y;
    ASSERT_TRUE(h.StartAiming("s1", LongShotLevel(), 21));
    h.Rules().AimAtMouse(true);
    h.Click();
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_SHOT_END), 5000));
    ASSERT_EQ(h.Rules().mStats[0].StyleShot(0), 1) << "the shot is a Long Shot";
    ASSERT_GT(h.Rules().mStylePoints, 0);
    ASSERT_NE(FindLine(h.GetBoard(), " Style Points"), nullptr);
    ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_AFTER_SHOT), 2000));
    const FloatingText* booked = FindLine(h.GetBoard(), " Style Points");
    ASSERT_NE(booked, nullptr);
    const int32_t id = booked->mId, end = booked->mEndTick;
    // It flies with the value text, which shows the shot's worth since the shot ended: both reach the
    // score display at the same step, and the value text lasts until it gets there.
    const FloatingText* value = h.GetBoard().Texts().FindText(h.Rules().mValueTextId);
    ASSERT_NE(value, nullptr);
    ASSERT_GT(value->mAge, 0);
    ASSERT_FALSE(value->mPath.empty());
    EXPECT_EQ(value->mPath.back().tick - value->mAge, booked->mPath.back().tick - booked->mAge);
    EXPECT_EQ(value->mEndTick, value->mPath.back().tick);
    EXPECT_EQ(booked->mAge, -19) << "booked with a delay of 20, one step ago";
    EXPECT_EQ(end, 130) << "it holds with the value text and ends ten steps after its flight";
    ASSERT_FALSE(booked->mPath.empty());
    EXPECT_EQ(booked->mPath.back().x, 170.0f);
    EXPECT_EQ(booked->mPath.back().y, -60.0f);
    h.RunUntil([](Board&) { return false; }, 19 + end);
    EXPECT_NE(h.GetBoard().Texts().FindText(id), nullptr) << "shown to its end tick";
    h.RunUntil([](Board&) { return false; }, 1);
    EXPECT_EQ(h.GetBoard().Texts().FindText(id), nullptr) << "and gone after it";
    h.RunUntil([](Board&) { return false; }, 20000);
    EXPECT_EQ(FindLine(h.GetBoard(), " Style Points"), nullptr);

    PlayHarness second;
    second.Services().files = h.Services().files;
    second.Services().mode = 2;
    ASSERT_TRUE(second.GetBoard().LoadStateFromBuffer(h.SaveState()));
    EXPECT_EQ(FindLine(second.GetBoard(), " Style Points"), nullptr);
    EXPECT_EQ(h.Failure(), "");
}

// A threshold of the shot's score tells the display, which lights the free-ball indicator with the score
// reached (the tube's count makes way for it), and plays that threshold's own sound, in a duel too; an
// orange peg sets the top bar blinking.
TEST(RulesStepsTest, ThresholdsAndOrangePegsReachTheDisplayWithTheirSounds)
{
    BoundSounds sounds;
    struct Case
    {
        bool duel;
        bool noFreeballs;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.duel) + " " + std::to_string(c.noFreeballs));
        PlayHarness h;
        ASSERT_TRUE(h.StartAiming("t1", {FixedPeg(330, 200, 2), FixedPeg(200, 300, 2)}, 5));
        LogicMgr& rules = h.Rules();
        Board& board = h.GetBoard();
        TrophyInfo challenge;
        challenge.mNoFreeballs = true;
        if (c.noFreeballs)
            board.mChallenge = &challenge;
        rules.mTwoPlayers = c.duel;
        rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
        InterfaceMgr& hud = board.Hud();
        hud.ResetFeverMeter();
        rules.AddScore(20000);
        EXPECT_EQ(hud.mIndicatorTimer, 0);
        rules.AddScore(60000); // 25000 and 75000 at once
        EXPECT_EQ(hud.mIndicatorTimer, 1);
        EXPECT_EQ(hud.mMeterPeak, 80000);
        EXPECT_EQ(BoundSounds::Heard(board, SOUND_EXTRABALL), !c.noFreeballs);
        EXPECT_EQ(BoundSounds::Heard(board, SOUND_EXTRABALL2), !c.noFreeballs);
        EXPECT_FALSE(BoundSounds::Heard(board, SOUND_EXTRABALL3));
        rules.AddScore(50000);
        EXPECT_EQ(BoundSounds::Heard(board, SOUND_EXTRABALL3), !c.noFreeballs);
        EXPECT_EQ(hud.mMeterPeak, 130000);
        // The indicator runs on the display's own clock, and the count of balls stays hidden meanwhile.
        h.RunUntil([](Board&) { return false; }, 50);
        EXPECT_GT(hud.mIndicatorTimer, 50);
        EXPECT_EQ(hud.mTopBarBlink, 0);
        RefPtr<Ball> ball(new Ball(false));
        rules.PegHit(ball.Get(), PegAt(rules, 0), false);
        EXPECT_EQ(hud.mTopBarBlink, 1);
        board.mChallenge = nullptr;
    }
}

// The cheering character comes at a slide's 16th hit when the shot's draw is below 20 out of 100 and at its
// 20th always, unless it has already cheered this shot.
TEST(RulesStepsTest, LongSlidesBringTheCheer)
{
    struct Case
    {
        int draw;
        int cheerAt;
    };
    for (const Case& c : {Case{7, 16}, Case{50, 20}}) {
        SCOPED_TRACE(c.draw);
        std::vector<FixtureObject> level;
        for (int i = 0; i < 21; ++i)
            level.push_back(FixedPeg(120.0f + 20.0f * static_cast<float>(i % 7), 200.0f + 40.0f * (i / 7), 1));
        level.push_back(FixedPeg(600, 100, 2));
        PlayHarness h;
        ASSERT_TRUE(h.StartAiming("c1", level, 9));
        LogicMgr& rules = h.Rules();
        Board& board = h.GetBoard();
        rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
        rules.mShotRandomA = c.draw;
        rules.mCheerShown = false;
        RefPtr<Ball> ball(new Ball(false));
        ball->PlaceAt(150.0f, 300.0f);
        board.AddPhysObj(ball.Get());
        // An earlier cheer is still up as the slide's award comes at 12, so that one brings none.
        board.Effects().AddEffect(33, 0.0f, 0.0f, 0, false);
        for (int hit = 1; hit <= 20; ++hit) {
            if (hit == 13)
                board.Effects().RemoveEffects(33);
            ball->mHitWindow = 5;
            rules.PegHit(ball.Get(), PegAt(rules, static_cast<size_t>(hit - 1)), false);
            EXPECT_EQ(rules.mCheerShown, hit >= c.cheerAt) << hit;
        }
        EXPECT_NE(board.Effects().FindEffect(33), nullptr);
    }
}

// The hit sound of a shot past 75000 points has a third voice at its own pitch.
TEST(RulesStepsTest, HighShotsAddTheThirdPegSound)
{
    BoundSounds sounds;
    PlayHarness h;
    ASSERT_TRUE(h.StartAiming("p1", {FixedPeg(100, 200, 1), FixedPeg(200, 200, 1), FixedPeg(300, 200, 2),
                                     FixedPeg(400, 200, 2)},
                              3));
    LogicMgr& rules = h.Rules();
    Board& board = h.GetBoard();
    rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
    RefPtr<Ball> ball(new Ball(false));
    rules.PegHit(ball.Get(), PegAt(rules, 0), false);
    EXPECT_TRUE(BoundSounds::Heard(board, SOUND_PEGHIT, -11.0f));
    rules.AddScore(30000);
    rules.PegHit(ball.Get(), PegAt(rules, 1), false);
    EXPECT_TRUE(BoundSounds::Heard(board, SOUND_PEGHIT2, -10.0f));
    EXPECT_FALSE(BoundSounds::Heard(board, SOUND_PEGHIT3));
    rules.AddScore(50000);
    rules.PegHit(ball.Get(), PegAt(rules, 2), false);
    EXPECT_TRUE(BoundSounds::Heard(board, SOUND_PEGHIT2, -9.0f));
    EXPECT_TRUE(BoundSounds::Heard(board, SOUND_PEGHIT3));
}

// Balls given drop into the tube one by one or all at once as asked, and make no sound of their own: the
// bucket's catch, the coin and the thresholds each play theirs.
TEST(RulesStepsTest, GivenBallsDropAsAskedWithoutASoundOfTheirOwn)
{
    BoundSounds sounds;
    PlayHarness h;
    ASSERT_TRUE(h.StartAiming("b1", {FixedPeg(330, 200, 2)}, 3));
    LogicMgr& rules = h.Rules();
    InterfaceMgr& hud = h.GetBoard().Hud();
    const size_t slots = hud.mSlots.size();
    const int balls = rules.mBalls[0];
    rules.AddBalls(3, true);
    EXPECT_EQ(rules.mBalls[0], balls + 3);
    EXPECT_EQ(hud.mSlots.size(), slots + 1);
    rules.AddBalls(2, false);
    EXPECT_EQ(rules.mBalls[0], balls + 5);
    EXPECT_EQ(hud.mSlots.size(), slots + 3);
    EXPECT_FALSE(BoundSounds::Heard(h.GetBoard(), SOUND_EXTRABALL));
}

// A challenge's no-orange rule that takes a share of the score sounds the penalty; one that gives a share
// sounds otherwise.
TEST(RulesStepsTest, TheNoOrangeRuleSoundsByItsSign)
{
    BoundSounds sounds;
    for (int percent : {-50, 20}) {
        SCOPED_TRACE(percent);
        PlayHarness h;
        ASSERT_TRUE(h.StartAiming("n1", {FixedPeg(200, 300, 1), FixedPeg(600, 100, 2)}, 3));
        LogicMgr& rules = h.Rules();
        Board& board = h.GetBoard();
        TrophyInfo challenge;
        challenge.mScorePenaltyForNoOrange = percent;
        board.mChallenge = &challenge;
        rules.mScore[0] = 1000;
        rules.SetState(LogicMgr::STATE_BALL_IN_PLAY);
        RefPtr<Ball> ball(new Ball(false));
        rules.PegHit(ball.Get(), PegAt(rules, 0), false);
        rules.FinishShot();
        ASSERT_TRUE(h.RunUntil(PlayHarness::StateIs(LogicMgr::STATE_AFTER_SHOT), 500));
        h.RunUntil([](Board&) { return false; }, 40);
        EXPECT_EQ(BoundSounds::Heard(board, SOUND_PENALTY), percent < 0);
        EXPECT_EQ(BoundSounds::Heard(board, SOUND_SKILLSHOT), percent > 0);
        EXPECT_EQ(rules.mScore[0], percent < 0 ? 500 : 1200);
        board.mChallenge = nullptr;
    }
}

// The aiming hint's pointing hand swings under "mouse cursor": from the width of "Use the " to that plus
// the width of the tagged words, at the font's ascent less 6.
TEST(RulesStepsTest, TheAimingHintsHandSpansTheTaggedWords)
{
    BlockFont font;
    const FloatingText::FontLookup oldFont = FloatingText::gFont;
    FloatingText::gFont = [&font](int) { return &font; };
    PlayHarness h;
    PlayerInfo profile;
    h.Services().profile = &profile;
    ASSERT_TRUE(h.StartAiming("h1", {FixedPeg(330, 200, 2)}, 3));
    LogicMgr& rules = h.Rules();
    profile.FlagHintShown(2); // the coin-toss hint was shown before
    rules.mCoinTossFlag = true;
    rules.NextTurn(false);
    const FloatingText* hint = h.GetBoard().Texts().FindText(rules.mMessageTextId);
    FloatingText::gFont = oldFont;
    ASSERT_NE(hint, nullptr);
    ASSERT_FALSE(hint->mLines.empty());
    EXPECT_EQ(hint->mLines[0].rfind("Use the ", 0), 0u);
    EXPECT_EQ(hint->mMarker, 3);
    EXPECT_EQ(hint->mMarkerFromX, 6 * 8);
    EXPECT_EQ(hint->mMarkerToX, 6 * 8 + 6 * 12);
    EXPECT_EQ(hint->mMarkerY, 10 - 6);
    EXPECT_EQ(hint->mEndTick, 1500);
}

// A click past the level-end banner sends its ribbons off to their markers, the blue one that the aced ribbon
// brings along with them, and the master badge stops waiting: nothing is left animating behind the
// end-of-level page, and the prompt is gone.
TEST(RulesStepsTest, AClickPastTheBannerSendsItsEffectsToTheirEnd)
{
    struct Case
    {
        int kind;
        int wait;
    };
    // The aced and cleared ribbon clicked past while it waits, and after the blue ribbon came; the badge.
    for (const Case& c : {Case{3, 40}, Case{3, 250}, Case{0, 40}}) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.wait));
        PlayHarness h;
        ASSERT_TRUE(h.StartAiming("e1", {FixedPeg(330, 200, 2)}, 3));
        LogicMgr& rules = h.Rules();
        Board& board = h.GetBoard();
        rules.SetState(LogicMgr::STATE_LEVEL_OVER);
        rules.ShowEndBanner(c.kind, false);
        h.RunUntil([](Board&) { return false; }, c.wait);
        ASSERT_TRUE(rules.MouseDown(300, 300, 1, false, false));
        EXPECT_EQ(rules.mStateTicks, 100);
        if (c.kind == 0) {
            const Effect* badge = board.Effects().FindEffect(Effect::MASTER_BADGE);
            ASSERT_NE(badge, nullptr);
            EXPECT_GE(badge->mAge, 20);
        } else {
            h.RunUntil([](Board& b) { return b.Effects().FindEffect(Effect::RIBBON) == nullptr; }, 200);
            EXPECT_EQ(board.Effects().FindEffect(Effect::RIBBON), nullptr);
            EXPECT_TRUE(board.mAcedMarker);
            EXPECT_TRUE(board.mRibbonMarker);
        }
        h.RunUntil([](Board&) { return false; }, 400);
        EXPECT_EQ(FindLine(board, "Click to Continue"), nullptr);
    }
}

// "Fast Forward" shows while the right button is held outside a shot, but not with the pointer on the
// instant-replay button.
TEST(RulesStepsTest, FastForwardIsNotShownOverTheReplayButton)
{
    PlayHarness h;
    ASSERT_TRUE(h.StartAiming("f1", {FixedPeg(330, 200, 2)}, 3));
    Board& board = h.GetBoard();
    board.MouseDown(300, 300, 1, 1);
    EXPECT_EQ(h.Rules().mStatusLabel, "Fast Forward");
    board.ReplayButton()->mIsOver = true;
    h.Rules().RefreshStatusLabel();
    EXPECT_NE(h.Rules().mStatusLabel, "Fast Forward");
    board.ReplayButton()->mIsOver = false;
    board.MouseUp(300, 300, 1, 1);
}
