/*
 * Checks how CurvedVal turns a position in its time range into an output value, whether the shape
 * is a built-in ease, a constant or points decoded from text. SetCurve reads a version letter, a
 * flag character for version "b", comma-ended numbers and then the points. Evaluate takes a
 * position directly, while GetValue uses the curve's own time, which comes from Step, SetTime, an
 * update counter or a linked curve. Decoded points are shared between curves with equal point
 * text, and the update counter is installed for the class as a whole, so its fixture clears it
 * again.
 */
#include "game/physics/CurvedVal.h"

#include "game/physics/CurveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using Lumo::CurveData;
using Lumo::CurvedVal;

// Nine blanks and a full gap character carry the next point to x = 1.
const std::string kToEnd = std::string(9, ' ') + "~";

TEST(CurvedValTest, DefaultsAreAnEaseOverTheUnitRange)
{
    CurvedVal curve;
    EXPECT_EQ(curve.mMode, CurvedVal::MODE_EASE_IN_OUT);
    EXPECT_EQ(curve.Evaluate(0.0), 0.0);
    EXPECT_NEAR(curve.Evaluate(0.5), 0.5, 1e-6);
    // The ease uses 3.14159, not pi: the end falls just short of 1.
    EXPECT_EQ(curve.Evaluate(1.0), (1 - std::cos(3.14159)) * 0.5);
    EXPECT_FALSE(curve.Step()) << "no increment";
}

