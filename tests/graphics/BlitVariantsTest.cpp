// Every vector variant of the blitters this CPU runs gives the plain loops' pixels.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ImageFixture.h"
#include "foundation/FRect.h"
#include "graphics/BlitRows.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"
#include "graphics/MemoryImageTransformRows.h"

using namespace Lumo;

namespace {

enum DestKind
{
    DEST_OPAQUE,
    DEST_ALPHA,
    DEST_FLAGGED_OPAQUE // pixels with alpha in an image flagged opaque
};

enum SourceKind
{
    SRC_MIXED, // runs of clear, opaque and random alpha
    SRC_OPAQUE,
    SRC_CLEAR
};

struct Geometry
{
    int mSrcW, mSrcH, mDestW, mDestH, mX, mY;
    Rect mSrcRect;
};

std::vector<SimdLevel> VectorLevels()
{
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2})
        if (int(level) <= int(BestSimdLevel()))
            levels.push_back(level);
    return levels;
}

const char* Name(SimdLevel level)
{
    return level == SimdLevel::AVX2 ? "avx2" : level == SimdLevel::SSE2 ? "sse2" : "scalar";
}

class BlitVariantsTest : public LumoTest::ImageFixture
{
protected:
    void SetUp() override
    {
        if (VectorLevels().empty())
            GTEST_SKIP() << "no vector variant on this CPU";
    }
    void TearDown() override { SetSimdLevel(BestSimdLevel()); }

    static std::vector<uint32_t> Random(std::mt19937& rng, size_t count, SourceKind kind)
    {
        std::vector<uint32_t> pixels(count);
        size_t i = 0;
        while (i < count) {
            // Runs long enough to fill whole vectors with one alpha class now and then.
            size_t run = std::min(count - i, size_t(rng() % 20 + 1));
            uint32_t cls = kind == SRC_OPAQUE ? 1 : kind == SRC_CLEAR ? 0 : rng() % 3;
            for (size_t k = 0; k < run; ++k, ++i) {
                uint32_t a = cls == 0 ? 0 : cls == 1 ? 255 : rng() & 0xFF;
                pixels[i] = (a << 24) | (rng() & 0xFFFFFF);
            }
        }
        return pixels;
    }

    void MakeDest(MemoryImage& dest, int w, int h, const std::vector<uint32_t>& pixels, DestKind kind)
    {
        std::vector<uint32_t> p = pixels;
        if (kind == DEST_OPAQUE)
            for (uint32_t& x : p)
                x |= 0xFF000000;
        Fill(dest, w, h, p);
        if (kind == DEST_FLAGGED_OPAQUE)
            dest.ForceAlphaFlags(false, false);
    }

    // The pixels draw() leaves at every vector level match those of the plain loops.
    template <typename Draw> void ExpectSameAtEveryLevel(Draw draw, const std::string& what)
    {
        SetSimdLevel(SimdLevel::SCALAR);
        std::vector<uint32_t> want = draw();
        for (SimdLevel level : VectorLevels()) {
            SetSimdLevel(level);
            std::vector<uint32_t> got = draw();
            ASSERT_EQ(got.size(), want.size());
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << Name(level) << " " << what << " pixel " << i << std::hex
                                           << " want " << want[i] << " got " << got[i];
        }
    }

    // A 64 x 64 destination after draw(source, destination).
    template <typename Draw>
    std::vector<uint32_t> Drawn(int srcW, int srcH, const std::vector<uint32_t>& src,
                                const std::vector<uint32_t>& dest, Draw draw)
    {
        MemoryImage s(&mApp), d(&mApp);
        Fill(s, srcW, srcH, src);
        Fill(d, 64, 64, dest);
        draw(s, d);
        return Pixels(d);
    }

    void ExpectSame(const std::vector<uint32_t>& srcPixels, const std::vector<uint32_t>& destPixels,
                    const Geometry& g, DestKind destKind, const Color& color, int mode,
                    const std::string& what)
    {
        ExpectSameAtEveryLevel(
            [&] {
                MemoryImage src(&mApp), dest(&mApp);
                Fill(src, g.mSrcW, g.mSrcH, srcPixels);
                MakeDest(dest, g.mDestW, g.mDestH, destPixels, destKind);
                dest.Blit(&src, g.mX, g.mY, g.mSrcRect, color, mode);
                return Pixels(dest);
            },
            what + " at " + std::to_string(g.mX) + "," + std::to_string(g.mY) + " width " +
                std::to_string(g.mSrcW));
    }
};

