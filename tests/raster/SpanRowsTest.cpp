#include "raster/SpanRows.h"
#include "RasterTestUtil.h"
#include "raster/DrawnColumns.h"
#include "raster/PixelStores.h"
#include "raster/SpanRoutines.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

using namespace Lumo;
using namespace Lumo::Raster;
using namespace RasterTest;

namespace {

// Every level the machine runs, the scalar reference first.
std::vector<SimdLevel> Levels()
{
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2})
        if (int(level) <= int(BestSpanSimdLevel()))
            levels.push_back(level);
    return levels;
}

const char* Name(SimdLevel level)
{
    return level == SimdLevel::AVX2 ? "AVX2" : level == SimdLevel::SSE2 ? "SSE2" : "scalar";
}

// The level the CPU picked is back in use after each test.
class SpanRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { TriRaster::InitSpanTable(); }
    void TearDown() override { SetSpanSimdLevel(BestSpanSimdLevel()); }
};

uint32_t RandomPixel(std::mt19937& rng)
{
    // The alphas where the kernels and stores change branch, as often as all the others.
    static const uint32_t ALPHAS[] = {0, 1, 8, 9, 239, 240, 254, 255};
    const uint32_t rgb = rng() & 0xFFFFFF;
    const uint32_t a = rng() % 2 ? ALPHAS[rng() % 8] : rng() & 0xFF;
    return a << 24 | rgb;
}

std::vector<uint32_t> RandomTexels(std::mt19937& rng, size_t count)
{
    std::vector<uint32_t> texels(count);
    for (uint32_t& t : texels)
        t = RandomPixel(rng);
    return texels;
}

} // namespace

// The vector stores against the scalar ones pixel by pixel in every destination format: every code (blend
// alphas, opaque, skip) over random destinations, at every width up to a few vectors and past the last
// whole one.
TEST_F(SpanRowsTest, EveryVariantStoresTheScalarPixels)
{
    std::mt19937 rng(21);
    for (SimdLevel level : Levels()) {
        SCOPED_TRACE(Name(level));
        SetSpanSimdLevel(level);
        const SpanRows& rows = ActiveSpanRows();
        for (int block = 0; block < SPAN_ROW_BLOCKS; ++block) {
            SCOPED_TRACE(testing::Message() << "format " << std::hex << ALL_FORMATS[block]);
            const int bytes = BytesPerPixel(ALL_FORMATS[block]);
            for (int round = 0; round < 400; ++round) {
                const int count = round % 41;
                // Two pixels past the row show that nothing is written beyond it.
                std::vector<uint8_t> dest(size_t(count + 2) * bytes);
                std::vector<uint32_t> colours(count + 1);
                std::vector<uint8_t> codes(count + 1);
                for (uint8_t& b : dest)
                    b = uint8_t(rng());
                for (int i = 0; i < count; ++i) {
                    const uint32_t pick = rng() % 8;
                    codes[i] = pick == 0   ? SPAN_CODE_SKIP
                               : pick == 1 ? SPAN_CODE_OPAQUE
                                           : uint8_t(rng() % 240);
                    // A blend's colour is premultiplied by its alpha, so no channel is above it; the top byte
                    // is left as texels leave it.
                    const uint32_t c = RandomPixel(rng);
                    colours[i] = codes[i] < 240 ? (c & 0xFF000000u) | ScaleChannels(c, codes[i] + 1u) : c;
                }
                std::vector<uint8_t> expected = dest;
                ScalarSpanRows().mStore[block](expected.data(), colours.data(), codes.data(), count);
                rows.mStore[block](dest.data(), colours.data(), codes.data(), count);
                ASSERT_EQ(dest, expected) << "width " << count;
            }
        }
    }
}

// The composite onto ARGB8888 divides by the result's alpha: every pair of destination and source alpha
// with random channels, since a quotient that lands on a whole number shows an inexact division.
TEST_F(SpanRowsTest, TheCompositeDividesExactlyForEveryPairOfAlphas)
{
    std::mt19937 rng(31);
    constexpr int ROW = 16;
    for (SimdLevel level : Levels()) {
        SCOPED_TRACE(Name(level));
        SetSpanSimdLevel(level);
        const SpanStoreRow store = ActiveSpanRows().mStore[0];
        for (uint32_t da = 0; da < 256; ++da) {
            for (uint32_t sa = 0; sa < 240; ++sa) {
                uint32_t dest[ROW], colours[ROW];
                uint8_t codes[ROW];
                for (int i = 0; i < ROW; ++i) {
                    dest[i] = da << 24 | (rng() & 0xFFFFFF);
                    colours[i] = rng() & 0xFFFFFF;
                    codes[i] = uint8_t(sa);
                }
                uint32_t expected[ROW];
                std::copy(dest, dest + ROW, expected);
                ScalarSpanRows().mStore[0](expected, colours, codes, ROW);
                store(dest, colours, codes, ROW);
                ASSERT_TRUE(std::equal(dest, dest + ROW, expected)) << "da " << da << " sa " << sa;
            }
        }
    }
}

// Whole triangles through every textured entry of every format at each level: random textures with every
// alpha, vertex colours, tints, clips cutting the spans at odd columns, a pitch wider than the rows, and
// a texture without texels.
TEST_F(SpanRowsTest, EveryTexturedEntryDrawsTheScalarPixels)
{
    std::mt19937 rng(29);
    const std::vector<uint32_t> texels = RandomTexels(rng, 13 * 11);
    const SpanTexture texture{texels.data(), 13, static_cast<int32_t>(texels.size())};
    const SpanTexture empty{nullptr, 0, 0};
    for (int format : ALL_FORMATS) {
        for (int bits = SPAN_TEXTURED; bits < 2 * SPAN_TEXTURED; ++bits) {
            for (int round = 0; round < 24; ++round) {
                SCOPED_TRACE(testing::Message() << "format " << std::hex << format << std::dec << " entry "
                                                << bits << " round " << round);
                auto coord = [&](int range) { return double(rng() % (range * 8)) / 8.0 - 3.0; };
                SpanVertex tri[3] = {Vtx(coord(46), coord(40), RandomPixel(rng), coord(16), coord(14)),
                                     Vtx(coord(46), coord(40), RandomPixel(rng), coord(16), coord(14)),
                                     Vtx(coord(46), coord(40), RandomPixel(rng), coord(16), coord(14))};
                if (round % 3 == 1) {
                    // Upright triangles stepping whole texels and near them, as sprites drawn unturned at
                    // about their size are, running off the texture's edges now and then.
                    static const double SCALES[] = {1.0, 1.25, 0.8, 2.0, 0.5};
                    const double k = SCALES[rng() % 5], x0 = coord(20), y0 = coord(20), w = 12 + rng() % 24;
                    const double u0 = coord(4), v0 = coord(10);
                    const bool lowerLeft = rng() % 2;
                    tri[0] = Vtx(x0, y0, RandomPixel(rng), u0, v0);
                    tri[1] = lowerLeft ? Vtx(x0, y0 + w, RandomPixel(rng), u0, v0 + w / k)
                                       : Vtx(x0 + w, y0, RandomPixel(rng), u0 + w / k, v0);
                    tri[2] = Vtx(x0 + w, y0 + w, RandomPixel(rng), u0 + w / k, v0 + w / k);
                }
                const SpanColor tint{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256),
                                     int32_t(rng() % 256)};
                const SpanClip clip{int32_t(rng() % 7), int32_t(rng() % 5), 41 - int32_t(rng() % 9), 35};
                Surface ground(format, 43, 37, 0, 12);
                for (int y = 0; y < 37; ++y)
                    for (int x = 0; x < 43; ++x)
                        ground.Set(x, y, RandomPixel(rng));
                // Grounds opaque or nearly, with a few pixels of any alpha: whole vectors of blends there
                // divide by 256 alone. Every other such ground is wholly opaque, as the board's field is.
                if (round % 4 == 2)
                    for (int y = 0; y < 37; ++y)
                        for (int x = 0; x < 43; ++x) {
                            const uint32_t pick = round % 8 == 6 ? 0 : rng() % 32;
                            const uint32_t a = pick < 28 ? 255 : pick < 31 ? 250 + rng() % 5 : rng() & 0xFF;
                            ground.Set(x, y, a << 24 | (rng() & 0xFFFFFF));
                        }
                std::vector<uint8_t> reference;
                for (SimdLevel level : Levels()) {
                    SCOPED_TRACE(Name(level));
                    SetSpanSimdLevel(level);
                    Surface s = ground;
                    TriRaster::DrawTriangle(tri, s.Data(), s.mPitch, round == 23 ? empty : texture, tint,
                                            s.mFormat, 1, (bits & SPAN_BLEND) != 0,
                                            (bits & SPAN_VERTEX_COLORS) != 0, (bits & SPAN_TINT) != 0,
                                            (bits & SPAN_SMOOTH) != 0, clip);
                    if (level == SimdLevel::SCALAR)
                        reference = s.mBytes;
                    else
                        ASSERT_EQ(s.mBytes, reference);
                }
            }
        }
    }
}