// The expected numbers are fractions of the output range, so one table serves for any start and
// end: linear at a quarter gives 10 + 10 x 0.25 = 12.5. Modes 7 and -1 match no ease and must give
// fraction 0, which is the start value 10 at each position. The 1e-4 tolerance covers the
// shortened pi used by the eases.
TEST(CurvedValTest, EasesAtTheirQuarterPoints)
{
    struct Case
    {
        int32_t mode;
        double quarter, half, end;
    };
    const Case cases[] = {
        {CurvedVal::MODE_LINEAR, 0.25, 0.5, 1.0},
        {CurvedVal::MODE_EASE_IN, 1 - std::cos(M_PI / 8), 1 - std::cos(M_PI / 4), 1.0},
        {CurvedVal::MODE_EASE_OUT, std::sin(M_PI / 8), std::sin(M_PI / 4), 1.0},
        {CurvedVal::MODE_EASE_IN_OUT, (1 - std::cos(M_PI / 4)) / 2, 0.5, 1.0},
        {CurvedVal::MODE_EASE_OUT_IN, std::sin(M_PI / 4) / 2, 0.5, 1.0},
        {7, 0.0, 0.0, 0.0},
        {-1, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        CurvedVal curve;
        curve.mMode = c.mode;
        curve.SetOutputRange(10.0, 20.0);
        EXPECT_NEAR(curve.Evaluate(0.25), 10 + 10 * c.quarter, 1e-4) << "mode " << c.mode;
        EXPECT_NEAR(curve.Evaluate(0.5), 10 + 10 * c.half, 1e-4) << "mode " << c.mode;
        EXPECT_NEAR(curve.Evaluate(1.0), 10 + 10 * c.end, 1e-4) << "mode " << c.mode;
    }
}

// A constant answers the same at positions far outside the unit range, and its Step reports true
// although nothing advances, unlike the default curve without an increment. Progress over a range
// of no length has to come out as 0 instead of a division by zero.
TEST(CurvedValTest, ConstantHoldsItsValue)
{
    CurvedVal curve;
    curve.SetConstant(7.0);
    EXPECT_TRUE(curve.IsConstant());
    for (double t : {-5.0, 0.0, 0.5, 123.0})
        EXPECT_EQ(curve.Evaluate(t), 7.0) << t;
    EXPECT_EQ(curve.GetValue(), 7.0);
    EXPECT_TRUE(curve.Step());
    EXPECT_EQ(curve.GetProgress(), 0.0);
    curve.SetRangeMode(CurvedVal::RANGE_PINGPONG);
    EXPECT_EQ(curve.GetValue(), 7.0) << "an empty range folds to its start";
}

TEST(CurvedValTest, HeaderIncrementRunsTheCurveToItsEnd)
{
    struct Case
    {
        const char* flags;
        bool afterEnd;
    };
    // "+" is the knot curve alone; "-" (value 10) adds the result-after-end flag.
    const Case cases[] = {{"+", false}, {"-", true}};
    for (const Case& c : cases) {
        CurvedVal curve;
        curve.SetCurve(std::string("b") + c.flags + "0,1,0.01,0.4,####" + kToEnd + "~###");
        // The header numbers are read as float and then widened, so the expected values take the
        // same route; comparing with the double 0.01 would fail.
        EXPECT_EQ(curve.mIncrement, static_cast<double>(0.01f));
        EXPECT_EQ(curve.mTimeEnd, static_cast<double>(0.4f));
        // Forty steps of 0.01f add up to about 0.39999999, just under 0.4f at about 0.40000001, so
        // the fortieth step is still inside the range and only the forty-first passes the end.
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(curve.Step()) << c.flags << " step " << i;
        EXPECT_FALSE(curve.HasFinished());
        EXPECT_FALSE(curve.Step()) << c.flags << ": the first step past the end";
        EXPECT_TRUE(curve.HasFinished());
        EXPECT_EQ(curve.GetTime(), curve.mTimeEnd);
        EXPECT_TRUE(curve.IsAtEnd());
        // Passing the end returns false once for both flag settings. From then on the time stays
        // at the end, and the flag alone decides what further steps return.
        EXPECT_EQ(curve.Step(), c.afterEnd) << c.flags;
        EXPECT_EQ(curve.Step(), c.afterEnd) << c.flags;
    }
}

// SetTime reports whether the time was accepted as in range, and HasFinished must be its opposite.
// Clamp stores the nearer end and reports false, while loop adds or removes whole ranges, as in
// -1.25 + 2 = 0.75. Ping-pong is stored wrapped but not yet folded: 1.25 is kept as 0.25, not as
// 0.5.
TEST(CurvedValTest, WrapTimeByRangeMode)
{
    struct Case
    {
        int32_t rangeMode;
        double time;
        bool inRange;
        double wrapped;
    };
    const Case cases[] = {
        {CurvedVal::RANGE_CLAMP, 1.0, true, 1.0},      {CurvedVal::RANGE_CLAMP, 0.0, true, 0.0},
        {CurvedVal::RANGE_CLAMP, 1.01, false, 1.0},    {CurvedVal::RANGE_CLAMP, -0.5, false, 0.0},
        {CurvedVal::RANGE_LOOP, 1.25, true, 0.25},     {CurvedVal::RANGE_LOOP, -0.25, true, 0.75},
        {CurvedVal::RANGE_LOOP, -1.25, true, 0.75},    {CurvedVal::RANGE_LOOP, 3.5, true, 0.5},
        {CurvedVal::RANGE_PINGPONG, 1.25, true, 0.25},
    };
    for (const Case& c : cases) {
        CurvedVal curve;
        curve.SetRangeMode(c.rangeMode);
        EXPECT_EQ(curve.SetTime(c.time), c.inRange) << c.rangeMode << " " << c.time;
        EXPECT_DOUBLE_EQ(curve.mCurTime, c.wrapped) << c.rangeMode << " " << c.time;
        EXPECT_EQ(curve.HasFinished(), !c.inRange);
    }
}

// The first half of the range runs up at double speed and the second half runs back: 0.25 folds to
// 2 x 0.25 = 0.5, and 0.75 to 2 x (1 - 0.75) = 0.5. Evaluate folds its argument as GetTime folds
// the stored time, so both halves give equal values.
TEST(CurvedValTest, PingPongRisesAndFalls)
{
    CurvedVal curve;
    curve.mMode = CurvedVal::MODE_LINEAR;
    curve.SetRangeMode(CurvedVal::RANGE_PINGPONG);
    struct Case
    {
        double time, folded;
    };
    const Case cases[] = {{0.0, 0.0}, {0.25, 0.5}, {0.5, 1.0}, {0.75, 0.5}, {1.0, 0.0}};
    for (const Case& c : cases) {
        curve.SetTime(c.time);
        EXPECT_EQ(curve.GetTime(), c.folded) << c.time;
    }
    EXPECT_EQ(curve.Evaluate(0.25), 0.5);
    EXPECT_EQ(curve.Evaluate(0.75), 0.5);
}

TEST(CurvedValTest, WorkedDecoding)
{
    CurvedVal curve;
    // In a knot curve each point is one height character and three angle characters, with a gap
    // before the next point. Here "~###" is height 1 with angle 0, the gap "#" adds nothing,
    // "~###" repeats the point, nine blanks and "~" move x to 1, and "#Fu:" is height 0 with an
    // angle.
    curve.SetCurve("b+0,0.5,0,1,~####~###         ~#Fu:");
    EXPECT_EQ(curve.mStartValue, 0.0);
    EXPECT_EQ(curve.mEndValue, 0.5);
    EXPECT_EQ(curve.mIncrement, 0.0);
    EXPECT_EQ(curve.mTimeEnd, 1.0);
    EXPECT_TRUE(curve.mKnotCurve);
    EXPECT_FALSE(curve.mAutoTime);
    ASSERT_NE(curve.mCurveData, nullptr);
    const auto& knots = curve.mCurveData->mKnots;
    ASSERT_EQ(knots.size(), 3u);
    EXPECT_EQ(knots[0].mX, 0.0f);
    EXPECT_EQ(knots[0].mY, 1.0f);
    EXPECT_EQ(knots[0].mSlope, 0.0f);
    EXPECT_EQ(knots[1].mX, 0.0f);
    EXPECT_EQ(knots[1].mY, 1.0f);
    EXPECT_EQ(knots[2].mX, 1.0f);
    EXPECT_EQ(knots[2].mY, 0.0f);
    // The three angle characters are digits in base 90: "Fu:" is 35, 81 and 23, so 35 x 8100 + 81
    // x 90 + 23 = 290813 of 729000 parts of a full turn, about 143.6 degrees. The float and double
    // steps are chosen to match the decoder, because the slope is compared exactly.
    const float radians =
        static_cast<float>(static_cast<float>(290813 * 360.0 / 729000.0) * 3.1415927410125732 / 180.0);
    EXPECT_EQ(knots[2].mSlope, static_cast<float>(std::tan(static_cast<double>(radians))));
    EXPECT_NEAR(knots[2].mSlope, -0.737, 1e-3);

    // Two knots at x 0: the later segment runs from there, starting at the top of the range.
    EXPECT_EQ(curve.Evaluate(0.0), 0.5);
    EXPECT_EQ(curve.Evaluate(1.0), 0.0) << "the last knot's value";
    EXPECT_EQ(curve.Evaluate(2.0), 0.0) << "positions are limited to the end";
    const double middle = curve.Evaluate(0.5);
    EXPECT_GT(middle, 0.0);
    EXPECT_LT(middle, 0.5);
}

// At 0.25 the cubic gives 3 x 0.0625 - 2 x 0.015625 = 0.15625. These positions and values are
// exact in binary, so no tolerance is needed. At -1 it gives 3 + 2 = 5, which is cut to 1 until
// mUnclamped lets it through.
TEST(CurvedValTest, KnotSegmentsAreHermiteCubics)
{
    CurvedVal curve;
    curve.SetCurve("b+0,1,0,1,####" + kToEnd + "~###");
    struct Case
    {
        double t, value;
    };
    // Flat ends: 3t^2 - 2t^3.
    const Case cases[] = {{0.0, 0.0}, {0.25, 0.15625}, {0.5, 0.5}, {0.75, 0.84375}, {1.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_EQ(curve.Evaluate(c.t), c.value) << c.t;
    // Before the range the first segment extends, then the output range limits it.
    EXPECT_EQ(curve.Evaluate(-1.0), 1.0);
    curve.mUnclamped = true;
    EXPECT_EQ(curve.Evaluate(-1.0), 5.0);
}

TEST(CurvedValTest, FirstPointOfAGappedText)
{
    CurvedVal curve;
    // The nine "#" are a point of four, a gap of one and another point of four, which puts two
    // knots at x 0. The next gap, three blanks and "&", is 0.3 + 3/900.
    curve.SetCurve("b+0,0.3,0,1,#########   &~### j~### V~###   [####");
    ASSERT_NE(curve.mCurveData, nullptr);
    const auto& knots = curve.mCurveData->mKnots;
    ASSERT_EQ(knots.size(), 6u);
    EXPECT_EQ(knots[0].mX, 0.0f);
    EXPECT_EQ(knots[0].mY, 0.0f);
    EXPECT_EQ(knots[1].mX, 0.0f) << "the gap character '#' moves nothing";
    EXPECT_EQ(knots[2].mY, 1.0f);
    // The small allowance lets the two knots at 0 be equal. Around 0.3 and above it is lost in
    // float rounding, so there the knots must really rise.
    for (size_t i = 1; i < knots.size(); ++i)
        EXPECT_GT(knots[i].mX, knots[i - 1].mX - 1e-9f) << i;
    EXPECT_NEAR(knots[2].mX, 0.3 + 0.1 * 3 / 90, 1e-6);
    EXPECT_EQ(knots.back().mY, 0.0f);
}

// Only the text after the header decides the sharing: output range, increment and time end differ
// between the first two curves, yet they hold the same data pointer. One changed gap character,
// "0" to "1", is enough for separate data.
TEST(CurvedValTest, SamePointTextSharesItsDecodedCurve)
{
    CurvedVal first, second;
    first.SetCurve("b+0,1,0.01,1,#### 0~###" + kToEnd + "~###");
    second.SetCurve("b+5,9,0.02,3,#### 0~###" + kToEnd + "~###");
    EXPECT_EQ(first.mCurveData, second.mCurveData);
    EXPECT_EQ(second.mStartValue, 5.0);
    EXPECT_EQ(second.mTimeEnd, 3.0);
    CurvedVal other;
    other.SetCurve("b+0,1,0.01,1,#### 1~###" + kToEnd + "~###");
    EXPECT_NE(first.mCurveData, other.mCurveData);
}

TEST(CurvedValTest, MalformedTextsStopWithWhatWasRead)
{
    CurvedVal bare;
    // Without a comma no number is read, so the range stays 0 to 1. The knot flag is set while
    // there are no knots, and GetValue must still answer, with the start value.
    bare.SetCurve("no commas here");
    EXPECT_EQ(bare.mStartValue, 0.0);
    EXPECT_EQ(bare.mEndValue, 1.0);
    EXPECT_TRUE(bare.mKnotCurve);
    EXPECT_EQ(bare.mCurveData, nullptr);
    EXPECT_EQ(bare.GetValue(), 0.0);

    CurvedVal partial;
    // Set to something other than the usual 1 beforehand, so that the check below can tell a kept
    // time end from a default one.
    partial.mTimeEnd = 2.0;
    partial.SetCurve("b+0.5,x,0.25");
    EXPECT_EQ(partial.mStartValue, 0.5);
    EXPECT_EQ(partial.mEndValue, 0.0) << "unreadable numbers read 0";
    EXPECT_EQ(partial.mIncrement, 0.0) << "a field without its comma is not read";
    EXPECT_EQ(partial.mTimeEnd, 2.0);
    EXPECT_EQ(partial.mCurveData, nullptr);

    CurvedVal oldStyle;
    oldStyle.mTimeEnd = 3.0;
    // Version "a" has no flag character: the start value follows the letter directly, and the
    // points begin after three numbers instead of four.
    oldStyle.SetCurve("a0,2,0.5,~");
    EXPECT_EQ(oldStyle.mEndValue, 2.0);
    EXPECT_EQ(oldStyle.mIncrement, 0.5);
    EXPECT_EQ(oldStyle.mTimeEnd, 3.0) << "a version 0 text keeps the time end";
    EXPECT_FALSE(oldStyle.mKnotCurve);

    // Odd characters and a text that ends inside an angle decode without failing.
    for (const char* text : {"b+0,1,0,1,~#", "b+0,1,0,1,\x01\x80\xff", "b#0,1,0,1,\x80\x80\x80", "b", ""}) {
        CurvedVal curve;
        curve.SetCurve(text);
        for (double t : {-1.0, 0.0, 0.5, 1.0})
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << text;
    }
}

TEST(CurvedValTest, TableCurveFollowsItsSpline)
{
    // Without the knot-curve flag the points are fitted over their index and sampled into the table.
    CurvedVal curve;
    // Table points carry no angle, only a height and a gap, so this text is height 0 at x 0 and
    // height 1 at x 1.
    curve.SetCurve("b#0,1,0,1,#" + kToEnd + "~");
    EXPECT_FALSE(curve.mKnotCurve);
    ASSERT_NE(curve.mCurveData, nullptr);
    const float* table = curve.mCurveData->mTable;
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[CurveData::kTableLast], 1.0f);
    for (int i = 1; i < CurveData::kTableSize; ++i)
        ASSERT_GE(table[i], table[i - 1]) << i;
    // x and y share one shape, so the table is close to a straight line.
    EXPECT_NEAR(curve.Evaluate(0.5), 0.5, 2e-3);
    EXPECT_NEAR(curve.Evaluate(0.25), 0.25, 2e-3);
    EXPECT_EQ(curve.Evaluate(1.0), 1.0);
    EXPECT_EQ(curve.Evaluate(-1.0), 0.0);
}

TEST(CurvedValTest, TableHoldsTheLastPointPastIt)
{
    CurvedVal curve;
    // Five blanks and "~" make a gap of 0.5 + 0.1, so the last point sits at x 0.6 and the entries
    // beyond it must repeat its height of 1.
    curve.SetCurve("b#0,1,0,1,#     ~~");
    const float* table = curve.mCurveData->mTable;
    EXPECT_EQ(table[CurveData::kTableLast], 1.0f);
    EXPECT_EQ(curve.Evaluate(1.0), 1.0);
}

TEST(CurvedValTest, LongTableTextsStayDefined)
{
    // Point and gap characters alternate: '~' (1) then '$' (a gap of 1/900).
    for (int points : {200, 300}) {
        // Points 1/900 apart end early: 200 of them reach x 199/900, about 0.22, and 300 reach
        // about 0.33. Positions 0.5 and 1.0 therefore lie past the last point, whose height is 0
        // because its index is odd.
        std::string text = "b#0,1,0,1,";
        for (int i = 0; i < points; ++i)
            text += i % 2 ? "#$" : "~$";
        CurvedVal curve;
        curve.SetCurve(text);
        ASSERT_NE(curve.mCurveData, nullptr);
        for (double t : {0.0, 0.1, 0.2, 0.5, 1.0})
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t))) << points << " points at " << t;
        EXPECT_EQ(curve.Evaluate(1.0), 0.0) << "the last point's value is carried to the end";
    }
}

