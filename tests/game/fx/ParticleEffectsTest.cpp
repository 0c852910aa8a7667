#include "EffectFixture.h"
#include "game/StandIns.h"
#include "game/board/Board.h"
#include "game/fx/EffectDraw.h"
#include "game/physics/Ball.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

class ParticleEffectsTest : public LumoTest::EffectFixture
{
protected:
    RefPtr<Ball> AddBall(float x, float y)
    {
        RefPtr<Ball> ball(new Ball(false));
        ball->mPos = {x, y};
        mBoard.AddPhysObj(ball.Get());
        return ball;
    }
    EffectContext Context() { return mBoard.Effects().Context(); }

    Board mBoard{LumoTest::NoServices(), LumoTest::NoDialogs()};
};

TEST(EffectColorTest, HueAndLightness)
{
    EXPECT_EQ(HSLToRGB(0, 64), 0xFF800000u);
    EXPECT_EQ(HSLToRGB(85, 64), 0xFF008000u);
    EXPECT_EQ(HSLToRGB(0, 128), 0xFFFF0101u);
    EXPECT_EQ(PositiveMod(-7, 5), 3);
    EXPECT_EQ(PositiveMod(INT32_MIN, 7), 5);
    EXPECT_EQ(PositiveMod(-(int64_t(1) << 40), 7), 5); // beyond the int range: the wide division
    EXPECT_EQ(PositiveMod(int64_t(INT32_MAX) + 1, 10), 8);
    EXPECT_EQ(PositiveMod(12, 0), 0);
    EXPECT_EQ(SaturateInt(std::nan("")), 0);
    EXPECT_EQ(SaturateInt(1e30), INT32_MAX);
}

// The walk visits what a step appends to its own or a later layer in the same update, not to an earlier one.
TEST_F(ParticleEffectsTest, SparkleDotsJoinTheWalkOnlyInLaterLayers)
{
    struct Case
    {
        int layer;
        float y;
        int dotLayer;
        int dotAge;
    };
    const Case cases[] = {{0, 100, 2, 0}, {0, 200, 0, 0}, {3, 200, 0, -1}, {3, 100, 2, -1}, {-1, 100, 2, 0}};
    for (const Case& c : cases) {
        EffectMgr& mgr = mBoard.Effects();
        mgr.Clear();
        mgr.AddEffect(EFFECT_PEG_SPARKLE, 50, c.y, c.layer, false);
        mgr.Update(false);
        EffectList& dots = mgr.Layer(c.dotLayer);
        ASSERT_FALSE(dots.empty()) << c.layer << " " << c.y;
        const Effect& dot = dots.back();
        EXPECT_EQ(dot.mType, EFFECT_FEVER_TRAIL);
        EXPECT_EQ(dot.mAge, c.dotAge) << c.layer << " " << c.y;
        EXPECT_EQ(dot.mEndTick, 25);
        EXPECT_EQ(dot.mIParam3, 7);
        EXPECT_EQ(dot.mIParam1, 60 / 11 + 4); // spawned at age 1
        EXPECT_EQ(dot.mX != 50.0f || dot.mY != c.y, c.dotAge == 0) << "moved only when visited";
    }
}

TEST_F(ParticleEffectsTest, PegSparkleHomesOnABallWithAtLeastSquaredSpeedSix)
{
    AddBall(300, 300);
    Effect e;
    e.mType = EFFECT_PEG_SPARKLE;
    e.mX = e.mY = 100;
    e.mAge = 19;
    e.mEndTick = 100;
    e.mVx = 0.1f;
    ASSERT_TRUE(e.Update(false, Context()));
    EXPECT_GT(e.mVy, 0.0f);
    EXPECT_GT(e.mVx, 0.1f);
    EXPECT_GE(e.mVx * e.mVx + e.mVy * e.mVy, 6.0f - 1e-4f);
    // Before age 20 it only leaves dots.
    Effect young;
    young.mType = EFFECT_PEG_SPARKLE;
    young.mEndTick = 100;
    young.mVx = 0.1f;
    young.Update(false, Context());
    EXPECT_FLOAT_EQ(young.mVx, 0.1f);
}

