/*
 * Pins the exact pixel values produced by the 565, 555, 888 and ARGB 8888 stores by calling them
 * on single local pixels, without a triangle walk. Tables of cases feed straight colours through
 * ScaleChannels into Blend, because Blend takes a colour already multiplied by its alpha. Opaque
 * and BlendVertex are called directly. The expected values include the rounding losses, so a more
 * accurate blend formula would also fail here.
 */
#include "raster/PixelStores.h"

#include <gtest/gtest.h>

using namespace Lumo::Raster;

namespace {

struct OpaqueCase
{
    uint32_t color;
    uint32_t rgb565;
    uint32_t rgb555;
};

// For 0x123456 the 565 fields are 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, packed as
// 0x11AA. In 555 green drops to 0x34 >> 3 = 6, giving 0x08CA.
TEST(PixelStores, SixteenBitPacks)
{
    const OpaqueCase cases[] = {
        {0x00FFFFFF, 0xFFFF, 0x7FFF}, {0x00080808, 0x0841, 0x0421},
        {0x00070707, 0x0020, 0x0000},                               // green keeps six bits in 565
        {0x00123456, 0x11AA, 0x08CA}, {0xFF123456, 0x11AA, 0x08CA}, // the alpha byte is not part of the pack
    };
    for (const OpaqueCase& c : cases) {
        // A non-zero start value shows that the pack replaces all sixteen bits, bit 15 of 555
        // included.
        uint16_t p565 = 0x5555, p555 = 0x5555;
        StoreRgb565::Opaque(&p565, c.color);
        StoreRgb555::Opaque(&p555, c.color);
        EXPECT_EQ(p565, c.rgb565) << std::hex << c.color;
        EXPECT_EQ(p555, c.rgb555) << std::hex << c.color;
    }
}

struct BlendCase
{
    const char* name;
    uint32_t color; // straight
    uint32_t sa;
    uint32_t dest;
    uint32_t expected;
};

template <class Store> void CheckStraightBlends(const BlendCase* cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const BlendCase& c = cases[i];
        typename Store::Pixel p = static_cast<typename Store::Pixel>(c.dest);
        // Blend gets the scaled colour and the same sa separately, since it still needs sa to
        // weight the destination.
        Store::Blend(&p, ScaleChannels(c.color, c.sa), c.sa);
        EXPECT_EQ(p, c.expected) << c.name;
    }
}

// The black-source results match a destination weight of (255 - sa) >> 3 out of 32. At sa 128 that
// is 15, so red 31 becomes 31 * 15 >> 5 = 14 and green 63 becomes 29, which is 0x73AE.
TEST(PixelStores, Rgb565Blend)
{
    const BlendCase cases[] = {
        {"white 128 over black", 0xFFFFFF, 128, 0x0000, 0x7BEF},
        {"black 128 over white", 0x000000, 128, 0xFFFF, 0x73AE},
        {"black 128 over 7fff", 0x000000, 128, 0x7FFF, 0x3BAE},
        {"black 9 over white", 0x000000, 9, 0xFFFF, 0xEF7D},
        {"white 239 over white", 0xFFFFFF, 239, 0xFFFF, 0xF7DE},
        {"black 239 over white", 0x000000, 239, 0xFFFF, 0x0861},
        {"sa 0 still takes from the destination", 0xFFFFFF, 0, 0xFFFF, 0xF7BE},
    };
    CheckStraightBlends<StoreRgb565>(cases, std::size(cases));
}

TEST(PixelStores, Rgb555Blend)
{
    const BlendCase cases[] = {
        {"white 128 over black", 0xFFFFFF, 128, 0x0000, 0x3DEF},
        {"black 128 over 7fff", 0x000000, 128, 0x7FFF, 0x39CE},
        {"black 128 over ffff clears bit 15", 0x000000, 128, 0xFFFF, 0x39CE},
        {"black 9 over white", 0x000000, 9, 0x7FFF, 0x77BD},
        {"white 239 over white", 0xFFFFFF, 239, 0x7FFF, 0x7BDE},
        {"black 239 over white", 0x000000, 239, 0x7FFF, 0x0421},
        {"sa 0 still takes from the destination", 0xFFFFFF, 0, 0x7FFF, 0x7BDE},
    };
    CheckStraightBlends<StoreRgb555>(cases, std::size(cases));
}

