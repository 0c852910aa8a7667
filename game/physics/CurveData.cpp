/*
 * Turns a list of curve points into two forms: a lookup table over position and a set of knots
 * with slopes. Build fills both; the table comes from a spline fitted through the points, with
 * straight lines after the fitted ones, while the knots take their slopes from the point angles.
 * EvaluateKnots reads only the knots and works out their cubic segments on first use after a
 * Build, so the two forms need not agree between points.
 */
#include "game/physics/CurveData.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace Lumo {

namespace {

// Cubic pieces A d^3 + B d^2 + C d + D over the point index, one per gap between points, fitted to x and y
// at once: same matrix, one right-hand column per coordinate.
class IndexSpline
{
public:
    // Needs at least two points, since one point would leave no segment; BuildTable checks this
    // before constructing.
    IndexSpline(const std::vector<CurvePoint>& points) : mSegments(static_cast<int>(points.size()) - 1)
    {
        mSize = 4 * mSegments;
        // Two extra columns hold the right-hand sides for x and y, so one elimination serves both.
        mStride = mSize + 2;
        mMatrix.assign(static_cast<size_t>(mSize) * mStride, 0.0f);
        Assemble(points);
        Solve();
    }

    // Coordinate 0 is x, 1 is y.
    float Evaluate(int coordinate, float u) const
    {
        int k;
        float d;
        if (u < 0.0f) {
            // Outside the range the parameter is held at the nearest end, so the cubic never runs
            // on past its points. With three points, u = 1.25 picks piece 1 at d = 0.25, and u = 2
            // picks piece 1 at d = 1.
            k = 0;
            d = 0.0f;
        } else if (u >= static_cast<float>(mSegments)) {
            k = mSegments - 1;
            d = 1.0f;
        } else {
            k = static_cast<int>(std::floor(u));
            d = u - static_cast<float>(k);
        }
        const float* c = &mSolution[coordinate][static_cast<size_t>(4 * k)];
        return c[0] * d * d * d + c[1] * d * d + c[2] * d + c[3];
    }

private:
    float& At(int row, int column) { return mMatrix[static_cast<size_t>(row) * mStride + column]; }

    // Writes exactly as many equations as unknowns: two per segment for its end values, two per
    // inner point and one at each end. Three points give 4 + 2 + 2 = 8 rows for 8 coefficients.
    void Assemble(const std::vector<CurvePoint>& points)
    {
        int row = 0;
        auto rhs = [&](float x, float y) {
            At(row, mSize) = x;
            At(row, mSize + 1) = y;
            ++row;
        };
        // Flat start.
        At(row, 2) = 1.0f;
        rhs(0.0f, 0.0f);
        for (int k = 0; k < mSegments; ++k) {
            const int a = 4 * k, b = a + 1, c = a + 2, d = a + 3;
            At(row, d) = 1.0f;
            rhs(points[k].mX, points[k].mY);
            // At d = 1 the piece equals A + B + C + D, and D is the start value, so the other
            // three must add up to the difference.
            At(row, a) = At(row, b) = At(row, c) = 1.0f;
            rhs(points[k + 1].mX - points[k].mX, points[k + 1].mY - points[k].mY);
            if (k + 1 < mSegments) {
                // First and second derivatives agree at the inner point.
                At(row, a) = 3.0f;
                At(row, b) = 2.0f;
                At(row, c) = 1.0f;
                // Column c + 4 is the same coefficient in the next piece, whose slope at d = 0 is
                // just its C.
                At(row, c + 4) = -1.0f;
                rhs(0.0f, 0.0f);
                At(row, a) = 6.0f;
                At(row, b) = 2.0f;
                At(row, b + 4) = -2.0f;
                rhs(0.0f, 0.0f);
            }
        }
        // Flat end.
        const int last = 4 * (mSegments - 1);
        At(row, last) = 3.0f;
        At(row, last + 1) = 2.0f;
        At(row, last + 2) = 1.0f;
        rhs(0.0f, 0.0f);
    }

