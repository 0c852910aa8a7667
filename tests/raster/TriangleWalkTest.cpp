/*
 * Checks the walk that finds which pixels a triangle covers and which interpolated values each of
 * them gets. The walk calls a kernel for each pixel, so the tests pass kernels that count visits
 * or hash the values instead of drawing. Coverage is compared with known counts, with other splits
 * of the same shape and with a distance computed in doubles. One test pins the exact values by
 * recorded sums, so a change in rounding shows there even if coverage stays the same. The last
 * test checks the fixed-point reciprocals against plain integer division.
 */
#include "raster/TriangleWalk.h"
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Lumo;
using namespace RasterTest;

namespace {

// Counts how often the walk visits each pixel.
struct CountKernel
{
    using Pixel = uint32_t;
    // No fields to interpolate, so the kernel ignores its values pointer.
    static constexpr std::array<int32_t SpanVertex::*, 0> kFields{};
    void BeginSpan(uint32_t*) const {}
    void operator()(uint32_t* p, const uint32_t*) const { ++*p; }
};

// A zeroed surface whose pixels serve as counters. Successive draws add up, so a doubled pixel
// reads 2 and a hole reads 0.
struct Counts
{
    int mSize;
    Surface mSurface;
    explicit Counts(int size) : mSize(size), mSurface(TRI_FORMAT_RGB888, size, size, 0) {}
    void Draw(const SpanVertex& a, const SpanVertex& b, const SpanVertex& c)
    {
        const SpanVertex tri[3] = {a, b, c};
        Raster::WalkTriangle(tri, mSurface.Data(), mSurface.mPitch, mSurface.Clip(), CountKernel{});
    }
    uint32_t At(int x, int y) const { return mSurface.Get(x, y); }
    int Total() const
    {
        int n = 0;
        for (int y = 0; y < mSize; ++y)
            for (int x = 0; x < mSize; ++x)
                n += static_cast<int>(At(x, y));
        return n;
    }
};

TEST(TriangleWalk, TwoTrianglesSharingAnEdgeFillTheSquareOnce)
{
    Counts c(12);
    c.Draw(Vtx(0, 0), Vtx(10, 0), Vtx(0, 10));
    c.Draw(Vtx(10, 0), Vtx(10, 10), Vtx(0, 10));
    // A pixel on a left or top edge belongs to the shape, one on a right or bottom edge does not,
    // so corners at 0 and 10 give pixels 0 to 9.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(c.At(x, y), (x < 10 && y < 10) ? 1u : 0u) << x << "," << y;
}

TEST(TriangleWalk, TinyAndDegenerateTriangles)
{
    // A pixel counts only if its whole-number point is inside. The half-pixel case touches just
    // (3, 3), which lies on its long edge, 3 + 3 = 3.5 + 2.5, on the excluded side. The row band
    // case lies between rows 4 and 5.
    struct Case
    {
        const char* name;
        SpanVertex a, b, c;
        int pixels;
    } cases[] = {
        {"unit triangle", Vtx(2, 2), Vtx(3, 2), Vtx(2, 3), 1},
        {"moved by half a pixel", Vtx(2.5, 2.5), Vtx(3.5, 2.5), Vtx(2.5, 3.5), 0},
        {"inside one row band", Vtx(1, 4.2), Vtx(9, 4.5), Vtx(3, 4.9), 0},
        {"collinear", Vtx(1, 1), Vtx(4, 4), Vtx(7, 7), 0},
        {"two coincident", Vtx(1, 1), Vtx(1, 1), Vtx(7, 7), 0},
    };
    for (const Case& k : cases) {
        Counts c(12);
        c.Draw(k.a, k.b, k.c);
        EXPECT_EQ(c.Total(), k.pixels) << k.name;
        if (k.pixels == 1) {
            EXPECT_EQ(c.At(2, 2), 1u) << k.name;
        }
    }
}

TEST(TriangleWalk, VertexOrderDoesNotChangeCoverage)
{
    const SpanVertex v[3] = {Vtx(1.3, 0.7), Vtx(9.8, 4.1), Vtx(3.2, 11.6)};
    Counts ref(14);
    ref.Draw(v[0], v[1], v[2]);
    // All six orders, so both windings are included: the walk must not drop triangles that turn
    // the other way.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orders) {
        Counts c(14);
        c.Draw(v[o[0]], v[o[1]], v[o[2]]);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x)
                ASSERT_EQ(c.At(x, y), ref.At(x, y));
    }
}