const Color TINTS[] = {
    Color(255, 255, 255, 255), Color(128, 128, 128, 200), Color(255, 128, 0, 200), Color(10, 200, 90, 255),
    Color(0, 0, 0, 255),       Color(255, 255, 255, 128), Color(77, 77, 77, 1),    Color(200, 30, 250, 0),
};

std::string Describe(const Color& c, int mode, DestKind dest, SourceKind src)
{
    return "tint " + std::to_string(c.GetRed()) + "," + std::to_string(c.GetGreen()) + "," +
           std::to_string(c.GetBlue()) + "," + std::to_string(c.GetAlpha()) + " mode " +
           std::to_string(mode) + " dest " + std::to_string(dest) + " src " + std::to_string(src);
}

// Every pair of source and destination alpha: the source alpha runs along x, the
// destination's down y.
TEST_F(BlitVariantsTest, EveryAlphaPairMatchesThePlainLoops)
{
    std::mt19937 rng(7);
    std::vector<uint32_t> src(256 * 256), dest(256 * 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            src[y * 256 + x] = (x << 24) | (rng() & 0xFFFFFF);
            dest[y * 256 + x] = (y << 24) | (rng() & 0xFFFFFF);
        }
    Geometry g{256, 256, 256, 256, 0, 0, Rect(0, 0, 256, 256)};
    for (const Color& c : TINTS)
        for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
            for (DestKind d : {DEST_ALPHA, DEST_FLAGGED_OPAQUE})
                ExpectSame(src, dest, g, d, c, mode, Describe(c, mode, d, SRC_MIXED));
}

// Random pictures at odd widths, with the blit clipped on every side.
TEST_F(BlitVariantsTest, RandomImagesOddWidthsAndClipsMatchThePlainLoops)
{
    const Geometry GEOMETRIES[] = {
        {1, 1, 1, 1, 0, 0, Rect(0, 0, 1, 1)},
        {3, 2, 5, 4, 1, 1, Rect(0, 0, 3, 2)},
        {7, 5, 7, 5, 0, 0, Rect(0, 0, 7, 5)},
        {37, 9, 41, 11, 2, 1, Rect(0, 0, 37, 9)},
        {64, 8, 64, 8, 0, 0, Rect(0, 0, 64, 8)},
        {61, 13, 40, 20, -9, -3, Rect(0, 0, 61, 13)}, // clipped left and top
        {61, 13, 40, 20, 17, 12, Rect(0, 0, 61, 13)}, // clipped right and bottom
        {50, 30, 33, 21, 3, 2, Rect(5, 4, 23, 17)},   // a part of the source
        {20, 20, 30, 30, 1, 1, Rect(-4, -3, 30, 30)}, // a source rectangle beyond the source
        {8, 6, 8, 6, 0, 0, Rect(0, 0, 8, 6)},         // rows that follow each other in both images
        {32, 4, 32, 4, 0, 0, Rect(0, 0, 32, 4)},
        // Rows of many vectors, which the blend onto pixels with alpha takes several at a time, ending part
        // way into such a group or a vector, clipped on either side.
        {131, 7, 140, 9, 2, 1, Rect(0, 0, 131, 7)},
        {200, 5, 150, 6, -23, 0, Rect(0, 0, 200, 5)},
        {150, 4, 170, 4, 43, 0, Rect(0, 0, 150, 4)},
    };
    std::vector<Geometry> geometries(std::begin(GEOMETRIES), std::end(GEOMETRIES));
    // Every row width up to two vectors and one more, at either level, and four whole vectors.
    for (int w = 1; w <= 17; ++w)
        geometries.push_back({w, 6, 40, 9, 3, 1, Rect(0, 0, w, 6)});
    geometries.push_back({32, 6, 40, 9, 5, 2, Rect(0, 0, 32, 6)});
    std::mt19937 rng(11);
    for (const Geometry& g : geometries)
        for (SourceKind sk : {SRC_MIXED, SRC_OPAQUE, SRC_CLEAR}) {
            std::vector<uint32_t> src = Random(rng, size_t(g.mSrcW) * size_t(g.mSrcH), sk);
            std::vector<uint32_t> dest = Random(rng, size_t(g.mDestW) * size_t(g.mDestH), SRC_MIXED);
            for (const Color& c : TINTS)
                for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
                    for (DestKind d : {DEST_OPAQUE, DEST_ALPHA, DEST_FLAGGED_OPAQUE})
                        ExpectSame(src, dest, g, d, c, mode, Describe(c, mode, d, sk));
        }
}