    // Gaussian elimination with partial pivoting (the first largest row wins), then back substitution.
    // Rows with a zero in the pivot column are skipped: subtracting zero would change nothing.
    void Solve()
    {
        for (int k = 0; k < mSize; ++k) {
            int pivot = k;
            float best = std::fabs(At(k, k));
            for (int i = k + 1; i < mSize; ++i) {
                if (std::fabs(At(i, k)) > best) {
                    best = std::fabs(At(i, k));
                    pivot = i;
                }
            }
            if (pivot != k) {
                for (int j = 0; j < mStride; ++j)
                    std::swap(At(k, j), At(pivot, j));
            }
            // A column without a pivot cannot be eliminated; back substitution gives its unknown
            // the value 0 instead of dividing by zero.
            if (best == 0.0f)
                continue;
            for (int i = k + 1; i < mSize; ++i) {
                if (At(i, k) == 0.0f)
                    continue;
                const float factor = At(i, k) / At(k, k);
                for (int j = k; j < mStride; ++j)
                    At(i, j) -= factor * At(k, j);
            }
        }
        for (int coordinate = 0; coordinate < 2; ++coordinate) {
            std::vector<float>& solution = mSolution[coordinate];
            solution.assign(static_cast<size_t>(mSize), 0.0f);
            // Runs from the last row up, because each unknown depends on those to its right, which
            // must already be solved.
            for (int i = mSize - 1; i >= 0; --i) {
                float sum = At(i, mSize + coordinate);
                for (int j = i + 1; j < mSize; ++j)
                    sum -= At(i, j) * solution[static_cast<size_t>(j)];
                solution[static_cast<size_t>(i)] = At(i, i) != 0.0f ? sum / At(i, i) : 0.0f;
            }
        }
    }

    int mSegments;
    int mSize = 0;
    int mStride = 0;
    std::vector<float> mMatrix;
    std::vector<float> mSolution[2];
};

// The table index of a position: integer part of position x 8191 plus 0.5; false when far outside.
bool TableIndex(float position, int& index)
{
    // Adding 0.5 before the cast rounds to the nearest entry: position 0.5 gives 4095.5 + 0.5,
    // index 4096.
    const double value = static_cast<double>(position * static_cast<float>(CurveData::kTableLast)) + 0.5;
    // Written as a negated range so that NaN is rejected too. The bounds keep the cast within the
    // range of int.
    if (!(value > -1.0e9 && value < 1.0e9))
        return false;
    index = static_cast<int>(value);
    return true;
}

} // namespace

void CurveData::Build(const std::vector<CurvePoint>& points, bool unclamped)
{
    BuildTable(points, unclamped);
    mKnots.clear();
    for (const CurvePoint& point : points) {
        // The angle is in degrees and its tangent is the slope, so 45 gives a slope of about 1.
        const float radians = static_cast<float>(point.mAngle * 3.1415927410125732 / 180.0);
        mKnots.push_back({point.mX, point.mY, static_cast<float>(std::tan(static_cast<double>(radians)))});
    }
    // Segments computed from earlier knots are now stale; the next EvaluateKnots rebuilds them.
    mPrepared = false;
}

