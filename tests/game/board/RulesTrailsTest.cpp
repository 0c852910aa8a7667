// The trails, sparkles, smoke and bounce streaks that follow balls in flight.
#include "../DrawCount.h"
#include "app/LumoAppBase.h"
#include "game/board/harness/PlayHarness.h"
#include "game/fx/EffectMgr.h"
#include "game/fx/EffectTypes.h"
#include "game/look/DrawRandom.h"
#include "game/physics/Ball.h"
#include "game/physics/GameHost.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

using namespace Lumo;
using namespace LumoTest;

namespace {

struct AcceleratedHost : GameHost
{
    bool Is3DAccelerated() const override { return mAccelerated; }
    bool mAccelerated = true;
};

// A harness made while the host answers for 3D, so the Board keeps that answer.
struct TrailFixture
{
    explicit TrailFixture(bool accelerated)
    {
        mHost.mAccelerated = accelerated;
        SetGameHost(&mHost);
        mHarness = std::make_unique<PlayHarness>();
        EXPECT_TRUE(mHarness->StartAiming("t1", {FixedPeg(330, 450, 2), FixedPeg(200, 450, 1)}, 21));
    }
    ~TrailFixture()
    {
        mHarness.reset();
        SetGameHost(nullptr);
    }
    LogicMgr& Rules() { return mHarness->Rules(); }
    EffectMgr& Effects() { return mHarness->GetBoard().Effects(); }
    std::vector<const Effect*> OfType(int type)
    {
        std::vector<const Effect*> found;
        for (int layer = -1; layer <= 3; ++layer)
            for (const Effect& e : Effects().Layer(layer))
                if (e.mType == type)
                    found.push_back(&e);
        return found;
    }
    // The ball of a fired shot.
    Ball& InPlay()
    {
        mHarness->Click();
        EXPECT_TRUE(mHarness->RunUntil(PlayHarness::StateIs(LogicMgr::STATE_BALL_IN_PLAY), 100));
        return *mHarness->GetBoard().Balls().front();
    }

    AcceleratedHost mHost;
    std::unique_ptr<PlayHarness> mHarness;
};

std::set<uint32_t> Hues(int from, int count)
{
    std::set<uint32_t> colours;
    for (int h = from; h < from + count; ++h)
        colours.insert(HSLToRGB(h, 128) & 0xFFFFFFu);
    return colours;
}

// The trail kinds whose sparkles are among the effects: kind 0 by its coloured marks, the others by the
// sparkles' colours.
std::set<int> KindsSeen(TrailFixture& f)
{
    std::set<int> kinds;
    for (const Effect* mark : f.OfType(EFFECT_FEVER_TRAIL))
        if (mark->mIParam2 != 0)
            kinds.insert(0);
    const std::set<uint32_t> blue = Hues(130, 40), red = Hues(0, 40);
    for (const Effect* s : f.OfType(EFFECT_CURVE_TRAIL)) {
        const uint32_t c = static_cast<uint32_t>(s->mIParam2) & 0xFFFFFFu;
        if (kinds.count(0) == 0 && c == 0xFFFF88u)
            kinds.insert(1);
        else if (kinds.count(0) == 0 && blue.count(c) != 0)
            kinds.insert(2);
        else if (kinds.count(0) == 0 && red.count(c) != 0)
            kinds.insert(3);
    }
    return kinds;
}

} // namespace

// A mark every 4 units of path, counted on from what the last step left over, laid from where the ball was
// along its motion; marks high on the field go above the heads-up display.
TEST(RulesTrailsTest, MarksEveryFourUnitsOfPath)
{
    TrailFixture f(true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float leftover, x, y, vx, vy;
        std::vector<std::pair<float, float>> marks;
        float leftAfter;
    } rows[] = {
        {0, 100, 200, 0, 5, {{100, 199}}, 1},
        {3, 100, 200, 0, 5, {{100, 196}, {100, 200}}, 0},
        {0, 100, 200, 3, 0, {}, 3},
        {2, 100, 200, 6, 8, {{95.2f, 193.6f}, {97.6f, 196.8f}, {100, 200}}, 0},
        {0, 100, 200, 0, 0, {}, 0},
        {0, 100, 200, nan, 1, {}, 0},
        {0, 100, 100, -4, 0, {{100, 100}}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.leftover << " " << row.vx << "," << row.vy);
        f.Effects().Clear();
        Ball ball(false);
        ball.mPos = {row.x, row.y};
        ball.mVel = {row.vx, row.vy};
        ball.mTrailLength = row.leftover;
        f.Rules().mStateTicks = 300;
        f.Rules().AddTrail(ball, 0);
        const auto marks = f.OfType(EFFECT_FEVER_TRAIL);
        ASSERT_EQ(marks.size(), row.marks.size());
        for (size_t i = 0; i < marks.size(); ++i) {
            EXPECT_NEAR(marks[i]->mX, row.marks[i].first, 1e-3);
            EXPECT_NEAR(marks[i]->mY, row.marks[i].second, 1e-3);
            EXPECT_EQ(marks[i]->mLayer, marks[i]->mY < 150.0f ? 2 : 0);
            EXPECT_EQ(static_cast<uint32_t>(marks[i]->mIParam2), HSLToRGB(300 % 255, 128));
        }
        EXPECT_NEAR(ball.mTrailLength, row.leftAfter, 1e-3);
    }
    // A velocity no ball reaches (a damaged save) still places only a bounded number of marks.
    f.Effects().Clear();
    Ball wild(false);
    wild.mPos = {100, 200};
    wild.mVel = {0, 1.0e7f};
    f.Rules().AddTrail(wild, 1);
    const size_t placed = f.OfType(EFFECT_FEVER_TRAIL).size();
    EXPECT_GT(placed, 0u);
    EXPECT_LE(placed, 16u);
    EXPECT_LT(wild.mTrailLength, 4.0f * 16);
}