// Additive rows of every length up to a few groups of four vectors at either level, lying apart or joined
// into one run, so that each row ends in every way a group, a pair, a single vector and a tail can.
TEST_F(BlitVariantsTest, AdditiveRowsOfEveryLengthMatchThePlainLoops)
{
    std::vector<Geometry> geometries;
    for (int w = 1; w <= 80; ++w) {
        geometries.push_back({w, 3, 90, 4, 90 - w, 1, Rect(0, 0, w, 3)});
        geometries.push_back({w, 2, w, 2, 0, 0, Rect(0, 0, w, 2)});
    }
    std::mt19937 rng(31);
    for (const Geometry& g : geometries)
        for (SourceKind sk : {SRC_MIXED, SRC_OPAQUE}) {
            std::vector<uint32_t> src = Random(rng, size_t(g.mSrcW) * size_t(g.mSrcH), sk);
            std::vector<uint32_t> dest = Random(rng, size_t(g.mDestW) * size_t(g.mDestH), SRC_MIXED);
            for (const Color& c : {TINTS[0], TINTS[2], TINTS[5]})
                ExpectSame(src, dest, g, DEST_OPAQUE, c, DRAWMODE_ADDITIVE,
                           Describe(c, DRAWMODE_ADDITIVE, DEST_OPAQUE, sk));
        }
}

// Opaque copies whose rows lie at every distance from their source rows within a 4 KiB page (the
// destination's rows one pixel longer than the source's), including those just past the source, which the
// vector copy walks down from the end; and whole pictures copied as one run, from 64 bytes up to past
// the second-level cache.
TEST_F(BlitVariantsTest, OpaqueCopiesAtEveryDistanceInAPageMatchThePlainLoops)
{
    std::vector<Geometry> geometries;
    for (int w : {16, 17, 24, 33, 48, 64, 100, 250})
        geometries.push_back({w, 1100, w + 1, 1100, 0, 0, Rect(0, 0, w, 1100)});
    for (int side : {4, 5, 8, 9, 12, 16, 20, 31, 32, 33, 367, 401})
        geometries.push_back({side, side, side, side, 0, 0, Rect(0, 0, side, side)});
    // Large runs a few rows into either picture, so that the two do not lie a whole number of pages apart.
    geometries.push_back({401, 401, 401, 402, 0, 1, Rect(0, 0, 401, 401)});
    geometries.push_back({367, 370, 367, 367, 0, 0, Rect(0, 3, 367, 367)});
    std::mt19937 rng(23);
    for (const Geometry& g : geometries) {
        std::vector<uint32_t> src = Random(rng, size_t(g.mSrcW) * size_t(g.mSrcH), SRC_OPAQUE);
        std::vector<uint32_t> dest = Random(rng, size_t(g.mDestW) * size_t(g.mDestH), SRC_OPAQUE);
        ExpectSame(src, dest, g, DEST_OPAQUE, TINTS[0], DRAWMODE_NORMAL, "opaque copy");
    }
}

// Small opaque pictures and parts of them, rows of every width up to well past a long row, copied into a
// larger image at random places, their rows lying apart there.
TEST_F(BlitVariantsTest, SmallOpaqueCopiesIntoALargerImageMatchThePlainLoops)
{
    std::mt19937 rng(29);
    for (int n = 0; n < 400; ++n) {
        const int srcW = int(rng() % 90) + 1, srcH = int(rng() % 12) + 1;
        const int w = int(rng() % unsigned(srcW)) + 1, h = int(rng() % unsigned(srcH)) + 1;
        const Rect part(int(rng() % unsigned(srcW - w + 1)), int(rng() % unsigned(srcH - h + 1)), w, h);
        const int destW = 150, destH = 20;
        const int x = int(rng() % unsigned(destW - w + 1)), y = int(rng() % unsigned(destH - h + 1));
        const Geometry g{srcW, srcH, destW, destH, x, y, part};
        std::vector<uint32_t> src = Random(rng, size_t(srcW) * size_t(srcH), SRC_OPAQUE);
        std::vector<uint32_t> dest = Random(rng, size_t(destW) * size_t(destH), SRC_OPAQUE);
        ExpectSame(src, dest, g, DEST_OPAQUE, TINTS[0], DRAWMODE_NORMAL,
                   "opaque copy of " + std::to_string(w) + " x " + std::to_string(h));
    }
}

