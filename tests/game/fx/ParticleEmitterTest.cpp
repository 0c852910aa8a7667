#include "game/fx/ParticleEmitter.h"
#include "game/look/DrawRandom.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace Lumo;

namespace {

// Particles added by each of n updates of an emitter whose particles outlive the run.
std::vector<size_t> SpawnsPerUpdate(ParticleEmitter& e, int n, bool spawn = true)
{
    std::vector<size_t> out;
    for (int i = 0; i < n; ++i) {
        size_t before = e.mParticles.size();
        e.Update(spawn);
        out.push_back(e.mParticles.size() - before);
    }
    return out;
}

} // namespace

TEST(ParticleEmitterTest, FractionalEmissionScheduleLeavesNoBacklog)
{
    struct Case
    {
        float rate;
        std::vector<size_t> spawns;
    };
    for (const Case& c : {Case{0.5f, {1, 0, 1, 0, 1, 0}}, Case{2.5f, {3, 2, 3, 2, 3, 2}},
                          Case{1.0f, {1, 1, 1}}, Case{0.0f, {0, 0, 0}}}) {
        ParticleEmitter e;
        e.mTemplate.mLife = 1000;
        e.mEmissionRate = c.rate;
        EXPECT_EQ(SpawnsPerUpdate(e, static_cast<int>(c.spawns.size())), c.spawns) << c.rate;
    }

    ParticleEmitter e;
    e.mTemplate.mLife = 1000;
    e.mEmissionRate = 1.0f;
    SpawnsPerUpdate(e, 50, false);
    EXPECT_TRUE(e.mParticles.empty());
    EXPECT_EQ(SpawnsPerUpdate(e, 1), std::vector<size_t>{1});

    // Days of a menu: the counters have grown far past what a float can count in; emission goes on.
    e.mEmittedCount = 20000000;
    e.mAccumulator = 20000000.0f;
    e.mEmissionRate = 0.5f;
    size_t total = 0;
    for (size_t n : SpawnsPerUpdate(e, 1000))
        total += n;
    EXPECT_NEAR(static_cast<double>(total), 500.0, 2.0);
}

TEST(ParticleEmitterTest, StepMovesAcceleratesScalesAndDies)
{
    Particle p;
    p.mLife = 10;
    p.mVx = 1.0f;
    p.mVy = 2.0f;
    p.mAx = 0.5f;
    p.mAccelDelay = 2;
    p.mSpin = 0.25f;
    struct Row
    {
        float x, vx;
    };
    // Position moves before the velocity changes; the delay holds the acceleration two ticks.
    for (const Row& r : {Row{1, 1}, Row{2, 1}, Row{3, 1.5f}, Row{4.5f, 2}}) {
        ASSERT_TRUE(p.Step());
        EXPECT_FLOAT_EQ(p.mX, r.x);
        EXPECT_FLOAT_EQ(p.mVx, r.vx);
    }
    EXPECT_EQ(p.mAge, 4);
    EXPECT_FLOAT_EQ(p.mRotation, 1.0f);

    Particle frozen = p;
    frozen.mFrozen = 1;
    frozen.Step();
    EXPECT_FLOAT_EQ(frozen.mX, p.mX);
    EXPECT_FLOAT_EQ(frozen.mVx, p.mVx);

    // A scale step that reaches 0 ends the particle at once.
    Particle shrinking;
    shrinking.mLife = 100;
    shrinking.mScaleY = 0.25f;
    shrinking.mScaleYStep = -0.125f;
    EXPECT_TRUE(shrinking.Step());
    EXPECT_FALSE(shrinking.Step());
    EXPECT_EQ(shrinking.mAge, 100);

    Particle lived;
    lived.mLife = 2;
    EXPECT_TRUE(lived.Step());
    EXPECT_FALSE(lived.Step());
    // The template's values but life 0: it dies at its first step.
    ParticleEmitter e;
    EXPECT_FALSE(e.SpawnParticle(false).Step());
    EXPECT_EQ(e.SpawnParticle(true).mLife, 100);
}

TEST(ParticleEmitterTest, RemovalStepsTheMovedParticleInTheSamePass)
{
    for (bool keepOrder : {false, true}) {
        ParticleEmitter e;
        e.mKeepOrder = keepOrder;
        for (int life : {1, 5, 6, 7}) {
            Particle& p = e.SpawnParticle(true);
            p.mLife = life;
            p.mX = static_cast<float>(life);
        }
        e.Update(false);
        ASSERT_EQ(e.mParticles.size(), 3u);
        for (const auto& p : e.mParticles)
            EXPECT_EQ(p->mAge, 1);
        std::vector<float> order;
        for (const auto& p : e.mParticles)
            order.push_back(p->mX);
        EXPECT_EQ(order, keepOrder ? std::vector<float>({5, 6, 7}) : std::vector<float>({7, 5, 6}));
    }
}