// Each mark of every kind with its sparkles and, in the fever, its smoke: lifetimes, counts, colours, places
// and drift, one mark at a time.
TEST(RulesTrailsTest, SparklesAndSmokeOfEachMark)
{
    const std::set<uint32_t> blue = Hues(130, 40), red = Hues(0, 40), any = Hues(0, 255);
    const struct
    {
        int kind;
        bool fever, accelerated;
        int markEnd, minSparkles, maxSparkles, driftMin, driftMax;
    } rows[] = {
        {0, true, true, 150, 1, 14, 80, 159}, {0, false, false, 75, 1, 14, 80, 159},
        {1, false, true, 150, 0, 9, 80, 159}, {2, false, true, 150, 0, 9, 26, 53},
        {3, false, true, 150, 0, 9, 26, 53},  {3, true, false, 75, 0, 9, 26, 53},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " fever " << row.fever << " 3D "
                                        << row.accelerated);
        TrailFixture f(row.accelerated);
        f.Rules().mFever = row.fever;
        SeedDrawRandom(5);
        int most = 0, fewest = 100, stillSeen = 0;
        for (int n = 0; n < 60; ++n) {
            f.Effects().Clear();
            Ball ball(false);
            ball.mPos = {300, 300};
            ball.mVel = {0, 4}; // exactly one mark, at the ball
            f.Rules().AddTrail(ball, row.kind);
            const auto marks = f.OfType(EFFECT_FEVER_TRAIL);
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0]->mEndTick, row.markEnd);
            EXPECT_EQ(marks[0]->mIParam2 != 0, row.kind == 0);
            const auto sparkles = f.OfType(EFFECT_CURVE_TRAIL);
            most = std::max(most, static_cast<int>(sparkles.size()));
            fewest = std::min(fewest, static_cast<int>(sparkles.size()));
            int still = 0;
            for (const Effect* s : sparkles) {
                EXPECT_LE(std::fabs(s->mX - 300.0f), 4.0f);
                EXPECT_LE(std::fabs(s->mY - 300.0f), 4.0f);
                EXPECT_NE(s->mIParam4 & CURVE_TRAIL_DECOR, 0);
                const uint32_t c = static_cast<uint32_t>(s->mIParam2) & 0xFFFFFFu;
                const std::set<uint32_t>& allowed = row.kind == 2 ? blue : row.kind == 3 ? red : any;
                if (row.kind == 1)
                    EXPECT_EQ(c, 0xFFFF88u);
                else
                    EXPECT_EQ(allowed.count(c), 1u) << std::hex << c;
                if (s->mEndTick == row.markEnd + 25 && s->mVx == 0.0f && s->mVy == 0.0f) {
                    ++still;
                    continue;
                }
                EXPECT_GE(s->mEndTick, row.driftMin);
                EXPECT_LE(s->mEndTick, row.driftMax);
                // Drifting back up the path, at most 0.3 radians off, slower than 1.
                const float speed = std::hypot(s->mVx, s->mVy);
                EXPECT_LT(speed, 1.0f);
                if (speed > 0.01f) {
                    EXPECT_LE(std::fabs(std::atan2(s->mVx, -s->mVy)), 0.3f + 1e-4f);
                }
            }
            if (row.kind == 0) {
                EXPECT_GE(still, 1);
                EXPECT_LE(still, 5);
            }
            stillSeen += still;
            const auto puffs = f.OfType(EFFECT_SMOKE_PUFF);
            ASSERT_EQ(puffs.size(), row.fever ? 8u : 0u);
            for (const Effect* p : puffs) {
                EXPECT_EQ(p->mEndTick, 20);
                EXPECT_LE(std::fabs(p->mX - 300.0f), 6.0f); // ahead: where the ball goes next
                EXPECT_LE(std::fabs(p->mY - 304.0f), 6.0f);
                EXPECT_LE(std::hypot(p->mVx, p->mVy), 1.5f + 1e-4f);
            }
        }
        EXPECT_GE(fewest, row.minSparkles);
        EXPECT_LE(most, row.maxSparkles);
        EXPECT_GT(most, row.minSparkles); // the count is drawn, not fixed
        EXPECT_EQ(stillSeen > 0, row.kind == 0);
    }
}

