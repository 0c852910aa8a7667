/*
 * Checks how TriRaster::DrawStrip turns a vertex strip into pixels: it splits the strip into
 * triangles, clips them to the window, draws what is left as a fan, and picks the drawing routine
 * from tint, smoothing, vertex colours and texture. Many tests draw the same shape in two ways,
 * such as clipped and unclipped or whole and triangle by triangle, and demand equal pixels, so
 * they need no stored pictures. Coverage tests blend a half-transparent colour, so that a pixel
 * drawn twice differs from one drawn once. The fixture fills the span table first, since a draw
 * with an empty table leaves the surface untouched.
 */
#include "raster/TriRaster.h"
#include "RasterTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace Lumo;
using namespace RasterTest;

namespace {

class TriStrip : public ::testing::Test
{
protected:
    void SetUp() override { TriRaster::InitSpanTable(); }
};

// The default colour is black at alpha 128, the one value for which Layers::At can tell one draw
// from two. Tests that count layers must keep it.
TriVertex TV(float x, float y, uint32_t color = 0x80000000, float u = 0.0f, float v = 0.0f)
{
    return TriVertex{x, y, u, v, color};
}

// Black at alpha 128 over white RGB888: one draw gives 0x7e, a second 0x3e, so doubles show.
struct Layers
{
    Surface mSurface;
    explicit Layers(int size) : mSurface(TRI_FORMAT_RGB888, size, size, 0xFFFFFFFF) {}
    void Strip(const std::vector<TriVertex>& v, const Rect& clip)
    {
        // White as the strip colour adds no tint, and with no texture the vertex colours alone
        // decide the result, so the flag that turns them on has to stay true.
        TriRaster::DrawStrip(clip, Color::White, v.data(), static_cast<int>(v.size()), nullptr,
                             mSurface.Data(), mSurface.mPitch, TRI_FORMAT_RGB888, false, true);
    }
    // Gives the number of draws that reached a pixel: 0, 1, or 2 for anything darker than a single
    // draw. Three or more draws also read as 2, so tests must not rely on higher counts.
    int At(int x, int y) const
    {
        const uint32_t p = mSurface.Get(x, y);
        return p == 0xFFFFFFFF ? 0 : p == 0xFF7E7E7E ? 1 : 2;
    }
};

TEST_F(TriStrip, TrianglesAlternateTheirWinding)
{
    // Odd triangles swap their last two corners: k = 1 gives 1, 3, 2 instead of 1, 2, 3. Without
    // the swap each second triangle would turn the other way round.
    const int expected[3][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}};
    for (int k = 0; k < 3; ++k) {
        int idx[3];
        TriRaster::StripTriangle(k, idx);
        EXPECT_EQ(idx[0], expected[k][0]);
        EXPECT_EQ(idx[1], expected[k][1]);
        EXPECT_EQ(idx[2], expected[k][2]);
    }
    // A zigzag strip of five vertices covers its three triangles, each pixel once.
    const std::vector<TriVertex> strip = {TV(0, 0), TV(0, 10), TV(10, 0), TV(10, 10), TV(20, 0)};
    // Larger than the strip, which ends at x = 20, so clipping plays no part in this comparison.
    const Rect window(0, 0, 24, 24);
    Layers all(24);
    all.Strip(strip, window);
    // Draws the same three triangles as separate strips of three, to show that the strip walk adds
    // and drops nothing at shared edges.
    Layers each(24);
    for (int k = 0; k < 3; ++k) {
        int idx[3];
        TriRaster::StripTriangle(k, idx);
        each.Strip({strip[idx[0]], strip[idx[1]], strip[idx[2]]}, window);
    }
    int covered = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            ASSERT_LE(all.At(x, y), 1) << x << "," << y;
            ASSERT_EQ(all.At(x, y), each.At(x, y)) << x << "," << y;
            covered += all.At(x, y);
        }
    }
    // The first triangle holds the pixels with x + y < 10, that is 10 + 9 + ... + 1 = 55. The
    // second fills the rest of the 10 x 10 square, 100 - 55 = 45, and the third repeats the first
    // shape.
    EXPECT_EQ(covered, 55 + 45 + 55);
}