TEST(ParticleEmitterTest, EchoCopiesFadesAndColourKeys)
{
    ParticleEmitter e;
    e.mEchoCount = 50;
    e.mEchoSpacing = 3;
    Particle p;
    p.mLife = 100;
    p.mAge = 10;
    ParticleCopy c;
    const float factors[] = {1.0f, 50.0f / 51, 49.0f / 51, 48.0f / 51};
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(e.GetCopy(p, k, 0, 0, c));
        EXPECT_EQ(c.mAge, 10 - 3 * k);
        EXPECT_NEAR(c.mAlpha, factors[k], 1e-6);
    }
    EXPECT_FALSE(e.GetCopy(p, 4, 0, 0, c));

    ParticleEmitter fading;
    fading.mFadeOutStart = 50;
    struct Row
    {
        int age;
        float alpha;
    };
    for (const Row& r : {Row{49, 1.0f}, Row{50, 1.0f}, Row{75, 0.5f}, Row{99, 0.02f}}) {
        p.mAge = r.age;
        ASSERT_TRUE(fading.GetCopy(p, 0, 0, 0, c));
        EXPECT_NEAR(c.mAlpha, r.alpha, 1e-6) << r.age;
    }
    // Degenerate lives never divide by zero: a life that ends where the fade starts shows nothing.
    p.mLife = 50;
    p.mAge = 50;
    EXPECT_FALSE(fading.GetCopy(p, 0, 0, 0, c));

    ParticleEmitter fadingIn;
    fadingIn.mFadeIn = 10;
    p.mAge = 5;
    ASSERT_TRUE(fadingIn.GetCopy(p, 0, 0, 0, c));
    EXPECT_FLOAT_EQ(c.mAlpha, 0.5f);

    // A colour key past the end of life is only partly reached.
    Particle spark;
    spark.mLife = 50;
    spark.mColor0 = 0xFF0000;
    spark.mColor1 = 0xDD0000;
    spark.mColor1Age = 180;
    spark.mAge = 50;
    ASSERT_TRUE(e.GetCopy(spark, 0, 0, 0, c));
    EXPECT_EQ(c.mColor, LerpColor(0xDD0000, 0xFF0000, 50.0f / 180));
    EXPECT_EQ(c.mColor, 0xF50000u);
    // Two keys: past the second it is the second; between them it runs from the first to the second.
    spark.mColor2 = 0x0000FF;
    spark.mColor2Age = 40;
    spark.mColor1Age = 20;
    spark.mColor1 = 0x00FF00;
    spark.mAge = 30;
    ASSERT_TRUE(e.GetCopy(spark, 0, 0, 0, c));
    EXPECT_EQ(c.mColor, LerpColor(0x0000FF, 0x00FF00, 0.5f));
    spark.mAge = 45;
    ASSERT_TRUE(e.GetCopy(spark, 0, 0, 0, c));
    EXPECT_EQ(c.mColor, 0x0000FFu);
}

TEST(ParticleEmitterTest, OrbitClosesInOverLifeAndDegenerateLifeIsSafe)
{
    ParticleEmitter e;
    e.mOrbitTurns = 0.2f;
    e.mOrbitRadius = 170;
    Particle p;
    p.mLife = 100;
    ParticleCopy c;
    p.mAge = 0;
    ASSERT_TRUE(e.GetCopy(p, 0, 0, 0, c));
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 170.0, 1e-3);
    EXPECT_NEAR(std::atan2(c.mY, c.mX), 0.0, 1e-6);
    p.mAge = 50;
    ASSERT_TRUE(e.GetCopy(p, 0, 0, 0, c));
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 85.0, 1e-3);
    EXPECT_NEAR(std::atan2(c.mY, c.mX), 2 * M_PI * 0.1, 1e-5);
    p.mAge = 99;
    ASSERT_TRUE(e.GetCopy(p, 0, 0, 0, c));
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 1.7, 1e-3);

    e.mOrbitReversed = true;
    p.mAge = 0;
    ASSERT_TRUE(e.GetCopy(p, 0, 0, 0, c));
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 170.0, 1e-3) << "life - 0 mod life is 0: the full radius";
    p.mAge = 90;
    ASSERT_TRUE(e.GetCopy(p, 0, 0, 0, c));
    EXPECT_NEAR(std::hypot(c.mX, c.mY), 153.0, 1e-3);

    // A life-0 particle drawn before its first step has no orbit and no fade to divide by.
    Particle zero;
    zero.mLife = 0;
    e.mFadeOutStart = 0;
    EXPECT_FALSE(e.GetCopy(zero, 0, 0, 0, c));
    e.mFadeOutStart = -1;
    ASSERT_TRUE(e.GetCopy(zero, 0, 5, 6, c));
    EXPECT_FLOAT_EQ(c.mX, 5.0f);
    EXPECT_FLOAT_EQ(c.mY, 6.0f);
}