// Both stretches, enlarging and reducing, clipped, over random pictures.
// Palette sources (few colours, so the palette form takes them) in both modes and every tint.
TEST_F(BlitVariantsTest, PaletteSourcesMatchThePlainLoops)
{
    std::mt19937 rng(3);
    std::vector<uint32_t> colours(40);
    for (uint32_t& c : colours)
        c = rng();
    colours[0] = 0;
    colours[1] |= 0xFF000000;
    std::vector<uint32_t> src(37 * 13);
    for (uint32_t& p : src)
        p = colours[rng() % colours.size()];
    std::vector<uint32_t> dest = Random(rng, 64 * 64, SRC_MIXED);
    for (const Color& c : TINTS)
        for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
            for (DestKind d : {DEST_ALPHA, DEST_FLAGGED_OPAQUE})
                ExpectSameAtEveryLevel(
                    [&] {
                        MemoryImage s(&mApp), t(&mApp);
                        Fill(s, 37, 13, src);
                        EXPECT_TRUE(s.ConvertToPalette());
                        MakeDest(t, 64, 64, dest, d);
                        t.Blit(&s, 3, 5, Rect(1, 0, 35, 13), c, mode);
                        return Pixels(t);
                    },
                    "palette " + Describe(c, mode, d, SRC_MIXED));
}

TEST_F(BlitVariantsTest, StretchesMatchThePlainLoops)
{
    struct Stretch
    {
        int mSrcW, mSrcH;
        Rect mDestRect, mSrcRect, mClip;
    };
    const Stretch STRETCHES[] = {
        {16, 16, Rect(0, 0, 37, 29), Rect(0, 0, 16, 16), Rect(0, 0, 64, 64)},   // enlarged
        {40, 33, Rect(3, 2, 17, 11), Rect(0, 0, 40, 33), Rect(0, 0, 64, 64)},   // reduced
        {31, 17, Rect(-5, -7, 70, 50), Rect(2, 1, 25, 13), Rect(4, 3, 41, 37)}, // clipped, part of the source
        {9, 300, Rect(1, 1, 61, 3), Rect(0, 0, 9, 300), Rect(0, 0, 64, 64)},    // wider, much shorter
        {300, 5, Rect(0, 0, 1, 63), Rect(0, 0, 300, 5), Rect(0, 0, 64, 64)},    // one column
        {20, 20, Rect(10, 10, 45, 45), Rect(-3, -2, 26, 26), Rect(0, 0, 64, 64)}, // beyond the source
        // Each pixel from two neighbouring columns (the paired rows), a lone column next to the edge.
        {32, 32, Rect(2, 3, 35, 35), Rect(0, 0, 32, 32), Rect(0, 0, 64, 64)},  // a little larger
        {64, 32, Rect(1, 1, 16, 16), Rect(32, 0, 32, 32), Rect(0, 0, 64, 64)}, // halved, a cell of a strip
        {2, 9, Rect(0, 0, 60, 20), Rect(0, 0, 2, 9), Rect(0, 0, 64, 64)},      // two columns, much wider
        {33, 16, Rect(0, 0, 16, 8), Rect(0, 0, 33, 16), Rect(0, 0, 64, 64)},   // a little under half
        // Runs of up to six and of up to ten columns a pixel.
        {50, 20, Rect(3, 1, 11, 9), Rect(0, 0, 50, 20), Rect(0, 0, 64, 64)},
        {61, 10, Rect(2, 2, 7, 5), Rect(0, 0, 61, 10), Rect(0, 0, 64, 64)},
    };
    std::mt19937 rng(5);
    for (const Stretch& st : STRETCHES) {
        std::vector<uint32_t> src = Random(rng, size_t(st.mSrcW) * size_t(st.mSrcH), SRC_MIXED);
        std::vector<uint32_t> dest = Random(rng, 64 * 64, SRC_MIXED);
        for (bool quick : {true, false})
            ExpectSameAtEveryLevel(
                [&] {
                    return Drawn(st.mSrcW, st.mSrcH, src, dest, [&](MemoryImage& s, MemoryImage& d) {
                        d.BlitStretched(&s, st.mDestRect, st.mSrcRect, st.mClip, Color(255, 255, 255, 255),
                                        DRAWMODE_NORMAL, quick);
                    });
                },
                std::string(quick ? "quick" : "filtered") + " stretch from " + std::to_string(st.mSrcW) +
                    "x" + std::to_string(st.mSrcH));
    }
}