TEST_F(SpanRowsTest, LevelsAreCappedAtWhatTheCpuRuns)
{
    EXPECT_EQ(SetSpanSimdLevel(SimdLevel::AVX2), BestSpanSimdLevel());
    EXPECT_EQ(SetSpanSimdLevel(SimdLevel::SCALAR), SimdLevel::SCALAR);
    EXPECT_EQ(&ActiveSpanRows(), &ScalarSpanRows());
}

namespace {

// Texture positions of an affine map at a vertex: whole-texel steps (scale 1) or near them, so that a
// quad's two triangles carry on each other's values across the diagonal as a sprite's do.
struct AffineMap
{
    double mScaleU, mScaleV, mShear, mU0, mV0, mX0, mY0;
    SpanVertex At(double x, double y, uint32_t colour) const
    {
        return Vtx(x, y, colour, mU0 + (x - mX0) * mScaleU, mV0 + (y - mY0) * mScaleV + (x - mX0) * mShear);
    }
};

} // namespace

// Two triangles walked together against the same two drawn one after the other, through every entry of
// every format: quads split on either diagonal (upright sprites at whole and odd scales, turned and
// random ones at sub-pixel corners), triangles that overlap, lie apart or have no area, clips cutting
// them, at every level.
TEST_F(SpanRowsTest, TrianglePairsDrawWhatTheirTrianglesDrawInTurn)
{
    std::mt19937 rng(43);
    const std::vector<uint32_t> texels = RandomTexels(rng, 37 * 29);
    const SpanTexture texture{texels.data(), 37, static_cast<int32_t>(texels.size())};
    auto sub = [&](int range) { return double(rng() % (range * 16)) / 16.0 - 4.0; };
    for (int format : ALL_FORMATS) {
        for (int bits = 0; bits < 2 * SPAN_TEXTURED; ++bits) {
            for (int round = 0; round < 30; ++round) {
                SCOPED_TRACE(testing::Message() << "format " << std::hex << format << std::dec << " entry "
                                                << bits << " round " << round);
                static const double SCALES[] = {1.0, 1.0, 0.8, 1.25, 0.5, 2.0};
                static const double SHEARS[] = {0.0, 0.0, 0.25, -0.125};
                const AffineMap map{
                    SCALES[rng() % 6], SCALES[rng() % 6], SHEARS[rng() % 4], sub(2), sub(2), sub(8), sub(8)};
                SpanVertex q[4];
                const int kind = round % 5;
                if (kind <= 1) {
                    // An upright sprite, whole-pixel corners or not.
                    const double x0 = kind == 0 ? std::floor(sub(8)) : sub(8),
                                 y0 = kind == 0 ? std::floor(sub(8)) : sub(8);
                    const double w = 6 + rng() % 40, h = 3 + rng() % 30;
                    q[0] = map.At(x0, y0, RandomPixel(rng));
                    q[1] = map.At(x0 + w, y0, RandomPixel(rng));
                    q[2] = map.At(x0, y0 + h, RandomPixel(rng));
                    q[3] = map.At(x0 + w, y0 + h, RandomPixel(rng));
                } else if (kind == 2) {
                    // Turned about its centre.
                    const double a = double(rng() % 628) / 100.0, cx = 20 + sub(4), cy = 16 + sub(4);
                    const double w = 4 + rng() % 24, h = 4 + rng() % 20;
                    int i = 0;
                    for (double sy : {-1.0, 1.0})
                        for (double sx : {-1.0, 1.0}) {
                            const double x = cx + sx * w / 2 * std::cos(a) - sy * h / 2 * std::sin(a);
                            const double y = cy + sx * w / 2 * std::sin(a) + sy * h / 2 * std::cos(a);
                            q[i++] = map.At(x, y, RandomPixel(rng));
                        }
                } else {
                    // Anywhere: bow ties, overlaps, shared corners, no area.
                    for (SpanVertex& v : q)
                        v = map.At(sub(52), sub(44), RandomPixel(rng));
                    if (kind == 4)
                        q[rng() % 4] = q[rng() % 4];
                }
                // Either diagonal: the strip's two triangles, or the quad turned by one corner.
                const bool other = rng() % 2;
                const SpanVertex first[3] = {q[other ? 2 : 0], q[other ? 0 : 1], q[other ? 3 : 2]};
                const SpanVertex second[3] = {q[other ? 0 : 1], q[other ? 1 : 3], q[other ? 3 : 2]};
                const SpanColor tint{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256),
                                     int32_t(rng() % 256)};
                const SpanClip clip = round % 3 ? SpanClip{0, 0, 47, 39}
                                                : SpanClip{int32_t(rng() % 9), int32_t(rng() % 7),
                                                           47 - int32_t(rng() % 11), 39 - int32_t(rng() % 9)};
                // Some grounds wholly opaque, as the board's field under its turned sprites is.
                Surface ground(format, 48, 40, 0, 8);
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 48; ++x)
                        ground.Set(x, y, round % 4 == 3 ? 0xFF000000u | RandomPixel(rng) : RandomPixel(rng));
                const uint8_t f[5] = {uint8_t((bits & SPAN_TEXTURED) != 0), uint8_t((bits & SPAN_BLEND) != 0),
                                      uint8_t((bits & SPAN_VERTEX_COLORS) != 0),
                                      uint8_t((bits & SPAN_TINT) != 0), uint8_t((bits & SPAN_SMOOTH) != 0)};
                for (SimdLevel level : Levels()) {
                    SCOPED_TRACE(Name(level));
                    SetSpanSimdLevel(level);
                    Surface inTurn = ground;
                    for (const SpanVertex* tri : {first, second})
                        TriRaster::DrawTriangle(tri, inTurn.Data(), inTurn.mPitch, texture, tint, format,
                                                f[0], f[1], f[2], f[3], f[4], clip);
                    Surface together = ground;
                    TriRaster::DrawTrianglePair(first, second, together.Data(), together.mPitch, texture,
                                                tint, format, f[0], f[1], f[2], f[3], f[4], clip);
                    ASSERT_EQ(together.mBytes, inTurn.mBytes);
                }
            }
        }
    }
}