TEST_F(TriStrip, FewerThanThreeVerticesDrawNothing)
{
    Layers l(8);
    // The first triangle would need a third vertex, so a count of two has to end before any vertex
    // past the list is read.
    const std::vector<TriVertex> two = {TV(0, 0), TV(8, 0)};
    l.Strip(two, Rect(0, 0, 8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(l.At(x, y), 0);
}

TEST_F(TriStrip, FullWindowQuadLeavesTheLastColumnAndRow)
{
    Layers l(12);
    // The quad reaches half a pixel beyond the window on each side. A window ten wide from 0 has
    // its far border at 9, and pixels on a right or bottom edge are left out, so columns and rows
    // 0 to 8 are drawn.
    l.Strip({TV(-0.5f, -0.5f), TV(9.5f, -0.5f), TV(-0.5f, 9.5f), TV(9.5f, 9.5f)}, Rect(0, 0, 10, 10));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(l.At(x, y), (x <= 8 && y <= 8) ? 1 : 0) << x << "," << y;
}

TEST_F(TriStrip, ClipPolygonCases)
{
    // One pool serves all the cases, so each call has to start its count of used vertices afresh;
    // otherwise the bound checked below would break after a few cases.
    TriRaster::ClipPool pool;
    // The list holds pointers, either to the caller's own vertices or to new ones in the pool.
    // Both must stay alive while the list is read.
    const TriVertex* out[TriRaster::POINT_LIST_SIZE];
    struct Case
    {
        const char* name;
        TriVertex a, b, c;
        int count;
    } cases[] = {
        {"inside", TV(1, 1), TV(8, 2), TV(3, 8), 3},
        {"outside", TV(-5, 1), TV(-1, 2), TV(-3, 8), 0},
        {"one corner cut", TV(-3, -3), TV(8, 1), TV(1, 8), 5},
        {"three corners cut", TV(2, -7), TV(11, 4), TV(-1, 11), 7},
        {"vertex on the border", TV(0, 5), TV(5, 2), TV(5, 8), 3},
        {"edge ending on the border", TV(-3, 5), TV(0, 2), TV(5, 5), 4},
    };
    for (const Case& c : cases) {
        // The four borders are inclusive. Cutting one corner at a border replaces it by two points
        // and so adds one vertex: three corners cut meets all four borders once, 3 + 4 = 7.
        const int n = TriRaster::ClipPolygon(pool, &c.a, &c.b, &c.c, out, 0, 9, 0, 9);
        // ASSERT and not EXPECT, because a wrong count would make the loop below read entries of
        // the list that were not set.
        ASSERT_EQ(n, c.count) << c.name;
        // Each of the four borders makes at most two new vertices for a convex polygon, 4 x 2 = 8.
        EXPECT_LE(pool.mUsed, 8) << c.name;
        // Intersections are interpolated, not snapped: they may miss the border by a rounding step.
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(out[i]->mX, -1e-5f) << c.name;
            EXPECT_LE(out[i]->mX, 9.00001f) << c.name;
            EXPECT_GE(out[i]->mY, -1e-5f) << c.name;
            EXPECT_LE(out[i]->mY, 9.00001f) << c.name;
        }
    }
    // Untouched vertices pass through as they are; a border vertex stays itself.
    const TriVertex a = TV(0, 5), b = TV(5, 2), c = TV(5, 8);
    // Compared by address, not by value: a vertex at exactly x = 0 counts as inside and must not
    // be replaced by a copy.
    ASSERT_EQ(TriRaster::ClipPolygon(pool, &a, &b, &c, out, 0, 9, 0, 9), 3);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
    EXPECT_EQ(out[2], &c);
    // An edge from outside to exactly the border makes a second vertex at the same place.
    const TriVertex d = TV(-3, 5), e = TV(0, 2), f = TV(5, 5);
    // The edge from d to e gives an intersection at (0, 2), then e itself follows, then f, then
    // the crossing of the edge from f back to d: four entries. Drawing must therefore cope with
    // two vertices at one place.
    ASSERT_EQ(TriRaster::ClipPolygon(pool, &d, &e, &f, out, 0, 9, 0, 9), 4);
    EXPECT_EQ(out[0]->mX, 0.0f);
    EXPECT_EQ(out[0]->mY, 2.0f);
    EXPECT_EQ(out[1], &e);
    // Two finite vertices further apart than the float range still cut the border at finite points.
    const TriVertex g = TV(-3e38f, 4), h = TV(3e38f, 4), k = TV(0, -3e38f);
    // The difference 3e38 - (-3e38) = 6e38 is above the largest float, about 3.4e38. A plain float
    // subtraction would give infinity and spoil the interpolation factor.
    const int n = TriRaster::ClipPolygon(pool, &g, &h, &k, out, 0, 9, 0, 9);
    ASSERT_GE(n, 3);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(out[i]->mX) && std::isfinite(out[i]->mY)) << i;
        EXPECT_GE(out[i]->mX, -1e-5f) << i;
        EXPECT_LE(out[i]->mX, 9.00001f) << i;
    }
}

