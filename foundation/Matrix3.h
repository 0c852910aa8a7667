#pragma once

namespace Lumo {

// A 3 x 3 float matrix, row-major; points are column vectors (x, y, 1), so m[0][2], m[1][2] translate.
// Translate, Rotate and Scale each apply after the transform built so far (this = op x this).
class Matrix3
{
public:
    Matrix3() { LoadIdentity(); }

    void LoadIdentity();
    // result = left x right; result may be one of the operands.
    static void Multiply(Matrix3& result, const Matrix3& left, const Matrix3& right);
    // this = left x right.
    void Multiply(const Matrix3& left, const Matrix3& right) { Multiply(*this, left, right); }
    // Inline: the 3D road moves four corners of every sprite, and a call through memory stalled on them.
    void TransformPoint(float& x, float& y) const
    {
        float px = x;
        float py = y;
        x = m[0][0] * px + m[0][1] * py + m[0][2];
        y = m[1][0] * px + m[1][1] * py + m[1][2];
    }
    void TransformVector3(const float in[3], float out[3]) const;
    void CopyFrom(const Matrix3& other);

    void Translate(float tx, float ty);
    void Rotate(float angle);
    void RotateDeg(float angle);
    void Scale(float sx, float sy);

    bool operator==(const Matrix3& other) const;

    float m[3][3];
};

} // namespace Lumo