// Streaks far taller than wide, turned a little or a lot, over an opaque field: the rows of both triangles
// go to the vector rows in batches, which must draw what the scalar spans draw, for rows past a batch's end
// too.
TEST_F(SpanRowsTest, TallTurnedQuadsDrawTheScalarPixels)
{
    std::mt19937 rng(61);
    const std::vector<uint32_t> texels = RandomTexels(rng, 16 * 48);
    const SpanTexture texture{texels.data(), 16, static_cast<int32_t>(texels.size())};
    // Turn, width and length in pixels, and whether bilinear.
    const struct
    {
        double mTurn, mWidth, mLength;
        bool mSmooth;
    } CASES[] = {{0.05, 10.4, 150.0, false}, {0.7, 10.4, 140.0, false}, {2.3, 6.0, 170.0, false},
                 {0.05, 10.4, 150.0, true},  {1.2, 14.0, 130.0, true}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << "turn " << c.mTurn << (c.mSmooth ? " bilinear" : " nearest"));
        SpanVertex q[4];
        int i = 0;
        for (double sy : {-0.5, 0.5})
            for (double sx : {-0.5, 0.5}) {
                const double across = sx * c.mWidth, along = sy * c.mLength;
                const double x = 60.3 + across * std::cos(c.mTurn) - along * std::sin(c.mTurn);
                const double y = 90.6 + across * std::sin(c.mTurn) + along * std::cos(c.mTurn);
                q[i++] = Vtx(x, y, 0, (sx + 0.5) * 16, (sy + 0.5) * 48);
            }
        const SpanVertex first[3] = {q[0], q[1], q[2]};
        const SpanVertex second[3] = {q[1], q[3], q[2]};
        Surface ground(TRI_FORMAT_ARGB8888, 120, 180, 0, 0);
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 120; ++x)
                ground.Set(x, y, 0xFF000000u | RandomPixel(rng));
        const SpanColor tint{200, 255, 136, 68};
        const SpanClip clip{0, 0, 119, 179};
        std::vector<uint8_t> reference;
        for (SimdLevel level : Levels()) {
            SCOPED_TRACE(Name(level));
            SetSpanSimdLevel(level);
            Surface s = ground;
            TriRaster::DrawTrianglePair(first, second, s.Data(), s.mPitch, texture, tint, TRI_FORMAT_ARGB8888,
                                        1, 1, 0, 1, c.mSmooth, clip);
            if (level == SimdLevel::SCALAR)
                reference = s.mBytes;
            else
                ASSERT_EQ(s.mBytes, reference);
        }
    }
}

// Upright quads whose rows run for many vectors, as large sprites drawn scaled do: the vector rows make the
// texels of a batch of vectors before storing any, so rows longer than a batch, ending part way into one or
// just past a whole one, against the scalar pixels. Scales below, at and just off one texel a pixel, starts
// on a texel's edge or half past it, rows and columns reaching the texture's last texel, clips cutting the
// quad, both filters, tinted and not, in every format.
TEST_F(SpanRowsTest, WideUprightQuadsDrawTheScalarPixels)
{
    std::mt19937 rng(67);
    const int texW = 101, texH = 19;
    const std::vector<uint32_t> texels = RandomTexels(rng, size_t(texW) * texH);
    const SpanTexture texture{texels.data(), texW, static_cast<int32_t>(texels.size())};
    // Texels a pixel across, the quad's width in pixels and its left edge, the first texel column.
    const struct
    {
        double mStep, mWidth, mX, mU;
    } CASES[] = {{0.8, 125.0, 3.0, 0.0},   {0.8, 126.25, 2.5, 0.0}, {0.5, 200.0, 4.3, 0.25},
                 {1.0, 101.0, 1.0, 0.0},   {0.99, 72.0, 5.5, 0.5},  {0.8, 64.0, 0.0, 49.8},
                 {0.75, 135.0, 0.25, -0.5}, {0.8, 66.0, 7.0, 47.1}};
    const SpanColor tints[] = {{255, 255, 255, 255}, {180, 255, 128, 40}};
    for (int format : ALL_FORMATS)
        for (const auto& c : CASES)
            for (int smooth = 0; smooth < 2; ++smooth)
                for (int t = 0; t < 2; ++t) {
                    SCOPED_TRACE(testing::Message() << "format " << std::hex << format << std::dec << " step "
                                                    << c.mStep << " width " << c.mWidth
                                                    << (smooth ? " bilinear" : " nearest") << " tint " << t);
                    // Down the texture at the scale across, to its last row.
                    const double height = texH / c.mStep, y0 = 1.5, uEnd = c.mU + c.mWidth * c.mStep;
                    const SpanVertex q[4] = {Vtx(c.mX, y0, 0, c.mU, 0), Vtx(c.mX + c.mWidth, y0, 0, uEnd, 0),
                                             Vtx(c.mX, y0 + height, 0, c.mU, texH),
                                             Vtx(c.mX + c.mWidth, y0 + height, 0, uEnd, texH)};
                    const SpanVertex first[3] = {q[0], q[1], q[2]};
                    const SpanVertex second[3] = {q[1], q[3], q[2]};
                    Surface ground(format, 210, 40, 0, 4);
                    for (int y = 0; y < 40; ++y)
                        for (int x = 0; x < 210; ++x)
                            ground.Set(x, y, RandomPixel(rng));
                    const SpanClip clip = t ? SpanClip{2, 3, 203, 33} : SpanClip{0, 0, 209, 39};
                    std::vector<uint8_t> reference;
                    for (SimdLevel level : Levels()) {
                        SCOPED_TRACE(Name(level));
                        SetSpanSimdLevel(level);
                        Surface s = ground;
                        TriRaster::DrawTrianglePair(first, second, s.Data(), s.mPitch, texture, tints[t], format,
                                                    1, 1, 0, t, smooth, clip);
                        if (level == SimdLevel::SCALAR)
                            reference = s.mBytes;
                        else
                            ASSERT_EQ(s.mBytes, reference);
                    }
                }
}