TEST_F(TriStrip, IntersectionsInterpolateEverythingFromTheOutside)
{
    TriRaster::ClipPool pool;
    const TriVertex outside{-2.0f, 0.0f, 0.0f, 1.0f, 0x00FF0000};
    const TriVertex inside{2.0f, 4.0f, 1.0f, 0.0f, 0xFF0000FF};
    // The border x = 0 lies at (0 + 2) / (2 + 2) = 0.5 of the way from the outside vertex, so y is
    // 0 + 0.5 x 4 = 2. The outside vertex comes first in the call, which gives a shared edge the
    // same rounding whichever triangle it is clipped for.
    const TriVertex* p = TriRaster::LerpVertexByX(pool, outside, inside, 0.0f);
    EXPECT_EQ(pool.mUsed, 1);
    EXPECT_FLOAT_EQ(p->mX, 0.0f);
    EXPECT_FLOAT_EQ(p->mY, 2.0f);
    EXPECT_FLOAT_EQ(p->mU, 0.5f);
    EXPECT_FLOAT_EQ(p->mV, 0.5f);
    // 0 + 0.5 x 255 = 127.5 truncates to 127; 255 + 0.5 x -255 = 127.5 likewise.
    EXPECT_EQ(p->mColor, 0x7F7F007Fu);
}

TEST_F(TriStrip, CornerCutPolygonIsDrawnAsAFanWithoutDoubles)
{
    // The triangle of the "three corners cut" case, which becomes a polygon of seven points in the
    // ten-wide window and so a fan of five triangles.
    const std::vector<TriVertex> tri = {TV(2, -7), TV(11, 4), TV(-1, 11)};
    Layers clipped(16);
    clipped.Strip(tri, Rect(0, 0, 10, 10));
    Layers whole(16);
    whole.Strip(tri, Rect(0, 0, 16, 16));
    int differ = 0, covered = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_LE(clipped.At(x, y), 1) << x << "," << y;
            // Columns and rows from 9 on lie outside what the small window draws, so the two
            // surfaces are compared only up to 8.
            if (x > 8 || y > 8) {
                ASSERT_EQ(clipped.At(x, y), 0) << x << "," << y;
                continue;
            }
            covered += clipped.At(x, y);
            differ += clipped.At(x, y) != whole.At(x, y);
        }
    }
    // Keeps the comparison from passing on two nearly empty surfaces.
    EXPECT_GT(covered, 50);
    EXPECT_EQ(differ, 0);
}

// Both triangles of a quad clip their shared diagonal to the same point, so clipping opens no crack.
TEST_F(TriStrip, ClippedQuadsMatchTheUnclippedDrawInsideTheWindow)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> pos(-12.0f, 36.0f);
    const Rect window(4, 5, 17, 15);
    for (int trial = 0; trial < 200; ++trial) {
        const std::vector<TriVertex> quad = {TV(pos(rng), pos(rng)), TV(pos(rng), pos(rng)),
                                             TV(pos(rng), pos(rng)), TV(pos(rng), pos(rng))};
        // Random corners can fold the quad so that its two triangles really overlap. Doubles are
        // therefore allowed here, as long as the clipped draw has them at the same pixels as the
        // whole one.
        Layers clipped(40), whole(40);
        clipped.Strip(quad, window);
        whole.Strip(quad, Rect(0, 0, 40, 40));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The window starts at (4, 5) and is 17 by 15, so it draws columns 4 to 19 and
                // rows 5 to 18; its last column and row stay empty.
                const bool drawable = x >= window.mX && x < window.mX + window.mWidth - 1 && y >= window.mY &&
                                      y < window.mY + window.mHeight - 1;
                ASSERT_EQ(clipped.At(x, y), drawable ? whole.At(x, y) : 0)
                    << x << "," << y << " trial " << trial;
            }
        }
    }
}

