/*
 * A small 3 x 3 transform whose Translate, Rotate and Scale each build an elementary matrix and
 * multiply it on the left of the current one. Call order therefore matters: Translate(10, 0)
 * followed by Scale(2, 2) takes the origin to x = 20.
 */
#include "foundation/Matrix3.h"

#include <cmath>

namespace Lumo {

void Matrix3::LoadIdentity()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
}

void Matrix3::Multiply(Matrix3& result, const Matrix3& left, const Matrix3& right)
{
    // Built apart because result may be an operand, as it is in Translate, Rotate and Scale.
    Matrix3 product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += left.m[r][k] * right.m[k][c];
            product.m[r][c] = sum;
        }
    result.CopyFrom(product);
}

void Matrix3::TransformVector3(const float in[3], float out[3]) const
{
    // Copied first so that in and out may be the same array.
    float v[3] = {in[0], in[1], in[2]};
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

void Matrix3::CopyFrom(const Matrix3& other)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = other.m[r][c];
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 op;
    op.m[0][2] = tx;
    op.m[1][2] = ty;
    Multiply(*this, op, *this);
}

void Matrix3::Rotate(float angle)
{
    Matrix3 op;
    float c = std::cos(angle);
    float s = std::sin(angle);
    op.m[0][0] = c;
    // With this sign layout a quarter turn takes (1, 0) to (0, -1).
    op.m[0][1] = s;
    op.m[1][0] = -s;
    op.m[1][1] = c;
    Multiply(*this, op, *this);
}

void Matrix3::RotateDeg(float angle)
{
    Rotate(angle * 3.1415927f / 180.0f);
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 op;
    op.m[0][0] = sx;
    op.m[1][1] = sy;
    Multiply(*this, op, *this);
}

bool Matrix3::operator==(const Matrix3& other) const
{
    // Exact comparison without tolerance; a matrix holding a NaN is unequal even to itself.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}

} // namespace Lumo
