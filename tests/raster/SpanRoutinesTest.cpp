/*
 * Draws small triangles through the span table and compares the resulting pixels with exact
 * values. DrawOne reduces a draw to one pixel with constant inputs, which lets tables of
 * KernelCase entries probe alpha thresholds, rounding and texel addressing per format. Later tests
 * use whole surfaces to compare clipped with unclipped drawing, and coverage across formats. The
 * fixture fills the span table before each test, which the draws depend on. One test calls a
 * kernel directly to feed it channel values that are out of range.
 */
#include "raster/SpanRoutines.h"
#include "RasterTestUtil.h"
#include "raster/TriRaster.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Lumo;
using namespace RasterTest;

namespace {

class SpanRoutines : public ::testing::Test
{
protected:
    void SetUp() override { TriRaster::InitSpanTable(); }
};

// A 4 x 4 texture; every texel the same unless a test changes it.
struct Texture
{
    std::vector<uint32_t> mTexels;
    int mWidth;
    Texture(uint32_t fill, int width = 4, int height = 4) : mTexels(width * height, fill), mWidth(width) {}
    SpanTexture Block() const
    {
        // The block points into mTexels, so the Texture must outlive the draw and its vector must
        // not be resized meanwhile. The last value is the texel count, 16 for a 4 x 4 texture, not
        // the height.
        return SpanTexture{mTexels.data(), mWidth, static_cast<int32_t>(mTexels.size())};
    }
};

// One pixel of a triangle whose vertices all carry the same texture position and colour.
uint32_t DrawOne(int format, int bits, uint32_t dest, const Texture& texture, double u, double v,
                 const SpanColor& color = {}, uint32_t vertexColor = 0)
{
    // With equal attributes at all three corners nothing varies across the triangle, so the result
    // depends on the kernel and not on the walk. Pixel (1, 1) lies well inside the 8 x 8 right
    // triangle, clear of any edge rule.
    Surface s(format, 8, 8, dest);
    const SpanVertex tri[3] = {Vtx(0, 0, vertexColor, u, v), Vtx(8, 0, vertexColor, u, v),
                               Vtx(0, 8, vertexColor, u, v)};
    DrawEntry(s, bits, tri, texture.Block(), color);
    return s.Get(1, 1);
}

struct KernelCase
{
    // The hex prefix in the names identifies the entry: 0x18 is T | B into ARGB8888, and 0x38,
    // 0x58 and 0x78 are the same features into RGB888, RGB565 and RGB555.
    const char* name;
    int entry; // feature bits, textured included
    uint32_t texel;
    SpanColor color;
    uint32_t vertexColor;
    uint32_t dest;
    uint32_t expected;
};

// Alpha comes first in SpanColor, so {255, 128, 255, 255} halves red, not alpha.
constexpr SpanColor WHITE{255, 255, 255, 255};
constexpr int T = SPAN_TEXTURED;
constexpr int B = SPAN_BLEND;
constexpr int VC = SPAN_VERTEX_COLORS;
constexpr int TI = SPAN_TINT;
constexpr int SM = SPAN_SMOOTH;

// A tint or vertex colour multiplies with a shift by 8, so each factor of 255 costs a step: 255 *
// 255 >> 8 = 254. Colour alpha 241 gives sa 240, which is stored as opaque, while 240 gives sa 239
// and composites to 254 * 239 >> 8 = 237, or 0xED. Texels blended without a tint are left out at
// alpha 8 and below, but the tinted sa 0 case still darkens opaque white to 0xFE.
TEST_F(SpanRoutines, TexturedKernelValuesIntoArgb8888)
{
    const KernelCase cases[] = {
        {"0x10 ignores texel alpha", T, 0x00123456, WHITE, 0, 0x11111111, 0xFF123456},
        {"0x18 half texel over transparent", T | B, 0x80C86432, WHITE, 0, 0x00000000, 0x7FC86432},
        {"0x18 half texel over opaque black", T | B, 0x80C86432, WHITE, 0, 0xFF000000, 0xFF643219},
        {"0x18 texel alpha 8 leaves the pixel", T | B, 0x08FFFFFF, WHITE, 0, 0x12345678, 0x12345678},
        {"0x18 texel alpha 9 composites", T | B, 0x09FFFFFF, WHITE, 0, 0xFF000000, 0xFF080808},
        {"0x18 texel alpha 240 is opaque", T | B, 0xF0123456, WHITE, 0, 0x00ABCDEF, 0xFF123456},
        {"0x12 colour alpha 241 is opaque",
         T | TI,
         0xFFFFFFFF,
         {241, 255, 255, 255},
         0,
         0x00000000,
         0xFFFEFEFE},
        {"0x12 colour alpha 240 composites",
         T | TI,
         0xFFFFFFFF,
         {240, 255, 255, 255},
         0,
         0xFF000000,
         0xFFEDEDED},
        {"0x12 sa 0 over opaque white", T | TI, 0xFFFFFFFF, {1, 255, 255, 255}, 0, 0xFFFFFFFF, 0xFEFEFEFE},
        {"0x12 sa 0 over transparent is left",
         T | TI,
         0xFFFFFFFF,
         {0, 255, 255, 255},
         0,
         0x00FFFFFF,
         0x00FFFFFF},
        {"0x12 ignores texel alpha", T | TI, 0x00FFFFFF, {255, 128, 255, 255}, 0, 0x00000000, 0xFF7FFEFE},
        {"0x14 white under white vertices", T | VC, 0xFFFFFFFF, WHITE, 0xFFFFFFFF, 0x00000000, 0xFFFEFEFE},
        {"0x14 vertex alpha 241 is opaque", T | VC, 0xFFFFFFFF, WHITE, 0xF1FFFFFF, 0x00000000, 0xFFFEFEFE},
        {"0x14 vertex alpha 240 composites", T | VC, 0xFFFFFFFF, WHITE, 0xF0FFFFFF, 0xFF000000, 0xFFEDEDED},
        {"0x16 colour x vertex",
         T | VC | TI,
         0xFFFFFFFF,
         {255, 128, 255, 255},
         0xFF80FFFF,
         0xFF000000,
         0xFF3FFDFD},
        {"0x1a colour x texel alpha",
         T | B | TI,
         0x80FFFFFF,
         {128, 255, 255, 255},
         0,
         0xFF000000,
         0xFF3F3F3F},
        {"0x1c vertex alpha 0 colour over transparent is left", T | B | VC, 0xFFFFFFFF, WHITE, 0x00FFFFFF,
         0x00FFFFFF, 0x00FFFFFF},
    };
    for (const KernelCase& c : cases) {
        Texture tex(c.texel);
        EXPECT_EQ(DrawOne(TRI_FORMAT_ARGB8888, c.entry, c.dest, tex, 1.5, 1.5, c.color, c.vertexColor),
                  c.expected)
            << c.name;
    }
}

TEST_F(SpanRoutines, BilinearSamples)
{
    // On a texel centre the weight is 0xfffe: opaque white becomes 253 with alpha 254.
    Texture white(0xFFFFFFFF);
    EXPECT_EQ(DrawOne(TRI_FORMAT_ARGB8888, T | B | SM, 0x00000000, white, 1.5, 1.5), 0xFFFDFDFDu);
    // At (0.5, 0.5) the three neighbours get no weight at all.
    Texture corner(0xFFFF0000);
    corner.mTexels[0] = 0xFFFFFFFF;
    EXPECT_EQ(DrawOne(TRI_FORMAT_ARGB8888, T | B | SM, 0x00000000, corner, 0.5, 0.5), 0xFFFDFDFDu);
    // The right neighbour of the last column is the first texel of the next row.
    Texture wrap(0xFF000000);
    // u = 4.0 lies midway between the centres of columns 3 and 4, so white texel 3 and black texel
    // 4 weigh the same. Clamping at the right edge would give full white instead of 0x7E.
    wrap.mTexels[3] = 0xFFFFFFFF;
    EXPECT_EQ(DrawOne(TRI_FORMAT_ARGB8888, T | B | SM, 0xFF000000, wrap, 4.0, 0.5), 0xFF7E7E7Eu);
    // Below the last row reads transparent: half the weight is lost and the sample composites.
    Texture bottom(0xFFFFFFFF);
    EXPECT_EQ(DrawOne(TRI_FORMAT_RGB888, T | B | SM, 0xFF000000, bottom, 1.5, 4.0), 0xFF7E7E7Eu);
    EXPECT_EQ(DrawOne(TRI_FORMAT_RGB888, T | SM, 0xFF000000, bottom, 1.5, 4.0), 0xFF7E7E7Eu);
    // A premultiplied channel equal to sa over alpha 0 would divide to 256.
    EXPECT_EQ(DrawOne(TRI_FORMAT_ARGB8888, T | B | VC | SM, 0x00000000, white, 1.5, 1.5, WHITE, 0x32FFFFFF),
              0x30FFFFFFu);
}

// A texel index is row * width + column, checked against the texel count and not against the row
// width. Column 4 of row 0 is therefore index 4, while row 4 starts at index 16 and is refused. A
// refused read counts as transparent black: entries without blend store it as opaque black, and
// entries with blend leave the pixel.
TEST_F(SpanRoutines, TexelAddressing)
{
    Texture tex(0xFF000000);
    // Each texel holds its index plus one in blue, so the result names the texel that was read:
    // column 2 of row 1 is index 6 and gives 7.
    for (int i = 0; i < 16; ++i)
        tex.mTexels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    struct Case
    {
        const char* name;
        int format;
        int entry;
        double u, v;
        uint32_t dest;
        uint32_t expected;
    } cases[] = {
        {"column and row", TRI_FORMAT_RGB888, T, 2.5, 1.5, 0, 0xFF000007},
        {"column w is the next row's first texel", TRI_FORMAT_RGB888, T, 4.5, 0.5, 0, 0xFF000005},
        {"past the end reads black", TRI_FORMAT_RGB888, T, 0.5, 4.5, 0x12345678, 0xFF000000},
        {"past the end in 8888 reads black", TRI_FORMAT_ARGB8888, T, 0.5, 4.5, 0x12345678, 0xFF000000},
        {"past the end under a tint stores opaque black", TRI_FORMAT_ARGB8888, T | TI, 0.5, 4.5, 0x12345678,
         0xFF000000},
        {"past the end with blend is left", TRI_FORMAT_ARGB8888, T | B, 0.5, 4.5, 0x12345678, 0x12345678},
        {"565 past the end reads black", TRI_FORMAT_RGB565, T, 0.5, 4.5, 0x1234, 0x0000},
        {"565 blend past the end is left", TRI_FORMAT_RGB565, T | B, 0.5, 4.5, 0x1234, 0x1234},
    };
    for (const auto& c : cases) {
        // The tint's alpha stays 255 so that the tinted case takes the opaque path. Its grey
        // cannot show, because the texel it multiplies is black.
        SpanColor color = (c.entry & TI) ? SpanColor{255, 200, 200, 200} : WHITE;
        EXPECT_EQ(DrawOne(c.format, c.entry, c.dest, tex, c.u, c.v, color), c.expected) << c.name;
    }
    // u = -1 is column 65535 of an unsigned index, which the bounds check refuses.
    Surface s(TRI_FORMAT_RGB888, 8, 8, 0x12345678);
    SpanVertex tri[3] = {Vtx(0, 0, 0, 0, 0.5), Vtx(8, 0, 0, 0, 0.5), Vtx(0, 8, 0, 0, 0.5)};
    // Set as a raw 16.16 value: 1/65536 of a texel left of column 0, the smallest step outside the
    // texture.
    for (SpanVertex& v : tri)
        v.mU = -1;
    DrawEntry(s, T, tri, tex.Block());
    EXPECT_EQ(s.Get(1, 1), 0xFF000000u);
}

// Checks that the thresholds seen for ARGB8888 hold for the other formats, with each format's own
// rounding. In 888, white at alpha 9 over red 0x12 is 8 + (18 * 246 >> 8) = 8 + 17 = 25 in the
// blend's formula, and the same sum applies to the other channels. In 555, bit 15 survives when
// the pixel is skipped and is cleared when it is blended.
TEST_F(SpanRoutines, TexturedStoresPerFormat)
{
    struct Case
    {
        int format;
        KernelCase k;
    } cases[] = {
        {TRI_FORMAT_RGB888, {"0x30 writes alpha 255", T, 0x00123456, WHITE, 0, 0x11111111, 0xFF123456}},
        {TRI_FORMAT_RGB888,
         {"0x38 half white over black", T | B, 0x80FFFFFF, WHITE, 0, 0xFF000000, 0xFF7F7F7F}},
        {TRI_FORMAT_RGB888,
         {"0x38 sa 239 black over white", T | B, 0xEF000000, WHITE, 0, 0xFFFFFFFF, 0xFF0F0F0F}},
        {TRI_FORMAT_RGB888, {"0x38 sa 240 is opaque", T | B, 0xF0123456, WHITE, 0, 0x00FFFFFF, 0xFF123456}},
        {TRI_FORMAT_RGB888, {"0x38 alpha 8 is left", T | B, 0x08FFFFFF, WHITE, 0, 0x12345678, 0x12345678}},
        {TRI_FORMAT_RGB888, {"0x38 alpha 9", T | B, 0x09FFFFFF, WHITE, 0, 0x12345678, 0xFF395A7B}},
        {TRI_FORMAT_RGB888,
         {"0x32 sa 0 over transparent white",
          T | TI,
          0xFFFFFFFF,
          {0, 255, 255, 255},
          0,
          0x00FFFFFF,
          0xFFFEFEFE}},
        {TRI_FORMAT_RGB565, {"0x50 ignores alpha", T, 0x00123456, WHITE, 0, 0xFFFF, 0x11AA}},
        {TRI_FORMAT_RGB565, {"0x58 sa 240 packs", T | B, 0xF0123456, WHITE, 0, 0x5555, 0x11AA}},
        {TRI_FORMAT_RGB565, {"0x58 alpha 8 is left", T | B, 0x08FFFFFF, WHITE, 0, 0x5555, 0x5555}},
        {TRI_FORMAT_RGB565,
         {"0x52 sa 0 over white", T | TI, 0xFFFFFFFF, {0, 255, 255, 255}, 0, 0xFFFF, 0xF7BE}},
        {TRI_FORMAT_RGB555, {"0x70 ignores alpha", T, 0x00123456, WHITE, 0, 0xFFFF, 0x08CA}},
        {TRI_FORMAT_RGB555,
         {"0x72 colour alpha 241", T | TI, 0xFFFFFFFF, {241, 255, 255, 255}, 0, 0x0000, 0x7FFF}},
        {TRI_FORMAT_RGB555,
         {"0x72 colour alpha 240", T | TI, 0xFFFFFFFF, {240, 255, 255, 255}, 0, 0x0000, 0x77BD}},
        {TRI_FORMAT_RGB555, {"0x78 sa 240 packs", T | B, 0xF0123456, WHITE, 0, 0xFFFF, 0x08CA}},
        {TRI_FORMAT_RGB555, {"0x78 alpha 8 keeps bit 15", T | B, 0x08FFFFFF, WHITE, 0, 0x8000, 0x8000}},
        {TRI_FORMAT_RGB555, {"0x78 blend clears bit 15", T | B, 0x80000000, WHITE, 0, 0xFFFF, 0x39CE}},
    };
    // The temporary Texture lives until the end of the full expression, so its texels stay valid
    // for the draw inside DrawOne.
    for (const Case& c : cases)
        EXPECT_EQ(
            DrawOne(c.format, c.k.entry, c.k.dest, Texture(c.k.texel), 1.5, 1.5, c.k.color, c.k.vertexColor),
            c.k.expected)
            << c.k.name;
}

// Without a texture, vertex alpha 8 and below leaves the pixel, 9 to 240 composites and 241 and
// above is opaque. This differs by one from blended texels, where 240 is already opaque. With a
// tint the alpha is multiplied first: 255 * 128 >> 8 = 127, so black over white in 888 leaves 255
// * 128 >> 8 = 127 (0x7F), against 0x7E for an untinted alpha of 128.
TEST_F(SpanRoutines, VertexColourThresholds)
{
    // The entries here do not set T, so this texture just fills DrawOne's parameter.
    const Texture none(0);
    struct Case
    {
        const char* name;
        int format;
        int entry;
        SpanColor color;
        uint32_t vertexColor;
        uint32_t dest;
        uint32_t expected;
    } cases[] = {
        {"alpha 241 is opaque", TRI_FORMAT_ARGB8888, VC, WHITE, 0xF1FFFFFF, 0xFF000000, 0xFFFFFFFF},
        {"alpha 240 composites", TRI_FORMAT_ARGB8888, VC, WHITE, 0xF0FFFFFF, 0xFF000000, 0xFFEFEFEF},
        {"alpha 9 composites", TRI_FORMAT_ARGB8888, VC, WHITE, 0x09FFFFFF, 0xFF000000, 0xFF080808},
        {"alpha 8 is left", TRI_FORMAT_ARGB8888, VC, WHITE, 0x08FFFFFF, 0x12345678, 0x12345678},
        {"black 128 over white", TRI_FORMAT_ARGB8888, VC, WHITE, 0x80000000, 0xFFFFFFFF, 0xFF7F7F7F},
        {"black 128 over transparent", TRI_FORMAT_ARGB8888, VC, WHITE, 0x80000000, 0x00FFFFFF, 0x7F000000},
        {"888 black 128 over white", TRI_FORMAT_RGB888, VC, WHITE, 0x80000000, 0xFFFFFFFF, 0xFF7E7E7E},
        {"565 black 128 over white", TRI_FORMAT_RGB565, VC, WHITE, 0x80000000, 0xFFFF, 0x73AE},
        {"555 black 128 over white", TRI_FORMAT_RGB555, VC, WHITE, 0x80000000, 0x7FFF, 0x39CE},
        {"565 opaque", TRI_FORMAT_RGB565, VC, WHITE, 0xFF123456, 0, 0x11AA},
        {"555 opaque", TRI_FORMAT_RGB555, VC, WHITE, 0xFF123456, 0xFFFF, 0x08CA},
        {"tint alpha 254 keeps white vertices opaque",
         TRI_FORMAT_ARGB8888,
         VC | TI,
         {254, 255, 255, 255},
         0xFFFFFFFF,
         0x00000000,
         0xFFFEFEFE},
        {"tint halves alpha",
         TRI_FORMAT_RGB888,
         VC | TI,
         {128, 255, 255, 255},
         0xFF000000,
         0xFFFFFFFF,
         0xFF7F7F7F},
        {"packed 0 is transparent black", TRI_FORMAT_ARGB8888, VC, WHITE, 0x00000000, 0x12345678, 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawOne(c.format, c.entry, c.dest, none, 0, 0, c.color, c.vertexColor), c.expected)
            << c.name;
}

// Clamping a span or row to the clip advances every value as the walk would have: the pixels
// inside the clip come out bit for bit as without it.
TEST_F(SpanRoutines, ClampedSpansKeepTheirValues)
{
    Texture tex(0, 16, 16);
    // The fixed seed makes the texels the same on each run. Random texels make a sampling position
    // that is off by one texel show up as a different value.
    std::mt19937 rng(5);
    for (uint32_t& t : tex.mTexels)
        t = rng();
    // The corners lie outside the clip, and two of them outside the surface, so spans and rows
    // have to be cut at the start as well as at the end. Each corner has its own colour and
    // texture position, so a wrong advance changes the pixels.
    const SpanVertex tri[3] = {Vtx(-3.3, 1.2, 0xFF10E020, 1.1, 2.3), Vtx(21.7, -2.6, 0x80FF0080, 14.2, 1.7),
                               Vtx(4.1, 19.9, 0xC0204060, 6.6, 15.1)};
    const SpanClip clip{3, 2, 12, 9};
    for (int format : ALL_FORMATS) {
        for (int bits : {VC, VC | TI, T | TI, T | B | VC, T | B | VC | TI | SM, T | SM}) {
            const SpanColor color{200, 180, 255, 90};
            // Both surfaces need the same fill, because blending entries read the destination.
            Surface whole(format, 24, 24, 0x55555555), part(format, 24, 24, 0x55555555);
            DrawEntry(whole, bits, tri, tex.Block(), color);
            TriRaster::DrawTriangle(tri, part.Data(), part.mPitch, tex.Block(), color, format,
                                    (bits & T) != 0, (bits & B) != 0, (bits & VC) != 0, (bits & TI) != 0,
                                    (bits & SM) != 0, clip);
            // Reads the fill back through the format, which yields 0x5555 for the 16-bit ones and
            // 0x55555555 for the others.
            const uint32_t untouched = Surface(format, 1, 1, 0x55555555).Get(0, 0);
            int drawn = 0;
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 24; ++x) {
                    const bool inside =
                        x >= clip.mLeft && x <= clip.mRight && y >= clip.mTop && y <= clip.mBottom;
                    ASSERT_EQ(part.Get(x, y), inside ? whole.Get(x, y) : untouched)
                        << format << " entry " << bits << " at " << x << "," << y;
                    drawn += part.Get(x, y) != untouched;
                }
            }
            // Guards against passing with nothing drawn. The clip holds 10 x 8 = 80 pixels, and
            // more than half of them must have changed.
            EXPECT_GT(drawn, 40) << format << " entry " << bits;
        }
    }
}