// A scissor keeps the pixels inside it exactly as the draw without it gives them, and writes none outside:
// textured strips, nearest and bilinear, upright rectangles (drawn as rows of texels) and turned ones, crossing
// the window's edges or not, over tiles of the window.
TEST_F(TriStrip, ScissoredStripsDrawTheirPixelsAsWithoutTheScissor)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-6.0f, 46.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<uint32_t> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint32_t>(rng());
    const TriTexture texture{texels.data(), 16, 16, true};
    const Rect window(0, 0, 40, 40);
    for (int trial = 0; trial < 300; ++trial) {
        // Remainders by 3, 2, 5 and 4 switch shape, filter, vertex colours and tint on separate
        // cycles, so the trials run through many mixtures of them.
        const bool upright = trial % 3 == 0;
        const bool smooth = trial % 2 == 1;
        std::vector<TriVertex> quad;
        if (upright) {
            // A whole-pixel offset rectangle, one texel a pixel: the rows-of-texels road.
            const float x = std::floor(pos(rng)) - 0.5f, y = std::floor(pos(rng)) - 0.5f;
            // The corners run left column first, then right. Sixteen pixels span the whole
            // 16-texel texture, so the step is exactly one texel each way.
            quad = {TV(x, y, 0xC0FFFFFF, 0, 0), TV(x, y + 16, 0xC0FFFFFF, 0, 1), TV(x + 16, y, 0xC0FFFFFF, 1, 0),
                    TV(x + 16, y + 16, 0xC0FFFFFF, 1, 1)};
        } else {
            for (int i = 0; i < 4; ++i)
                quad.push_back(TV(pos(rng), pos(rng), 0xFF000000u | static_cast<uint32_t>(rng() & 0xFFFFFF), unit(rng), unit(rng)));
        }
        const bool vertexColors = !upright && trial % 5 == 1;
        const Color tint = trial % 4 == 2 ? Color(200, 100, 50, 160) : Color::White;
        Surface whole(TRI_FORMAT_RGB888, 40, 40, 0xFF336699);
        TriRaster::DrawStrip(window, tint, quad.data(), 4, &texture, whole.Data(), whole.mPitch, TRI_FORMAT_RGB888,
                             smooth, vertexColors, true);
        Surface cut(TRI_FORMAT_RGB888, 40, 40, 0xFF336699);
        for (int ty = 0; ty < 40; ty += 16)
            for (int tx = 0; tx < 40; tx += 16) {
                // Tiles start at 0, 16 and 32, and the last is cut to 40 - 32 = 8. They cover the
                // surface once with no overlap, so the tiled picture has to equal the single draw.
                const Rect scissor(tx, ty, std::min(16, 40 - tx), std::min(16, 40 - ty));
                // The window stays the full one in each call. Passing the tile as the window would
                // clip the geometry and drop the last column and row of the tile.
                TriRaster::DrawStrip(window, tint, quad.data(), 4, &texture, cut.Data(), cut.mPitch,
                                     TRI_FORMAT_RGB888, smooth, vertexColors, true, &scissor);
            }
        Surface inner(TRI_FORMAT_RGB888, 40, 40, 0xFF336699);
        const Rect middle(9, 7, 13, 21);
        TriRaster::DrawStrip(window, tint, quad.data(), 4, &texture, inner.Data(), inner.mPitch, TRI_FORMAT_RGB888,
                             smooth, vertexColors, true, &middle);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(cut.Get(x, y), whole.Get(x, y)) << x << "," << y << " trial " << trial;
                // The scissor keeps its last column and row, unlike the window: 9 + 13 = 22 makes
                // column 21 the last one drawn, and 7 + 21 = 28 makes row 27 the last.
                const bool in = x >= 9 && x < 22 && y >= 7 && y < 28;
                ASSERT_EQ(inner.Get(x, y), in ? whole.Get(x, y) : 0xFF336699u) << x << "," << y << " trial " << trial;
            }
    }
}

