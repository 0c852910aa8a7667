/*
 * Checks the pixels and bookkeeping that drawing leaves in a memory image: blits, fills, spans,
 * lines and draws through a graphics context. Reference formulas in ordinary integer division
 * supply most blended colours, so truncation is compared bit for bit. The first tests pin the
 * shared blend arithmetic; later ones compare whole draws with those formulas, with literal
 * pixels, or with a second road to the same picture. Pixels are 32-bit words with alpha in the top
 * byte, then red, green and blue. Tests that switch the vector level change state outside their
 * images, so they select the best level again after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "ImageFixture.h"
#include "graphics/BlitRows.h"
#include "graphics/Graphics.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/PixelMath.h"

using namespace Lumo;

namespace {

using DrawTest = LumoTest::ImageFixture;

// Passing this colour asks for an untinted blit. White with a lower alpha, such as (255, 255, 255,
// 128), follows the tinted formulas instead, where even a channel of 255 loses a step: 255 x 255 /
// 256 = 254.
const Color WHITE(255, 255, 255, 255);

// The channel helpers work on unsigned words, so the shift brings in zeros and full alpha reads as
// 255 rather than -1. For 0x80FF8040 the four of them give 128, 255, 128 and 64.
uint32_t A(uint32_t p)
{
    return p >> 24;
}
uint32_t R(uint32_t p)
{
    return (p >> 16) & 255;
}
uint32_t G(uint32_t p)
{
    return (p >> 8) & 255;
}
uint32_t B(uint32_t p)
{
    return p & 255;
}
// Nothing is masked here, so each channel must already lie in 0..255. A blue of 256 would set the
// lowest bit of green, which is why the additive expectations clamp their sums before packing.
uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The over-blend written with plain divisions; splitBlue selects the untinted 32-bit blue.
uint32_t RefOver(uint32_t d, uint32_t s, uint32_t a, bool splitBlue)
{
    // The blend alpha comes from the argument, not from the top byte of s. It must be at least 1:
    // with a clear destination and a = 0 the result alpha would be 0, and the next line would
    // divide by it.
    uint32_t outA = A(d) + (255 - A(d)) * a / 255;
    // The source's share of the result, in 256ths. The result alpha is never below a, so the
    // weight stops at 255 and the destination keeps at least 1/256. An opaque 255 over 0 therefore
    // gives 255 x 255 / 256 = 254.
    uint32_t w = a * 255 / outA;
    auto ch = [w](uint32_t dc, uint32_t sc) { return (dc * (256 - w) + sc * w) / 256; };
    // The split form truncates each product by itself and can come out one lower than the joint
    // form. For 255 over 255 at weight 128 the joint sum gives 255, the split one 127 + 127 = 254.
    uint32_t blue = splitBlue ? B(d) * (256 - w) / 256 + B(s) * w / 256 : ch(B(d), B(s));
    return Pack(outA, ch(R(d), R(s)), ch(G(d), G(s)), blue);
}

TEST(PixelMathTest, DivideBy255IsExactOverItsWholeRange)
{
    // The product of two channel values is at most 255 x 255 = 65025, so this range takes in the
    // products that the blends divide by 255.
    for (uint32_t x = 0; x <= 65535; ++x)
        ASSERT_EQ(Div255(x), x / 255) << x;
}

TEST(PixelMathTest, BlendWeightsMatchTheFormulaForEveryAlphaPair)
{
    // The source alpha starts at 1 because 0 over a destination alpha of 0 has no weight: the
    // formula would divide by zero.
    for (uint32_t destAlpha = 0; destAlpha < 256; ++destAlpha)
        for (uint32_t a = 1; a < 256; ++a) {
            // Example: half alpha over a half-clear pixel, 128 and 128, gives 128 + 127 x 128 /
            // 255 = 191, and the weight is 128 x 255 / 191 = 170.
            uint32_t outA = destAlpha + (255 - destAlpha) * a / 255;
            BlendWeight bw = OverWeight(destAlpha, a);
            ASSERT_EQ(bw.mAlpha, outA);
            ASSERT_EQ(bw.mWeight, a * 255 / outA) << destAlpha << " " << a;
        }
}

TEST(PixelMathTest, OverBlendMatchesTheFormulaForAllAlphas)
{
    const uint32_t dests[] = {0x00000000, 0xFF000000, 0x80FF8040, 0x01FFFFFF,
                              0xFE123456, 0xFFFFFFFF, 0x7F00FF00};
    // The top bytes of these sources differ on purpose. The expected value ignores them, so a
    // blend that read the alpha from the source word instead of from its argument would fail here.
    for (uint32_t src : {0x00C86432u, 0xFFFFFFFFu, 0x00000000u, 0x7F01FE80u})
        for (uint32_t d : dests)
            for (uint32_t a = 1; a <= 255; ++a) {
                ASSERT_EQ(OverBlend(d, src, a), RefOver(d, src, a, false)) << std::hex << d << " a=" << a;
                // The two blends are held to different blue formulas because they may differ by
                // one in that channel. Exchanging one for the other changes the pixels of the path
                // that uses it.
                ASSERT_EQ(OverBlendSplitBlue(d, src, a), RefOver(d, src, a, true))
                    << std::hex << d << " a=" << a;
            }
}

// One row of the example table: a single destination pixel, a single source pixel, the draw's
// colour and mode, and the exact word that must result.
struct PixelCase
{
    const char* name;
    uint32_t dest;
    bool destHasTrans; // flag as it stands on the destination
    uint32_t src;
    Color color;
    // Mode 0 blends over the destination and mode 1 adds to it. The table's 2 stands for an
    // unknown mode, which must leave the destination as it was.
    int mode;
    uint32_t expected;
    bool srcChanged = false; // src written after the source's flags were made from an opaque pixel
};

// One pixel drawn onto one pixel: the blit paths on their own examples.
TEST_F(DrawTest, BlitPixelExamples)
{
    // Results that look one step short are exact. Half-alpha white over a clear pixel has result
    // alpha 128 and weight 128 x 255 / 128 = 255, so each channel is 254, hence 0x80FEFEFE. Only
    // the opaque copy onto an opaque destination brings the source word over unchanged.
    const PixelCase cases[] = {
        {"opaque copy onto opaque (fast path)", 0xFF336699, false, 0xFF123456, WHITE, 0, 0xFF123456},
        {"transparent source skipped", 0xFF336699, false, 0x00FFFFFF, WHITE, 0, 0xFF336699},
        {"opaque over transparent: 255 over 0 gives 254", 0x00000000, true, 0xFFFF0000, WHITE, 0, 0xFFFE0000},
        {"half over opaque (fast path)", 0xFF000000, false, 0x80FFFFFF, WHITE, 0,
         RefOver(0xFF000000, 0x80FFFFFF, 128, true)},
        {"half over transparent", 0x00000000, true, 0x80FFFFFF, WHITE, 0, 0x80FEFEFE},
        {"half over half", 0x80FF0000, true, 0x800000FF, WHITE, 0,
         RefOver(0x80FF0000, 0x800000FF, 128, true)},
        {"tint alpha 0 draws nothing", 0xFF102030, false, 0xFFFFFFFF, Color(255, 0, 0, 0), 0, 0xFF102030},
        {"additive adds", 0xFF101010, false, 0xFF102030, WHITE, 1, 0xFF203040},
        {"additive saturates", 0xFFF0F0F0, false, 0xFF202020, WHITE, 1, 0xFFFFFFFF},
        {"additive keeps destination alpha", 0x40000000, true, 0xFF102030, WHITE, 1, 0x40102030},
        {"additive adds a transparent pixel's colour", 0xFF000000, false, 0x00102030, WHITE, 1, 0xFF102030},
        {"unknown mode draws nothing", 0xFF000000, false, 0xFFFFFFFF, WHITE, 2, 0xFF000000},
        {"additive weighs by an alpha the source gained", 0xFF000000, false, 0x80FF0000, WHITE, 1, 0xFF7F0000,
         true},
        {"tinted additive, the same", 0xFF000000, false, 0x80FF0000, Color(255, 255, 255, 254), 1, 0xFF7E0000,
         true},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage dest(&mApp), src(&mApp);
        Fill(dest, 1, 1, {c.dest});
        // Set after the fill so that the case, not the pixel just stored, decides which path the
        // blit takes.
        dest.mHasTrans = c.destHasTrans;
        Fill(src, 1, 1, {c.srcChanged ? 0xFFFFFFFF : c.src});
        // The source is first filled with opaque white and only then given its real pixel, so it
        // begins as an opaque picture. The blit must still weigh by the new alpha: 255 x 128 / 256
        // = 127, or 0x7F. With tint alpha 254 it is 255 x 254 x 128 / 65536 = 126, or 0x7E.
        if (c.srcChanged) {
            src.GetPixels()[0] = c.src;
            src.OnPixelsChanged();
        }
        dest.Blit(&src, 0, 0, Rect(0, 0, 1, 1), c.color, c.mode);
        EXPECT_EQ(Pixels(dest)[0], c.expected) << std::hex << Pixels(dest)[0];
        // The source counts as drawn even where no pixel changed, as with tint alpha 0 or the
        // unknown mode.
        EXPECT_TRUE(src.mDrawn);
    }
}

// Tinted and additive blits against the formulas, over a spread of pixels.
TEST_F(DrawTest, TintAndAdditiveFormulas)
{
    // Destination and source pixels are paired by position, so both lists must keep the same
    // length, which is also the width of 6 used in the fills below.
    std::vector<uint32_t> dests = {0xFF000000, 0xFF808080, 0x00000000, 0x80FF4020, 0xFFFFFFFF, 0x10C0C0C0};
    std::vector<uint32_t> srcs = {0xFFFFFFFF, 0x80FF8040, 0x01FFFFFF, 0xFF102030, 0xC0ABCDEF, 0x00FFFFFF};
    struct Tint
    {
        const char* name;
        Color color;
    } tints[] = {{"grey", Color(128, 128, 128, 255)},
                 {"grey, faded", Color(200, 200, 200, 100)},
                 {"colour", Color(255, 128, 0, 255)},
                 {"colour, faded", Color(10, 200, 90, 180)},
                 {"white, faded", Color(255, 255, 255, 128)}};
    for (const Tint& t : tints) {
        SCOPED_TRACE(t.name);
        uint32_t tr = t.color.GetRed(), tg = t.color.GetGreen(), tb = t.color.GetBlue(),
                 ta = t.color.GetAlpha();
        // A grey tint has formulas of its own. They multiply and truncate in another order than
        // those for a coloured tint, so results for nearly equal tints can differ by a step.
        bool grey = tr == tg && tg == tb;
        MemoryImage dest(&mApp), src(&mApp);
        Fill(dest, 6, 1, dests);
        Fill(src, 6, 1, srcs);
        dest.Blit(&src, 0, 0, Rect(0, 0, 6, 1), t.color, 0);
        std::vector<uint32_t> got = Pixels(dest);
        for (size_t i = 0; i < dests.size(); ++i) {
            uint32_t d = dests[i], s = srcs[i];
            // The tint's alpha scales the pixel's alpha before the blend. For the faded grey, 100
            // x 128 / 255 = 50. A product that truncates to 0 leaves the destination untouched, as
            // 100 x 1 / 255 does.
            uint32_t a = ta * A(s) / 255;
            uint32_t expected = d;
            if (a != 0) {
                uint32_t outA = A(d) + (255 - A(d)) * a / 255;
                uint32_t w = a * 255 / outA;
                uint32_t r, g, b;
                // The order of the divisions is part of the expected result and differs by
                // channel: red tints and truncates first and then blends, blue also truncates both
                // halves of the blend, and green multiplies by weight and tint before its first
                // division. Rearranging a line into an algebraically equal form can move the
                // result by one.
                if (grey) {
                    uint32_t k = tr;
                    r = (w * (k * R(s) / 256) + (256 - w) * R(d)) / 256;
                    b = w * (k * B(s) / 256) / 256 + (256 - w) * B(d) / 256;
                    g = (G(s) * w * k / 256 + (256 - w) * G(d)) / 256;
                } else {
                    // Example with tint (255, 128, 0, 255), source 0x80FF8040 and destination
                    // 0xFF808080: the weight is 128, red is (128 x 255 x 255 + 256 x 128 x 128) /
                    // 65536 = 191, green is (8192 + 16384) / 256 = 96 and blue is 0 + 64, giving
                    // 0xFFBF6040.
                    r = (w * R(s) * tr + 256 * (256 - w) * R(d)) / 65536;
                    g = (w * G(s) * tg / 256 + (256 - w) * G(d)) / 256;
                    b = w * B(s) * tb / 65536 + (256 - w) * B(d) / 256;
                }
                expected = Pack(outA, r, g, b);
            }
            EXPECT_EQ(got[i], expected) << "pixel " << i;
        }

        // Additive: the source has partial alpha.
        MemoryImage addDest(&mApp);
        // A fresh destination is needed because the first one now holds the blended pixels. The
        // source can serve twice, since a blit only reads its pixels.
        Fill(addDest, 6, 1, dests);
        addDest.Blit(&src, 0, 0, Rect(0, 0, 6, 1), t.color, 1);
        got = Pixels(addDest);
        for (size_t i = 0; i < dests.size(); ++i) {
            uint32_t d = dests[i], s = srcs[i];
            // For additive drawing the tint's alpha is folded into its colour once, ahead of the
            // pixels: the faded grey gives 100 x 200 / 255 = 78 for each channel.
            uint32_t kr = ta * tr / 255, kg = ta * tg / 255, kb = ta * tb / 255;
            // Red and green truncate once, after both factors, while blue truncates after the tint
            // and again after the alpha. The largest product, 255 x 255 x 255, fits easily in 32
            // bits.
            uint32_t ar = R(s) * kr * A(s) / 65536, ag = G(s) * kg * A(s) / 65536,
                     ab = (B(s) * kb / 256) * A(s) / 256;
            // The destination keeps its own alpha, and sums stop at 255 so that a bright channel
            // cannot spill into its neighbour.
            uint32_t expected =
                Pack(A(d), std::min(R(d) + ar, 255u), std::min(G(d) + ag, 255u), std::min(B(d) + ab, 255u));
            EXPECT_EQ(got[i], expected) << "additive pixel " << i;
        }
    }
}

TEST_F(DrawTest, AdditiveTintWithoutPartialAlpha)
{
    MemoryImage dest(&mApp), src(&mApp);
    Fill(dest, 2, 1, {0xFF000000, 0xFF102030});
    // Alphas of 255 and 0 only, with nothing in between. In such a picture alpha does not weigh
    // the sum, so the clear pixel adds its grey just as an opaque one would.
    Fill(src, 2, 1, {0xFFFFFFFF, 0x00808080});
    dest.Blit(&src, 0, 0, Rect(0, 0, 2, 1), Color(255, 128, 0, 128), 1);
    // kc = 128 x channel / 255; addend s x kc / 256.
    uint32_t kr = 128 * 255 / 255, kg = 128 * 128 / 255;
    // Here kr is 128 and kg is 128 x 128 / 255 = 64. The first pixel becomes 0xFF7F3F00, from 127
    // and 63. The second gains 64 and 32 on top of 0x10 and 0x20 and becomes 0xFF504030.
    EXPECT_EQ(Pixels(dest),
              (std::vector<uint32_t>{Pack(255, 255 * kr / 256, 255 * kg / 256, 0),
                                     Pack(255, 0x10 + 128 * kr / 256, 0x20 + 128 * kg / 256, 0x30)}));
}

TEST_F(DrawTest, FastBlitStartsInsideARun)
{
    // One row: 10 opaque, 5 transparent, 5 partial pixels.
    std::vector<uint32_t> row;
    for (int i = 0; i < 10; ++i)
        row.push_back(0xFF000000u | uint32_t(i * 0x111111));
    for (int i = 0; i < 5; ++i)
        row.push_back(0x00FFFFFFu);
    // The partial alphas are 40, 80, 120, 160 and 200, so a pixel taken from the wrong place in
    // this run blends visibly differently.
    for (int i = 0; i < 5; ++i)
        row.push_back(uint32_t(40 + i * 40) << 24 | 0xC08040u);
    std::vector<uint32_t> srcPixels = row;
    srcPixels.insert(srcPixels.end(), row.rbegin(), row.rend()); // second row mirrored
    MemoryImage src(&mApp);
    Fill(src, 20, 2, srcPixels);
    // The run data gives, for each pixel, how many pixels of its run remain from there on. Pixel 3
    // of the 10 opaque ones has 7 left, which lets a blit begin in the middle of a run.
    ASSERT_EQ(src.GetRLAlphaData()[3], 7);

    const uint32_t background = 0xFF204060;
    const int sx = 3, width = 14; // starts 3 pixels into the opaque run, ends inside the partial run
    // The rectangle takes source columns 3 to 16. In the first row that is 7 opaque, 5 clear and 2
    // partial pixels. In the mirrored row it is 2 partial, 5 clear and 7 opaque, with 3 more
    // opaque pixels beyond the cut, so a run's length must be limited to the rectangle. Columns 0
    // and 15 of the destination stay background.
    auto expectedRow = [&](int y) {
        std::vector<uint32_t> out(16, background);
        for (int j = 0; j < width; ++j) {
            uint32_t s = srcPixels[size_t(y * 20 + sx + j)];
            if (A(s) == 255)
                out[size_t(1 + j)] = s;
            else if (A(s) != 0)
                out[size_t(1 + j)] = RefOver(background, s, A(s), true);
        }
        return out;
    };

    for (bool palette : {false, true}) {
        SCOPED_TRACE(palette ? "palette source" : "32-bit source");
        // Each pass works on its own copy, so converting one to a palette leaves the 32-bit source
        // as it was.
        MemoryImage source(src);
        if (palette) {
            ASSERT_TRUE(source.ConvertToPalette());
        }
        MemoryImage dest(&mApp);
        Fill(dest, 16, 2, std::vector<uint32_t>(32, background));
        dest.Blit(&source, 1, 0, Rect(sx, 0, width, 2), WHITE, 0);
        std::vector<uint32_t> got = Pixels(dest);
        for (int y = 0; y < 2; ++y) {
            std::vector<uint32_t> want = expectedRow(y);
            for (int x = 0; x < 16; ++x) {
                uint32_t expected = want[size_t(x)];
                uint32_t s = x >= 1 && x <= width ? srcPixels[size_t(y * 20 + sx + x - 1)] : 0xFF000000;
                if (palette && A(s) != 0 && A(s) != 255) {
                    expected = RefOver(background, s, A(s), false); // palette sources blend blue plainly
                }
                EXPECT_EQ(got[size_t(y * 16 + x)], expected) << "x=" << x << " y=" << y;
            }
        }
        if (palette) {
            EXPECT_TRUE(source.mColorTable) << "a palette source is read without converting it";
        }
    }
}

// Every untinted path against the over-blend formula on pseudo-random pixels; the odd
// width leaves a tail after any grouping of pixels.
TEST_F(DrawTest, UntintedBlitsMatchTheFormulaOnRandomPixels)
{
    // The width is odd and larger than common vector groups, so each row has both grouped pixels
    // and a remainder.
    const int w = 37, h = 23;
    std::vector<uint32_t> srcPixels(size_t(w * h)), destPixels(size_t(w * h));
    uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same pixels on
    // each run, so a reported pixel number can be looked up again.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (size_t i = 0; i < srcPixels.size(); ++i) {
        srcPixels[i] = next();
        destPixels[i] = next();
        // Random alphas are seldom exactly 255 or 0, so both are planted. Where the index divides
        // by 7 and by 11, as at 0 and 77, the second mask wins and the pixel is clear.
        if (i % 7 == 0)
            srcPixels[i] |= 0xFF000000;
        if (i % 11 == 0)
            srcPixels[i] &= 0x00FFFFFF;
    }
    for (bool opaqueDest : {false, true}) {
        SCOPED_TRACE(opaqueDest ? "opaque destination" : "mixed destination");
        MemoryImage src(&mApp), dest(&mApp);
        Fill(src, w, h, srcPixels);
        std::vector<uint32_t> start = destPixels;
        if (opaqueDest)
            for (uint32_t& p : start)
                p |= 0xFF000000;
        Fill(dest, w, h, start);
        dest.Blit(&src, 0, 0, Rect(0, 0, w, h), WHITE, 0);
        std::vector<uint32_t> got = Pixels(dest);
        for (size_t i = 0; i < got.size(); ++i) {
            uint32_t s = srcPixels[i], d = start[i];
            uint32_t expected = d;
            // Only an opaque destination receives opaque source pixels as exact copies. With alpha
            // in the destination they go through the blend, where they keep 255/256 of their value
            // plus a trace of what lay below.
            if (opaqueDest && A(s) == 255)
                expected = s;
            else if (A(s) != 0)
                expected = RefOver(d, s, A(s), true);
            ASSERT_EQ(got[i], expected) << "pixel " << i;
        }
    }
}

// On an opaque destination the result alpha is 255 and the weight a x 255 / 255 is the source
// alpha itself. The general blend must therefore give the same words as the shorter path, down to
// the split blue.
TEST_F(DrawTest, FastPathAndBlendPathAgreeOnAnOpaqueDestination)
{
    std::vector<uint32_t> srcPixels;
    // Opaque pixels differ by design: the fast path copies them, the blend gives (d + 255 s) / 256.
    for (uint32_t a = 0; a < 255; a += 3)
        srcPixels.push_back(a << 24 | 0x9C3F81);
    int w = int(srcPixels.size());
    MemoryImage src(&mApp);
    Fill(src, w, 1, srcPixels);
    MemoryImage fast(&mApp), slow(&mApp);
    Fill(fast, w, 1, std::vector<uint32_t>(size_t(w), 0xFF5A6B7C));
    Fill(slow, w, 1, std::vector<uint32_t>(size_t(w), 0xFF5A6B7C));
    slow.mHasTrans = true; // stale flag: takes the over-blend path
    fast.Blit(&src, 0, 0, Rect(0, 0, w, 1), WHITE, 0);
    slow.Blit(&src, 0, 0, Rect(0, 0, w, 1), WHITE, 0);
    std::vector<uint32_t> f = Pixels(fast), sl = Pixels(slow);
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(f[i], sl[i]) << std::hex << srcPixels[i];
}

TEST_F(DrawTest, BlitClipsToBothImages)
{
    struct Case
    {
        // Position and source rectangle of one draw, with the number of pixels that should survive
        // clipping against both images.
        const char* name;
        int x, y;
        Rect srcRect;
        int expectedCount; // destination pixels changed
    } cases[] = {
        {"whole", 0, 0, Rect(0, 0, 4, 4), 16},
        {"negative source", 0, 0, Rect(-2, -2, 4, 4), 4},
        {"oversized source", 0, 0, Rect(0, 0, 100, 100), 16},
        {"destination off the left", -3, 0, Rect(0, 0, 4, 4), 4},
        {"destination off the bottom right", 3, 3, Rect(0, 0, 4, 4), 1},
        {"far away", 1000000, 0, Rect(0, 0, 4, 4), 0},
        {"huge rect", 0, 0, Rect(-2147483647, -2147483647, 2147483647, 2147483647), 0},
        {"most negative corner", INT32_MAX, INT32_MAX, Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), 0},
        {"source outside", 0, 0, Rect(10, 10, 4, 4), 0}};
    // The last rows probe the edge arithmetic. A rectangle from -2147483647 with width 2147483647
    // ends at 0 and so covers nothing; one from INT32_MIN with width INT32_MAX ends at -1. Cutting
    // the latter to the image while moving its destination along would pass the end of the int
    // range if computed in 32 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage src(&mApp), dest(&mApp);
        Fill(src, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFF));
        Fill(dest, 4, 4, std::vector<uint32_t>(16, 0xFF000000));
        for (int mode : {0, 1}) {
            // Filled afresh for each mode, since otherwise the additive draw would count pixels
            // that the first draw had changed.
            Fill(dest, 4, 4, std::vector<uint32_t>(16, 0xFF000000));
            // Mode 0 uses a tint and mode 1 does not, so clipping is checked on two different
            // paths. Both leave a drawn pixel different from black, as the count requires.
            dest.Blit(&src, c.x, c.y, c.srcRect, mode ? WHITE : Color(255, 0, 255, 255), mode);
            int changed = 0;
            for (uint32_t p : Pixels(dest))
                changed += p != 0xFF000000;
            EXPECT_EQ(changed, c.expectedCount) << "mode " << mode;
        }
    }
    // The pixel that lands at the corner comes from the matching source pixel.
    MemoryImage src(&mApp), dest(&mApp);
    Fill(src, 2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    Fill(dest, 2, 2, std::vector<uint32_t>(4, 0xFF000000));
    // At (-1, -1) the first row and column fall outside, so source pixel (1, 1), the fourth word,
    // must land at (0, 0).
    dest.Blit(&src, -1, -1, Rect(0, 0, 2, 2), WHITE, 0);
    EXPECT_EQ(Pixels(dest)[0], 0xFF000004u);
}

// A draw that lies inside both images takes a shorter road than one clipped to the same pixels; both
// give the same pixels, whatever the source's flags say and at every vector level.
TEST_F(DrawTest, UnclippedDrawsMatchTheSameDrawClippedToThem)
{
    // How the source is prepared. The kinds set its pixels against what its flags claim, because
    // the path chosen for a draw depends on those flags.
    enum Kind
    {
        OPAQUE,
        OPAQUE_THEN_CHANGED, // flags left stale by a change of pixels
        FORCED_OPAQUE,       // flagged opaque, with clear and partial pixels
        PALETTE,
        MIXED
    };
    struct Case
    {
        const char* name;
        Kind kind;
        Color color;
        bool destAlpha;
        int mode = DRAWMODE_NORMAL;
    } cases[] = {
        {"opaque copy", OPAQUE, WHITE, false},
        {"opaque onto alpha", OPAQUE, WHITE, true},
        {"opaque tinted", OPAQUE, Color(255, 128, 0, 200), false},
        {"opaque faded", OPAQUE, Color(255, 255, 255, 128), false},
        {"stale flags", OPAQUE_THEN_CHANGED, WHITE, false},
        {"forced flags", FORCED_OPAQUE, WHITE, false},
        {"opaque palette", PALETTE, WHITE, false},
        {"mixed", MIXED, WHITE, false},
        {"mixed onto alpha", MIXED, WHITE, true},
        {"mixed tinted grey", MIXED, Color(128, 128, 128, 200), true},
        {"palette tinted", PALETTE, Color(200, 100, 50, 180), false},
        {"additive", MIXED, WHITE, false, DRAWMODE_ADDITIVE},
        {"additive tinted onto alpha", MIXED, Color(200, 100, 50, 180), true, DRAWMODE_ADDITIVE},
        {"additive stale flags", OPAQUE_THEN_CHANGED, WHITE, false, DRAWMODE_ADDITIVE},
        {"additive palette", PALETTE, Color(90, 255, 30, 255), false, DRAWMODE_ADDITIVE},
    };
    const int w = 13, h = 5;
    std::vector<uint32_t> opaque, mixed, destPixels;
    for (int i = 0; i < w * h; ++i) {
        // The factor moves red, green and blue at different rates, so neighbouring pixels differ
        // and a shift by one column or row shows.
        uint32_t rgb = uint32_t(i * 0x10305) & 0xFFFFFF;
        opaque.push_back(0xFF000000 | rgb);
        // A third of the pixels, those whose index divides by 3, are clear. The rest take an alpha
        // from the index: 53 for pixel 1, 106 for pixel 2, and 265 & 255 = 9 for pixel 5.
        mixed.push_back(uint32_t((i * 37) % 3 == 0 ? 0 : (i * 53) & 0xFF) << 24 | rgb);
    }
    for (int i = 0; i < (w + 4) * (h + 4); ++i)
        destPixels.push_back(uint32_t(i) * 0x01020304u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both images are built anew for each draw, so flags or caches made by one draw cannot
        // help or disturb the one it is compared with.
        auto draw = [&](int x, int y, const Rect& srcRect) {
            MemoryImage src(&mApp), dest(&mApp);
            Fill(src, w, h, c.kind == MIXED || c.kind == FORCED_OPAQUE ? mixed : opaque);
            if (c.kind == OPAQUE_THEN_CHANGED) {
                uint32_t* bits = src.GetPixels();
                // One pixel becomes partial and one clear, in two different rows: index 20 is
                // column 7 of row 1. Drawing them as opaque would be a visible error.
                bits[3] = 0x40FFFFFF;
                bits[20] = 0;
                src.OnPixelsChanged();
            } else if (c.kind == FORCED_OPAQUE) {
                src.ForceAlphaFlags(false, false);
            } else if (c.kind == PALETTE) {
                std::vector<uint32_t> few(size_t(w * h));
                // Seven greys keep the number of colours small enough for a palette. The earlier
                // fill is replaced entirely.
                for (size_t i = 0; i < few.size(); ++i)
                    few[i] = 0xFF000000 | uint32_t(i % 7) * 0x252525;
                Fill(src, w, h, few);
                EXPECT_TRUE(src.ConvertToPalette());
            }
            std::vector<uint32_t> d = destPixels;
            // Without destination alpha the same colours are used with full alpha, which opens the
            // way to the paths meant for opaque destinations.
            if (!c.destAlpha)
                for (uint32_t& p : d)
                    p |= 0xFF000000;
            Fill(dest, w + 4, h + 4, d);
            dest.Blit(&src, x, y, srcRect, c.color, c.mode);
            return Pixels(dest);
        };
        for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2}) {
            // The call returns the level now in force. A different answer means this machine
            // cannot run the one asked for, and the level is passed over.
            if (SetSimdLevel(level) != level)
                continue;
            // The second draw asks for a source rectangle one pixel larger all round, which clipping
            // cuts back to the first one's.
            EXPECT_EQ(draw(2, 2, Rect(0, 0, w, h)), draw(1, 1, Rect(-1, -1, w + 2, h + 2))) << int(level);
        }
        // The level stays set after the loop, so it has to be put back or later draws would run at
        // whichever level came last.
        SetSimdLevel(BestSimdLevel());
    }
}

// A copy of a picture draws as itself, not through the picture it was copied from.
TEST_F(DrawTest, ACopiedImageDrawsItsOwnPixels)
{
    auto original = std::make_unique<MemoryImage>(&mApp);
    Fill(*original, 2, 1, {0xFF112233, 0xFF445566});
    MemoryImage copy(*original);
    // The original is destroyed before the draw. A copy that still reached back to it for pixels
    // would read freed memory or draw something else.
    original.reset();
    MemoryImage dest(&mApp);
    Fill(dest, 2, 1, {0xFF000000, 0xFF000000});
    dest.Blit(&copy, 0, 0, Rect(0, 0, 2, 1), WHITE, 0);
    EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF112233, 0xFF445566}));
    EXPECT_TRUE(copy.mDrawn);
}

// An image that listens for changes, as a display image keeping a surface of its pixels does.
struct ListeningImage : MemoryImage
{
    using MemoryImage::MemoryImage;
    // The base class does its own bookkeeping first. The first pixel is then recorded at the
    // moment of the notice, with 0 for an image without pixels, so a test can tell whether the
    // notice came before or after the drawing.
    void OnPixelsChanged() override
    {
        MemoryImage::OnPixelsChanged();
        ++mNotices;
        mSeen = mBits ? mBits[0] : 0;
    }
    int mNotices = 0;
    uint32_t mSeen = 0;
};

// Every draw, through each of its paths, leaves the caches of the image drawn into dropped and its change
// count one higher; a listening image is told once, with the new pixels already in place.
TEST_F(DrawTest, EveryDrawPathGivesOneChangeNotice)
{
    const uint32_t BLACK = 0xFF000000u;
    MemoryImage opaque(&mApp), soft(&mApp);
    Fill(opaque, 2, 2, std::vector<uint32_t>(4, 0xFF102030));
    Fill(soft, 2, 2, std::vector<uint32_t>(4, 0x80FFFFFF));
    struct Case
    {
        const char* mName;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        // That is why the two source pictures are passed in as arguments.
        void (*mDraw)(MemoryImage& dest, MemoryImage& opaque, MemoryImage& soft);
    };
    const Case CASES[] = {
        {"opaque copy",
         [](MemoryImage& d, MemoryImage& o, MemoryImage&) { d.Blit(&o, 0, 0, Rect(0, 0, 2, 2), WHITE, 0); }},
        {"blend inside",
         [](MemoryImage& d, MemoryImage&, MemoryImage& s) { d.Blit(&s, 0, 0, Rect(0, 0, 2, 2), WHITE, 0); }},
        {"tinted", [](MemoryImage& d, MemoryImage& o,
                      MemoryImage&) { d.Blit(&o, 0, 0, Rect(0, 0, 2, 2), Color(10, 20, 30, 200), 0); }},
        {"clipped", [](MemoryImage& d, MemoryImage& o,
                       MemoryImage&) { d.Blit(&o, -1, -1, Rect(0, 0, 2, 2), WHITE, 0); }},
        {"additive",
         [](MemoryImage& d, MemoryImage& o, MemoryImage&) { d.Blit(&o, 0, 0, Rect(0, 0, 2, 2), WHITE, 1); }},
        {"whole through a context",
         [](MemoryImage& d, MemoryImage& o, MemoryImage&) {
             Graphics g(&d);
             g.DrawImage(&o, 0, 0);
         }},
        {"tinted through a context",
         [](MemoryImage& d, MemoryImage&, MemoryImage& s) {
             Graphics g(&d);
             g.SetTintImages(true);
             g.SetColor(Color(10, 20, 30, 200));
             g.DrawImage(&s, 0, 0, Rect(0, 0, 2, 2));
         }},
        {"additive through a context",
         [](MemoryImage& d, MemoryImage&, MemoryImage& s) {
             Graphics g(&d);
             g.SetDrawMode(DRAWMODE_ADDITIVE);
             g.DrawImage(&s, 0, 0);
         }},
        {"additive clipped",
         [](MemoryImage& d, MemoryImage& o, MemoryImage&) { d.Blit(&o, -1, 0, Rect(0, 0, 2, 2), WHITE, 1); }},
        {"fill", [](MemoryImage& d, MemoryImage&, MemoryImage&) { d.FillRect(Rect(0, 0, 1, 1), WHITE, 0); }},
        {"line", [](MemoryImage& d, MemoryImage&, MemoryImage&) { d.DrawLine(0, 0, 3, 2, WHITE, 0); }},
    };
    for (const Case& c : CASES) {
        MemoryImage bare(&mApp), cached(&mApp);
        ListeningImage listening(&mApp);
        // Three kinds of destination: one for which no caches are asked, one with caches to drop,
        // and one that also overrides the notice. A shortcut taken when there is nothing to drop
        // must still count the change.
        for (MemoryImage* dest : {&bare, &cached, static_cast<MemoryImage*>(&listening)}) {
            Fill(*dest, 4, 4, std::vector<uint32_t>(16, BLACK));
            if (dest != &bare) {
                dest->GetRLAlphaData();
                dest->GetNativeAlphaData(&mDisplay);
            }
            // Read after the fill and the building of caches, so that the difference measures the
            // draw alone. The notices are reset here for the same reason.
            int count = dest->mBitsChangedCount;
            listening.mNotices = 0;
            c.mDraw(*dest, opaque, soft);
            EXPECT_EQ(dest->mBitsChangedCount, count + 1) << c.mName;
            EXPECT_FALSE(dest->mRLAlphaData) << c.mName;
            EXPECT_FALSE(dest->mNativeAlphaData) << c.mName;
            EXPECT_TRUE(dest->mAlphaFlagsStale) << c.mName;
            // Each draw in the table must touch pixel (0, 0), or this check fails. A new case has
            // to cover that corner with something other than black.
            EXPECT_NE(dest->mBits[0], BLACK) << c.mName;
        }
        // The listening image comes last in the inner loop, so its counter still belongs to it
        // here. Putting another image after it would reset the counter to 0.
        EXPECT_EQ(listening.mNotices, 1) << c.mName;
        EXPECT_EQ(listening.mSeen, listening.mBits[0]) << c.mName << ": told before its pixels were drawn";
    }
}

// A whole picture drawn through a context goes to a memory image by a road of its own. It gives what
// the same draw asked by rectangle gives, pixels and bookkeeping alike, whatever the images and context.
TEST_F(DrawTest, WholeDrawsThroughAContextMatchTheDrawByRectangle)
{
    // What is special about the images or the context in a case. The position and the destination
    // width come from the table, so one setup can be used at several places.
    enum Setup
    {
        PLAIN,
        DEST_ALPHA,
        SOURCE_ALPHA,
        STALE_SOURCE,
        PALETTE,
        DERIVED,
        LISTENING,
        ONTO_ITSELF,
        TINTED_WHITE,
        TINTED,
        ADDITIVE,
        ADDITIVE_TINTED,
        TINTED_LISTENING,
        TINTED_PALETTE,
        SCALED,
        SHORTER_IMAGE, // the context's clip still spans the image as it was
        NARROWER_IMAGE,
        EMPTY_SOURCE
    };
    struct Case
    {
        const char* name;
        Setup setup;
        int destWidth;
        float transX;
        int x, y;
    } cases[] = {
        {"rows as one run", PLAIN, 5, 0, 0, 2},
        {"rows apart", PLAIN, 9, 0, 3, 1},
        {"fractional translation", PLAIN, 9, 1.5f, 2, 0},
        {"off the left", PLAIN, 9, 0, -2, 0},
        {"off the bottom right", PLAIN, 9, 0, 6, 4},
        {"destination with alpha", DEST_ALPHA, 9, 0, 1, 1},
        {"source with alpha", SOURCE_ALPHA, 9, 0, 1, 1},
        {"stale source flags", STALE_SOURCE, 9, 0, 1, 1},
        {"palette source", PALETTE, 9, 0, 1, 1},
        {"destination with caches", DERIVED, 9, 0, 1, 1},
        {"listening destination", LISTENING, 9, 0, 1, 1},
        {"onto itself", ONTO_ITSELF, 9, 0, 0, 0},
        {"tinted white", TINTED_WHITE, 9, 0, 1, 1},
        {"tinted", TINTED, 9, 0, 1, 1},
        {"additive", ADDITIVE, 9, 0, 1, 1},
        {"additive tinted", ADDITIVE_TINTED, 9, 0, 1, 1},
        {"tinted onto a listening image", TINTED_LISTENING, 9, 0, 1, 1},
        {"tinted palette source", TINTED_PALETTE, 9, 0, 1, 1},
        {"tinted off the left", TINTED, 9, 0, -2, 0},
        {"additive off the bottom right", ADDITIVE, 9, 0, 6, 4},
        {"tinted, fractional translation", TINTED, 9, 2.5f, 1, 1},
        {"scaled", SCALED, 9, 0, 1, 1},
        {"inside the clip, past the image's bottom", SHORTER_IMAGE, 9, 0, 3, 2},
        {"inside the clip, past the image's right", NARROWER_IMAGE, 9, 0, 3, 2},
        {"empty source", EMPTY_SOURCE, 9, 0, 1, 1},
    };
    // A destination width of 5 equals the picture's, so its rows lie end to end in memory and
    // could be copied as one run. At width 9 there are 4 foreign pixels between them that must
    // survive.
    const int w = 5, h = 3, destHeight = 6;
    // What one draw leaves behind. The defaulted comparison takes in each field, so two roads
    // agree only when pixels, change count, flags, caches, drawn mark and notices all match.
    struct Result
    {
        std::vector<uint32_t> pixels;
        int changes;
        bool stale, cachesLeft, drawn;
        int notices;
        bool operator==(const Result&) const = default;
    };
    // Through the context as a whole picture, by rectangle, or asked of the image itself.
    enum Road
    {
        WHOLE,
        BY_RECT,
        BY_BLIT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the pictures and the context from nothing for the given road and returns what the
        // draw left. Nothing passes from one call to the next except the vector level.
        auto draw = [&](Road road) {
            std::vector<uint32_t> srcPixels, destPixels;
            for (int i = 0; i < w * h; ++i)
                srcPixels.push_back((c.setup == SOURCE_ALPHA && i % 4 == 1 ? 0x60000000u : 0xFF000000u) |
                                    (uint32_t(i * 0x0B1D29) & 0xFFFFFF));
            for (int i = 0; i < c.destWidth * destHeight; ++i)
                destPixels.push_back((c.setup == DEST_ALPHA && i % 3 == 0 ? 0x40000000u : 0xFF000000u) |
                                     (uint32_t(i * 0x030507) & 0xFFFFFF));
            MemoryImage src(&mApp);
            ListeningImage dest(&mApp);
            MemoryImage plainDest(&mApp);
            // The listening image is the target only in the two setups that ask for it. In the
            // others it stays idle and reports 0 notices for each road.
            MemoryImage& target = c.setup == LISTENING || c.setup == TINTED_LISTENING ? dest : plainDest;
            Fill(src, c.setup == EMPTY_SOURCE ? 0 : w, c.setup == EMPTY_SOURCE ? 0 : h, srcPixels);
            Fill(target, c.destWidth, destHeight, destPixels);
            if (c.setup == STALE_SOURCE) {
                src.GetPixels()[2] = 0x30FFFFFF;
                src.OnPixelsChanged();
            } else if (c.setup == PALETTE || c.setup == TINTED_PALETTE) {
                for (size_t i = 0; i < srcPixels.size(); ++i)
                    srcPixels[i] = 0xFF000000 | uint32_t(i % 5) * 0x333333;
                Fill(src, w, h, srcPixels);
                EXPECT_TRUE(src.ConvertToPalette());
            } else if (c.setup == DERIVED) {
                // Both caches are built before the draw, so the result shows whether the draw
                // dropped them.
                target.GetRLAlphaData();
                target.GetNativeAlphaData(&mDisplay);
            }
            Graphics g(&target);
            g.mTransX = c.transX;
            if (c.setup == TINTED_WHITE || c.setup == TINTED || c.setup == TINTED_LISTENING ||
                c.setup == TINTED_PALETTE || c.setup == ADDITIVE_TINTED) {
                g.SetTintImages(true);
                g.SetColor(c.setup == TINTED_WHITE ? WHITE : Color(200, 100, 50, 180));
            }
            if (c.setup == ADDITIVE || c.setup == ADDITIVE_TINTED) {
                g.SetDrawMode(DRAWMODE_ADDITIVE);
            } else if (c.setup == SCALED) {
                g.SetScale(2.0f, 1.0f, 0, 0);
            } else if (c.setup == SHORTER_IMAGE || c.setup == NARROWER_IMAGE) {
                // The image is refilled at a smaller size after the context was made. With the
                // picture at (3, 2), rows 2 to 4 meet an image 4 rows high, or columns 3 to 7 meet
                // one 6 wide. The draw must be cut to the image as it is now, not only to the
                // context's clip.
                Fill(target, c.setup == SHORTER_IMAGE ? c.destWidth : 6,
                     c.setup == SHORTER_IMAGE ? 4 : destHeight, destPixels);
            }
            MemoryImage& image = c.setup == ONTO_ITSELF ? target : src;
            int before = target.mBitsChangedCount;
            dest.mNotices = 0;
            // Cleared by hand after all preparation, so a true value in the result can only come
            // from the draw.
            target.mAlphaFlagsStale = false;
            // The direct blit knows nothing of the context, so its arguments repeat what the
            // context would apply: the translation is added and truncated, as 2 + 1.5 gives column
            // 3, and the context's colour counts only while tinting is on.
            if (road == WHOLE)
                g.DrawImage(&image, c.x, c.y);
            else if (road == BY_RECT)
                g.DrawImage(&image, c.x, c.y, Rect(0, 0, image.mWidth, image.mHeight));
            else
                target.Blit(&image, int(float(c.x) + c.transX), c.y, Rect(0, 0, image.mWidth, image.mHeight),
                            g.GetTintImages() ? g.GetColor() : WHITE, g.GetDrawMode());
            return Result{Pixels(target),
                          target.mBitsChangedCount - before,
                          target.mAlphaFlagsStale,
                          target.mRLAlphaData || target.mNativeAlphaData,
                          image.mDrawn,
                          dest.mNotices};
        };
        for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2}) {
            if (SetSimdLevel(level) != level)
                continue;
            Result whole = draw(WHOLE), byRect = draw(BY_RECT);
            // A context leaves an empty picture alone, and scales what the image would not.
            if (c.setup != SCALED && c.setup != EMPTY_SOURCE) {
                EXPECT_EQ(draw(BY_BLIT), byRect) << int(level) << ": asked of the image itself";
            }
            // Pixels are compared on their own first, so a failure shows at once whether the
            // picture or only the bookkeeping differs.
            EXPECT_EQ(whole.pixels, byRect.pixels) << int(level);
            EXPECT_EQ(whole, byRect) << int(level) << ": changes " << whole.changes << "/" << byRect.changes
                                     << ", stale " << whole.stale << "/" << byRect.stale << ", caches "
                                     << whole.cachesLeft << "/" << byRect.cachesLeft << ", drawn "
                                     << whole.drawn << "/" << byRect.drawn << ", notices " << whole.notices
                                     << "/" << byRect.notices;
        }
        SetSimdLevel(BestSimdLevel());
    }
    // The copy itself, rows apart: the picture lands at its place and nothing else moves.
    MemoryImage src(&mApp), dest(&mApp);
    // Literal words are used here because comparing two roads cannot reveal an error they share.
    // In a 3 x 3 image the picture at (1, 1) fills indexes 4, 5, 7 and 8.
    Fill(src, 2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    Fill(dest, 3, 3, std::vector<uint32_t>(9, 0xFF000000));
    Graphics g(&dest);
    g.DrawImage(&src, 1, 1);
    EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000001,
                                                   0xFF000002, 0xFF000000, 0xFF000003, 0xFF000004}));
    EXPECT_TRUE(src.mDrawn);
}

// Opaque copies by rectangle and through a context at every vector level: runs around the vector copy's
// bounds, at several offsets, one larger than the pieces a big copy is made in and not a whole number of
// them, and rows apart in a wider image. Each arrives whole, and the pixels around it stay as they were.
TEST_F(DrawTest, OpaqueCopiesOfOneRunArriveWhole)
{
    // Picture size and the extra width of the destination. With no padding the rows form one run
    // in memory, while any padding splits them. Sizes are in 4-byte pixels: 16 make 64 bytes, 33 x
    // 31 make 4092, and 261 x 257 make 268308.
    struct Case
    {
        const char* name;
        int w, h, pad;
    } cases[] = {
        {"below the vector copy", 15, 1, 0}, {"one 64-byte block", 16, 1, 0}, {"a word past a block", 17, 1, 0},
        {"under two blocks", 23, 1, 0},      {"two blocks", 8, 4, 0},         {"three blocks", 12, 4, 0},
        {"a 16 x 16 picture", 16, 16, 0},    {"odd, under 4 KB", 33, 31, 0},  {"4 KB", 32, 32, 0},
        {"a row past 4 KB", 1025, 1, 0},     {"16 KB", 64, 64, 0},           {"many pieces", 261, 257, 0},
        {"short rows apart", 15, 3, 5},      {"rows apart", 17, 9, 3},        {"long rows apart", 1030, 3, 1},
    };
    const uint32_t BLACK = 0xFF000000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pixels(size_t(c.w) * c.h);
        // Multiplying by a large odd constant scatters the index over the colour bits, so words
        // that arrive in the wrong order or place are very likely to differ from the expected
        // ones.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        MemoryImage src(&mApp);
        Fill(src, c.w, c.h, pixels);
        const int destW = c.w + c.pad;
        for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2}) {
            if (SetSimdLevel(level) != level)
                continue;
            // Starting at rows 1 to 3 moves the first byte written by one destination row at a
            // time. For a width of 15 that is 60 bytes, so the copy meets different alignments.
            for (int y = 1; y <= 3; ++y)
                for (bool whole : {false, true}) {
                    MemoryImage dest(&mApp);
                    // Four rows more than the picture leave at least one background row above and
                    // one below it, where a copy that starts early or runs on would show.
                    Fill(dest, destW, c.h + 4, std::vector<uint32_t>(size_t(destW) * (c.h + 4), BLACK));
                    if (whole) {
                        Graphics g(&dest);
                        g.DrawImage(&src, 0, y);
                    } else {
                        dest.Blit(&src, 0, y, Rect(0, 0, c.w, c.h), WHITE, 0);
                    }
                    std::vector<uint32_t> expected(size_t(destW) * (c.h + 4), BLACK);
                    for (int row = 0; row < c.h; ++row)
                        std::copy_n(pixels.begin() + ptrdiff_t(row) * c.w, c.w,
                                    expected.begin() + ptrdiff_t(row + y) * destW);
                    EXPECT_EQ(Pixels(dest), expected)
                        << int(level) << " at row " << y << (whole ? " whole" : "");
                }
        }
        SetSimdLevel(BestSimdLevel());
    }
}

TEST_F(DrawTest, BlitFromAPlainImageDrawsNothing)
{
    Image plain;
    // The size is set so that the rectangle lies inside the source. Nothing is drawn because a
    // plain image has no pixels to give, not because of clipping, and it is still marked as drawn.
    plain.mWidth = plain.mHeight = 1;
    MemoryImage dest(&mApp);
    Fill(dest, 1, 1, {0xFF000000});
    dest.Blit(&plain, 0, 0, Rect(0, 0, 1, 1), WHITE, 0);
    EXPECT_TRUE(plain.mDrawn);
    EXPECT_EQ(Pixels(dest)[0], 0xFF000000u);
}

TEST_F(DrawTest, FillExamples)
{
    struct Case
    {
        const char* name;
        uint32_t dest;
        Color color;
        uint32_t expected;
    } cases[] = {
        {"opaque red", 0x00000000, Color(255, 0, 0, 255), 0xFFFF0000},
        {"half red over transparent black", 0x00000000, Color(255, 0, 0, 128), 0x80FE0000},
        {"alpha 0 leaves the pixel", 0x12345678, Color(255, 0, 0, 0), 0x12345678},
        {"over an opaque pixel", 0xFF0000FF, Color(255, 0, 0, 64),
         RefOver(0xFF0000FF, 0x00FF0000, 64, false)},
        {"over a partial pixel", 0x80FFFFFF, Color(0, 0, 0, 200), RefOver(0x80FFFFFF, 0, 200, false)}};
    // Worked rows: opaque red is stored as given, not as the 254 a blend would leave. Black at
    // alpha 200 over 0x80FFFFFF has result alpha 128 + 99 = 227 and weight 51000 / 227 = 224, so
    // each channel keeps 255 x 32 / 256 = 31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills give the same result in both modes, so additive mode does not add for a rectangle.
        for (int mode : {0, 1}) {
            MemoryImage image(&mApp);
            Fill(image, 3, 3, std::vector<uint32_t>(9, c.dest));
            image.FillRect(Rect(1, 1, 1, 1), c.color, mode);
            std::vector<uint32_t> got = Pixels(image);
            // Index 4 is the centre of the 3 x 3 image and the only pixel inside the rectangle.
            // The opposite corners guard against a fill that is too large.
            EXPECT_EQ(got[4], c.expected) << "mode " << mode;
            EXPECT_EQ(got[0], c.dest);
            EXPECT_EQ(got[8], c.dest);
        }
    }
}

TEST_F(DrawTest, RectsClearAndOutline)
{
    MemoryImage image(&mApp);
    Fill(image, 5, 5, std::vector<uint32_t>(25, 0xFFFFFFFF));
    // Clearing writes transparent black rather than blending, so an image that was opaque now has
    // clear pixels and its alpha flags must be marked stale. The 2 x 2 square ends at (2, 2),
    // which is index 12, and index 13 lies just outside.
    image.ClearRect(Rect(1, 1, 2, 2));
    std::vector<uint32_t> got = Pixels(image);
    EXPECT_EQ(got[6], 0u);
    EXPECT_EQ(got[12], 0u);
    EXPECT_EQ(got[13], 0xFFFFFFFFu);
    EXPECT_TRUE(image.mAlphaFlagsStale);

    MemoryImage outline(&mApp);
    Fill(outline, 5, 5, std::vector<uint32_t>(25, 0));
    // An outline includes its far edge: width and height 3 reach column 3 and row 3. That makes a
    // 4 x 4 square with 12 border pixels, while a fill of the same rectangle would stop one
    // earlier.
    outline.DrawRect(Rect(0, 0, 3, 3), Color(255, 0, 0, 255), 0);
    int set = 0;
    for (uint32_t p : Pixels(outline))
        set += p != 0;
    EXPECT_EQ(set, 12) << "the outline covers (w + 1) x (h + 1) pixels";
    EXPECT_EQ(Pixels(outline)[3 * 5 + 3], 0xFFFF0000u);
    EXPECT_EQ(Pixels(outline)[1 * 5 + 1], 0u);

    // Fills outside the image are cut to it.
    outline.FillRect(Rect(-10, -10, 100, 100), Color(0, 0, 255, 255), 0);
    EXPECT_EQ(Pixels(outline), std::vector<uint32_t>(25, 0xFF0000FF));
}

TEST_F(DrawTest, SpansAndCoverage)
{
    MemoryImage image(&mApp);
    Fill(image, 4, 2, std::vector<uint32_t>(8, 0xFF000000));
    // A span is given as row, first column and width. The first covers columns 1 and 2 of row 0,
    // the second the whole of row 1.
    SpanRecord spans[] = {{0, 1, 2}, {1, 0, 4}};
    image.FillSpans(spans, 2, Color(0, 255, 0, 255), 0);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFF000000, 0xFF00FF00, 0xFF00FF00, 0xFF000000,
                                                    0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}));

    // Coverage map of 4 x 1 placed at (0, 0).
    const unsigned char coverage[] = {0, 1, 255, 128};
    SpanRecord row[] = {{0, 0, 4}};
    struct Case
    {
        const char* name;
        int alpha;
        uint32_t expected[4];
    } cases[] = {{"opaque colour",
                  255,
                  {0xFF000000, RefOver(0xFF000000, 0xFFFFFF, 1, false), 0xFFFEFEFE,
                   RefOver(0xFF000000, 0xFFFFFF, 128, false)}},
                 {"faint colour",
                  100,
                  {0xFF000000, 0xFF000000, RefOver(0xFF000000, 0xFFFFFF, 100, false),
                   RefOver(0xFF000000, 0xFFFFFF, 50, false)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage target(&mApp);
        Fill(target, 4, 1, std::vector<uint32_t>(4, 0xFF000000));
        // The colour's alpha is scaled by the coverage of each pixel. At alpha 100, coverage 1
        // gives 100 / 255 = 0 and draws nothing, and coverage 128 gives 50. Full coverage with an
        // opaque colour is still blended, so white over black yields 254 and not 255.
        target.FillSpansCoverage(row, 1, Color(255, 255, 255, c.alpha), 0, coverage, 0, 0, 4, 0);
        EXPECT_EQ(Pixels(target), std::vector<uint32_t>(c.expected, c.expected + 4));
    }

    // Spans whose end lies outside the int range draw nothing (and write nothing past the row).
    SpanRecord far[] = {{0, INT_MIN, INT_MIN + 100}, {0, INT_MIN, -1}, {0, -5, INT_MIN}};
    MemoryImage target(&mApp);
    Fill(target, 4, 1, std::vector<uint32_t>(4, 0xFF000000));
    // Added in wrapping 32-bit arithmetic, the column and width of these spans would give ends of
    // 100, INT_MAX and INT_MAX - 4, which all look like long spans. Their true ends are far left
    // of the image.
    target.FillSpansCoverage(far, 3, Color(255, 255, 255, 255), 0, coverage, 0, 0, 4, 0);
    EXPECT_EQ(Pixels(target), std::vector<uint32_t>(4, 0xFF000000));
}

TEST_F(DrawTest, LinePixels)
{
    struct Case
    {
        const char* name;
        Color color;
        int mode;
        uint32_t dest;
        uint32_t expected;
    } cases[] = {
        {"opaque white gives 254", Color(255, 255, 255, 255), 0, 0x00000000, 0xFFFEFEFE},
        {"half colour over grey", Color(200, 100, 0, 128), 0, 0xFF404040, 0xFF845220},
        {"additive saturates and sets alpha", Color(255, 0, 0, 128), 1, 0x00808080, 0xFFFF8080},
        {"unknown mode", Color(255, 255, 255, 255), 3, 0x00000000, 0x00000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(&mApp);
        Fill(image, 3, 3, std::vector<uint32_t>(9, c.dest));
        // The line runs along the diagonal, indexes 0, 4 and 8, and includes both end points. For
        // the half colour over grey 64, red is (64 x 128 + 200 x 128) / 256 = 132, or 0x84. Unlike
        // an additive blit, an additive line also sets the alpha to 255.
        image.DrawLine(0, 0, 2, 2, c.color, c.mode);
        std::vector<uint32_t> got = Pixels(image);
        EXPECT_EQ(got[0], c.expected);
        EXPECT_EQ(got[4], c.expected);
        EXPECT_EQ(got[8], c.expected);
        EXPECT_EQ(got[1], c.dest);
    }
}

// Lists the changed pixels as (x, y), row by row. A pixel drawn in exactly the background's colour
// cannot be seen this way, so callers draw white on black.
std::vector<std::pair<int, int>> LitPixels(MemoryImage& image, uint32_t background)
{
    std::vector<std::pair<int, int>> lit;
    const uint32_t* bits = image.GetPixels();
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (bits[y * image.GetWidth() + x] != background)
                lit.push_back({x, y});
    return lit;
}

TEST_F(DrawTest, LineWalk)
{
    using Pixels2 = std::vector<std::pair<int, int>>;
    struct Case
    {
        const char* name;
        double x1, y1, x2, y2;
        int mode;
        // The order within a list does not matter, as both sides are sorted before the comparison.
        // An entry listed twice would fail, because a changed pixel is found only once.
        Pixels2 expected;
    } cases[] = {
        {"flat", 0, 0, 6, 2, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"flat reversed", 6, 2, 0, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"steep", 0, 0, 2, 6, 0, {{0, 0}, {1, 2}, {0, 1}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
        {"additive flat", 0, 0, 6, 2, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"horizontal is a fill", 1.7, 3, 4.2, 3, 1, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {"vertical is a fill", 2, 5.5, 2, 3, 0, {{2, 3}, {2, 4}, {2, 5}}},
        {"off the image", -3, -1, 9, 10, 0, {}},
    };
    // Sloped lines take one step along their longer axis and round the other coordinate: for (0,
    // 0) to (6, 2), column 2 is at 0.67 and lands on row 1. Straight ones truncate their ends and
    // include both, so 1.7 to 4.2 covers columns 1 to 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(&mApp);
        Fill(image, 8, 8, std::vector<uint32_t>(64, 0xFF000000));
        image.DrawLine(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255, 255), c.mode);
        Pixels2 lit = LitPixels(image, 0xFF000000);
        Pixels2 expected = c.expected;
        std::sort(lit.begin(), lit.end(), [](auto a, auto b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        std::sort(expected.begin(), expected.end(), [](auto a, auto b) {
            return a.second != b.second ? a.second < b.second : a.first < b.first;
        });
        // This case is recognised by its name, so renaming it here or in the table alone would
        // compare its line with an empty list and fail.
        if (std::string(c.name) == "off the image") {
            EXPECT_FALSE(lit.empty()) << "the part inside the image is drawn";
        } else {
            EXPECT_EQ(lit, expected);
        }
    }
}

TEST_F(DrawTest, SmoothLine)
{
    MemoryImage image(&mApp);
    Fill(image, 12, 8, std::vector<uint32_t>(96, 0xFF000000));
    image.DrawLineSmooth(0, 0, 10, 5, Color(255, 255, 255, 255), 0);
    std::vector<uint32_t> got = Pixels(image);
    EXPECT_EQ(got[0], 0xFFFEFEFEu) << "the start point has full intensity";
    // Nine half steps leave e = 128 for the end point.
    EXPECT_EQ(got[5 * 12 + 10], OverBlend(0xFF000000, 0xFFFFFF, 127));
    // Every inner column shares its intensity between the path and the pixel below.
    for (int x = 1; x < 10; ++x) {
        uint32_t sum = 0;
        for (int y = 0; y < 8; ++y)
            sum += G(got[size_t(y * 12 + x)]);
        // The two shares of a column add up to 255, and white over black at weight 255 gives 254.
        // Each share truncates by itself, which can cost a little more: 128 and 127 give 127 + 126
        // = 253.
        EXPECT_NEAR(sum, 254, 2) << "column " << x;
    }

    // Neighbours outside the image are skipped; other modes draw nothing.
    MemoryImage edge(&mApp);
    Fill(edge, 4, 4, std::vector<uint32_t>(16, 0xFF000000));
    // The end at 3.9 would share its intensity with a row below the image, and the next line
    // starts and ends outside it. No pixels are compared afterwards; these calls only have to run
    // to their end.
    edge.DrawLineSmooth(0, 0, 3, 3.9, Color(255, 255, 255, 255), 0);
    edge.DrawLineSmooth(-5, 20, 9, -7, Color(255, 255, 255, 100), 0);
    MemoryImage additive(&mApp);
    Fill(additive, 4, 4, std::vector<uint32_t>(16, 0xFF000000));
    // Unlike the plain line, which adds in mode 1, the smooth line leaves the image unchanged in
    // that mode.
    additive.DrawLineSmooth(0, 0, 3, 2, Color(255, 255, 255, 255), 1);
    EXPECT_EQ(Pixels(additive), std::vector<uint32_t>(16, 0xFF000000));
}

} // namespace