TEST_F(ParticleEffectsTest, CurveTrailIsPushedAndTurnedNearABallElseDamped)
{
    Effect e;
    e.mType = EFFECT_CURVE_TRAIL;
    e.mEndTick = 100;
    e.mIParam4 = 1; // bit 0: turns clockwise
    e.mX = 110;
    e.mY = 100;
    e.mVx = 1.0f;
    e.Update(false, Context()); // no ball: damped
    EXPECT_FLOAT_EQ(e.mVx, 0.95f);
    EXPECT_FLOAT_EQ(e.mX, 110.95f);

    AddBall(100, 100);
    e.mX = 110;
    e.mVx = 1.0f;
    e.Update(false, Context());
    float pushed = 1.0f + 10.0f * 2.0f / 100.0f;
    EXPECT_NEAR(e.mVx, pushed * std::cos(-0.04), 1e-5);
    EXPECT_NEAR(e.mVy, -pushed * std::sin(-0.04), 1e-5);
    EXPECT_EQ(e.mIParam3, 2);

    // Beyond about 31.6 units the ball does not pull.
    e.mX = 140;
    e.mY = 100;
    e.mVx = 1.0f;
    e.mVy = 0.0f;
    e.Update(false, Context());
    EXPECT_FLOAT_EQ(e.mVx, 0.95f);
}

// The manager's walk picks balls from its own view of the Board's list; a lone effect steps along the list.
// With several balls near, both must pick the same ball for the same draw, and a ball taken away between
// updates must never be picked again.
TEST_F(ParticleEffectsTest, TrailSparklesPickTheSameBallsInTheWalkAsAlone)
{
    std::vector<RefPtr<Ball>> balls;
    for (int i = 0; i < 5; ++i)
        balls.push_back(AddBall(100.0f + 7.0f * static_cast<float>(i), 100.0f + 3.0f * static_cast<float>(i % 2)));
    EffectMgr& mgr = mBoard.Effects();
    std::vector<Effect> alone;
    for (int i = 0; i < 12; ++i) {
        Effect& e = mgr.AddEffect(EFFECT_CURVE_TRAIL, 95.0f + 3.0f * static_cast<float>(i), 104.0f, i % 5 - 1, false);
        e.mEndTick = 0;
        e.mIParam4 = i % 3 == 0 ? CURVE_TRAIL_DECOR | 4 : 4 | (i % 2);
        e.mVx = 0.1f * static_cast<float>(i % 4);
    }
    // The walk goes layer by layer: the lone copies in the same order.
    for (int layer = -1; layer <= 3; ++layer)
        for (const Effect& e : mgr.Layer(layer))
            alone.push_back(e);
    for (int update = 0; update < 30; ++update) {
        if (update == 10)
            mBoard.RemovePhysObj(balls[4].Get());
        SeedRandom(77u + static_cast<uint32_t>(update));
        SeedDrawRandom(5u + static_cast<uint32_t>(update));
        mgr.Update(false);
        SeedRandom(77u + static_cast<uint32_t>(update));
        SeedDrawRandom(5u + static_cast<uint32_t>(update));
        for (Effect& e : alone)
            ASSERT_TRUE(e.Update(false, Context()));
        size_t i = 0;
        for (int layer = -1; layer <= 3; ++layer)
            for (const Effect& e : mgr.Layer(layer)) {
                ASSERT_LT(i, alone.size());
                EXPECT_EQ(e.mVx, alone[i].mVx) << update << " " << i;
                EXPECT_EQ(e.mVy, alone[i].mVy) << update << " " << i;
                ++i;
            }
    }
}