TEST_F(TriStrip, FeatureSelection)
{
    std::vector<uint32_t> opaque(4 * 2, 0xFFFFFFFF);
    TriTexture texture{opaque.data(), 4, 2, false};
    // Draws an 8 x 8 quad on a fresh surface and returns one pixel. The 4 x 2 texture is stretched
    // over it, half a texel a pixel across and a quarter down, so pixel (3, 7) reads at column 1.5
    // and row 1.75, beyond the start of the last row.
    auto draw = [&](const Color& color, bool smooth, bool vertexColors, const TriTexture* tex, uint32_t vc,
                    int x, int y, uint32_t dest = 0xFF000000) {
        Surface s(TRI_FORMAT_RGB888, 12, 12, dest);
        const std::vector<TriVertex> quad = {TV(0, 0, vc, 0, 0), TV(8, 0, vc, 1, 0), TV(0, 8, vc, 0, 1),
                                             TV(8, 8, vc, 1, 1)};
        TriRaster::DrawStrip(Rect(0, 0, 12, 12), color, quad.data(), 4, tex, s.Data(), s.mPitch,
                             TRI_FORMAT_RGB888, smooth, vertexColors);
        return s.Get(x, y);
    };
    // Alpha 254 is a tint: modulation by 254 takes one off each channel.
    EXPECT_EQ(draw(Color(255, 255, 255, 254), false, false, &texture, 0, 3, 3), 0xFFFEFEFEu);
    EXPECT_EQ(draw(Color::White, false, false, &texture, 0, 3, 3), 0xFFFFFFFFu);
    // Smooth selects the blend routines even for an opaque texture: below the last row the texels
    // read transparent, so the white destination shows through where the opaque routine would
    // store the darkened premultiplied sample.
    EXPECT_EQ(draw(Color::White, true, false, &texture, 0, 3, 7, 0xFFFFFFFF), 0xFFFDFDFDu);
    // Vertex colours count only with the flag; without a texture they are all there is.
    EXPECT_EQ(draw(Color::White, false, false, &texture, 0x80FFFFFF, 3, 3), 0xFFFFFFFFu);
    // White at alpha 128 over black leaves about half, 0x7e. The same vertex colour had no effect
    // in the line before, where the flag was off.
    EXPECT_EQ(draw(Color::White, false, true, &texture, 0x80FFFFFF, 3, 3), 0xFF7E7E7Eu);
    EXPECT_EQ(draw(Color::White, false, true, nullptr, 0xFF123456, 3, 3), 0xFF123456u);
    // With neither texture nor vertex colours there is no source of colour, so the black
    // destination stays even though the vertices carry one.
    EXPECT_EQ(draw(Color::White, false, false, nullptr, 0xFF123456, 3, 3), 0xFF000000u);
    // Packed 0 with the flag on is transparent black.
    EXPECT_EQ(draw(Color::White, false, true, nullptr, 0, 3, 3), 0xFF000000u);
}

TEST_F(TriStrip, TexturePositionsScaleByTheTextureSize)
{
    // Two texels over four pixels and three over six make each texel a 2 x 2 block. Pixel (1, 3)
    // is in column 0, row 1, texel 1 x 2 + 0 = 2, whose value ends in 3.
    const uint32_t texels[2 * 3] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    TriTexture texture{texels, 2, 3, false};
    Surface s(TRI_FORMAT_ARGB8888, 8, 8, 0);
    const std::vector<TriVertex> quad = {TV(0, 0, 0, 0, 0), TV(4, 0, 0, 1, 0), TV(0, 6, 0, 0, 1),
                                         TV(4, 6, 0, 1, 1)};
    TriRaster::DrawStrip(Rect(0, 0, 8, 8), Color::White, quad.data(), 4, &texture, s.Data(), s.mPitch,
                         TRI_FORMAT_ARGB8888, false, false);
    EXPECT_EQ(s.Get(0, 0), 0xFF000001u);
    EXPECT_EQ(s.Get(3, 0), 0xFF000002u);
    EXPECT_EQ(s.Get(1, 3), 0xFF000003u);
    EXPECT_EQ(s.Get(3, 5), 0xFF000006u);
}