TEST(PixelStores, Rgb888Blend)
{
    const BlendCase cases[] = {
        {"black 128 over white", 0x000000, 128, 0xFFFFFFFF, 0xFF7E7E7E},
        {"white 128 over black", 0xFFFFFF, 128, 0xFF000000, 0xFF7F7F7F},
        {"white 1 over white", 0xFFFFFF, 1, 0xFFFFFFFF, 0xFFFDFDFD},
        {"white 239 over white", 0xFFFFFF, 239, 0xFFFFFFFF, 0xFFFDFDFD},
        {"destination alpha neither read nor kept", 0x123456, 100, 0x00ABCDEF, 0xFF6E90B1},
        {"sa 0 over white", 0xFFFFFF, 0, 0xFFFFFFFF, 0xFFFEFEFE},
        {"sa 0 over transparent white", 0xFFFFFF, 0, 0x00FFFFFF, 0xFFFEFEFE},
    };
    CheckStraightBlends<StoreRgb888>(cases, std::size(cases));
    // White over white gives 253 at each of these alphas: 255 * sa >> 8 is sa - 1, and 255 * (255
    // - sa) >> 8 is 254 - sa.
    for (uint32_t sa = 1; sa < 240; ++sa) {
        uint32_t p = 0xFFFFFFFF;
        StoreRgb888::Blend(&p, ScaleChannels(0xFFFFFF, sa), sa);
        ASSERT_EQ(p, 0xFFFDFDFDu) << sa;
    }
    // This colour is passed as already scaled: 128 * 191 >> 8 = 95, plus 64, is 159 or 0x9F.
    uint32_t premultiplied = 0x80808080;
    StoreRgb888::Blend(&premultiplied, 0x404040, 64);
    EXPECT_EQ(premultiplied, 0xFF9F9F9Fu);
}

// The 8888 destination holds straight colour, so the blend divides by the resulting alpha. Red 200
// at sa 128 is scaled to 100 and comes back as 200 over a transparent pixel, but stays 100 over
// opaque black. Over alpha 0 the stored alpha is sa - 1, here 0x7F.
TEST(PixelStores, Argb8888Composite)
{
    const BlendCase cases[] = {
        {"half texel over transparent keeps its colour", 0xC86432, 128, 0x00000000, 0x7FC86432},
        {"half texel over opaque black", 0xC86432, 128, 0xFF000000, 0xFF643219},
        {"sa 0 over opaque white", 0xFFFFFF, 0, 0xFFFFFFFF, 0xFEFEFEFE},
        {"sa 1 keeps an opaque destination opaque", 0x000000, 1, 0xFF000000, 0xFF000000},
        {"transparent over transparent leaves the pixel", 0xFFFFFF, 0, 0x00ABCDEF, 0x00ABCDEF},
    };
    CheckStraightBlends<StoreArgb8888>(cases, std::size(cases));
    // A premultiplied channel equal to sa over alpha 0 divides to 256: kept at 255.
    uint32_t p = 0x00000000;
    StoreArgb8888::Blend(&p, 0x313131, 49);
    EXPECT_EQ(p, 0x30FFFFFFu);
}

// That bound is 130304, just under the 131072 dividends tried for each divisor. Raising the
// blend's range would need a wider loop here.
TEST(PixelStores, CompositeDivisionIsExactOverItsWholeRange)
{
    // The composite's dividend is at most 254 x 256 + 255 x 256.
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t n = 0; n < (1u << 17); ++n)
            ASSERT_EQ(EXACT_DIVIDE(n, d), n / d) << n << " / " << d;
}

TEST(PixelStores, VertexCompositeUsesChannelFractions)
{
    // Vertex colour (0, 0, 0) with alpha 128.
    uint32_t white = 0xFFFFFFFF, clear = 0x00FFFFFF, rgb = 0xFFFFFFFF;
    uint16_t p565 = 0xFFFF;
    StoreArgb8888::BlendVertex(&white, 128, 0, 0, 0);
    StoreArgb8888::BlendVertex(&clear, 128, 0, 0, 0);
    StoreRgb888::BlendVertex(&rgb, 128, 0, 0, 0);
    StoreRgb565::BlendVertex(&p565, 128, 0, 0, 0);
    EXPECT_EQ(white, 0xFF7F7F7Fu);
    EXPECT_EQ(clear, 0x7F000000u);
    EXPECT_EQ(rgb, 0xFF7E7E7Eu);
    EXPECT_EQ(p565, (14u << 11) | (29u << 5) | 14u);
    // Red keeps all 16 fraction bits, green 8 and blue none.
    uint32_t fine = 0xFF000000;
    // One step below 201 in 16.16. With alpha 200 over black, red and green reach 157 (0x9D)
    // thanks to their fractions, while blue is cut to 200 and gives 200 * 200 >> 8 = 156 (0x9C).
    const uint32_t nearly = (201u << 16) - 1;
    StoreArgb8888::BlendVertex(&fine, 200, nearly, nearly, nearly);
    EXPECT_EQ(fine, 0xFF9D9D9Cu);
}

} // namespace