// Upright quads at corners off the pixel grid, as sprites land: the triangle whose long edge is the diagonal steps
// a few units down the texture a pixel, so its rows cross a texel row now and then. Random sizes shrunk and grown,
// both diagonals, texture positions on and a little past the texture, blends, tints and clips, in every format,
// nearest and bilinear, against the scalar pixels at every level.
TEST_F(SpanRowsTest, NearlyUprightQuadsDrawTheScalarPixels)
{
    std::mt19937 rng(73);
    const int texW = 23, texH = 17;
    std::vector<uint32_t> texels = RandomTexels(rng, size_t(texW) * texH);
    // Clear and opaque texels in runs, as a sprite's edges and inside have them.
    for (size_t i = 0; i < texels.size(); ++i)
        if (i / 5 % 3 == 0)
            texels[i] = (i / 15 % 2 ? 0xFF000000u : 0u) | (texels[i] & 0xFFFFFF);
    const SpanTexture texture{texels.data(), texW, static_cast<int32_t>(texels.size())};
    static const double SCALES[] = {0.4, 0.8, 1.0, 1.25, 1.9, 3.0, 5.5};
    // Corners on quarters of a pixel put whole texel rows on some rows' pixels, where the two triangles' rounding
    // decides which texel row a pixel reads.
    int grid = 64;
    auto sub = [&](int range) { return double(rng() % uint32_t(range * grid)) / grid; };
    for (int round = 0; round < 600; ++round) {
        grid = round % 2 ? 4 : 64;
        const int format = ALL_FORMATS[round % 5];
        const bool smooth = rng() % 3 != 0, blend = rng() % 4 != 0, tinted = rng() % 2 != 0;
        const double sx = SCALES[rng() % 7], sy = rng() % 3 == 0 ? sx : SCALES[rng() % 7];
        const bool past = rng() % 4 == 0;
        const double u0 = past ? sub(3) - 1.5 : 0, v0 = past ? sub(3) - 1.5 : 0;
        const double u1 = past ? texW + sub(3) - 1.5 : texW, v1 = past ? texH + sub(3) - 1.5 : texH;
        const double w = texW * sx, h = texH * sy, x0 = sub(40) - 8, y0 = sub(30) - 8;
        const SpanVertex q[4] = {Vtx(x0, y0, 0, u0, v0), Vtx(x0 + w, y0, 0, u1, v0), Vtx(x0, y0 + h, 0, u0, v1),
                                 Vtx(x0 + w, y0 + h, 0, u1, v1)};
        const bool diagonal = rng() % 2;
        const SpanVertex first[3] = {q[diagonal ? 2 : 0], q[diagonal ? 0 : 1], q[diagonal ? 3 : 2]};
        const SpanVertex second[3] = {q[diagonal ? 0 : 1], q[diagonal ? 1 : 3], q[diagonal ? 3 : 2]};
        const SpanColor tint{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)};
        Surface ground(format, 180, 120, 0, 4);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 180; ++x)
                ground.Set(x, y, RandomPixel(rng));
        const SpanClip clip = round % 4 == 3 ? SpanClip{5, 4, 150, 97} : SpanClip{0, 0, 179, 119};
        SCOPED_TRACE(testing::Message() << "round " << round << " format " << std::hex << format << std::dec
                                        << (smooth ? " bilinear" : " nearest") << " blend " << blend << " tint "
                                        << tinted << " scale " << sx << " x " << sy << " at " << x0 << ", " << y0);
        std::vector<uint8_t> reference;
        for (SimdLevel level : Levels()) {
            SCOPED_TRACE(Name(level));
            SetSpanSimdLevel(level);
            Surface s = ground;
            TriRaster::DrawTrianglePair(first, second, s.Data(), s.mPitch, texture, tint, format, 1, blend, 0, tinted,
                                        smooth, clip);
            if (level == SimdLevel::SCALAR)
                reference = s.mBytes;
            else
                ASSERT_EQ(s.mBytes, reference);
        }
    }
}