// Rounding can carry an interpolated channel a little past 0 or 255; it must not spill into the
// next channel, and an alpha just below zero is transparent.
TEST_F(SpanRoutines, InterpolatedChannelsStayInRange)
{
    // Called directly because the values must be exact. The four inputs are alpha, red, green and
    // blue in 16.16, held as unsigned.
    const Raster::VertexColorKernel<Raster::StoreRgb888> kernel;
    uint32_t pixel = 0x12345678;
    // Alpha is -2 as a signed value. Taken as unsigned it would be huge and the pixel would be
    // written as opaque, so the kernel has to see it as below the threshold.
    const uint32_t belowZero[4] = {0xFFFFFFFEu, 0xFF0000, 0xFF0000, 0xFF0000};
    kernel(&pixel, belowZero);
    EXPECT_EQ(pixel, 0x12345678u);
    // Red is just below zero and green is exactly 256.0. They must come out as 0 and 255; an
    // unclamped green of 256 would carry into the lowest bit of red.
    const uint32_t spill[4] = {0xFF0000, 0xFFFFFFFBu, 0x1000000, 0};
    kernel(&pixel, spill);
    EXPECT_EQ(pixel, 0xFF00FF00u);
}

// Same triangles, same features: every format must touch exactly the pixels the walk covers.
TEST_F(SpanRoutines, EveryEntryTouchesTheSamePixelsInAllFormats)
{
    // White at alpha 200 composites in the blending entries, yet over a zero destination it still
    // leaves a non-zero pixel. That is what lets the test detect a touched pixel by comparing with
    // 0.
    Texture tex(0xC8FFFFFF, 16, 16);
    std::mt19937 rng(99);
    // Positions reach past both sides of the 24 x 24 surface, so many triangles get clipped.
    std::uniform_real_distribution<double> pos(-2.0, 26.0);
    // Texture positions stay well inside the 16 x 16 texture. A read past its end would give black
    // or nothing, and the pixel would wrongly count as untouched.
    std::uniform_real_distribution<double> uv(2.0, 13.0);
    for (int trial = 0; trial < 40; ++trial) {
        SpanVertex tri[3];
        for (SpanVertex& v : tri)
            v = Vtx(pos(rng), pos(rng), 0xFFFFFFFF, uv(rng), uv(rng));
        // Opaque white vertex colours mark what the walk covers.
        std::vector<bool> walked;
        Surface reference(TRI_FORMAT_RGB888, 24, 24, 0);
        DrawEntry(reference, VC, tri);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                walked.push_back(reference.Get(x, y) != 0);
        // Runs through all 32 combinations of the five feature bits.
        for (int bits = 0; bits < 32; ++bits) {
            // Tint alpha 254 against a vertex alpha of 255 still gives 253, above the opaque
            // threshold.
            const SpanColor color = (bits & TI) ? SpanColor{254, 255, 255, 255} : WHITE;
            std::vector<bool> touched[4];
            // Covers the first four formats and leaves out TRI_FORMAT_ADD888. Index 0, ARGB8888,
            // is what the others are compared with.
            for (int f = 0; f < 4; ++f) {
                Surface s(ALL_FORMATS[f], 24, 24, 0);
                DrawEntry(s, bits, tri, tex.Block(), color);
                for (int y = 0; y < 24; ++y)
                    for (int x = 0; x < 24; ++x)
                        touched[f].push_back(s.Get(x, y) != 0);
            }
            for (int f = 1; f < 4; ++f)
                ASSERT_EQ(touched[f], touched[0])
                    << "entry " << bits << " format " << f << " trial " << trial;
            // With neither texture nor vertex colours an entry has no colour source and must draw
            // nothing, whatever its blend, tint and smooth bits say.
            if ((bits & (T | VC)) == 0) {
                ASSERT_EQ(std::count(touched[0].begin(), touched[0].end(), true), 0) << bits;
            } else {
                // Comparing with the vertex colour reference as well catches an error that all
                // four formats share, which comparing them with each other would miss.
                ASSERT_EQ(touched[0], walked) << "entry " << bits << " trial " << trial;
            }
        }
    }
}

} // namespace