// Ages at which a type's own step ends it or turns it.
TEST_F(ParticleEffectsTest, StepsEndBubblesAndFeverStarsAtTheFieldEdges)
{
    Effect bubble;
    bubble.mType = EFFECT_BUBBLE;
    bubble.mY = -20.5f;
    EXPECT_TRUE(bubble.Update(false));
    EXPECT_EQ(bubble.mEndTick, 1);
    EXPECT_FALSE(bubble.Update(false)) << "ends one update after it rose above -20";

    Effect star;
    star.mType = EFFECT_FEVER_STAR;
    star.mX = 651;
    star.mY = 600;
    star.mVx = 2;
    star.mVy = 40;
    EXPECT_TRUE(star.Update(false));
    EXPECT_FLOAT_EQ(star.mVx, -2);
    EXPECT_EQ(star.mEndTick, 0);
    EXPECT_TRUE(star.Update(false)); // now below 630
    EXPECT_EQ(star.mEndTick, 2);
    EXPECT_FALSE(star.Update(false));
}

TEST_F(ParticleEffectsTest, StreakFadesOverItsLastTwentyTicks)
{
    const struct
    {
        int age;
        int alpha;
    } rows[] = {{0, 255}, {25, 255}, {26, 242}, {35, 127}, {44, 12}, {45, 0}};
    for (const auto& row : rows) {
        Effect e;
        e.mType = EFFECT_STREAK;
        e.mIParam3 = 3;
        e.mIParam2 = 0xFFFFFF;
        e.mEndTick = 45;
        e.mAge = row.age;
        e.mX = 100;
        e.mY = 100;
        DrawAlone(e, false);
        EXPECT_NEAR(Red(100, 100), row.alpha, 1 + row.alpha / 50) << row.age; // blend rounding
    }
}

TEST_F(ParticleEffectsTest, BurstStarIsADotUntilItsDelayThenShrinks)
{
    const struct
    {
        int age;
        int side;
    } rows[] = {{0, 4}, {9, 4}, {10, 2 * 10}, {20, 2 * 7}, {37, 2 * 1}, {38, 0}};
    for (const auto& row : rows) {
        Effect e;
        e.mType = EFFECT_BURST_STAR;
        e.mIParam2 = 0xFFFFFF;
        e.mIParam4 = 10;
        e.mEndTick = 40;
        e.mAge = row.age;
        e.mX = 200;
        e.mY = 200;
        DrawAlone(e, false);
        EXPECT_EQ(LitCount(), row.side * row.side) << row.age;
    }
}

TEST_F(ParticleEffectsTest, CellsFollowTheAgeAndStopPastTheStrip)
{
    // Smoke puffs: cell = age for ages 0..19 and nothing from 20; smoke: cell age / 3 while in the strip;
    // flecks turn a cell every 6 ticks, backwards with iParam3; embers take (int)(age x 0.15).
    const struct
    {
        int type;
        int age;
        int iParam3;
        int cell; // -1: nothing drawn, -2: drawn, cell not probed (too faint a tint)
    } rows[] = {{EFFECT_SMOKE_PUFF, 0, 0, -2}, {EFFECT_SMOKE_PUFF, 19, 0, -2}, {EFFECT_SMOKE_PUFF, 20, 0, -1},
                {EFFECT_SMOKE, 0, 1, 0},       {EFFECT_SMOKE, 59, 1, 19},      {EFFECT_SMOKE, 60, 1, -1},
                {EFFECT_FLECK, 6, 0, 1},       {EFFECT_FLECK, 24, 0, 0},       {EFFECT_FLECK, 6, 1, 2},
                {EFFECT_EMBER, 100, 0, 15},    {EFFECT_EMBER, 107, 0, -1}};
    for (const auto& row : rows) {
        Effect e;
        e.mType = row.type;
        e.mAge = row.age;
        e.mEndTick = 1000;
        e.mIParam2 = 0xFFFFFF;
        e.mIParam3 = row.iParam3;
        e.mX = 300;
        e.mY = 300;
        DrawAlone(e, false);
        if (row.cell == -1) {
            EXPECT_EQ(LitCount(), 0) << row.type << " " << row.age;
            continue;
        }
        EXPECT_GT(LitCount(), 0) << row.type << " " << row.age;
        if (row.cell < 0)
            continue;
        // The tint scales red and blue alike (embers: 0xA0 against 0x80), so their ratio names the cell.
        uint32_t p = 0;
        for (int y = 290; y < 310 && p == 0; ++y)
            for (int x = 290; x < 310 && p == 0; ++x)
                p = Pixel(x, y) & 0xFFFFFF;
        double red = (p >> 16) & 0xFF, blue = p & 0xFF;
        double tintRatio = row.type == EFFECT_EMBER ? 160.0 / 128.0 : 1.0;
        double cell = (red / blue / tintRatio * 0xA5 - 8.0) / 12.0;
        EXPECT_NEAR(cell, row.cell, 0.4) << row.type << " " << row.age;
    }
}

