// A strip of four vertices, a sprite's quad, against its two triangles drawn one at a time: the quad takes its own
// road when it lies inside the window, the triangles the general walk.
#include "RasterTestUtil.h"
#include "raster/DrawnColumns.h"
#include "raster/SpanRows.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace Lumo;
using namespace RasterTest;

namespace {

class TriRasterQuad : public ::testing::Test
{
protected:
    void SetUp() override { TriRaster::InitSpanTable(); }
    void TearDown() override { Raster::SetSpanSimdLevel(Raster::BestSpanSimdLevel()); }
};

// A texture of w x h texels: a soft blob with clear borders (whose drawn columns let additive rows pass over its
// edges), or random texels of every alpha.
struct QuadTexture
{
    std::vector<uint32_t> mTexels;
    std::vector<uint32_t> mDrawn;
    TriTexture mTexture;

    QuadTexture(std::mt19937& rng, int w, int h, bool blob, bool alpha)
    {
        mTexels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t a = 255;
                if (blob) {
                    const float dx = (float(x) + 0.5f) / float(w) - 0.5f, dy = (float(y) + 0.5f) / float(h) - 0.5f;
                    const float fall = 1.0f - 2.2f * std::sqrt(dx * dx + dy * dy);
                    a = fall <= 0.0f ? 0u : uint32_t(std::min(255.0f, fall * 300.0f));
                } else if (alpha) {
                    static const uint32_t ALPHAS[] = {0, 1, 8, 9, 239, 240, 255};
                    a = rng() % 2 ? ALPHAS[rng() % 7] : rng() & 0xFF;
                }
                const uint32_t rgb = a == 0 ? 0u : uint32_t(rng()) & 0xFFFFFF;
                mTexels[size_t(y) * size_t(w) + size_t(x)] = a << 24 | rgb;
            }
        mDrawn.resize(Raster::DrawnColumnWords(w, h));
        Raster::MakeDrawnColumns(mTexels.data(), w, h, mDrawn.data());
        mTexture = TriTexture{mTexels.data(), w, h, alpha || blob, blob ? mDrawn.data() : nullptr};
    }
};

// A random parallelogram of four strip vertices (0 and 3 opposite), tiny to large, upright or turned, on whole
// pixels, pixel centres, sixteenths or anywhere; its texture positions the whole texture, a part of it, flipped
// or reaching past it. Now and then a corner is moved off, so the quad is no parallelogram.
std::vector<TriVertex> RandomQuad(std::mt19937& rng, float fieldW, float fieldH)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    static const float SIZES[] = {0.4f, 1.5f, 3.0f, 7.0f, 16.0f, 33.0f, 70.0f};
    const float w = SIZES[rng() % 7] * (0.5f + unit(rng)), h = rng() % 3 ? w * (0.5f + unit(rng)) : w;
    const int kind = int(rng() % 4);
    auto snap = [&](float v) {
        switch (kind) {
        case 0:
            return std::round(v);
        case 1:
            return std::floor(v) + 0.5f;
        case 2:
            return std::round(v * 16.0f) / 16.0f;
        default:
            return v;
        }
    };
    const float angle = rng() % 2 ? 0.0f : rng() % 4 == 0 ? float(rng() % 4) * 1.5707964f : unit(rng) * 6.2831855f;
    const float c = std::cos(angle), s = std::sin(angle);
    const float cx = fieldW * (unit(rng) * 1.1f - 0.05f), cy = fieldH * (unit(rng) * 1.1f - 0.05f);
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    switch (rng() % 4) {
    case 1:
        u0 = unit(rng) * 0.5f, v0 = unit(rng) * 0.5f, u1 = u0 + 0.1f + unit(rng) * 0.5f, v1 = v0 + 0.1f + unit(rng) * 0.5f;
        break;
    case 2:
        std::swap(u0, u1);
        if (rng() % 2)
            std::swap(v0, v1);
        break;
    case 3:
        u0 = -0.2f, v0 = -0.1f, u1 = 1.3f, v1 = 1.2f;
        break;
    default:
        break;
    }
    const float px[4] = {-w / 2, w / 2, -w / 2, w / 2}, py[4] = {-h / 2, -h / 2, h / 2, h / 2};
    const float us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    std::vector<TriVertex> quad(4);
    for (int k = 0; k < 4; ++k)
        quad[size_t(k)] = TriVertex{snap(cx + px[k] * c - py[k] * s), snap(cy + px[k] * s + py[k] * c), us[k], vs[k], 0};
    if (rng() % 10 == 0)
        quad[size_t(rng() % 4)].mX += unit(rng) * 3.0f - 1.5f;
    // Half of the strips run their corners down first, as a sprite turned a quarter does.
    if (rng() % 2)
        std::swap(quad[1], quad[2]);
    return quad;
}

} // namespace