// Sample point (x, y) against a convex polygon: distance to the nearest edge, negative outside.
double SignedDistance(const std::vector<std::pair<double, double>>& poly, double x, double y)
{
    double best = 1e30;
    double orientation = 0.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        // Adds up to minus twice the signed area. The unit square (0,0), (1,0), (1,1), (0,1) gives
        // -2, so the sign below is 1 and the cross products come out positive inside; the reverse
        // order flips both.
        orientation += (q.first - p.first) * (q.second + p.second);
    }
    const double sign = orientation > 0 ? -1.0 : 1.0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        const double ex = q.first - p.first;
        const double ey = q.second - p.second;
        const double cross = (ex * (y - p.second) - ey * (x - p.first)) * sign;
        // The cross product over the edge length is the distance to the edge's line. An edge of
        // length zero gives 0 / 0, and std::min keeps best when its second argument is NaN.
        best = std::min(best, cross / std::hypot(ex, ey));
    }
    return best;
}

TEST(TriangleWalk, RandomConvexQuadsSplitOnADiagonalLeaveNoDoublesOrHoles)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> centre(14.0, 26.0);
    std::uniform_real_distribution<double> radius(2.0, 13.0);
    for (int quad = 0; quad < 300; ++quad) {
        // Points on an ellipse, sorted by angle, always make a convex polygon.
        double angles[4] = {angle(rng), angle(rng), angle(rng), angle(rng)};
        // Sorted angles put the corners in order round the ellipse; unsorted ones could make the
        // outline cross itself.
        std::sort(angles, angles + 4);
        // The centre is at least 14 and at most 26 and the radius at most 13, so the corners stay
        // between 1 and 39 and the surface edge cuts nothing off.
        const double cx = centre(rng), cy = centre(rng), rx = radius(rng), ry = radius(rng);
        SpanVertex v[4];
        std::vector<std::pair<double, double>> poly;
        for (int i = 0; i < 4; ++i) {
            v[i].mX = Fx(cx + rx * std::cos(angles[i]));
            v[i].mY = Fx(cy + ry * std::sin(angles[i]));
            // Takes the corners back from fixed point, so the reference polygon has the same
            // rounding as the one that is walked.
            poly.emplace_back(v[i].mX / 65536.0, v[i].mY / 65536.0);
        }
        // The same quad split along its two diagonals, 0 to 2 and 1 to 3. Equal counts mean that
        // the choice of diagonal does not show.
        Counts a(40), b(40);
        a.Draw(v[0], v[1], v[2]);
        a.Draw(v[0], v[2], v[3]);
        b.Draw(v[1], v[2], v[3]);
        b.Draw(v[3], v[0], v[1]);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_LE(a.At(x, y), 1u) << "double at " << x << "," << y << " quad " << quad;
                ASSERT_EQ(a.At(x, y), b.At(x, y))
                    << "diagonals differ at " << x << "," << y << " quad " << quad;
                const double d = SignedDistance(poly, x, y);
                // Points within 0.001 of an edge are left to the walk, since fixed-point rounding
                // may put them on either side.
                if (d > 0.001) {
                    ASSERT_EQ(a.At(x, y), 1u) << "hole at " << x << "," << y << " quad " << quad;
                }
                if (d < -0.001) {
                    ASSERT_EQ(a.At(x, y), 0u) << "outside at " << x << "," << y << " quad " << quad;
                }
            }
        }
    }
}

TEST(TriangleWalk, SpansAndRowsStayInsideTheClip)
{
    // An edge far flatter than the 16.16 step can express.
    const SpanVertex tri[3] = {Vtx(0, 0), Vtx(30000, 0.0001), Vtx(1, 3.9)};
    // Corner differences here reach nearly 2^32 and do not fit in 32 signed bits, so this triangle
    // fails if the walk computes them too narrowly.
    const SpanVertex huge[3] = {
        {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN + 5}, {INT32_MIN + 7, INT32_MAX}};
    for (const auto* t : {tri, huge}) {
        Surface s(TRI_FORMAT_RGB888, 16, 16, 0);
        // Left 3, top 0, right 9, bottom 2, with both ends included: column 9 and row 2 may still
        // be written.
        const SpanClip clip{3, 0, 9, 2};
        Raster::WalkTriangle(t, s.Data(), s.mPitch, clip, CountKernel{});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (x < clip.mLeft || x > clip.mRight || y < clip.mTop || y > clip.mBottom) {
                    ASSERT_EQ(s.Get(x, y), 0u) << x << "," << y;
                }
    }
}

// Every pixel the walk visits with the values it hands over, summed as hashes so that only what is drawn counts,
// not the order: the walk's rounding is what existing pictures are made of, so its values must not move.
struct ValueKernel
{
    using Pixel = uint32_t;
    static constexpr std::array<int32_t SpanVertex::*, 4> kFields{&SpanVertex::mU, &SpanVertex::mV,
                                                                 &SpanVertex::mAlpha, &SpanVertex::mBlue};
    // Pointers to the caller's totals, so the kernel can be passed by value and called as const
    // while all calls add to the same sums.
    uint64_t* mSum;
    uint64_t* mVisits;
    const uint32_t* mBase;
    void BeginSpan(uint32_t*) const {}
    void operator()(uint32_t* p, const uint32_t* values) const
    {
        // Starts from the pixel's index in the buffer, not its address, so the sum does not depend
        // on where the buffer lies. The values are folded in by position in kFields, so reordering
        // the fields changes the recorded sums.
        uint64_t h = 1469598103934665603ull ^ uint64_t(p - mBase);
        for (size_t i = 0; i < kFields.size(); ++i)
            h = (h ^ values[i]) * 1099511628211ull;
        *mSum += h ^ (h >> 29);
        ++*mVisits;
    }
};

