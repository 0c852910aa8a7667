// Every vector variant of the surface blitters this CPU runs leaves the plain loops' raw surface values, in
// each surface layout.
#include "SurfaceFormatFixture.h"

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "graphics/BlitRows.h"

using namespace Lumo;

namespace {

using LumoTest::F555;
using LumoTest::F565;
using LumoTest::F888;

// Indexed by SurfaceFormat, so the order must follow that enum.
const char* const FORMAT_NAMES[] = {"565", "555", "888"};

// ExpectSame does the comparing: it runs one drawing with the plain loops, then at each level in
// mLevels, and wants identical raw surfaces. The tests supply the pixels, the tint, the placement
// and the drawing call.
class SurfaceVariantsTest : public LumoTest::SurfaceFormatFixture
{
protected:
    void SetUp() override
    {
        SurfaceFormatFixture::SetUp();
        // A level above the CPU's best is left out, since its instructions could not run here.
        // This relies on SimdLevel's values rising with capability.
        for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2})
            if (int(level) <= int(BestSimdLevel()))
                mLevels.push_back(level);
        if (mLevels.empty())
            GTEST_SKIP() << "no vector variant on this CPU";
    }
    void TearDown() override
    {
        // The level outlives the test, and a failed assertion can leave ExpectSame with any level
        // set, so it is put back here and not at the end of each test.
        SetSimdLevel(BestSimdLevel());
        SurfaceFormatFixture::TearDown();
    }

    // Runs of clear, opaque, black and random pixels, so that whole vectors of one kind come now and then.
    static std::vector<uint32_t> Random(std::mt19937& rng, size_t count)
    {
        std::vector<uint32_t> pixels(count);
        for (size_t i = 0; i < count;) {
            // Runs are 1 to 20 pixels long, cut at the end of the buffer. An AVX2 register holds
            // eight 32-bit pixels, so a long run fills whole registers while a short one mixes
            // kinds within one.
            size_t run = std::min(count - i, size_t(rng() % 20 + 1));
            uint32_t kind = rng() % 4;
            for (size_t k = 0; k < run; ++k, ++i) {
                // Kind 0 is clear but keeps random colour bits, so a loop that lets the colour of
                // a clear pixel through is caught. Kind 1 is opaque, kind 2 is black with random
                // alpha, and kind 3 is random throughout.
                uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() & 0xFF;
                uint32_t rgb = kind == 2 ? 0 : rng() & 0xFFFFFF;
                pixels[i] = (a << 24) | rgb;
            }
        }
        return pixels;
    }

    // Every raw value of the surface, the top byte of 32-bit pixels included.
    static std::vector<uint32_t> Raw(DDImage& image)
    {
        // Unlike Get, this keeps the top byte, so a variant that writes a different value there
        // fails too.
        std::vector<uint32_t> out;
        EXPECT_TRUE(image.LockSurface());
        for (int y = 0; y < image.mHeight; ++y) {
            const auto* row =
                static_cast<const uint8_t*>(image.mLockDesc.mSurface) + y * image.mLockDesc.mPitch;
            for (int x = 0; x < image.mWidth; ++x)
                out.push_back(image.mLockDesc.mPixelFormat.mRGBBitCount == 16
                                  ? reinterpret_cast<const uint16_t*>(row)[x]
                                  : reinterpret_cast<const uint32_t*>(row)[x]);
        }
        image.UnlockSurface();
        return out;
    }

    using Draw = std::function<void(DDImage& dest, MemoryImage& src)>;

    // draw() over a 64 x 48 surface of random raw values gives the same values at every level, in every
    // layout; the source is converted to a palette when asked.
    void ExpectSame(const std::vector<uint32_t>& srcPixels, int srcWidth, bool palette, const Draw& draw,
                    const std::string& what)
    {
        // The seed is the source's pixel count, so a failure repeats with the same background on
        // the next run.
        std::mt19937 rng(uint32_t(srcPixels.size()));
        std::vector<uint32_t> background(64 * 48);
        for (uint32_t& p : background)
            p = rng();
        for (LumoTest::SurfaceFormat format : {F565, F555, F888}) {
            Start(format);
            // Each run builds a new destination and source, so nothing drawn or converted at one
            // level reaches the next.
            auto run = [&] {
                auto dest = Surface(64, 48);
                EXPECT_TRUE(dest->LockSurface());
                for (int y = 0; y < 48; ++y) {
                    auto* row = static_cast<uint8_t*>(dest->mLockDesc.mSurface) + y * dest->mLockDesc.mPitch;
                    for (int x = 0; x < 64; ++x) {
                        uint32_t p = background[size_t(y * 64 + x)];
                        // The 16-bit layouts take the low half of the same random value. In 555
                        // the unused top bit is therefore random as well, and the variants must
                        // treat it as the plain loops do.
                        if (format == F888)
                            reinterpret_cast<uint32_t*>(row)[x] = p;
                        else
                            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(p);
                    }
                }
                dest->UnlockSurface();
                auto src = Source(srcPixels, srcWidth);
                if (palette) {
                    EXPECT_TRUE(src->ConvertToPalette());
                }
                draw(*dest, *src);
                return Raw(*dest);
            };
            // The plain loops run first, as their result is the reference for the other levels in
            // this format.
            SetSimdLevel(SimdLevel::SCALAR);
            std::vector<uint32_t> want = run();
            for (SimdLevel level : mLevels) {
                SetSimdLevel(level);
                std::vector<uint32_t> got = run();
                // Stops here on a size mismatch, because the loop below indexes both vectors by
                // got's size.
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    // The index counts row by row over 64 columns, so pixel 130 is x 2, y 2. The
                    // first difference ends the comparison, which keeps one fault from printing
                    // thousands of lines.
                    ASSERT_EQ(got[i], want[i])
                        << (level == SimdLevel::AVX2 ? "avx2 " : "sse2 ") << FORMAT_NAMES[format] << " "
                        << what << " pixel " << i << std::hex << " want " << want[i] << " got " << got[i];
                }
            }
        }
    }

    std::vector<SimdLevel> mLevels;
};