// Spans whose pixels read texels in order, as the rows load them without an index, against the scalar
// kernel: steps of a texel and just off it, rows that end on the texture's last texel or one past it,
// bilinear rows that need the row below, positions about to wrap or change sign, at odd lengths. Then rows of
// two spans on one texture row side by side, as an upright quad's triangles meet on a row, in one call against
// the scalar kernel's two spans: runs that carry on each other's texels, or meet a little apart, further apart,
// behind, on another texture row, spans of no pixels, too short for a vector, and rows up to the texture's end.
TEST_F(SpanRowsTest, SpansReadingTexelsInOrderMatchTheScalarKernel)
{
    std::mt19937 rng(47);
    constexpr uint32_t W = 40, H = 6;
    const std::vector<uint32_t> texels = RandomTexels(rng, W * H);
    const SpanTexture texture{texels.data(), int32_t(W), int32_t(texels.size())};
    const SpanColor tint{200, 90, 255, 17};
    const SpanColor white{};
    // With a split, pixels from mSplit on are a second span at (mSecondU, mSecondV), stepping mSecondStepU.
    struct Case
    {
        uint32_t mU, mV, mStepU, mStepV;
        int mCount;
        int mSplit = -1;
        uint32_t mSecondU = 0, mSecondV = 0, mSecondStepU = 0;
    };
    const uint32_t lastRow = (H - 1) << 16, rowAbove = (H - 2) << 16;
    const Case CASES[] = {
        {0x0000, 0x10000, 0x10000, 0, 40},           // one whole row
        {0x8000, 0x18000, 0x10000, 0, 17},           // mid-texel, odd length
        {0x3000, lastRow, 0x10000, 0, 40},           // the texture's last texel
        {0x13000, lastRow, 0x10000, 0, 40},          // one past it
        {0x3000, rowAbove + 0x8000, 0x10000, 0, 39}, // bilinear: the row below is the last
        {0xF000, 0x20000, 0xFFFF, 0, 33},            // a little under a texel: holds for a while
        {0x0100, 0x20000, 0xFFF0, 0, 33},            // ... and not
        {0x0100, 0x20000, 0x10001, 0, 36},           // a little over
        {0x0000, 0x2F000, 0x10000, 0x100, 25},       // drifting down into the next row
        {0x0000, 0x30000, 0x10000, 0xFFFFFF00, 25},  // and up into the one above
        {0xFFFFF000, 0x10000, 0x10000, 0, 12},       // a negative or wrapping position
        {0x7FFF8000, 0x10000, 0x10000, 0, 12},       // the sign about to change
        {0x0000, 0x10000, 0x10000, 0, 7},            // shorter than a vector
        {0x28000, 0x20000, 0x0CCCC, 0, 30},          // a scaled row: one load and a pick of lanes
        {0x60000, lastRow, 0xF000, 0, 36},           // ... whose last vector ends on the last texel
        {0x70000, lastRow, 0xF000, 0, 36},           // ... or one past it
        {0x18000, rowAbove + 0x8000, 0xCCCC, 0, 36}, // ... bilinear, with the last row below
        {0xFFFF8000, 0x18000, 0xCCCC, 0, 20},        // ... from a negative position
        {0x28000, 0x20000, 0x1C000, 0, 20},          // drawn smaller: up to two texels a pixel, one span
        {0x18000, 0x20000, 0x38000, 0, 10},          // ... and four
        {0x08000, lastRow, 0x30000, 0, 13},          // ... on the texture's last row
        // Two spans: the second carrying on the first's texels, or a little apart in u and v.
        {0x28000, 0x20000, 0xCCCC, 0, 30, 13, 0x28000 + 13 * 0xCCCC, 0x20000, 0xCCCC},
        {0x28000, 0x20000, 0xCCCC, 0, 30, 13, 0x28000 + 13 * 0xCCCC + 3, 0x2A345, 0xCCD0},
        {0x18000, 0x28000, 0xF000, 0, 33, 17, 0x18000 + 17 * 0xF000 - 2, 0x27F00, 0xF000},
        // ... two texels apart, behind, or on the next texture row.
        {0x28000, 0x20000, 0xCCCC, 0, 30, 13, 0x28000 + 14 * 0xCCCC + 0x10000, 0x20000, 0xCCCC},
        {0x28000, 0x20000, 0xCCCC, 0, 30, 9, 0x28000 + 8 * 0xCCCC - 0x10000, 0x20000, 0xCCCC},
        {0x28000, 0x20000, 0xCCCC, 0, 30, 13, 0x28000 + 13 * 0xCCCC, 0x30000, 0xCCCC},
        // ... one span empty, both shorter than a vector, whole texels short and long, a step of nothing.
        {0x28000, 0x20000, 0xCCCC, 0, 30, 0, 0x30000, 0x28000, 0xCCCC},
        {0x28000, 0x20000, 0xCCCC, 0, 30, 30, 0x30000, 0x28000, 0xCCCC},
        {0x38000, 0x18000, 0xCCCC, 0, 6, 2, 0x38000 + 2 * 0xCCCC, 0x18000, 0xCCCC},
        {0x08000, 0x18000, 0x10000, 0, 20, 9, 0x08000 + 9 * 0x10000 + 1, 0x18000, 0x10000},
        {0x00000, 0x18000, 0x10000, 0, 39, 17, 17 * 0x10000, 0x18000, 0x10000},
        {0x58000, 0x18000, 0, 0, 12, 5, 0x58000, 0x18000, 0},
        // ... a last vector of one pixel whose eight texels end on the texture's last, or one past it; bilinear
        // with the last row below.
        {0x108000, lastRow, 0x10000, 0, 17, 7, 0x108000 + 7 * 0x10000, lastRow, 0x10000},
        {0x118000, lastRow, 0x10000, 0, 17, 7, 0x118000 + 7 * 0x10000, lastRow, 0x10000},
        {0x18000, rowAbove + 0x8000, 0xCCCC, 0, 36, 20, 0x18000 + 20 * 0xCCCC, rowAbove + 0x9000, 0xCCCC},
        // ... from a negative position, on the first row or above it, and long past the texture's end.
        {0xFFFF8000, 0x18000, 0xCCCC, 0, 20, 8, 0xFFFF8000 + 8 * 0xCCCC, 0x18000, 0xCCCC},
        {0xFFFF8000, 0x08000, 0xCCCC, 0, 20, 8, 0xFFFF8000 + 8 * 0xCCCC, 0x09000, 0xCCCC},
        {0x28000, 0xFFFF8000, 0xCCCC, 0, 30, 13, 0x28000 + 13 * 0xCCCC, 0xFFFF9000, 0xCCCC},
        {0x08000, lastRow + 0x8000, 0x10000, 0, 39, 17, 0x08000 + 17 * 0x10000, lastRow + 0x8000, 0x10000},
        {0x08000, lastRow + 0x8000, 0x8000, 0, 150, 70, 0x08000 + 70 * 0x8000, lastRow + 0x8000, 0x8000},
        // ... drawn smaller than the texture, stepping up to two and four texels: the second run as far on as a
        // vector's windows reach, further, behind, at steps of exactly two and four, over the texture's end.
        {0x08000, 0x18000, 0x1C000, 0, 21, 9, 0x08000 + 8 * 0x1C000 + 0x30000, 0x18000, 0x1C000},
        {0x08000, 0x18000, 0x1C000, 0, 21, 9, 0x08000 + 8 * 0x1C000 + 0x60000, 0x18000, 0x1C000},
        {0x08000, 0x18000, 0x1C000, 0, 21, 9, 0x08000 + 8 * 0x1C000 - 0x10000, 0x18000, 0x1C000},
        {0x0F000, 0x18000, 0x20000, 0, 19, 6, 0x0F000 + 5 * 0x20000 + 0x30000, 0x18000, 0x20000},
        {0x08000, 0x18000, 0x38000, 0, 10, 4, 0x08000 + 3 * 0x38000 + 0x70000, 0x18000, 0x38000},
        {0x08000, 0x18000, 0x38000, 0, 10, 4, 0x08000 + 3 * 0x38000 + 0xB0000, 0x18000, 0x38000},
        {0x0F000, 0x18000, 0x40000, 0, 9, 3, 0x0F000 + 2 * 0x40000 + 0x70000, 0x18000, 0x40000},
        {0x08000, lastRow + 0x8000, 0x1C000, 0, 22, 11, 0x08000 + 11 * 0x1C000, lastRow + 0x8000, 0x1C000},
        {0x08000, lastRow + 0x8000, 0x30000, 0, 13, 5, 0x08000 + 5 * 0x30000, lastRow + 0x8000, 0x30000},
    };
    std::vector<uint8_t> reference;
    auto run = [&](auto store, auto bitsTag) {
        using Store = decltype(store);
        constexpr int BITS = decltype(bitsTag)::value;
        using Pixel = typename Store::Pixel;
        for (const Case& c : CASES) {
            for (int colour = 0; colour < 2; ++colour) {
                SCOPED_TRACE(testing::Message()
                             << "block " << Store::kBlock << " bits " << BITS << " u " << std::hex << c.mU
                             << " v " << c.mV << " step " << c.mStepU << std::dec << " count " << c.mCount
                             << " split " << c.mSplit);
                std::vector<Pixel> ground(size_t(c.mCount) + 2);
                for (Pixel& p : ground)
                    p = Pixel(RandomPixel(rng));
                for (SimdLevel level : Levels()) {
                    SetSpanSimdLevel(level);
                    const TexturedKernel<Store, BITS> kernel{texture, colour ? tint : white};
                    std::vector<Pixel> dest = ground;
                    std::array<uint32_t, 2> values{c.mU, c.mV};
                    const std::array<uint32_t, 2> step{c.mStepU, c.mStepV};
                    if (c.mSplit < 0) {
                        kernel.Row(dest.data(), c.mCount, values, step);
                    } else {
                        std::array<uint32_t, 2> second{c.mSecondU, c.mSecondV};
                        const std::array<uint32_t, 2> secondStep{c.mSecondStepU, 0};
                        if (level == SimdLevel::SCALAR) {
                            kernel.Row(dest.data(), c.mSplit, values, step);
                            kernel.Row(dest.data() + c.mSplit, c.mCount - c.mSplit, second, secondStep);
                        } else {
                            ASSERT_TRUE(kernel.PairsRow(c.mSplit, c.mCount - c.mSplit));
                            const TexturedRowJob job =
                                kernel.PairJobOf(dest.data(), c.mSplit, values, c.mCount - c.mSplit, second);
                            kernel.PairRows(&job, 1, step, secondStep);
                        }
                    }
                    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(dest.data()),
                                               reinterpret_cast<uint8_t*>(dest.data() + dest.size()));
                    if (level == SimdLevel::SCALAR)
                        reference = bytes;
                    else
                        ASSERT_EQ(bytes, reference) << Name(level);
                }
            }
        }
    };
    auto eachBits = [&](auto store) {
        run(store, std::integral_constant<int, 0>{});
        run(store, std::integral_constant<int, SPAN_BLEND>{});
        run(store, std::integral_constant<int, SPAN_TINT>{});
        run(store, std::integral_constant<int, SPAN_BLEND | SPAN_TINT>{});
        run(store, std::integral_constant<int, SPAN_SMOOTH>{});
        run(store, std::integral_constant<int, SPAN_BLEND | SPAN_SMOOTH>{});
        run(store, std::integral_constant<int, SPAN_TINT | SPAN_SMOOTH>{});
        run(store, std::integral_constant<int, SPAN_BLEND | SPAN_TINT | SPAN_SMOOTH>{});
    };
    eachBits(StoreArgb8888{});
    eachBits(StoreRgb888{});
    eachBits(StoreRgb565{});
    eachBits(StoreRgb555{});
}

