/*
 * Checks the 3 x 3 matrix by hand-worked points, then uses it as the reference for the transform,
 * which keeps simple forms as separate parts and turns to a full matrix when they no longer
 * suffice. Fixed cases pin down when that switch happens. A random test then applies the same
 * operations to both and compares the resulting matrices.
 */
#include "foundation/Matrix3.h"
#include "foundation/Transform2D.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

using Lumo::Matrix3;
using Lumo::Transform2D;

namespace {

// The tolerance grows with the expected value: an entry of 300 may differ by 0.0301, one near zero
// by about 0.0001. A fixed limit would be too strict for large translations.
void ExpectNear(const Matrix3& a, const Matrix3& b, const std::string& what)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f * (1.0f + std::fabs(b.m[r][c])))
                << what << " at [" << r << "][" << c << "]";
}

TEST(Matrix3, OperationsApplyAfterwards)
{
    Matrix3 m;
    m.Translate(5, 0);
    // Later operations act on the result of earlier ones: (1, 0) moves to (6, 0), then turns to
    // (0, -6), so a positive angle takes +x towards -y. The opposite order would give (5, -1).
    m.Rotate(3.14159265f / 2);
    float x = 1, y = 0;
    m.TransformPoint(x, y);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(y, -6.0f, 1e-5f);

    Matrix3 s;
    s.Scale(2, 3);
    s.Translate(1, 1);
    // The third component of 1 lets the translation take part: 1 * 2 + 1 = 3 and 1 * 3 + 1 = 4.
    float v[3] = {1, 1, 1}, out[3];
    s.TransformVector3(v, out);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[1], 4);
    EXPECT_FLOAT_EQ(out[2], 1);

    Matrix3 deg, rad;
    deg.RotateDeg(90);
    rad.Rotate(3.1415927f / 2);
    EXPECT_TRUE(deg == rad);

    Matrix3 a = s;
    // Writing entries straight into the result would spoil operands still to be read; b, computed
    // without aliasing, is the reference.
    Matrix3::Multiply(a, a, deg); // result aliasing an operand
    Matrix3 b;
    Matrix3::Multiply(b, s, deg);
    EXPECT_TRUE(a == b);
    Matrix3 c;
    c.Multiply(s, deg);
    EXPECT_TRUE(c == b);
}

TEST(Transform2D, KeepsSimpleFormsSimple)
{
    Transform2D t;
    t.Translate(5, 0);
    t.RotateRad(3.14159265f / 2);
    EXPECT_FALSE(t.IsComplex());
    EXPECT_TRUE(t.IsRotated());
    float x = 1, y = 0;
    t.GetMatrix().TransformPoint(x, y);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(y, -6.0f, 1e-5f);

    Transform2D mirror;
    mirror.Scale(-1, 1);
    EXPECT_FALSE(mirror.IsComplex());
    EXPECT_EQ(mirror.GetScaleX(), -1.0f);
    mirror.Scale(-1, 1);
    // The second mirror makes the transform complex although the two cancel out, so IsComplex
    // tells how the transform is stored, not what it does.
    EXPECT_TRUE(mirror.IsComplex());
    Matrix3 identity;
    EXPECT_TRUE(mirror.GetMatrix() == identity);

    Transform2D scaledThenMoved;
    scaledThenMoved.Scale(2, 2);
    scaledThenMoved.Translate(3, 4);
    EXPECT_FALSE(scaledThenMoved.IsComplex());
    // A move after scaling is kept apart as a post-translation, unscaled; the rotation that
    // follows no longer fits this form and forces the matrix.
    EXPECT_EQ(scaledThenMoved.GetPostTransX(), 3.0f);
    scaledThenMoved.RotateRad(1);
    EXPECT_TRUE(scaledThenMoved.IsComplex());

    scaledThenMoved.Reset();
    EXPECT_FALSE(scaledThenMoved.IsComplex());
    EXPECT_TRUE(scaledThenMoved.GetMatrix() == identity);
}

TEST(Transform2D, MatchesMatrixOnRandomSequences)
{
    // The fixed seed repeats the same sequences on a given standard library, so a failing run
    // number can be reproduced.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> offset(-100, 100);
    std::uniform_real_distribution<float> angle(-7, 7);
    std::uniform_real_distribution<float> factor(0.25f, 3);
    for (int run = 0; run < 2000; ++run) {
        Transform2D t;
        Matrix3 m;
        std::string ops;
        int count = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i) {
            // Two of the five values choose a translation, which makes moves between the other
            // operations more frequent.
            switch (rng() % 5) {
            case 0:
            case 1: {
                float x = offset(rng), y = offset(rng);
                t.Translate(x, y);
                m.Translate(x, y);
                ops += "T";
                break;
            }
            case 2: {
                float a = angle(rng);
                t.RotateRad(a);
                m.Rotate(a);
                ops += "R";
                break;
            }
            case 3: {
                float sx = factor(rng), sy = factor(rng);
                t.Scale(sx, sy);
                m.Scale(sx, sy);
                ops += "S";
                break;
            }
            default: {
                // Half of the horizontal factors are exactly -1 and the rest are other negative
                // values, so pure mirroring and mirroring with resizing both occur.
                float sx = (rng() % 2) ? -1.0f : -factor(rng);
                float sy = (rng() % 4) ? factor(rng) : -1.0f;
                t.Scale(sx, sy);
                m.Scale(sx, sy);
                ops += "M";
                break;
            }
            }
            if (rng() % 3 == 0) // reading the matrix midway must not change the result
                t.GetMatrix();
        }
        // The letters list the operations in order: T for move, R for turn, S for scale, M for
        // mirror.
        ExpectNear(t.GetMatrix(), m, "run " + std::to_string(run) + " ops " + ops);
        // Stops at the first bad sequence instead of repeating similar failures for the remaining
        // runs.
        if (HasFailure())
            break;
    }
}

} // namespace