// White leaves the source colours alone, the second has an alpha of 200, the third has unequal
// channels with one at zero, and the last is an even grey. Loops that treat such tints apart are
// all reached.
const Color COLORS[] = {Color(255, 255, 255), Color(128, 128, 128, 200), Color(255, 128, 0),
                        Color(160, 160, 160)};

// Straight and mirrored blits in both modes, at odd widths and clipped on every side.
TEST_F(SurfaceVariantsTest, BlitsMatchThePlainLoops)
{
    struct Place
    {
        int mSrcW, mSrcH, mX, mY;
        Rect mSrcRect;
    };
    // Widths such as 7, 37 and 61 are no multiple of 4 or 8 and leave pixels over after the last
    // whole vector. The 61 by 13 source at -9,-3 is cut at the left and top; at 17,40 it would
    // reach 78 by 53 and is cut at the right and bottom of the 64 by 48 surface.
    const Place PLACES[] = {
        {1, 1, 3, 2, Rect(0, 0, 1, 1)},       {7, 5, 0, 0, Rect(0, 0, 7, 5)},
        {37, 9, 5, 3, Rect(0, 0, 37, 9)},     {64, 48, 0, 0, Rect(0, 0, 64, 48)},
        {61, 13, -9, -3, Rect(0, 0, 61, 13)}, {61, 13, 17, 40, Rect(0, 0, 61, 13)},
        {50, 30, 3, 2, Rect(5, 4, 23, 17)},   {300, 20, 1, 1, Rect(0, 0, 300, 20)},
    };
    std::mt19937 rng(17);
    for (const Place& p : PLACES) {
        std::vector<uint32_t> plain = Random(rng, size_t(p.mSrcW) * size_t(p.mSrcH)), few = plain;
        // Keeping two bits in each of four channels leaves at most 4 x 4 x 4 x 4 = 256 values.
        // 0xFF7F1234 becomes 0xC0400000, so an opaque pixel drops to alpha 192 and palette sources
        // hold no fully opaque ones.
        for (uint32_t& px : few)
            px &= 0xC0C0C0C0; // few enough colours for a palette
        for (const Color& c : COLORS)
            for (int mode : {0, 1})
                for (bool mirrored : {false, true})
                    for (bool palette : {false, true}) {
                        // The lambda captures the loop variables by reference, which holds because
                        // ExpectSame finishes all its runs before it returns.
                        ExpectSame(
                            palette ? few : plain, p.mSrcW, palette,
                            [&](DDImage& dest, MemoryImage& s) {
                                if (mirrored)
                                    dest.BlitMirrored(&s, p.mX, p.mY, p.mSrcRect, c, mode);
                                else
                                    dest.Blit(&s, p.mX, p.mY, p.mSrcRect, c, mode);
                            },
                            "blit " + std::to_string(p.mSrcW) + " wide at " + std::to_string(p.mX) + "," +
                                std::to_string(p.mY) + " mode " + std::to_string(mode) + " colour " +
                                std::to_string(c.ToInt()) + (mirrored ? " mirrored" : "") +
                                (palette ? " palette" : ""));
                    }
    }
}

