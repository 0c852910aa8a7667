/*
 * Checks angle wrapping, distances, rotation about a point and the reduction of ratios with small
 * worked values.
 */
#include "foundation/Geometry.h"
#include "foundation/Matrix3.h"
#include "foundation/Ratio.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, WrapAngles)
{
    struct Case
    {
        float in, degrees;
    };
    // Whole turns are added or removed: 725 - 720 = 5 and -725 + 1080 = 355. Note that 360 becomes
    // 0 but -360 becomes 360.
    const Case cases[] = {{0, 0}, {359.5f, 359.5f}, {360, 0}, {725, 5}, {-90, 270}, {-360, 360}, {-725, 355}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Lumo::WrapDegrees(c.in), c.degrees) << c.in;
    EXPECT_FLOAT_EQ(Lumo::WrapRadians(-1), 6.2831855f - 1);
    EXPECT_FLOAT_EQ(Lumo::WrapRadians(7), 7 - 6.2831855f);
    EXPECT_FLOAT_EQ(Lumo::WrapRadians(1), 1);
}

TEST(Geometry, DistancesAndRotation)
{
    // The sides are 3 and 4, so the square is 9 + 16 = 25 and the distance 5.
    EXPECT_FLOAT_EQ(Lumo::DistanceSquared(1, 1, 4, 5), 25);
    EXPECT_FLOAT_EQ(Lumo::Distance(1, 1, 4, 5), 5);
    float x = 11, y = 20;
    Lumo::RotatePoint(x, y, 10, 20, 0.7f);
    // Same sense as the matrix rotation about the centre.
    Lumo::Matrix3 m;
    // Moves the centre to the origin, turns, then moves it back; this works only because each call
    // applies after the earlier ones.
    m.Translate(-10, -20);
    m.Rotate(0.7f);
    m.Translate(10, 20);
    float mx = 11, my = 20;
    m.TransformPoint(mx, my);
    EXPECT_NEAR(x, mx, 1e-5f);
    EXPECT_NEAR(y, my, 1e-5f);
}

TEST(Ratio, ReducesOnSet)
{
    struct Case
    {
        int n, d, rn, rd;
    };
    // Both parts are divided by their greatest common divisor, 200 for 800:600. A zero part is
    // allowed and turns the other into 1.
    const Case cases[] = {{800, 600, 4, 3}, {5, 0, 1, 0}, {1280, 720, 16, 9}, {7, 7, 1, 1}, {0, 5, 0, 1}};
    for (const Case& c : cases) {
        Lumo::Ratio r;
        r.Set(c.n, c.d);
        EXPECT_EQ(r, Lumo::Ratio(c.rn, c.rd)) << c.n << ":" << c.d;
        EXPECT_EQ(r.mNumerator, c.rn);
        EXPECT_EQ(r.mDenominator, c.rd);
    }
    Lumo::Ratio r(4, 3);
    r.Set(0, 0);
    EXPECT_EQ(r, Lumo::Ratio(4, 3)) << "0:0 leaves the ratio alone";
    EXPECT_TRUE(Lumo::Ratio() != r);
}

} // namespace