// Rectangles drawn one texel a pixel read their texels in order, several rows in one call: against the scalar
// kernel's spans in every block, with and without blend and tint, at every width about one and two vectors,
// over rows of texels wholly clear, wholly opaque and mixed, and grounds of every value (555's top bit too).
TEST_F(SpanRowsTest, RectanglesOfTexelsInOrderMatchTheScalarKernel)
{
    std::mt19937 rng(61);
    constexpr int W = 41, H = 5;
    std::vector<uint32_t> texels = RandomTexels(rng, size_t(W) * H);
    for (int x = 0; x < W; ++x) {
        texels[size_t(W) + size_t(x)] &= 0x08FFFFFFu;
        texels[size_t(2 * W) + size_t(x)] |= 0xF0000000u;
    }
    const SpanTexture texture{texels.data(), W, int32_t(texels.size())};
    const SpanColor tint{200, 90, 255, 17};
    auto run = [&](auto store, auto bitsTag) {
        using Store = decltype(store);
        constexpr int BITS = decltype(bitsTag)::value;
        using Pixel = typename Store::Pixel;
        for (int width : {1, 3, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40}) {
            for (int colour = 0; colour < 2; ++colour) {
                SCOPED_TRACE(testing::Message()
                             << "block " << Store::kBlock << " bits " << BITS << " width " << width);
                // Rows 0 .. 3 of the texture at column 1, drawn from column 2 of a wider ground.
                const SpanRect rect{2, 1, width, H - 1, 0x1C000, 0x10000, 0x4000, 0x10000};
                constexpr int GW = W + 4;
                std::vector<Pixel> ground(size_t(GW) * H);
                for (Pixel& p : ground)
                    p = Pixel(RandomPixel(rng));
                std::vector<Pixel> reference;
                for (SimdLevel level : Levels()) {
                    SetSpanSimdLevel(level);
                    std::vector<Pixel> dest = ground;
                    TexturedRect<Store, BITS>(rect, dest.data(), uint32_t(GW * sizeof(Pixel)), texture,
                                              colour ? tint : SpanColor{});
                    if (level == SimdLevel::SCALAR)
                        reference = dest;
                    else
                        ASSERT_EQ(dest, reference) << Name(level);
                }
            }
        }
    };
    auto eachBits = [&](auto store) {
        run(store, std::integral_constant<int, 0>{});
        run(store, std::integral_constant<int, SPAN_BLEND>{});
        run(store, std::integral_constant<int, SPAN_TINT>{});
        run(store, std::integral_constant<int, SPAN_BLEND | SPAN_TINT>{});
    };
    eachBits(StoreArgb8888{});
    eachBits(StoreRgb888{});
    eachBits(StoreRgb565{});
    eachBits(StoreRgb555{});
}

// Upright rectangles of nearest texels are drawn row by row without the walk; each must give the pixels of
// its two triangles walked one after the other, at any sub-pixel place (including texel edges that fall on
// pixel centres), scale, corner order, source part and window, hanging over the window's left and top
// edges, onto every format at every level.
TEST_F(SpanRowsTest, UprightNearestRectanglesDrawWhatTheirTrianglesDraw)
{
    std::mt19937 rng(57);
    const int tw = 21, th = 15;
    const std::vector<uint32_t> mixed = RandomTexels(rng, size_t(tw) * th);
    std::vector<uint32_t> opaque = mixed;
    for (uint32_t& t : opaque)
        t |= 0xFF000000u;
    const int formats[] = {TRI_FORMAT_ARGB8888, TRI_FORMAT_RGB888, TRI_FORMAT_RGB565, TRI_FORMAT_RGB555};
    const float scales[] = {1.0f, 1.0f, 1.25f, 0.8f, 2.0f, 0.5f};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int rects = 0, trials = 0;
    for (SimdLevel level : Levels()) {
        SetSpanSimdLevel(level);
        for (int trial = 0; trial < 400; ++trial, ++trials) {
            SCOPED_TRACE(testing::Message() << Name(level) << " trial " << trial);
            const int format = formats[trial % 4];
            const TriTexture texture{trial % 3 ? mixed.data() : opaque.data(), tw, th, trial % 3 != 0};
            const float sx = scales[rng() % 6], sy = rng() % 2 ? sx : scales[rng() % 6];
            // The part of the texture drawn, and its corners relative to its centre, as the matrix blit makes
            // them.
            const int u0 = int(rng() % 6), v0 = int(rng() % 5);
            const int uw = 1 + int(rng() % unsigned(tw - u0)), vh = 1 + int(rng() % unsigned(th - v0));
            // On the grid, on a texel edge at pixel centres, or anywhere.
            const int kind = int(rng() % 3);
            auto place = [&](float base) {
                return kind == 0 ? base : kind == 1 ? base + 0.5f : base + unit(rng);
            };
            // Over the window's corner at the origin, inside a window, over the edges of one far out, where
            // the clipper's points are rounded more coarsely, or over a window's right and bottom edges.
            const int where = int(rng() % 4);
            const float far = where == 2 ? 600.0f : 0.0f;
            const float cx = place(where == 3   ? 24.0f + float(rng() % 10)
                                   : where == 1 ? 6.0f + float(rng() % 20)
                                                : far + float(int(rng() % 12)));
            const float cy = place(where == 3   ? 18.0f + float(rng() % 8)
                                   : where == 1 ? 5.0f + float(rng() % 16)
                                                : float(int(rng() % 10)));
            const float hw = float(uw) / 2 * sx, hh = float(vh) / 2 * sy;
            const float l = cx - hw - 0.5f, r = cx + hw - 0.5f, t = cy - hh - 0.5f, b = cy + hh - 0.5f;
            const float ul = float(u0) / tw, ur = float(u0 + uw) / tw, vt = float(v0) / th,
                        vb = float(v0 + vh) / th;
            std::vector<TriVertex> quad = {
                {l, t, ul, vt, 0}, {r, t, ur, vt, 0}, {l, b, ul, vb, 0}, {r, b, ur, vb, 0}};
            if (rng() % 2)
                std::swap(quad[1], quad[2]);
            const Rect window = where == 0   ? Rect(0, 0, 44, 34)
                                : where == 1 ? Rect(int(rng() % 4), int(rng() % 4), 40, 30)
                                : where == 2 ? Rect(600, 3, 44, 31)
                                             : Rect(2, 1, 30 + int(rng() % 3), 24);
            const Color colour = rng() % 2 ? Color::White : Color(255, 200, 90, 170);
            Surface ground(format, 646, 36, 0x5A5A5A5A);
            for (int y = 0; y < ground.mHeight; ++y)
                for (int x = where == 2 ? 596 : 0; x < (where == 2 ? 646 : 46); ++x)
                    ground.Set(x, y, RandomPixel(rng));
            Surface whole = ground, each = ground;
            SpanRect rect;
            rects += TriRaster::NearestRectOf(window, quad.data(), tw, th, rect);
            TriRaster::DrawStrip(window, colour, quad.data(), 4, &texture, whole.Data(), whole.mPitch, format,
                                 false, false);
            for (int k = 0; k < 2; ++k) {
                int idx[3];
                TriRaster::StripTriangle(k, idx);
                const TriVertex tri[3] = {quad[size_t(idx[0])], quad[size_t(idx[1])], quad[size_t(idx[2])]};
                TriRaster::DrawStrip(window, colour, tri, 3, &texture, each.Data(), each.mPitch, format,
                                     false, false);
            }
            ASSERT_EQ(whole.mBytes, each.mBytes);
        }
    }
    // Most of these take the rows; the edge cases fall back to the walk.
    EXPECT_GT(rects, trials / 4);
    EXPECT_LT(rects, trials);
}