// Which trails a ball in flight leaves by the game's state and its bounce mode; fireballs leave none.
TEST(RulesTrailsTest, TrailKindsByBallAndState)
{
    const struct
    {
        bool fever, slowMo, zen, fireball;
        int bounceMode;
        std::set<int> kinds;
        bool puffs;
    } rows[] = {
        {true, false, false, false, 0, {0}, true},  {false, true, false, false, 2, {0}, false},
        {true, false, true, false, 2, {0}, true},   {false, false, true, false, 0, {1}, false},
        {false, false, true, false, 2, {1, 3}, false}, {false, false, false, false, 1, {2}, false},
        {false, false, false, false, 2, {3}, false}, {false, false, false, false, 0, {}, false},
        {true, false, false, true, 0, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "fever " << row.fever << " slow " << row.slowMo << " zen " << row.zen
                                        << " fire " << row.fireball << " mode " << row.bounceMode);
        TrailFixture f(false);
        Ball& ball = f.InPlay();
        LogicMgr& rules = f.Rules();
        rules.mFever = row.fever;
        rules.mSlowMoThisShot = row.slowMo;
        rules.mZenTurnFlag = row.zen;
        ball.mPassThrough = row.fireball;
        ball.mBounceMode = row.bounceMode;
        f.Effects().Clear();
        SeedDrawRandom(9);
        for (int i = 0; i < 10; ++i) {
            ball.mVel = {0.0f, 4.0f};
            rules.AddFlightEffects();
        }
        EXPECT_EQ(KindsSeen(f), row.kinds);
        EXPECT_EQ(f.OfType(EFFECT_FEVER_TRAIL).empty(), row.kinds.empty());
        EXPECT_EQ(!f.OfType(EFFECT_SMOKE_PUFF).empty(), row.puffs);
        EXPECT_TRUE(f.OfType(EFFECT_STREAK).empty());
    }
}

// A plain ball sliding over a run of pegs throws streaks back at its bounces, more often as the run grows.
TEST(RulesTrailsTest, BounceStreaksOfASlidingBall)
{
    const struct
    {
        int streak, window;
        bool bounced, zen;
        int bounceMode, tick;
        float vx;
        bool expected;
    } rows[] = {
        {2, 5, true, false, 0, 3, 2.0f, true},   {2, 5, true, false, 0, 4, 2.0f, false},
        {4, 5, true, false, 0, 4, 2.0f, true},   {7, 5, true, false, 0, 5, 2.0f, false},
        {8, 5, true, false, 0, 5, 2.0f, true},   {12, 5, true, false, 0, 7, 2.0f, true},
        {1, 5, true, false, 0, 3, 2.0f, false},  {2, 0, true, false, 0, 3, 2.0f, false},
        {2, 5, false, false, 0, 3, 2.0f, false}, {2, 5, true, false, 0, 3, 1.5f, false},
        {2, 5, true, true, 0, 3, 2.0f, false},   {2, 5, true, false, 1, 3, 2.0f, false},
    };
    TrailFixture f(false);
    Ball& ball = f.InPlay();
    LogicMgr& rules = f.Rules();
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "streak " << row.streak << " tick " << row.tick << " vx " << row.vx);
        f.Effects().Clear();
        ball.mHitStreak = row.streak;
        ball.mHitWindow = row.window;
        ball.mBouncedThisStep = row.bounced;
        ball.mBounceMode = row.bounceMode;
        ball.mVel = {row.vx, 0.0f};
        rules.mZenTurnFlag = row.zen;
        rules.mStateTicks = row.tick;
        rules.AddFlightEffects();
        const auto streaks = f.OfType(EFFECT_STREAK);
        ASSERT_EQ(streaks.size(), row.expected ? 1u : 0u);
        if (!row.expected)
            continue;
        EXPECT_EQ(streaks[0]->mEndTick, 25);
        EXPECT_FLOAT_EQ(streaks[0]->mGravity, 0.25f * gGravity);
        EXPECT_LT(streaks[0]->mVx, 0.0f); // back the way the ball came
    }
}

// However many sparkles and puffs a fever trail leaves, and though its sparkles curl round the balls every
// step, the game's random sequence moves not at all: replays and the computer's searches stay in step.
TEST(RulesTrailsTest, TrailsLeaveTheGameSequenceAlone)
{
    TrailFixture f(true);
    Ball& ball = f.InPlay();
    LogicMgr& rules = f.Rules();
    rules.mFever = true;
    f.Effects().Clear();
    const int draws = CountDraws([&] {
        for (int i = 0; i < 40; ++i) {
            ball.mVel = {1.0f, 3.0f};
            rules.AddFlightEffects();
            f.Effects().Update(false);
        }
    });
    EXPECT_EQ(draws, 0);
    EXPECT_GT(f.OfType(EFFECT_CURVE_TRAIL).size(), 20u);
    EXPECT_GT(f.OfType(EFFECT_SMOKE_PUFF).size(), 0u);
}