// Fills the table in three passes whose order matters: the fitted spline, straight lines for the
// points beyond it, then the exact points on top, with the last one's value carried to the end.
void CurveData::BuildTable(const std::vector<CurvePoint>& points, bool unclamped)
{
    const int count = static_cast<int>(points.size());
    auto put = [&](int index, float value) {
        if (!unclamped)
            value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        mTable[index] = value;
    };
    // Only the first points are fitted; the rest continue the table in straight lines (below).
    const int fitted = count < kMaxTablePoints ? count : kMaxTablePoints;
    if (fitted >= 2) {
        const std::vector<CurvePoint> head(points.begin(), points.begin() + fitted);
        const IndexSpline spline(head);
        bool first = true;
        int fill = 0;
        float previous = 0.0f;
        for (int i = 1; i < fitted; ++i) {
            int a, b;
            if (!TableIndex(points[i - 1].mX, a) || !TableIndex(points[i].mX, b) || a >= b)
                continue; // points at one index add no samples of their own
            // Takes one sample per table step between the two points. As x is itself a spline over
            // u, samples can still land unevenly, leaving gaps or hitting an entry twice.
            for (int k = 0; k <= b - a; ++k) {
                const float u = static_cast<float>(k) / static_cast<float>(b - a) + static_cast<float>(i - 1);
                const float y = spline.Evaluate(1, u);
                int e;
                // Samples that step back behind the last one, or overshoot the piece's end point,
                // are dropped, so the filled part only grows forwards.
                if (!TableIndex(spline.Evaluate(0, u), e) || e < fill || e > b)
                    continue;
                // The first accepted sample has nothing to its left to join to, so it only sets
                // the starting place and height.
                if (first) {
                    first = false;
                    previous = y;
                    fill = e;
                    continue;
                }
                // Skipped entries are filled on a straight line between the two samples. From fill
                // 10 to e 13, entry 11 gets two thirds of the previous height and one third of the
                // new one.
                if (e > fill + 1) {
                    const float span = static_cast<float>(e - fill);
                    for (int j = 0; j <= e - fill; ++j) {
                        const float t = static_cast<float>(j);
                        put(fill + j, previous * (1.0f - t / span) + y * t / span);
                    }
                } else {
                    put(e, y);
                }
                previous = y;
                fill = e;
            }
        }
    }
    for (int i = fitted; i < count; ++i) {
        int a, b;
        if (!TableIndex(points[i - 1].mX, a) || !TableIndex(points[i].mX, b) || a >= b)
            continue;
        const float span = static_cast<float>(b - a);
        // Only entries inside the table are written, yet the weight is still measured from a: with
        // a = -10 and b = 10, entry 0 starts halfway between the two heights.
        for (int index = a < 0 ? 0 : a; index <= b && index <= kTableLast; ++index) {
            const float t = static_cast<float>(index - a) / span;
            put(index, points[i - 1].mY * (1.0f - t) + points[i].mY * t);
        }
    }
    int lastIndex = -1;
    for (const CurvePoint& point : points) {
        int index;
        if (TableIndex(point.mX, index) && index >= 0 && index <= kTableLast) {
            // The point's own height replaces the fitted value, bypassing the clamp in put. If
            // points share an index, the later one wins.
            mTable[index] = point.mY;
            lastIndex = index;
        }
    }
    // Past the last point the curve holds its last value.
    if (lastIndex >= 0) {
        for (int index = lastIndex + 1; index < kTableSize; ++index)
            mTable[index] = mTable[lastIndex];
    }
}

// Computes each cubic so that it meets both knots in value and slope. Knots (0, 0) and (2, 4) with
// flat slopes give rise 2, mC2 = 1 and mC3 = -1.
void CurveData::PrepareSegments()
{
    mSegments.clear();
    for (size_t i = 0; i + 1 < mKnots.size(); ++i) {
        const CurveKnot& k0 = mKnots[i];
        const CurveKnot& k1 = mKnots[i + 1];
        const float h = k1.mX - k0.mX;
        CurveSegment segment{k0.mY, k0.mSlope, 0.0f, 0.0f};
        // A zero-width segment is never evaluated; it keeps finite zeros.
        if (h != 0.0f) {
            const float rise = (k1.mY - k0.mY) / h;
            segment.mC2 = (rise - k0.mSlope) / h;
            segment.mC3 = ((k1.mSlope - rise) / h - segment.mC2) / h;
        }
        // A segment is stored even for zero width, so that segment i always belongs to knots i and
        // i + 1.
        mSegments.push_back(segment);
    }
    mPrepared = true;
}

// Uses the first segment that ends beyond the position. Positions before the first knot extend
// that segment's cubic backwards; from the last knot on, and for NaN, the result is the last
// height. With fewer than two knots it is 0.
float CurveData::EvaluateKnots(float position)
{
    if (mKnots.size() < 2)
        return 0.0f;
    if (!mPrepared)
        PrepareSegments();
    for (size_t i = 0; i + 1 < mKnots.size(); ++i) {
        const float x1 = mKnots[i + 1].mX;
        // Before a zero-width segment at the start, the next real segment extends backwards instead.
        if (!(position < x1) || mKnots[i].mX == x1)
            continue;
        const CurveSegment& s = mSegments[i];
        const float d = position - mKnots[i].mX;
        const float e = position - x1;
        const float w = d * d;
        // The mC3 term contains e and so vanishes at the right knot, leaving the first three terms
        // to reach its height. For the flat knots (0, 0) and (2, 4), position 1 gives 1 + 1 = 2.
        return w * e * s.mC3 + (w * s.mC2 + (s.mC0 + s.mC1 * d));
    }
    return mKnots.back().mY;
}

} // namespace Lumo