// A quad whose texels run one past its texture's right edge reads, on its last row, one past the texture's
// last texel, which the walk reads as transparent black: it is walked, never read as rows in order.
TEST_F(SpanRowsTest, RectanglesRunningPastTheirTextureAreWalked)
{
    std::mt19937 rng(67);
    const int tw = 8, th = 3;
    const std::vector<uint32_t> texels = RandomTexels(rng, size_t(tw) * th);
    const TriTexture texture{texels.data(), tw, th, true};
    const float u0 = 1.0f / tw, u1 = float(tw + 1) / tw;
    const TriVertex quad[4] = {{1.5f, 0.5f, u0, 0, 0},
                               {1.5f + float(tw), 0.5f, u1, 0, 0},
                               {1.5f, 0.5f + float(th), u0, 1, 0},
                               {1.5f + float(tw), 0.5f + float(th), u1, 1, 0}};
    const Rect window(0, 0, 16, 8);
    SpanRect rect;
    EXPECT_FALSE(TriRaster::NearestRectOf(window, quad, tw, th, rect));
    for (SimdLevel level : Levels()) {
        SetSpanSimdLevel(level);
        Surface whole(TRI_FORMAT_RGB888, 16, 8, 0xFF406080), each = whole;
        TriRaster::DrawStrip(window, Color::White, quad, 4, &texture, whole.Data(), whole.mPitch,
                             TRI_FORMAT_RGB888, false, false);
        for (int k = 0; k < 2; ++k) {
            int idx[3];
            TriRaster::StripTriangle(k, idx);
            const TriVertex tri[3] = {quad[idx[0]], quad[idx[1]], quad[idx[2]]};
            TriRaster::DrawStrip(window, Color::White, tri, 3, &texture, each.Data(), each.mPitch,
                                 TRI_FORMAT_RGB888, false, false);
        }
        EXPECT_EQ(whole.mBytes, each.mBytes) << Name(level);
    }
}

namespace {

// Sprite textures as additive effects have them, each with its drawn columns: a soft disc on clear texels, a
// glow on opaque black, faint texels with a few bright ones on the texture's edges and corners (a pixel's
// four texels reach across a row's end to the next), a texture of random texels, a faint glow, and one clear
// all over.
struct SpriteTexture
{
    int32_t mWidth, mHeight;
    std::vector<uint32_t> mTexels;
    std::vector<uint32_t> mDrawn;

    SpanTexture Plain() const { return SpanTexture{mTexels.data(), mWidth, int32_t(mTexels.size())}; }
    SpanTexture WithColumns() const
    {
        SpanTexture t = Plain();
        t.mDrawn = mDrawn.data();
        return t;
    }
};

std::vector<SpriteTexture> SpriteTextures(std::mt19937& rng)
{
    std::vector<SpriteTexture> out;
    auto make = [&](int32_t w, int32_t h, auto&& texel) {
        SpriteTexture t{w, h, std::vector<uint32_t>(size_t(w) * size_t(h)), {}};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                t.mTexels[size_t(y) * size_t(w) + size_t(x)] = texel(x, y);
        t.mDrawn.resize(DrawnColumnWords(w, h));
        MakeDrawnColumns(t.mTexels.data(), w, h, t.mDrawn.data());
        out.push_back(std::move(t));
    };
    auto fall = [](int32_t x, int32_t y, double cx, double cy, double r) {
        return std::max(0.0, 1.0 - std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r);
    };
    make(32, 28, [&](int32_t x, int32_t y) {
        const uint32_t a = uint32_t(255 * fall(x, y, 16, 14, 13));
        return a << 24 | 0xFFE0A0u;
    });
    make(24, 24, [&](int32_t x, int32_t y) {
        const uint32_t c = uint32_t(255 * fall(x, y, 11, 13, 9) * fall(x, y, 11, 13, 9));
        return 0xFF000000u | c << 16 | c / 2 << 8 | c / 4;
    });
    make(19, 13, [&](int32_t x, int32_t) {
        const bool edge = (x == 0 || x == 18) && rng() % 3 == 0;
        const uint32_t a = edge ? 128 + rng() % 128 : rng() % 6;
        return a << 24 | (edge ? 0xFFFFFFu : (rng() & 0x3F3F3F));
    });
    make(13, 11, [&](int32_t, int32_t) { return RandomPixel(rng); });
    // A faint glow whose strengths climb from 0 to 12 across it: which of them add depends on the tint.
    make(20, 16, [&](int32_t x, int32_t y) {
        const uint32_t c = uint32_t(13 * fall(x, y, 10, 8, 8));
        return 0xFF000000u | c << 16 | (c * 3 / 4) << 8 | c;
    });
    make(9, 7, [](int32_t, int32_t) { return 0u; });
    return out;
}

} // namespace