// In 2D the flame is not drawn and the fever stars take the prescaled copies; in 3D the flame shows its
// cell and the star image is scaled to its size through the rasterizer.
TEST_F(ParticleEffectsTest, ThreeDOnlyLooksAndPrescaledStars)
{
    Effect flame;
    flame.mType = EFFECT_FIREBALL_FLAME;
    flame.mAge = 8; // cell 4
    flame.mX = flame.mY = 100;
    DrawAlone(flame, false);
    EXPECT_EQ(LitCount(), 0);
    DrawAlone(flame, true);
    EXPECT_NEAR(Red(100, 100), 8 + 12 * 4, 2);

    auto copy = Solid(30, 30, 0xFF00FF00);
    SetFeverStarCopy(1 * 3 + 1, copy.get());
    Effect star;
    star.mType = EFFECT_FEVER_STAR;
    star.mIParam3 = 1;
    star.mIParam1 = 35; // the 30-pixel copy
    star.mEndTick = 200;
    star.mX = star.mY = 200;
    DrawAlone(star, false);
    EXPECT_EQ(LitCount(), 30 * 30);
    EXPECT_GT((Pixel(200, 200) >> 8) & 0xFF, 250u);
    EXPECT_EQ(Pixel(200, 200) & 0xFF00FF, 0u);
    DrawAlone(star, true);
    EXPECT_GT((Pixel(200, 200) >> 16) & 0xFF, 250u);
    EXPECT_EQ(Pixel(200, 200) & 0xFFFF, 0u);
    EXPECT_NEAR(LitCount(), 35 * 35, 2 * 35 * 2);
    SetFeverStarCopy(1 * 3 + 1, nullptr);
}

TEST_F(ParticleEffectsTest, StreakStretchesWithItsSpeedAndPointsAlongItsMotionInThreeD)
{
    Effect e;
    e.mType = EFFECT_STREAK;
    e.mIParam3 = 2;
    e.mEndTick = 100;
    e.mX = e.mY = 300;
    e.mVy = 10.0f; // straight down: the head turns to the bottom
    auto column = [&](int& top, int& bottom, int& headRows) {
        top = HEIGHT, bottom = -1, headRows = 0;
        for (int y = 0; y < HEIGHT; ++y) {
            uint32_t p = Pixel(300, y);
            if ((p & 0xFFFFFF) == 0)
                continue;
            top = std::min(top, y), bottom = std::max(bottom, y);
            headRows += (p & 0xFF) < 0x80 && y > 300; // red head (no blue) below the centre
        }
    };
    int top, bottom, head;
    DrawAlone(e, false);
    column(top, bottom, head);
    EXPECT_GT(LitCount(), 0);
    EXPECT_LE(bottom - top + 1, 8) << "not stretched in 2D";
    DrawAlone(e, true);
    column(top, bottom, head);
    EXPECT_NEAR(bottom - top + 1, 8 * (10 * 0.3 + 0.15), 2);
    EXPECT_GT(head, 2);
    EXPECT_LT(LitCount(), 4 * 25) << "narrowed to 0.65";
}