TEST(ParticleEmitterTest, FlightRunsStraightToTargetWithSwayZeroAtEndsAndMiddle)
{
    ParticleTarget target;
    target.mStartTick = 20;
    target.mTargetX = 100.0f;
    target.mTargetY = 0.0f;
    Particle p;
    p.mLife = 120;
    p.mVx = 0.0f;
    p.mVy = 1.0f;
    p.mTarget = &target;
    for (int i = 0; i < 19; ++i)
        p.Step();
    EXPECT_FLOAT_EQ(p.mY, 19.0f);
    p.Step();
    EXPECT_FLOAT_EQ(target.mStartY, 19.0f);
    EXPECT_FLOAT_EQ(p.mVy, 0.0f);
    for (int i = 0; i < 50; ++i)
        p.Step();
    EXPECT_FLOAT_EQ(p.mX, 50.0f);
    EXPECT_FLOAT_EQ(p.mY, 9.5f);
    while (p.Step()) {
    }
    EXPECT_FLOAT_EQ(p.mX, 100.0f);
    EXPECT_FLOAT_EQ(p.mY, 0.0f);

    ParticleTarget swaying = target;
    swaying.mStartX = swaying.mStartY = -1000.0f;
    swaying.mSway = 10.0f;
    swaying.mTargetY = 19.0f;
    Particle q;
    q.mLife = 120;
    q.mTarget = &swaying;
    q.mY = 19.0f;
    std::vector<float> offsets;
    while (q.Step())
        offsets.push_back(q.mY - 19.0f);
    ASSERT_EQ(offsets.size(), 119u);
    EXPECT_NEAR(offsets[19], 0.0f, 1e-4) << "start";
    EXPECT_NEAR(offsets[69], 0.0f, 1e-3) << "middle";
    EXPECT_NEAR(q.mY - 19.0f, 0.0f, 1e-3) << "end";
    EXPECT_NEAR(std::fabs(offsets[44]), 10.0f, 1e-3) << "a quarter of the way";

    // A flight that starts at the end of life arrives at once instead of dividing by zero.
    ParticleTarget late;
    late.mStartTick = 1;
    Particle r;
    r.mLife = 1;
    r.mTarget = &late;
    late.mTargetX = 7.0f;
    EXPECT_FALSE(r.Step());
    EXPECT_FLOAT_EQ(r.mX, 7.0f);
}