// Rotated and float-placed blits at several angles, tints and clips, in both modes.
TEST_F(BlitVariantsTest, RotatedBlitsMatchThePlainLoops)
{
    struct Turn
    {
        int mSrcW, mSrcH;
        float mX, mY;
        double mAngle;
        Rect mSrcRect, mClip;
    };
    const Turn TURNS[] = {
        {33, 21, 10.0f, 12.0f, 0.3, Rect(0, 0, 33, 21), Rect(0, 0, 64, 64)},
        {17, 40, 20.5f, 3.25f, 2.0, Rect(0, 0, 17, 40), Rect(0, 0, 64, 64)},
        {40, 40, -10.0f, -6.0f, -0.7, Rect(0, 0, 40, 40), Rect(5, 7, 50, 41)},
        {25, 9, 30.75f, 40.5f, 0.0, Rect(2, 1, 20, 7), Rect(0, 0, 64, 64)}, // float placement only
        {50, 50, 5.0f, 5.0f, 3.14159, Rect(-5, -5, 60, 60), Rect(0, 0, 64, 64)},
    };
    std::mt19937 rng(9);
    for (const Turn& t : TURNS) {
        std::vector<uint32_t> src = Random(rng, size_t(t.mSrcW) * size_t(t.mSrcH), SRC_MIXED);
        std::vector<uint32_t> mixed = Random(rng, 64 * 64, SRC_MIXED), opaque = mixed;
        for (uint32_t& p : opaque)
            p |= 0xFF000000;
        for (const Color& c : TINTS)
            for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
                for (DestKind kind : {DEST_ALPHA, DEST_OPAQUE})
                    ExpectSameAtEveryLevel(
                        [&] {
                            return Drawn(t.mSrcW, t.mSrcH, src, kind == DEST_OPAQUE ? opaque : mixed,
                                         [&](MemoryImage& s, MemoryImage& d) {
                                             d.BlitRotated(&s, t.mX, t.mY, t.mSrcRect, t.mClip, c, mode,
                                                           t.mAngle, float(t.mSrcRect.mWidth) / 2,
                                                           float(t.mSrcRect.mHeight) / 3);
                                         });
                        },
                        "rotated by " + std::to_string(t.mAngle) + " " + Describe(c, mode, kind, SRC_MIXED));
    }
}

// Sources at and past the largest whose positions and texel indices fit 32-bit lanes: columns or rows past
// 32768, turned so that the rows drawn cross it, and a pitch past 32767 even where the columns drawn are near
// the left edge.
TEST_F(BlitVariantsTest, RotatedRowsFarIntoALargeSourceMatchThePlainLoops)
{
    struct Large
    {
        int mWidth, mHeight;
        float mX, mY, mCenterX, mCenterY; // the source around the centre lands near (mX, mY) + centre
        double mAngle;
    };
    const Large LARGES[] = {{33000, 3, -32740.0f, 30.0f, 32770.0f, 1.5f, 0.0001},
                            {33000, 3, 0.0f, 30.0f, 30.0f, 1.5f, 0.0001},
                            {32768, 3, 0.0f, 30.0f, 30.0f, 1.5f, 0.0001},
                            {32767, 3, -32700.0f, 30.0f, 32730.0f, 1.5f, 0.0001},
                            {3, 33000, 30.0f, -32740.0f, 1.5f, 32770.0f, 1.5707},
                            {3, 33000, 30.0f, -32740.0f, 1.5f, 32770.0f, -1.5707}};
    std::mt19937 rng(13);
    for (const Large& large : LARGES) {
        const int w = large.mWidth, h = large.mHeight;
        std::vector<uint32_t> src = Random(rng, size_t(w) * size_t(h), SRC_MIXED);
        std::vector<uint32_t> dest = Random(rng, 64 * 64, SRC_OPAQUE);
        for (const Color& c : {Color(255, 255, 255, 255), Color(255, 128, 0, 200)})
            for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
                ExpectSameAtEveryLevel(
                    [&] {
                        return Drawn(w, h, src, dest, [&](MemoryImage& s, MemoryImage& d) {
                            d.BlitRotated(&s, large.mX, large.mY, Rect(0, 0, w, h), Rect(0, 0, 64, 64), c,
                                          mode, large.mAngle, large.mCenterX, large.mCenterY);
                        });
                    },
                    "source " + std::to_string(w) + " x " + std::to_string(h) + " at " +
                        std::to_string(large.mX) + ", " + std::to_string(large.mY) + " " +
                        Describe(c, mode, DEST_OPAQUE, SRC_MIXED));
    }
}