// Additive bilinear sprites drawn with their textures' drawn columns, which let the rows pass over pixels that
// add nothing, against the same sprites without them and the scalar kernel's pixels: upright quads shrunk far
// or grown, at whole and odd corners, turned ones, sprites reading a few texels past the texture's edges,
// faint tints (whose alpha leaves only the brightest texels adding anything), tints with no alpha or no
// colour, and the sample untinted, on grounds near white and at random, at every level.
TEST_F(SpanRowsTest, AdditiveSpritesPassOverOnlyPixelsThatAddNothing)
{
    std::mt19937 rng(71);
    const std::vector<SpriteTexture> textures = SpriteTextures(rng);
    static const int32_t ALPHAS[] = {0, 1, 2, 3, 5, 8, 13, 20, 40, 100, 255};
    static const double SCALES[] = {0.08, 0.15, 0.3, 0.5, 0.77, 1.0, 1.6, 2.5};
    auto sub = [&](int range) { return double(rng() % (range * 16)) / 16.0; };
    for (int round = 0; round < 900; ++round) {
        const SpriteTexture& t = textures[size_t(round) % textures.size()];
        const int kind = round / int(textures.size()) % 4;
        const double scale = SCALES[rng() % 8];
        const double w = t.mWidth * scale, h = t.mHeight * scale;
        // Texture positions mostly on the texture, now and then up to two texels past its edges.
        const bool past = rng() % 4 == 0;
        const double u0 = past ? sub(4) - 2 : 0, v0 = past ? sub(4) - 2 : 0;
        const double u1 = past ? t.mWidth + sub(4) - 2 : t.mWidth, v1 = past ? t.mHeight + sub(4) - 2 : t.mHeight;
        const double x0 = kind == 0 ? std::floor(sub(40)) - 4 : sub(40) - 4, y0 = sub(30) - 4;
        SpanVertex q[4] = {Vtx(x0, y0, 0, u0, v0), Vtx(x0 + w, y0, 0, u1, v0), Vtx(x0, y0 + h, 0, u0, v1),
                           Vtx(x0 + w, y0 + h, 0, u1, v1)};
        if (kind == 3) {
            const double a = double(rng() % 628) / 100.0, cx = x0 + w / 2, cy = y0 + h / 2;
            for (SpanVertex& v : q) {
                const double dx = v.mX / 65536.0 - cx, dy = v.mY / 65536.0 - cy;
                v.mX = Fx(cx + dx * std::cos(a) - dy * std::sin(a));
                v.mY = Fx(cy + dx * std::sin(a) + dy * std::cos(a));
            }
        }
        const bool tinted = rng() % 5 != 0;
        auto channel = [&] { return rng() % 6 == 0 ? 0 : int32_t(rng() % 256); };
        const SpanColor tint{ALPHAS[rng() % 11], channel(), channel(), rng() % 3 == 0 ? 255 : channel()};
        const bool diagonal = rng() % 2;
        const SpanVertex first[3] = {q[diagonal ? 2 : 0], q[diagonal ? 0 : 1], q[diagonal ? 3 : 2]};
        const SpanVertex second[3] = {q[diagonal ? 0 : 1], q[diagonal ? 1 : 3], q[diagonal ? 3 : 2]};
        Surface ground(TRI_FORMAT_ADD888, 64, 48, 0, 4);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ground.Set(x, y, round % 3 == 0 ? 0xFFF8F8F8u - (rng() & 0x070707) : RandomPixel(rng));
        const SpanClip clip = round % 5 == 4 ? SpanClip{3, 2, 57, 41} : SpanClip{0, 0, 63, 47};
        SCOPED_TRACE(testing::Message() << "round " << round << " texture " << round % textures.size() << " kind "
                                        << kind << " scale " << scale << " tint " << tinted << " alpha "
                                        << tint.mAlpha);
        std::vector<uint8_t> reference;
        for (SimdLevel level : Levels()) {
            SCOPED_TRACE(Name(level));
            SetSpanSimdLevel(level);
            for (const SpanTexture& texture : {t.Plain(), t.WithColumns()}) {
                SCOPED_TRACE(texture.mDrawn ? "with drawn columns" : "without");
                Surface pair = ground, alone = ground;
                TriRaster::DrawTrianglePair(first, second, pair.Data(), pair.mPitch, texture, tint, TRI_FORMAT_ADD888,
                                            1, 1, 0, tinted, 1, clip);
                for (const SpanVertex* tri : {first, second})
                    TriRaster::DrawTriangle(tri, alone.Data(), alone.mPitch, texture, tint, TRI_FORMAT_ADD888, 1, 1,
                                            0, tinted, 1, clip);
                if (reference.empty())
                    reference = pair.mBytes;
                ASSERT_EQ(pair.mBytes, reference);
                ASSERT_EQ(alone.mBytes, reference);
            }
        }
    }
}

// The drawn columns of a few pairs of rows at a few levels: the least and greatest column that a sample there
// reads a texel of the level's strength from, a column of -1 or of the width standing for the neighbouring
// rows' ends; and the level a draw's colour asks for.
TEST_F(SpanRowsTest, DrawnColumnsBoundTheTexelsStrongEnough)
{
    const uint32_t texels[3 * 5] = {0x00FFFFFFu, 0x10FFFFFFu, 0x80FF0000u, 0xFF000000u, 0xFF000001u,
                                    0xFF808080u, 0, 0, 0, 0x02FFFFFFu,
                                    0, 0, 0, 0, 0};
    std::vector<uint32_t> drawn(DrawnColumnWords(5, 3));
    ASSERT_EQ(drawn.size(), size_t(8 * DRAWN_LEVELS));
    MakeDrawnColumns(texels, 5, 3, drawn.data());
    // Strengths: row 0 is 0, 15, 127, 0, 0; row 1 is 127, 0, 0, 0, 1; row 2 has none. Row 1 starts with a
    // strong texel, which a sample at column 4 of rows 0 and -1 reads; it ends with a weak one, which those at
    // column -1 of rows 1 and 2 read.
    const struct
    {
        int mTop, mLevel, mFirst, mLast; // none where first > last
    } CASES[] = {{-2, 0, 1, 0}, {-1, 0, 1, 5}, {0, 0, 0, 5}, {1, 0, -1, 4}, {2, 0, -1, -1}, {3, 0, 1, 0},
                 {0, 4, 0, 5},  {1, 4, 0, 0},  {-1, 4, 2, 5}, {0, 7, 1, 0}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(testing::Message() << "rows from " << c.mTop << " level " << c.mLevel);
        const uint32_t word = drawn[size_t((c.mTop + 2) * DRAWN_LEVELS + c.mLevel)];
        if (c.mFirst > c.mLast) {
            EXPECT_GT(DrawnFirst(word), DrawnLast(word));
        } else {
            EXPECT_EQ(DrawnFirst(word), c.mFirst);
            EXPECT_EQ(DrawnLast(word), c.mLast);
        }
    }
    // The bounding words: the columns and rows of all the words of a level at once, and none at level 7.
    const struct
    {
        int mLevel, mFirst, mLast, mTop, mBottom;
    } BOXES[] = {{0, -1, 5, -1, 2}, {4, 0, 5, -1, 1}, {7, 1, 0, 1, 0}};
    for (const auto& b : BOXES) {
        SCOPED_TRACE(testing::Message() << "bounds of level " << b.mLevel);
        const uint32_t* box = drawn.data() + DrawnBoxAt(3, b.mLevel);
        if (b.mFirst > b.mLast) {
            EXPECT_GT(DrawnFirst(box[0]), DrawnLast(box[0]));
            EXPECT_GT(DrawnFirstRow(box[1]), DrawnLastRow(box[1]));
        } else {
            EXPECT_EQ(DrawnFirst(box[0]), b.mFirst);
            EXPECT_EQ(DrawnLast(box[0]), b.mLast);
            EXPECT_EQ(DrawnFirstRow(box[1]), b.mTop);
            EXPECT_EQ(DrawnLastRow(box[1]), b.mBottom);
        }
    }
    EXPECT_EQ(DrawnColumnWords(DRAWN_MOST_WIDTH + 1, 4), 0u);
    // Untinted, every texel of any strength adds; a tint of alpha 20 at full colour needs 14 (level 3),
    // alpha 2 needs 129 (level 7), alpha 1 or no colour nothing at all.
    EXPECT_EQ(DrawnLevel(false, 0, 0, 0, 0), 0);
    EXPECT_EQ(DrawnLevel(true, 255, 255, 255, 255), 1);
    EXPECT_EQ(DrawnLevel(true, 20, 255, 255, 255), 3);
    EXPECT_EQ(DrawnLevel(true, 20, 0, 64, 0), 5);
    EXPECT_EQ(DrawnLevel(true, 2, 255, 255, 255), 7);
    EXPECT_EQ(DrawnLevel(true, 1, 255, 255, 255), -1);
    EXPECT_EQ(DrawnLevel(true, 255, 0, 0, 0), -1);
}