// Small and large triangles at sub-pixel corners with texture and colour values of every size, edges near
// flat or upright, inside and across a clip, walked alone and in pairs.
TEST(TriangleWalk, ValuesAtEachPixelAreAsRecorded)
{
    // Uses the raw generator and no distribution: the standard fixes the generator's output but
    // not that of the distributions. Adding, removing or reordering a draw changes each later
    // triangle and so the recorded sums.
    std::mt19937 rng(77);
    // Positions start 8 pixels before the surface: range 24 gives -8 to 16 and range 80 gives -8
    // to 72, past the 64-pixel edge.
    auto coord = [&](int range) { return int32_t(rng() % uint32_t(range * 65536)) - 8 * 65536; };
    auto value = [&] {
        // The random shift makes small magnitudes as common as large ones; without it nearly all
        // values would use the top bits.
        const uint32_t magnitude = uint32_t(rng()) >> (rng() % 32);
        return static_cast<int32_t>(rng() % 2 ? magnitude : 0u - magnitude);
    };
    std::vector<uint32_t> pixels(64 * 64);
    uint64_t alone = 0, paired = 0, visits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        SpanVertex v[6];
        const int range = trial % 4 == 0 ? 80 : 24;
        for (SpanVertex& p : v) {
            p.mX = coord(range);
            p.mY = coord(range);
            if (trial % 7 == 0)
                p.mY = v[0].mY + int32_t(rng() % 3) * 4096;
            p.mU = value();
            p.mV = value();
            p.mAlpha = value();
            p.mBlue = value();
        }
        // Two trials in three use the whole surface. The others clip between 0 and 19 on the near
        // sides and 40 and 63 on the far ones, so the rectangle is never empty.
        const SpanClip clip = trial % 3 ? SpanClip{0, 0, 63, 63}
                                        : SpanClip{int32_t(rng() % 20), int32_t(rng() % 20),
                                                   40 + int32_t(rng() % 24), 40 + int32_t(rng() % 24)};
        const ValueKernel one{&alone, &visits, pixels.data()};
        Raster::WalkTriangle(v, pixels.data(), 64 * 4, clip, one);
        const ValueKernel two{&paired, &visits, pixels.data()};
        // The first triangle is walked again here, now together with the second, and both walks
        // count into the same visits.
        Raster::WalkTrianglePair(v, v + 3, pixels.data(), 64 * 4, clip, two);
    }
    // Recorded results, not derived ones. They may change only together with an intended change of
    // the walk's values or of the random input above.
    EXPECT_EQ(alone, 6002475887852603121u) << std::hex << alone;
    EXPECT_EQ(paired, 10845255575641823833u) << std::hex << paired;
    EXPECT_EQ(visits, 632903u);
}

} // namespace

// The walk's reciprocals against the integer division: either sign, divisors that divide 2^48 or lie one off
// one that does (where a double's quotient rounds across a whole number), at every magnitude the walk's
// 32-bit differences reach and past 2^48.
TEST(TriangleWalkReciprocal, MatchesTheIntegerDivision)
{
    std::vector<int64_t> divisors = {1, 2, 3, 7, 255, 65535, 65536, 65537, 16777213, 2147483647, 2147483648LL,
                                     4294967295LL, 4294967296LL, (int64_t(1) << 48) - 1, int64_t(1) << 48,
                                     (int64_t(1) << 48) + 1, int64_t(1) << 62};
    // For k = 0 the offset -1 gives a divisor of 0, which is why the loop below skips zero.
    for (int k = 0; k <= 48; ++k)
        for (int64_t off : {-1, 1})
            divisors.push_back((int64_t(1) << k) + off);
    std::mt19937_64 rng(5);
    for (int i = 0; i < 200000; ++i)
        divisors.push_back(int64_t(rng() >> (rng() % 64)) | 1);
    for (int64_t d : divisors) {
        if (d == 0)
            continue;
        // Integer division truncates toward zero, so both signs are tried: a result rounded down
        // would be one too low for negative divisors that do not divide evenly.
        for (int64_t s : {d, -d})
            ASSERT_EQ(Raster::FixedReciprocal(s), Raster::FIXED_RECIPROCAL / s) << s;
    }
}
