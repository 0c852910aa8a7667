#include "raster/SpanRows.h"
#include "RasterTestUtil.h"
#include "raster/PixelStores.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
                    codes[i] = pick == 0 ? SPAN_CODE_SKIP : pick == 1 ? SPAN_CODE_OPAQUE : uint8_t(rng() % 240);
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
    std::vector<uint32_t> texels(13 * 11);
    for (uint32_t& t : texels)
        t = RandomPixel(rng);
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
