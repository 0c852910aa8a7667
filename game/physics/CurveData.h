#pragma once
#include <vector>

namespace Lumo {

// One decoded point of a curve text: position 0..1, value and the angle of its tangent in degrees.
struct CurvePoint
{
    float mX;
    float mY;
    float mAngle;
};

struct CurveKnot
{
    float mX;
    float mY;
    float mSlope;
};

// Newton form of the Hermite cubic of one knot segment.
struct CurveSegment
{
    float mC0;
    float mC1;
    float mC2;
    float mC3;
};

// The decoded form of one point text, shared by every curve that uses the same text.
class CurveData
{
public:
    static constexpr int kTableSize = 8192;
    static constexpr int kTableLast = kTableSize - 1;
    // The table's spline system grows with the square of the point count: only this many points are fitted,
    // and the table runs on from the last of them in straight lines through the others.
    static constexpr int kMaxTablePoints = 256;

    // Fills the table and the knots from the points; unclamped lets table entries leave 0..1.
    void Build(const std::vector<CurvePoint>& points, bool unclamped);

    // The knot curve at a position; the last knot's value at or after it, 0 with fewer than two knots.
    float EvaluateKnots(float position);

    float mTable[kTableSize] = {};
    std::vector<CurveKnot> mKnots;
    std::vector<CurveSegment> mSegments;
    bool mPrepared = false;

private:
    void BuildTable(const std::vector<CurvePoint>& points, bool unclamped);
    void PrepareSegments();
};

} // namespace Lumo