// The filtered stretch's run form at the shapes that reach its corners: rows of full weight
// down (taken twice at half), rows taking their source rows in parts, columns of full weight across, the
// halving of the effect cells, runs of two, four and eight columns and the odd ones between, areas just wider
// than a run, and clips that leave the source rectangle fractional. Each over every kind of destination, with
// the source's alpha running through every value.
TEST_F(BlitVariantsTest, FilteredRunsMatchThePlainLoops)
{
    struct Case
    {
        const char* mName;
        int mSrcW, mSrcH;
        Rect mDestRect, mClip;
    };
    const Case CASES[] = {
        {"the bench's reduction", 256, 256, Rect(0, 0, 100, 90), Rect(0, 0, 100, 90)},
        {"halved cell", 32, 32, Rect(5, 3, 16, 16), Rect(0, 0, 64, 64)},
        {"a little larger", 32, 32, Rect(1, 2, 35, 35), Rect(0, 0, 64, 64)},
        {"same height", 40, 7, Rect(0, 0, 13, 7), Rect(0, 0, 64, 64)},
        {"same width", 17, 23, Rect(2, 0, 17, 9), Rect(0, 0, 64, 64)},
        {"doubled", 9, 11, Rect(0, 0, 18, 22), Rect(0, 0, 64, 64)},
        {"runs of up to eight", 64, 8, Rect(1, 1, 9, 8), Rect(0, 0, 64, 64)},
        {"runs of up to six", 50, 20, Rect(3, 1, 11, 9), Rect(0, 0, 64, 64)},
        {"area just wider than a run", 5, 5, Rect(0, 0, 2, 3), Rect(0, 0, 64, 64)},
        {"fifteen rows and more a row", 20, 90, Rect(0, 0, 13, 6), Rect(0, 0, 64, 64)},
        {"clipped to a fractional source", 61, 47, Rect(-7, -5, 45, 29), Rect(3, 2, 33, 19)},
        {"enlarged, clipped", 13, 9, Rect(-20, -10, 90, 70), Rect(1, 1, 61, 57)},
        {"halved to an odd width", 46, 30, Rect(3, 2, 23, 15), Rect(0, 0, 64, 64)},
        {"halved narrower than a vector", 12, 8, Rect(1, 1, 6, 4), Rect(0, 0, 64, 64)},
        {"halved, clipped at an odd column", 40, 20, Rect(-3, 0, 20, 10), Rect(0, 0, 64, 64)},
    };
    std::mt19937 rng(17);
    for (const Case& c : CASES) {
        std::vector<uint32_t> src = Random(rng, size_t(c.mSrcW) * size_t(c.mSrcH), SRC_MIXED);
        for (size_t i = 0; i < src.size(); i += 3)
            src[i] = (src[i] & 0xFFFFFF) | uint32_t(i / 3 % 256) << 24;
        const std::vector<uint32_t> dest = Random(rng, 100 * 90, SRC_MIXED);
        for (DestKind kind : {DEST_OPAQUE, DEST_ALPHA, DEST_FLAGGED_OPAQUE})
            ExpectSameAtEveryLevel(
                [&] {
                    MemoryImage s(&mApp), d(&mApp);
                    Fill(s, c.mSrcW, c.mSrcH, src);
                    MakeDest(d, 100, 90, dest, kind);
                    d.BlitStretched(&s, c.mDestRect, Rect(0, 0, c.mSrcW, c.mSrcH), c.mClip,
                                    Color(255, 255, 255, 255), DRAWMODE_NORMAL, false);
                    return Pixels(d);
                },
                std::string(c.mName) + " onto dest " + std::to_string(kind));
    }
}