TEST_F(TriStrip, NonFiniteAndHugeVertices)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN vertex takes out the two triangles that use it; the first one is still drawn.
    Layers l(12);
    // Triangles one and two both contain vertex 3, the NaN one. Pixel (1, 1) belongs to the first
    // triangle and (8, 8) only to the second.
    l.Strip({TV(0, 0), TV(10, 0), TV(0, 10), TV(nan, 10), TV(10, inf)}, Rect(0, 0, 12, 12));
    EXPECT_EQ(l.At(1, 1), 1);
    EXPECT_EQ(l.At(8, 8), 0);
    // Far-away vertices lose all precision in the clip, but what they draw stays in the window.
    Layers h(12);
    // Only pixels outside the window are checked, since the coverage inside depends on the lost
    // precision.
    h.Strip({TV(-1e30f, -1e30f), TV(1e30f, -1e30f), TV(-1e30f, 1e30f), TV(1e30f, 1e30f)}, Rect(2, 2, 6, 6));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if (x < 2 || x > 7 || y < 2 || y > 7) {
                ASSERT_EQ(h.At(x, y), 0) << x << "," << y;
            }
    // Texture positions beyond 16.16 saturate and read outside the texture: black.
    std::vector<uint32_t> texels(4, 0xFFFFFFFF);
    TriTexture texture{texels.data(), 2, 2, false};
    Surface s(TRI_FORMAT_ARGB8888, 8, 8, 0x12345678);
    // The destination is not black, so the expected black pixel proves that the triangle was drawn
    // and not skipped.
    const std::vector<TriVertex> far = {TV(0, 0, 0, 1e20f, 1e20f), TV(8, 0, 0, 1e20f, 1e20f),
                                        TV(0, 8, 0, 1e20f, 1e20f)};
    TriRaster::DrawStrip(Rect(0, 0, 8, 8), Color::White, far.data(), 3, &texture, s.Data(), s.mPitch,
                         TRI_FORMAT_ARGB8888, false, false);
    EXPECT_EQ(s.Get(1, 1), 0xFF000000u);
    // The conversion has a defined result for each double: too large or too small goes to the
    // nearest limit and NaN to 0. A plain cast would be undefined for these inputs.
    EXPECT_EQ(TriRaster::ToFixedInt(1e30), INT32_MAX);
    EXPECT_EQ(TriRaster::ToFixedInt(-1e30), INT32_MIN);
    EXPECT_EQ(TriRaster::ToFixedInt(std::nan("")), 0);
    // Truncates toward zero; rounding down would give -3.
    EXPECT_EQ(TriRaster::ToFixedInt(-2.9), -2);
}

TEST_F(TriStrip, EmptyClipDrawsNothing)
{
    // Zero width, zero height and a negative width. The strip covers the whole surface, so nothing
    // but the empty clip can keep the pixels clear.
    for (const Rect& r : {Rect(0, 0, 0, 5), Rect(0, 0, 5, 0), Rect(3, 3, -2, 4)}) {
        Layers l(8);
        l.Strip({TV(-1, -1), TV(9, -1), TV(-1, 9), TV(9, 9)}, r);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(l.At(x, y), 0);
    }
}