// Quick and smooth stretches, enlarging and reducing, mirrored and clipped, in both modes.
TEST_F(SurfaceVariantsTest, StretchesMatchThePlainLoops)
{
    struct Stretch
    {
        int mSrcW, mSrcH;
        Rect mDestRect, mSrcRect, mClip;
    };
    // In order: enlarging, reducing, a destination that starts off the surface with a clip inside
    // it, 300 columns squeezed into one, and a source rectangle that overhangs its image, from -3
    // to 23 across a width of 20.
    const Stretch STRETCHES[] = {
        {16, 16, Rect(0, 0, 37, 29), Rect(0, 0, 16, 16), Rect(0, 0, 64, 48)},
        {40, 33, Rect(3, 2, 17, 11), Rect(0, 0, 40, 33), Rect(0, 0, 64, 48)},
        {31, 17, Rect(-5, -7, 70, 50), Rect(2, 1, 25, 13), Rect(4, 3, 41, 37)},
        {300, 5, Rect(0, 0, 1, 40), Rect(0, 0, 300, 5), Rect(0, 0, 64, 48)},
        {20, 20, Rect(10, 10, 45, 30), Rect(-3, -2, 26, 26), Rect(0, 0, 64, 48)},
    };
    std::mt19937 rng(19);
    for (const Stretch& st : STRETCHES) {
        std::vector<uint32_t> plain = Random(rng, size_t(st.mSrcW) * size_t(st.mSrcH)), few = plain;
        for (uint32_t& px : few)
            px &= 0xC0C0C0C0; // few enough colours for a palette
        for (const Color& c : COLORS)
            for (int mode : {0, 1})
                for (bool mirrored : {false, true})
                    for (int kind = 0; kind < 3; ++kind) {
                        // Quick from plain pixels and from a palette, and smooth.
                        const bool quick = kind < 2, palette = kind == 1;
                        ExpectSame(
                            palette ? few : plain, st.mSrcW, palette,
                            [&](DDImage& dest, MemoryImage& s) {
                                if (mirrored)
                                    dest.BlitStretchedMirrored(&s, st.mDestRect, st.mSrcRect, st.mClip, c,
                                                               mode, quick);
                                else
                                    dest.BlitStretched(&s, st.mDestRect, st.mSrcRect, st.mClip, c, mode,
                                                       quick);
                            },
                            std::string(quick ? "quick" : "smooth") + " stretch from " +
                                std::to_string(st.mSrcW) + "x" + std::to_string(st.mSrcH) + " mode " +
                                std::to_string(mode) + (mirrored ? " mirrored" : "") +
                                (palette ? " palette" : ""));
                    }
    }
}

// Rotated and fractionally placed blits at several angles, placements and clips, in both modes and tinted,
// from plain and palette sources.
TEST_F(SurfaceVariantsTest, RotatedBlitsMatchThePlainLoops)
{
    std::mt19937 rng(23);
    const std::vector<uint32_t> plain = Random(rng, 40 * 30);
    std::vector<uint32_t> few = plain;
    for (uint32_t& px : few)
        px &= 0xC0C0C0C0; // few enough colours for a palette
    // The last rectangle overhangs the 40 by 30 image on every side, spanning -5 to 45 and -4 to
    // 36, so positions outside the source come up as well.
    const Rect sources[] = {Rect(0, 0, 40, 30), Rect(3, 2, 21, 9), Rect(-5, -4, 50, 40)};
    const Rect clips[] = {Rect(0, 0, 64, 48), Rect(5, 7, 50, 35)};
    const float places[][2] = {{10.0f, 12.0f}, {20.5f, 3.25f}, {-10.0f, -6.0f}, {30.75f, 40.5f}};
    int k = 0;
    // 0.001 is almost no turn and 3.14159 just short of a half turn, so source steps that are tiny
    // or nearly reversed are covered beside the plain angles.
    for (double angle : {0.0, 0.001, 0.3, -0.7, 2.0, 3.14159})
        for (const Rect& from : sources) {
            // k must be read here before the next line advances it. Places repeat every four and
            // clips every two, so the first and third places go with the full clip, the other two
            // with the smaller one.
            const float* at = places[k % 4];
            const Rect& clip = clips[k++ % 2];
            for (const Color& c : COLORS)
                for (int mode : {0, 1})
                    for (bool palette : {false, true})
                        ExpectSame(
                            palette ? few : plain, 40, palette,
                            [&](DDImage& dest, MemoryImage& s) {
                                dest.BlitRotated(&s, at[0], at[1], from, clip, c, mode, angle,
                                                 float(from.mWidth) / 2, float(from.mHeight) / 3);
                            },
                            "rotated by " + std::to_string(angle) + " from " + std::to_string(from.mX) +
                                " mode " + std::to_string(mode) + " colour " + std::to_string(c.ToInt()) +
                                (palette ? " palette" : ""));
        }
}

} // namespace