// Rows of the filtered stretch taken a few at a time, as the display's surfaces take them, are the
// rows of the whole stretch, at every level and in each of its forms (the third case's runs are too
// long for the run form). Rows taken as clear, whatever they held, are those of the stretch onto a
// clear image, every pixel written.
TEST_F(BlitVariantsTest, FilteredRowsInBandsMatchTheWholeStretch)
{
    struct Case
    {
        int mSrcW, mSrcH;
        Rect mDestRect, mClip;
    };
    const Case CASES[] = {
        {40, 33, Rect(3, 2, 17, 11), Rect(0, 0, 64, 64)}, {13, 9, Rect(-20, -10, 90, 70), Rect(1, 1, 61, 57)},
        {61, 10, Rect(2, 2, 3, 9), Rect(0, 0, 64, 64)},   {46, 30, Rect(3, 2, 23, 15), Rect(0, 0, 64, 64)},
        {32, 32, Rect(2, 3, 35, 35), Rect(0, 0, 64, 64)}, {90, 9, Rect(1, 1, 2, 3), Rect(0, 0, 64, 64)},
    };
    std::mt19937 rng(29);
    for (const Case& c : CASES) {
        const std::vector<uint32_t> src = Random(rng, size_t(c.mSrcW) * size_t(c.mSrcH), SRC_MIXED);
        const std::vector<uint32_t> dest = Random(rng, 64 * 64, SRC_MIXED);
        Rect clipped;
        FRect source;
        ASSERT_TRUE(MemoryImage::StretchSourceRect(c.mDestRect, Rect(0, 0, c.mSrcW, c.mSrcH), c.mClip,
                                                   clipped, source));
        for (SimdLevel level : {SimdLevel::SCALAR, SimdLevel::SSE2, SimdLevel::AVX2}) {
            if (int(level) > int(BestSimdLevel()))
                continue;
            SetSimdLevel(level);
            MemoryImage s(&mApp), whole(&mApp);
            Fill(s, c.mSrcW, c.mSrcH, src);
            Fill(whole, 64, 64, dest);
            whole.BlitStretched(&s, c.mDestRect, Rect(0, 0, c.mSrcW, c.mSrcH), c.mClip,
                                Color(255, 255, 255, 255), DRAWMODE_NORMAL, false);
            std::vector<uint32_t> bands = dest;
            for (int first = 0; first < clipped.mHeight; first += 3)
                FilteredStretchRows(&s, clipped, source, first, 3,
                                    bands.data() + size_t(clipped.mY + first) * 64 + size_t(clipped.mX), 64);
            EXPECT_EQ(bands, Pixels(whole)) << Name(level) << " from " << c.mSrcW << "x" << c.mSrcH;
            MemoryImage ontoClear(&mApp);
            Fill(ontoClear, 64, 64, std::vector<uint32_t>(64 * 64, 0));
            ontoClear.BlitStretched(&s, c.mDestRect, Rect(0, 0, c.mSrcW, c.mSrcH), c.mClip,
                                    Color(255, 255, 255, 255), DRAWMODE_NORMAL, false);
            const std::vector<uint32_t> want = Pixels(ontoClear);
            for (int band : {3, clipped.mHeight}) {
                std::vector<uint32_t> cleared = dest; // the rows' old pixels, which must not show
                for (int first = 0; first < clipped.mHeight; first += band)
                    FilteredStretchRows(&s, clipped, source, first, band,
                                        cleared.data() + size_t(clipped.mY + first) * 64 + size_t(clipped.mX),
                                        64, true);
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x) {
                        const size_t at = size_t(y) * 64 + size_t(x);
                        ASSERT_EQ(cleared[at], clipped.Contains(x, y) ? want[at] : dest[at])
                            << Name(level) << " rows taken as clear, " << band << " at a time, from "
                            << c.mSrcW << "x" << c.mSrcH << " at " << x << "," << y;
                    }
            }
        }
    }
}