TEST(CurvedValTest, TablePastTheFittedPointsHasNoHoles)
{
    // A level curve of 300 points 1/900 apart: every entry up to the last point, and after it, is the level.
    std::string text = "b#0,1,0,1,";
    for (int i = 0; i < 300; ++i)
        text += "X$";
    CurvedVal curve;
    curve.SetCurve(text);
    ASSERT_NE(curve.mCurveData, nullptr);
    const float level = 53.0f / 90.0f;
    const float* table = curve.mCurveData->mTable;
    for (int i = 0; i < CurveData::kTableSize; ++i)
        ASSERT_NEAR(table[i], level, 1e-4) << i;
    // The last of the 300 points is at 299/900, about 0.332, so this position still lies among the
    // points, near their end.
    EXPECT_NEAR(curve.Evaluate(0.3), level, 1e-4);
}

// CurvedVal is given the address of the fixture's own counter, so TearDown must withdraw it before
// the fixture is destroyed. The count starts at 100 rather than 0 to show that time is measured
// from the tick at which a curve was set.
class AutoTimeTest : public testing::Test
{
protected:
    void SetUp() override { CurvedVal::SetUpdateCounter(&mCounter); }
    void TearDown() override { CurvedVal::SetUpdateCounter(nullptr); }
    int32_t mCounter = 100;
};