// Remembers the colour and mode of the last blit handed to it (the software stretch itself ignores both).
struct RecordingImage : MemoryImage
{
    explicit RecordingImage(LumoAppBase* app) : MemoryImage(app) { Allocate(650, 560); }
    void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode) override
    {
        Note(color, mode);
        MemoryImage::Blit(src, x, y, srcRect, color, mode);
    }
    void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                       int mode, bool quick) override
    {
        Note(color, mode);
        MemoryImage::BlitStretched(src, destRect, srcRect, clip, color, mode, quick);
    }
    void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                     int mode, double angle, float cx, float cy) override
    {
        Note(color, mode);
        MemoryImage::BlitRotated(src, x, y, srcRect, clip, color, mode, angle, cx, cy);
    }
    void Note(const Color& c, int m)
    {
        color = c;
        mode = m;
        ++blits;
    }
    Color color;
    int mode = -1;
    int blits = 0;
};

// The tint, alpha and mode each type hands to the blit, as its tables give them.
TEST_F(ParticleEffectsTest, TintTables)
{
    const struct
    {
        const char* name;
        int type, age, endTick, iParam1, iParam2, iParam3;
        int r, g, b, a, mode; // a of -1: nothing drawn
    } rows[] = {
        {"blast ring at age 50", EFFECT_BLAST_RING, 50, 100, 20, 0, 0, 255, 0, 0, 75, 0},
        {"space star, 15 left", EFFECT_SPACE_STAR, 45, 60, 0, 0, 0, 153, 0, 191, 255, 1},
        {"space star, 25 left", EFFECT_SPACE_STAR, 35, 60, 0, 0, 0, 255, 78, 255, 255, 1},
        {"space star, 40 left", EFFECT_SPACE_STAR, 20, 60, 0, 0, 0, 255, 128, 255, 255, 1},
        {"fever trail, 5 left", EFFECT_FEVER_TRAIL, 15, 20, 0, 0x80FF40, 0, 64, 127, 32, 255, 1},
        {"fever trail, 20 left", EFFECT_FEVER_TRAIL, 0, 20, 0, 0x80FF40, 0, 128, 255, 64, 255, 1},
        {"starred trail", EFFECT_FEVER_TRAIL, 0, 20, 5, 0xFFFFFF, 4, 255, 255, 255, 96, 1},
        {"burst star", EFFECT_BURST_STAR, 0, 40, 0, 0x123456, 0, 0x12, 0x34, 0x56, 255, 1},
        {"smoke", EFFECT_SMOKE, 0, 40, 0, 0xFFFFFF, 0, 0x30, 0x30, 0x30, 48, 0},
        {"tinted smoke, 30 left", EFFECT_SMOKE, 10, 40, 0, 0x808080, 1, 0x80, 0x80, 0x80, 48, 0},
        {"fleck, 5 left", EFFECT_FLECK, 35, 40, 0, 0x404040, 0, 0x40, 0x40, 0x40, 32, 0},
        {"ember", EFFECT_EMBER, 10, 40, 0, 0, 0, 0xA0, 0x80, 0x80, 255, 1},
        {"smoke puff at 2", EFFECT_SMOKE_PUFF, 2, 20, 0, 0, 0, 0xFF, 0x44, 0x11, 10, 1},
        {"glow star, 25 left", EFFECT_FEVER_STAR, 75, 100, 20, 0xFF8040, 0, 127, 64, 32, 255, 1},
        {"red star, 25 left", EFFECT_FEVER_STAR, 75, 100, 20, 0, 1, 255, 255, 255, 127, 0},
        {"red star, 60 left", EFFECT_FEVER_STAR, 40, 100, 20, 0, 1, 255, 255, 255, 255, 0},
        {"catcher star without its bucket", EFFECT_CATCHER_STAR, 30, 100, 0, 0, 1, 0, 0, 0, -1, 0},
    };
    RecordingImage canvas(&mApp);
    for (const auto& row : rows) {
        Effect e;
        e.mType = row.type;
        e.mAge = row.age;
        e.mEndTick = row.endTick;
        e.mIParam1 = row.iParam1;
        e.mIParam2 = row.iParam2;
        e.mIParam3 = row.iParam3;
        e.mX = e.mY = 300;
        canvas.blits = 0;
        Graphics g(&canvas);
        g.mIs3D = true; // so the fever stars draw their own images
        e.Draw(g, Context());
        if (row.a < 0) {
            EXPECT_EQ(canvas.blits, 0) << row.name;
            continue;
        }
        ASSERT_GT(canvas.blits, 0) << row.name;
        EXPECT_EQ(canvas.color, Color(row.r, row.g, row.b, row.a)) << row.name;
        EXPECT_EQ(canvas.mode, row.mode) << row.name;
        EXPECT_FALSE(g.GetTintImages()) << row.name << ": tinting left on";
        EXPECT_EQ(g.GetDrawMode(), 0) << row.name << ": draw mode left additive";
    }
}