// Small stretches are kept, and blended again when the same texels come back stretched the same way
// (from the second time on). A run of draws onto one destination, where a kept picture must not stand in for:
// another cell of the same shape, texels changed in place without a notice (first and last of the area),
// fractional sources, and the same cell again once more shapes than are kept have passed. A whole image
// (its texels one run) changed in its last and first texels; destinations opaque, with alpha, and opaque but
// for a band with alpha that a picture's vectors cross.
TEST_F(BlitVariantsTest, KeptStretchesFollowTheirTexels)
{
    struct Step
    {
        int mCell; // of three 32 x 32 cells side by side, the last a copy of the first; -1 a 32 x 32 image
        Rect mDestRect;
        int mChange = -1; // a texel of the cell's image changed in place before the draw
    };
    const Step STEPS[] = {
        {0, Rect(2, 3, 35, 35)},
        {0, Rect(20, 10, 35, 35)}, // again, elsewhere
        {2, Rect(5, 5, 35, 35)},   // the same texels in another cell
        {0, Rect(-1, 0, 36, 35)},  // clipped to the first draw's size and area, at another scale
        {1, Rect(0, 0, 35, 35)},   // the same shape from other texels
        {0, Rect(10, 20, 35, 35), 35 * 96 + 31},
        {0, Rect(12, 22, 35, 35), 4 * 96},
        {0, Rect(-3, 0, 35, 35)}, // clipped: a fractional source
        {0, Rect(1, 1, 35, 35), 20 * 96 + 16},
        {1, Rect(8, 2, 20, 40)}, // a reduction across, an enlargement down
        {-1, Rect(3, 3, 30, 30)},
        {-1, Rect(5, 5, 30, 30)},
        {-1, Rect(6, 5, 30, 30), 32 * 32 - 1},
        {-1, Rect(7, 7, 30, 30), 0},
    };
    std::vector<Step> steps(std::begin(STEPS), std::end(STEPS));
    // More shapes than are kept before the first cell comes back, changed.
    const size_t back = steps.size() - 6;
    for (int w = 36; w < 60; ++w)
        steps.insert(steps.begin() + std::ptrdiff_t(back), Step{0, Rect(1, 1, w, 35)});
    std::mt19937 rng(31);
    std::vector<uint32_t> sheet = Random(rng, 96 * 40, SRC_MIXED);
    for (int y = 4; y < 36; ++y)
        std::copy_n(&sheet[size_t(y) * 96], 32, &sheet[size_t(y) * 96 + 64]);
    std::vector<uint32_t> image(32 * 32);
    for (int y = 0; y < 32; ++y)
        std::copy_n(&sheet[size_t(y + 4) * 96], 32, &image[size_t(y) * 32]);
    const std::vector<uint32_t> dest = Random(rng, 64 * 64, SRC_MIXED);
    std::vector<uint32_t> banded = dest;
    for (size_t k = 0; k < banded.size(); ++k)
        if (k % 64 < 17 || k % 64 > 20)
            banded[k] |= 0xFF000000;
    const std::pair<const std::vector<uint32_t>*, DestKind> DESTS[] = {
        {&dest, DEST_OPAQUE}, {&dest, DEST_ALPHA}, {&banded, DEST_ALPHA}};
    for (const auto& [pixels, kind] : DESTS)
        ExpectSameAtEveryLevel(
            [&, pixels = pixels, kind = kind] {
                MemoryImage s(&mApp), whole(&mApp), d(&mApp);
                Fill(s, 96, 40, sheet);
                Fill(whole, 32, 32, image);
                MakeDest(d, 64, 64, *pixels, kind);
                uint32_t change = 0x80F02040;
                std::vector<uint32_t> after; // the destination after each draw
                for (const Step& step : steps) {
                    MemoryImage& from = step.mCell < 0 ? whole : s;
                    if (step.mChange >= 0)
                        from.GetPixels()[step.mChange] = change += 0x01030507;
                    const Rect cell = step.mCell < 0 ? Rect(0, 0, 32, 32) : Rect(step.mCell * 32, 4, 32, 32);
                    d.BlitStretched(&from, step.mDestRect, cell, Rect(0, 0, 64, 64),
                                    Color(255, 255, 255, 255), DRAWMODE_NORMAL, false);
                    const std::vector<uint32_t> now = Pixels(d);
                    after.insert(after.end(), now.begin(), now.end());
                }
                return after;
            },
            "kept stretches onto dest " + std::to_string(kind) + (pixels == &banded ? " banded" : ""));
}

TEST_F(BlitVariantsTest, LevelsAreCappedAtWhatTheCpuRuns)
{
    EXPECT_EQ(SetSimdLevel(SimdLevel::AVX2), BestSimdLevel());
    EXPECT_EQ(SetSimdLevel(SimdLevel::SCALAR), SimdLevel::SCALAR);
    EXPECT_EQ(ActiveBlitRows(), nullptr);
}

} // namespace