TEST_F(TriStrip, ThreadsDrawAtOnceWithTheirOwnClipScratch)
{
    // The corners lie on several sides of the window, so the draw needs new clip vertices. Scratch
    // shared between threads would mix them up and change the bytes.
    const std::vector<TriVertex> strip = {TV(-3, 1), TV(5, -4), TV(2, 30), TV(40, 6), TV(33, 35), TV(50, 50)};
    Layers serial(32);
    serial.Strip(strip, Rect(1, 1, 28, 28));
    std::vector<Layers> layers(4, Layers(32));
    std::vector<std::thread> threads;
    // The vector has its final size before the first thread starts, so the references held by the
    // threads stay valid. Each thread writes to its own surface and only reads the strip.
    for (Layers& l : layers)
        threads.emplace_back([&l, &strip] {
            for (int i = 0; i < 200; ++i) {
                // The draw blends, so the surface has to go back to white before each round;
                // otherwise the result would darken with each pass and never match the serial one.
                l.mSurface = Surface(TRI_FORMAT_RGB888, 32, 32, 0xFFFFFFFF);
                l.Strip(strip, Rect(1, 1, 28, 28));
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (const Layers& l : layers)
        EXPECT_EQ(l.mSurface.mBytes, serial.mSurface.mBytes);
}

TEST_F(TriStrip, OddPitchCountsAsTheEvenNumberBelow)
{
    for (int format : {TRI_FORMAT_RGB565, TRI_FORMAT_ARGB8888}) {
        Surface even(format, 8, 8, 0), odd(format, 8, 8, 0);
        const SpanVertex tri[3] = {Vtx(0, 0, 0xFFFFFFFF), Vtx(8, 0, 0xFFFFFFFF), Vtx(0, 8, 0xFFFFFFFF)};
        TriRaster::DrawTriangle(tri, even.Data(), even.mPitch, {}, {}, format, 0, 0, 1, 0, 0, even.Clip());
        // The pitch is one byte too large on purpose. If it were used as given, each row would
        // start a byte later than the one above and the buffers would differ.
        TriRaster::DrawTriangle(tri, odd.Data(), odd.mPitch + 1, {}, {}, format, 0, 0, 1, 0, 0, odd.Clip());
        EXPECT_EQ(even.mBytes, odd.mBytes) << format;
    }
}

} // namespace

// A strip draws what its triangles draw as strips of their own, though it walks them in pairs across
// triangles and clipped fans alike: textured sprites at sub-pixel corners, turned, running off the window,
// in strips of four and six vertices.
TEST_F(TriStrip, StripsDrawWhatTheirTrianglesDrawOneAtATime)
{
    std::mt19937 rng(91);
    std::vector<uint32_t> texels(24 * 20);
    // Two texels in three are forced opaque and the rest keep a random alpha, which mixes solid
    // and see-through texels within a row.
    for (uint32_t& t : texels)
        t = uint32_t(rng()) | (rng() % 3 ? 0xFF000000u : 0u);
    const TriTexture texture{texels.data(), 24, 20, true};
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 375; ++trial) {
        SCOPED_TRACE(trial);
        // Quads, two quads, and strips longer than the window's inside path takes at once.
        static const int COUNTS[] = {4, 6, 4, 6, 18};
        const int count = COUNTS[trial % 5];
        const float x0 = unit(rng) * 40.0f - 6.0f, y0 = unit(rng) * 30.0f - 6.0f;
        // Column i / 2 lies at i / 2 x w / 2. For 18 vertices the last column is 8, at 4 x w, so a
        // quarter of the width keeps the long strip as wide as one of six vertices.
        const float scale = count > 6 ? 0.25f : 1.0f;
        const float w = (4.0f + unit(rng) * 20.0f) * scale, h = 4.0f + unit(rng) * 16.0f,
                    turn = trial % 3 ? 0.0f : unit(rng);
        std::vector<TriVertex> strip;
        for (int i = 0; i < count; ++i) {
            const float sx = float(i / 2) * w / 2, sy = float(i % 2) * h;
            // Turns each corner about the strip's first vertex; two trials in three have turn 0
            // and stay upright.
            strip.push_back(TV(x0 + sx * std::cos(turn) - sy * std::sin(turn),
                               y0 + sx * std::sin(turn) + sy * std::cos(turn), 0, float(i / 2) / 2.0f,
                               float(i % 2)));
        }
        const Rect window(3, 2, 38, 30);
        const bool smooth = trial % 4 < 2;
        Surface ground(TRI_FORMAT_RGB565, 44, 36, 0x1234);
        // Both start as copies of the same ground, as the tinted draw blends and its result
        // depends on what lies below.
        Surface whole = ground, alone = ground;
        TriRaster::DrawStrip(window, Color(255, 200, 100, 180), strip.data(), count, &texture, whole.Data(),
                             whole.mPitch, TRI_FORMAT_RGB565, smooth, false);
        // Triangles are drawn in strip order, with the corner order StripTriangle gives, so that
        // overlapping or shared pixels blend in the same sequence as in the whole strip.
        for (int k = 0; k + 2 < count; ++k) {
            int idx[3];
            TriRaster::StripTriangle(k, idx);
            const TriVertex tri[3] = {strip[idx[0]], strip[idx[1]], strip[idx[2]]};
            TriRaster::DrawStrip(window, Color(255, 200, 100, 180), tri, 3, &texture, alone.Data(),
                                 alone.mPitch, TRI_FORMAT_RGB565, smooth, false);
        }
        ASSERT_EQ(whole.mBytes, alone.mBytes);
    }
}