namespace {

// A channel that reaches exactly its maximum with the carry of the one below keeps the channel above it as
// it was, at every level and mirrored too.
TEST_F(SurfaceVariantsTest, AdditiveChannelsSaturateApart)
{
    Start(F888);
    // ExpectSame is not used here: the expected value is written out, so the plain loops are
    // checked as well.
    std::vector<SimdLevel> levels = mLevels;
    levels.push_back(SimdLevel::SCALAR);
    for (SimdLevel level : levels)
        for (bool mirrored : {false, true}) {
            SetSimdLevel(level);
            // The two source pixels land on x 1 and 2 of four. They are equal, so mirroring must
            // not change the result.
            auto dest = Surface(4, 1, 0x829FEF);
            auto src = Source({0xFF006090, 0xFF006090}, 2);
            if (mirrored)
                dest->BlitMirrored(src.get(), 1, 0, Rect(0, 0, 2, 1), Color(255, 255, 255), 1);
            else
                dest->Blit(src.get(), 1, 0, Rect(0, 0, 2, 1), Color(255, 255, 255), 1);
            // Blue is 0xEF + 0x90 = 0x17F and stops at 0xFF. Green is 0x9F + 0x60 = 0xFF exactly;
            // with blue's carry added it would pass the maximum and push red from 0x82 to 0x83.
            EXPECT_EQ(Get(*dest, 1, 0), 0x82FFFFu) << int(level) << (mirrored ? " mirrored" : "");
            // The pixel just past the blit keeps its fill, so no variant writes beyond the width.
            EXPECT_EQ(Get(*dest, 3, 0), 0x829FEFu);
        }
}

// The white smooth stretch filters a band of rows at a time straight into the surface: across a
// surface wide enough for several bands, the last one short, it leaves the pixels of the
// temporary image that the plain loops blit.
TEST_F(SurfaceVariantsTest, SmoothStretchBandsMatchTheTemporaryImage)
{
    struct Case
    {
        const char* mName;
        int mSrcW, mSrcH;
        Rect mDestRect, mClip;
    };
    // In the first case the clip starts 6 pixels into a 710 wide destination, which is 6 x 50 /
    // 710, about 0.42 of a source pixel. The second shrinks only the height, 90 rows to 30, while
    // 300 columns widen to 650.
    const Case CASES[] = {
        {"enlarged, clipped to a fractional source", 50, 20, Rect(-5, -3, 710, 43), Rect(1, 2, 690, 33)},
        {"reduced", 300, 90, Rect(3, 1, 650, 30), Rect(0, 0, 700, 37)},
    };
    std::mt19937 rng(23);
    for (const Case& c : CASES) {
        const std::vector<uint32_t> src = Random(rng, size_t(c.mSrcW) * size_t(c.mSrcH));
        for (LumoTest::SurfaceFormat format : {F565, F888}) {
            Start(format);
            auto run = [&] {
                // The fill fits in 16 bits, so both formats start from the same raw value and
                // pixels outside the clip are compared too.
                auto dest = Surface(700, 37, 0x5A3C);
                auto picture = Source(src, c.mSrcW);
                // White, mode 0 and a false last argument for smooth filtering together select the
                // stretch under test.
                dest->BlitStretched(picture.get(), c.mDestRect, Rect(0, 0, c.mSrcW, c.mSrcH), c.mClip,
                                    Color(255, 255, 255), 0, false);
                return Raw(*dest);
            };
            SetSimdLevel(SimdLevel::SCALAR);
            const std::vector<uint32_t> want = run();
            for (SimdLevel level : mLevels) {
                SetSimdLevel(level);
                EXPECT_EQ(run(), want)
                    << c.mName << " in " << FORMAT_NAMES[format] << " at level " << int(level);
            }
        }
    }
}

} // namespace