TEST_F(AutoTimeTest, FollowsTheUpdateCounter)
{
    CurvedVal curve;
    curve.SetCurve("b;0,1,0.01,1,####" + kToEnd + "~###");
    EXPECT_TRUE(curve.mAutoTime);
    EXPECT_EQ(curve.mStartTick, 100);
    // No Step is called: time is the ticks since the start times the increment. Tick 150 gives 50
    // x 0.01, about 0.5, and tick 400 gives about 3, which is cut to 1.
    mCounter = 150;
    EXPECT_EQ(curve.GetTime(), 50 * static_cast<double>(0.01f));
    EXPECT_FALSE(curve.HasFinished());
    mCounter = 400;
    EXPECT_EQ(curve.GetTime(), 1.0) << "limited to the time end";
    EXPECT_TRUE(curve.HasFinished());
    EXPECT_EQ(curve.GetValue(), 1.0);

    CurvedVal manual;
    manual.SetCurve("b+0,1,0.01,1,####" + kToEnd + "~###");
    EXPECT_EQ(manual.GetTime(), 0.0) << "without the flag the counter is not read";
}

TEST(CurvedValTest, LinkedCurveTakesTimeOrValue)
{
    CurvedVal source;
    source.mMode = CurvedVal::MODE_LINEAR;
    source.SetOutputRange(0.0, 0.5);
    source.SetTime(0.8);
    CurvedVal follower;
    follower.mMode = CurvedVal::MODE_LINEAR;
    follower.mLink = &source;
    EXPECT_EQ(follower.GetTime(), 0.8);
    // The switch belongs to the source, not to the follower. The follower's time then becomes the
    // source's value, 0.8 x 0.5 = 0.4, and asking for it also updates the source's mLastValue.
    source.mLinkByValue = true;
    EXPECT_EQ(follower.GetTime(), 0.4);
    EXPECT_EQ(source.mLastValue, 0.4);
    follower.SetCurve("b+0,1,0,1,####" + kToEnd + "~###");
    EXPECT_EQ(follower.mLink, nullptr);
}

TEST(CurvedValTest, KeepTextCopiesTheCurve)
{
    const std::string text = "b+0,1,0,1,####" + kToEnd + "~###";
    CurvedVal kept;
    // Must be set before SetCurve, which copies the text only when it finds the flag on.
    kept.mKeepText = true;
    kept.SetCurve(text);
    EXPECT_EQ(kept.mCurveText, text);
    CurvedVal plain;
    plain.SetCurve(text);
    EXPECT_TRUE(plain.mCurveText.empty());
}

} // namespace
