#include "EffectFixture.h"
#include "game/fx/SparkleField.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace Lumo;

namespace {

class SparkleFieldTest : public LumoTest::EffectFixture
{
};

TEST_F(SparkleFieldTest, RateTimesAreaGivesTheSpawnCount)
{
    // 100 x 50 at density 0.00012 and rate 1: 0.6 a tick (three every five ticks), 0.9 as an ellipse.
    const struct
    {
        bool ellipse;
        int ticks;
        size_t made;
    } rows[] = {{false, 5, 3}, {false, 6, 3}, {true, 10, 9}};
    for (const auto& row : rows) {
        SparkleField field;
        field.mWidth = 100;
        field.mHeight = 50;
        field.mDuration = 1000;
        field.mEllipse = row.ellipse;
        field.mRate.SetConstant(1.0);
        field.mSize.SetCurve("b+0,1,0.01,100,####    `i###     AM###"); // long-lived, so none is lost
        for (int i = 0; i < row.ticks; ++i)
            field.Update();
        EXPECT_EQ(field.mSparkles.size(), row.made) << row.ellipse;
        for (const auto& s : field.mSparkles) {
            EXPECT_GE(s->x, -50.0f);
            EXPECT_LT(s->x, 50.0f);
            EXPECT_GE(s->y, -25.0f);
            EXPECT_LT(s->y, 25.0f);
        }
    }
}

TEST_F(SparkleFieldTest, ASparkleLivesUntilItsAgePassesTheSizeCurve)
{
    SparkleField field;
    field.mWidth = 100;
    field.mHeight = 100;
    field.mDuration = 1;
    field.mRate.SetConstant(1.0);
    field.Update(); // 1.2 expected: one sparkle
    ASSERT_EQ(field.mSparkles.size(), 1u);
    field.mRate.SetConstant(0.0);
    int lived = 1;
    while (field.Update() && lived < 1000)
        ++lived;
    EXPECT_EQ(lived, 40) << "deleted in the tick its age reaches 41 (time end 0.4)";
    EXPECT_TRUE(field.mSparkles.empty());
}

// The age at which a sparkle ends, for size curves ending on, between and off the hundredths, and for ends
// no age reaches: always the first age whose age / 100 passes the end.
TEST_F(SparkleFieldTest, SparklesEndAtTheFirstAgePastTheSizeCurvesEnd)
{
    const struct
    {
        double end;
        int endsAtAge; // 0: lives through the whole run
    } rows[] = {{0.4, 41},  {0.07, 8}, {0.405, 41}, {0.4099999, 41}, {0.0, 1},
                {-5.0, 1},  {1.0, 101}, {0.29, 30},  {1e300, 0},      {std::nan(""), 0}};
    for (const auto& row : rows) {
        SparkleField field;
        field.mSize.mTimeEnd = row.end;
        field.mSparkles.push_back(std::make_unique<SparkleField::Sparkle>());
        int endedAt = 0;
        for (int tick = 1; tick <= 150 && endedAt == 0; ++tick) {
            field.Update();
            if (field.mSparkles.empty())
                endedAt = tick;
        }
        EXPECT_EQ(endedAt, row.endsAtAge) << row.end;
    }
}

TEST_F(SparkleFieldTest, DegenerateFieldsSpawnNothingOrStayInside)
{
    SparkleField silent;
    silent.mWidth = silent.mHeight = 100;
    silent.mDuration = 10;
    silent.mRate.SetOutputRange(0.0, 0.0); // the built-in curve's times, at 0 throughout
    int ticks = 0;
    while (silent.Update() && ticks < 100)
        ++ticks;
    EXPECT_TRUE(silent.mSparkles.empty());
    EXPECT_EQ(ticks, 10) << "finished once t passes the rate curve's end";

    SparkleField none; // no duration and no size: neither divides by zero
    none.mRate.SetConstant(1.0);
    EXPECT_FALSE(none.Update());

    // A band of 0 is no band; a real band keeps the sparkles near the border.
    for (int band : {0, 5}) {
        SparkleField field;
        field.mWidth = 200;
        field.mHeight = 200;
        field.mDuration = 1000;
        field.mBandX = field.mBandY = band;
        field.mDensity = 0.001;
        field.mRate.SetConstant(1.0);
        field.Update();
        ASSERT_FALSE(field.mSparkles.empty());
        int inner = 0;
        for (const auto& s : field.mSparkles)
            inner += std::abs(s->x) < 90 && std::abs(s->y) < 90;
        if (band == 0)
            EXPECT_GT(inner, 0);
        else
            EXPECT_EQ(inner, 0);
    }
}

TEST_F(SparkleFieldTest, FieldDrawsItsSparklesScaledByTheSizeCurve)
{
    SparkleField field;
    field.mCenterX = 300;
    field.mCenterY = 300;
    auto sparkle = std::make_unique<SparkleField::Sparkle>();
    sparkle->x = 300;
    sparkle->y = 300;
    sparkle->age = 20;
    sparkle->image = IMAGE_SPACESTAR;
    field.mSparkles.push_back(std::move(sparkle));
    field.mSize.SetConstant(2.0);
    field.mAlpha.SetConstant(1.0);
    Graphics g(&mCanvas);
    field.Draw(g);
    EXPECT_EQ(LitCount(), 16 * 16);
    EXPECT_FALSE(g.GetTintImages());
    EXPECT_EQ(g.GetDrawMode(), 0);
}

} // namespace