// Thousands of random quads through every filter, blend, tint and destination format, windows and scissors cutting
// them or not, at every SIMD level of the rows: the strip gives exactly the pixels of its two triangles drawn one
// after the other.
TEST_F(TriRasterQuad, QuadsDrawWhatTheirTwoTrianglesDrawOneAtATime)
{
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2})
        if (int(level) <= int(Raster::BestSpanSimdLevel()))
            levels.push_back(level);
    constexpr int FIELD_W = 120, FIELD_H = 100;
    for (SimdLevel level : levels) {
        SCOPED_TRACE(int(level));
        Raster::SetSpanSimdLevel(level);
        std::mt19937 rng(1207);
        for (int trial = 0; trial < 2500; ++trial) {
            SCOPED_TRACE(trial);
            static const int SIDES[] = {1, 3, 8, 16, 32, 64};
            const bool blob = rng() % 2 != 0;
            const QuadTexture texture(rng, SIDES[rng() % 6], SIDES[rng() % 6], blob, rng() % 3 != 0);
            const std::vector<TriVertex> quad = RandomQuad(rng, FIELD_W, FIELD_H);
            const int format = blob && rng() % 2 ? TRI_FORMAT_ADD888 : ALL_FORMATS[rng() % 5];
            const bool smooth = rng() % 2 != 0;
            static const Color COLORS[] = {Color::White, Color(255, 200, 100, 180), Color(40, 255, 90, 24),
                                           Color(255, 255, 255, 120)};
            const Color color = COLORS[rng() % 4];
            // The window mostly holds the quad whole; now and then its edges or a scissor cut it.
            Rect window(0, 0, FIELD_W, FIELD_H);
            if (rng() % 4 == 0) {
                const int x = int(rng() % 30), y = int(rng() % 30);
                window = Rect(x, y, 10 + int(rng() % uint32_t(FIELD_W - 10 - x)), 10 + int(rng() % uint32_t(FIELD_H - 10 - y)));
            }
            const bool wholeWindow = rng() % 2 != 0;
            Rect scissorRect(int(rng() % FIELD_W) - 10, int(rng() % FIELD_H) - 10, int(rng() % 90), int(rng() % 80));
            const Rect* scissor = rng() % 3 == 0 ? &scissorRect : nullptr;
            Surface ground(format, FIELD_W + 2, FIELD_H + 2, 0);
            for (int y = 0; y < ground.mHeight; ++y)
                for (int x = 0; x < ground.mWidth; ++x)
                    ground.Set(x, y, uint32_t(rng()));
            Surface whole = ground, alone = ground;
            TriRaster::DrawStrip(window, color, quad.data(), 4, &texture.mTexture, whole.Data(), whole.mPitch, format,
                                 smooth, false, wholeWindow, scissor);
            for (int k = 0; k < 2; ++k) {
                int idx[3];
                TriRaster::StripTriangle(k, idx);
                const TriVertex tri[3] = {quad[size_t(idx[0])], quad[size_t(idx[1])], quad[size_t(idx[2])]};
                TriRaster::DrawStrip(window, color, tri, 3, &texture.mTexture, alone.Data(), alone.mPitch, format,
                                     smooth, false, wholeWindow, scissor);
            }
            const auto parted = std::mismatch(whole.mBytes.begin(), whole.mBytes.end(), alone.mBytes.begin());
            ASSERT_TRUE(parted.first == whole.mBytes.end())
                << "pixel " << (parted.first - whole.mBytes.begin()) % whole.mPitch / BytesPerPixel(format) << ", "
                << (parted.first - whole.mBytes.begin()) / whole.mPitch << " of format " << std::hex << format;
        }
    }
}

// The quad's corners are converted without doubles: every float, the edges of the 16.16 range, infinities and NaNs
// among them, gives what the double conversion gives.
TEST_F(TriRasterQuad, CornersConvertAsThroughDoubles)
{
    auto viaDouble = [](float f) { return TriRaster::ToFixedInt(static_cast<double>(f) * 65536.0); };
    const float EDGES[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 1.1754942e-38f, 1.0f / 65536.0f, 0.99999994f / 65536.0f,
                           32767.998f, 32767.99998f, 32768.0f, -32768.0f, -32768.004f, -32767.998f, 1e10f, -1e10f,
                           3.4028235e38f, -3.4028235e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float f : EDGES)
        EXPECT_EQ(TriRaster::ToFixed(f), viaDouble(f)) << f;
    std::mt19937 rng(5);
    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern, and values near the range's ends.
        const float f = i % 2 ? std::bit_cast<float>(uint32_t(rng())) : (float(int32_t(rng())) + float(rng() % 4096) / 4096.0f) / 65536.0f;
        ASSERT_EQ(TriRaster::ToFixed(f), viaDouble(f)) << f;
    }
}