TEST(ShapeParticleEmitterTest, PathStepsLengthsAndPoints)
{
    ShapeParticleEmitter e;
    e.AddPoint(0, 0);
    e.AddPoint(100, 0);
    ASSERT_EQ(e.mSteps.size(), 2u);
    EXPECT_FLOAT_EQ(e.mStepLengths[0], 0.0f);
    EXPECT_DOUBLE_EQ(e.mPathLength, 100.0);
    float x = 5, y = 5;
    e.GetPointAt(30, x, y);
    EXPECT_FLOAT_EQ(x, 35.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    x = y = 5;
    e.GetPointAt(100.5f, x, y);
    EXPECT_EQ(x, 5.0f) << "beyond the path nothing changes";
    // Exactly at the end the point is the end, not the origin.
    x = y = 5;
    e.GetPointAt(100.0f, x, y);
    EXPECT_FLOAT_EQ(x, 105.0f);

    ShapeParticleEmitter square;
    square.mClosed = true;
    square.AddPoint(10, 0);
    square.AddPoint(10, 10);
    square.AddPoint(0, 10);
    ASSERT_EQ(square.mSteps.size(), 4u) << "the closing step back to the origin";
    EXPECT_DOUBLE_EQ(square.mPathLength, 40.0);
    EXPECT_FLOAT_EQ(square.mSteps.back().dx, 0.0f);
    EXPECT_FLOAT_EQ(square.mSteps.back().dy, -10.0f);
    x = y = 0;
    square.GetPointAt(35, x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    // Points reached: (10,0), (10,10), (0,10), and the closing step (0,-10) itself.
    EXPECT_FLOAT_EQ(square.mCentroidX, 20.0f / 4);
    EXPECT_FLOAT_EQ(square.mCentroidY, 10.0f / 4);
    square.ClearPath();
    EXPECT_TRUE(square.mSteps.empty());
    EXPECT_DOUBLE_EQ(square.mPathLength, 0.0);
}

TEST(ShapeParticleEmitterTest, TravellingEmissionBurstsAndDegenerateSettings)
{
    // Without steps only the base update runs.
    ShapeParticleEmitter bare;
    bare.mEmissionRate = 1.0f;
    bare.mTravelRate = 5.0f;
    bare.Update(false);
    EXPECT_EQ(bare.mParticles.size(), 1u);

    SeedDrawRandom(3);
    ShapeParticleEmitter e;
    e.SetPosition(1000, 0);
    e.AddPoint(0, 0);
    e.AddPoint(100, 0);
    e.SetPathSpeed(10);
    e.mTravelRate = 2.0f;
    e.mLoop = true;
    e.Update(true);
    ASSERT_EQ(e.mParticles.size(), 2u);
    // The two particles of the update sit at their fractional moments along the way, then stepped once.
    EXPECT_FLOAT_EQ(e.mParticles[0]->mX, 1005.0f);
    EXPECT_FLOAT_EQ(e.mParticles[1]->mX, 1010.0f);
    EXPECT_DOUBLE_EQ(e.mTravelDistance, 10.0);

    // Loop off: at the end the point waits its delay at the start, then travels again.
    ShapeParticleEmitter once;
    once.AddPoint(0, 0);
    once.AddPoint(20, 0);
    once.SetPathSpeed(10);
    once.mTravelRate = 1.0f;
    once.mMinDelay = 3;
    std::vector<size_t> spawns = SpawnsPerUpdate(once, 8);
    EXPECT_EQ(spawns, (std::vector<size_t>{1, 1, 0, 0, 0, 0, 2, 1}));

    // Only jitter, no rate: the particles start together instead of dividing by zero.
    ShapeParticleEmitter jitter;
    jitter.AddPoint(0, 0);
    jitter.AddPoint(50, 0);
    jitter.mTravelJitter = 3.0f;
    jitter.mLoop = true;
    for (int i = 0; i < 20; ++i)
        jitter.Update(true);
    for (const auto& p : jitter.mParticles)
        EXPECT_TRUE(std::isfinite(p->mX));

    // A burst lays particles along the whole path, pushed along its normal.
    SeedDrawRandom(11);
    ShapeParticleEmitter burst;
    burst.AddPoint(0, 0);
    burst.AddPoint(100, 0);
    burst.mTemplate.mVy = 2.0f;
    burst.mTemplate.mLife = 1000;
    burst.SpawnAlongPath(false, true, 10, 0, 0);
    ASSERT_EQ(burst.mParticles.size(), 10u);
    // The first sits on the zero-length step from the origin, which has no normal.
    EXPECT_FLOAT_EQ(burst.mParticles[0]->mVy, 0.0f);
    for (size_t i = 1; i < burst.mParticles.size(); ++i) {
        EXPECT_FLOAT_EQ(burst.mParticles[i]->mX, 10.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(burst.mParticles[i]->mVx, 0.0f);
        EXPECT_FLOAT_EQ(burst.mParticles[i]->mVy, -100.0f * 2.0f);
    }
    // Spacings that cannot advance lay nothing.
    burst.ClearParticles();
    burst.SpawnAlongPath(false, false, 0, 0, 0);
    burst.SpawnAlongPath(false, false, -1, 0, 0);
    EXPECT_TRUE(burst.mParticles.empty());
}

TEST(ParticleEmitterTest, DrawsPlainStretchedCopiesAndSkipsMissingCells)
{
    MemoryImage dest;
    dest.Allocate(40, 40);
    MemoryImage dot;
    dot.Allocate(2, 2);
    for (int i = 0; i < 4; ++i)
        dot.GetPixels()[i] = 0xFFFFFFFF;
    dot.OnPixelsChanged();
    Graphics g(&dest);
    ParticleEmitter e;
    e.mImage = &dot;
    Particle& p = e.SpawnParticle(true);
    p.mX = 10;
    p.mY = 10;
    p.mScaleX = 2.0f;
    e.Draw(g, 5, 5);
    // Stretched to 4 x 2 with its corner one pixel up and left of (15, 15).
    auto drawn = [&](int x, int y) { return (dest.GetPixels()[y * 40 + x] & 0xFF000000) == 0xFF000000; };
    auto at = [&](int x, int y) { return dest.GetPixels()[y * 40 + x]; };
    EXPECT_TRUE(drawn(14, 14)) << std::hex << at(14, 14);
    EXPECT_TRUE(drawn(17, 15)) << std::hex << at(17, 15);
    EXPECT_EQ(at(18, 14), 0u);
    EXPECT_EQ(at(14, 16), 0u);
    EXPECT_EQ(at(13, 14), 0u);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_EQ(g.GetDrawMode(), 0);

    // A cell the image does not have draws nothing.
    p.mCell = 3;
    MemoryImage blank;
    blank.Allocate(40, 40);
    Graphics g2(&blank);
    e.Draw(g2, 5, 5);
    for (size_t i = 0; i < blank.PixelCount(); ++i)
        ASSERT_EQ(blank.GetPixels()[i], 0u);
}