// A style star turns about its centre by 0.295 a tick (less after age 18) and keeps the unturned
// difference as its velocity; the generic motion then adds it.
TEST_F(ParticleEffectsTest, StyleStarCirclesItsCentre)
{
    Effect e;
    e.mType = EFFECT_STYLE_STAR;
    e.mEndTick = 40;
    e.mFullSpeed = true;
    e.mIParam3 = 300;
    e.mIParam4 = 200;
    e.mX = 390;
    e.mY = 200;
    ASSERT_TRUE(e.Update(false, Context()));
    // Turned from (90, 0) by 0.295, then moved back by the velocity to where it was.
    EXPECT_NEAR(e.mVx, 90.0 - 90.0 * std::cos(0.295), 1e-3);
    EXPECT_NEAR(e.mVy, 90.0 * std::sin(0.295), 1e-3);
    EXPECT_NEAR(e.mX, 390.0f, 1e-3);
    EXPECT_NEAR(e.mY, 200.0f, 1e-3);
    for (int i = 0; i < 10; ++i)
        e.Update(false, Context());
    double r = std::hypot(e.mX - e.mVx - 300.0, e.mY - e.mVy - 200.0);
    EXPECT_NEAR(r, 90.0, 0.5) << "the turned point stays on the circle";
    // Without a Board it neither steps nor draws.
    Effect lone = e;
    lone.Update(false);
    EXPECT_FLOAT_EQ(lone.mX, e.mX + e.mVx);
    DrawAlone(lone, false);
    EXPECT_EQ(LitCount(), 0);
    DrawAlone(e, false, Context());
    EXPECT_GT(LitCount(), 0);
}

TEST_F(ParticleEffectsTest, CatcherStarOrbitsItsBucket)
{
    RefPtr<Ball> bucket = AddBall(200, 300); // any object: the star only follows its position
    Effect e;
    e.mType = EFFECT_CATCHER_STAR;
    e.mObj1 = bucket.Get();
    e.mEndTick = 100;
    e.mAge = 50;
    e.mIParam3 = 2;
    e.mIParam4 = 3; // R = 10 / 0.7, about 14.3
    e.mX = 10;
    e.mY = 20;
    DrawAlone(e, false);
    int minX = WIDTH, maxX = -1, minY = HEIGHT, maxY = -1;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (Pixel(x, y) & 0xFFFFFF)
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    ASSERT_EQ(maxX - minX + 1, 4) << "a square of side 2 iParam3";
    double cx = (minX + maxX + 1) / 2.0 - 210.0, cy = (minY + maxY + 1) / 2.0 - 280.0;
    EXPECT_NEAR(std::hypot(cx, cy), 10.0 / 0.7, 1.5);
}

} // namespace
