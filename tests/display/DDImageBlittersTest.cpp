// Straight, additive, tinted, palettized, direct and mirrored blits into a surface.
#include "SurfaceFormatFixture.h"

#include "graphics/BlitRows.h"

using namespace Lumo;
using namespace Platform;

namespace {

using Format = LumoTest::SurfaceFormat;
using LumoTest::F555;
using LumoTest::F565;
using LumoTest::F888;

class DDImageBlittersTest : public LumoTest::SurfaceFormatFixture
{
protected:
    // A 16 x 16 picture of every alpha and many colours, made from two step sizes.
    auto Picture16(uint32_t alphaStep, uint32_t colourStep)
    {
        std::vector<uint32_t> pixels(16 * 16);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t((i * alphaStep) % 256) << 24 | uint32_t(i * colourStep);
        return Source(pixels, 16);
    }
    // The 16 x 16 picture's stretch as the surface drew it before copies were kept: a fresh copy each time.
    void FreshStretch(DDImage& to, MemoryImage* src, const Rect& dest, const Rect& clip, const Color& color, int mode)
    {
        const Rect at = dest.Intersection(clip);
        MemoryImage part(&mApp);
        part.Allocate(at.mWidth, at.mHeight);
        part.MemoryImage::BlitStretched(src, Rect(dest.mX - at.mX, dest.mY - at.mY, dest.mWidth, dest.mHeight),
                                        Rect(0, 0, 16, 16), Rect(0, 0, at.mWidth, at.mHeight), Color(255, 255, 255),
                                        0, false);
        to.Blit(&part, at.mX, at.mY, Rect(0, 0, at.mWidth, at.mHeight), color, mode);
    }
};

TEST_F(DDImageBlittersTest, PixelRulesPerFormat)
{
    const Color white(255, 255, 255, 255);
    struct Case
    {
        const char* name;
        Format format;
        uint32_t source; // ARGB; a second pixel of alpha 128 gives the source partial alpha
        bool partial;
        Color color;
        int mode;
        uint32_t before, after;
    } cases[] = {
        {"opaque red copy 565", F565, 0xFFFF0000, false, white, 0, 0x1234, 0xF800},
        {"opaque red copy 555", F555, 0xFFFF0000, false, white, 0, 0x1234, 0x7C00},
        {"opaque red copy 888", F888, 0xFFFF0000, false, white, 0, 0x123456, 0xFF0000},
        {"opaque red run 565", F565, 0xFFFF0000, true, white, 0, 0x1234, 0xF800},
        {"opaque red run 888", F888, 0xFFFF0000, true, white, 0, 0x123456, 0xFF0000},
        // over white: half the destination (5-bit weight 16) plus the premultiplied 0x80 red
        {"red alpha 128 over white 565", F565, 0x80FF0000, true, white, 0, 0xFFFF, 0x7BEF + 0x8000},
        {"red alpha 128 over white 555", F555, 0x80FF0000, true, white, 0, 0x7FFF, 0x3DEF + 0x4000},
        {"red alpha 128 over white 888", F888, 0x80FF0000, true, white, 0, 0xFFFFFF, 0xFF7F7F},
        {"grey tint 565", F565, 0xFFFFFFFF, false, Color(128, 128, 128, 255), 0, 0, 0x7BEF},
        {"grey tint 555", F555, 0xFFFFFFFF, false, Color(128, 128, 128, 255), 0, 0, 0x3DEF},
        {"grey tint 888", F888, 0xFFFFFFFF, false, Color(128, 128, 128, 255), 0, 0, 0x7F7F7F},
        {"red tint over black 888", F888, 0xFFFFFFFF, false, Color(255, 0, 0, 128), 0, 0, 0x7F0000},
        {"additive white on white 565", F565, 0xFFFFFFFF, false, white, 1, 0xFFFF, 0xFFFF},
        {"additive white on black 565", F565, 0xFFFFFFFF, false, white, 1, 0, 0xFFFF},
        {"additive white on white 555", F555, 0xFFFFFFFF, false, white, 1, 0x7FFF, 0x7FFF},
        {"additive white on white 888", F888, 0xFFFFFFFF, false, white, 1, 0xFFFFFF, 0xFFFFFF},
        {"additive white on black 888", F888, 0xFFFFFFFF, false, white, 1, 0, 0xFFFFFF},
        {"additive half grey on black 888", F888, 0xFFFFFFFF, false, Color(255, 255, 255, 128), 1, 0,
         0x7F7F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.format);
        auto dest = Surface(4, 2, c.before);
        auto src = Source({c.source, c.partial ? 0x80FFFFFFu : c.source}, 1);
        dest->Blit(src.get(), 1, 0, Rect(0, 0, 1, 2), c.color, c.mode);
        EXPECT_EQ(Get(*dest, 1, 0), c.after);
        EXPECT_EQ(Get(*dest, 0, 0), c.before & (c.format == F888 ? 0xFFFFFF : 0xFFFF));
        EXPECT_EQ(Get(*dest, 2, 0), c.before & (c.format == F888 ? 0xFFFFFF : 0xFFFF));
        EXPECT_FALSE(dest->mBits);
        EXPECT_TRUE(src->mDrawn);
    }
}

TEST_F(DDImageBlittersTest, TransparentPaletteEntriesLeaveTheDestination)
{
    for (Format format : {F565, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto src = Source({0x00000000, 0xFFFFFFFF, 0x00000000, 0x80FFFFFF}, 4);
        ASSERT_TRUE(src->ConvertToPalette());
        ASSERT_TRUE(src->mColorIndices);
        const uint32_t grey = format == F888 ? 0x404040 : 0x4208;
        struct Path
        {
            const char* name;
            int mode;
            bool mirrored;
            Color color;
        } paths[] = {{"normal", 0, false, Color(255, 255, 255, 255)},
                     {"tinted", 0, false, Color(200, 100, 50, 200)},
                     {"additive", 1, false, Color(255, 255, 255, 255)},
                     {"mirrored", 0, true, Color(255, 255, 255, 255)},
                     {"mirrored additive", 1, true, Color(255, 255, 255, 255)}};
        for (const Path& p : paths) {
            SCOPED_TRACE(p.name);
            auto dest = Surface(4, 1, grey);
            if (p.mirrored)
                dest->BlitMirrored(src.get(), 0, 0, Rect(0, 0, 4, 1), p.color, p.mode);
            else
                dest->Blit(src.get(), 0, 0, Rect(0, 0, 4, 1), p.color, p.mode);
            // Transparent source columns 0 and 2 land at 0 and 2, or mirrored at 3 and 1.
            EXPECT_EQ(Get(*dest, p.mirrored ? 3 : 0, 0), grey);
            EXPECT_EQ(Get(*dest, p.mirrored ? 1 : 2, 0), grey);
            EXPECT_NE(Get(*dest, p.mirrored ? 2 : 1, 0), grey);
        }
    }
}

TEST_F(DDImageBlittersTest, VolatileSourcesBlendDirectly)
{
    Start(F888);
    gScreenRGBOrder = true;
    auto dest = Surface(3, 1, 0);
    auto src = Source({0xFFFF0000, 0x8000FF00, 0x00FFFFFF}, 3);
    src->SetVolatile(true);
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 3, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(Get(*dest, 0, 0), 0xFE0000u) << "255 over 0 under weight 255 stores 254";
    EXPECT_EQ(Get(*dest, 1, 0), 0x007F00u);
    EXPECT_EQ(Get(*dest, 2, 0), 0u);
    EXPECT_FALSE(src->mNativeAlphaData) << "no caches are built";
    EXPECT_FALSE(src->mRLAlphaData);

    // 565: the spread destination moves towards the source by the 5-bit alpha.
    Start(F565);
    gScreenRGBOrder = true;
    dest = Surface(3, 1, 0);
    dest->Blit(src.get(), 0, 0, Rect(0, 0, 3, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(Get(*dest, 0, 0), 0xF000u);
    EXPECT_EQ(Get(*dest, 2, 0), 0u);
}

TEST_F(DDImageBlittersTest, MirroredAndClippedSourceRectangles)
{
    Start(F888);
    auto src = Source({0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, 3);
    auto dest = Surface(5, 1, 0);
    dest->BlitMirrored(src.get(), 1, 0, Rect(0, 0, 3, 1), Color(255, 255, 255, 255), 0);
    EXPECT_EQ(Get(*dest, 1, 0), 0x0000FFu);
    EXPECT_EQ(Get(*dest, 2, 0), 0x00FF00u);
    EXPECT_EQ(Get(*dest, 3, 0), 0xFF0000u);
    EXPECT_EQ(Get(*dest, 4, 0), 0u);

    // A source rectangle reaching past the source draws only the source's own pixels, where they belong.
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        dest = Surface(5, 1, 0);
        Rect wide(-1, 0, 5, 3);
        if (mirrored)
            dest->BlitMirrored(src.get(), 0, 0, wide, Color(255, 255, 255, 255), 0);
        else
            dest->Blit(src.get(), 0, 0, wide, Color(255, 255, 255, 255), 0);
        EXPECT_EQ(Get(*dest, 0, 0), 0u);
        EXPECT_EQ(Get(*dest, 2, 0), 0x00FF00u);
        EXPECT_EQ(Get(*dest, 4, 0), 0u);
        EXPECT_EQ(Get(*dest, mirrored ? 1 : 3, 0), 0x0000FFu);
    }
}

// A part of the source drawn whole inside the destination, where the blit takes no clipping: each pixel
// comes from its own source column, straight or mirrored, and the rest is untouched.
TEST_F(DDImageBlittersTest, SourcePartsInsideTheDestinationLandWhereTheyBelong)
{
    Start(F888);
    std::vector<uint32_t> pixels(6 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i + 1) * 0x0A0B0Cu;
    auto src = Source(pixels, 6);
    const Rect part(2, 1, 3, 2);
    for (int test = 0; test < 4; ++test) {
        const bool mirrored = test & 1;
        // The plain loops and the vector rows place the pixels each their own way.
        SetSimdLevel(test < 2 ? SimdLevel::SCALAR : BestSimdLevel());
        SCOPED_TRACE(test);
        auto dest = Surface(8, 4, 0);
        if (mirrored)
            dest->BlitMirrored(src.get(), 4, 2, part, Color(255, 255, 255, 255), 0);
        else
            dest->Blit(src.get(), 4, 2, part, Color(255, 255, 255, 255), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= 4 && x < 7 && y >= 2;
                int column = mirrored ? part.mX + 6 - x : part.mX + x - 4;
                uint32_t want = inside ? pixels[size_t((part.mY + y - 2) * 6 + column)] & 0xFFFFFF : 0u;
                EXPECT_EQ(Get(*dest, x, y), want) << x << "," << y;
            }
    }
    SetSimdLevel(BestSimdLevel());
}

TEST_F(DDImageBlittersTest, QuickStretchesRepeatSourcePixels)
{
    const uint32_t r = 0xFF0000, g = 0x00FF00, b = 0x0000FF, w = 0xFFFFFF;
    for (Format format : {F565, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto src = Source({0xFF000000 | r, 0xFF000000 | g, 0xFF000000 | b, 0xFF000000 | w}, 2);
        auto dest = Surface(6, 6, 0);
        dest->BlitStretched(src.get(), Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 6, 6),
                            Color(255, 255, 255, 255), 0, true);
        auto expect = [&](uint32_t argb) {
            return format == F888 ? argb
                                  : (argb == r   ? 0xF800u
                                     : argb == g ? 0x07E0u
                                     : argb == b ? 0x001Fu
                                                 : 0xFFFFu);
        };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(Get(*dest, 1 + x, 1 + y), expect(y < 2 ? (x < 2 ? r : g) : (x < 2 ? b : w)))
                    << x << "," << y;
        EXPECT_EQ(Get(*dest, 0, 0), 0u);
        EXPECT_EQ(Get(*dest, 5, 5), 0u);

        // Mirrored: the right half shows the left column.
        dest = Surface(6, 6, 0);
        dest->BlitStretchedMirrored(src.get(), Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 6, 6),
                                    Color(255, 255, 255, 255), 0, true);
        EXPECT_EQ(Get(*dest, 1, 1), expect(g));
        EXPECT_EQ(Get(*dest, 4, 1), expect(r));
        EXPECT_EQ(Get(*dest, 2, 4), expect(w));

        // A transparent palette entry leaves the destination under the stretch too.
        auto keyed = Source({0x00000000, 0xFFFFFFFF}, 2);
        ASSERT_TRUE(keyed->ConvertToPalette());
        dest = Surface(4, 1, 0x10);
        dest->BlitStretched(keyed.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1),
                            Color(255, 255, 255, 255), 1, true);
        EXPECT_EQ(Get(*dest, 1, 0), 0x10u);
        EXPECT_NE(Get(*dest, 2, 0), 0x10u);
    }
}

// A tinted or additive smooth stretch blits a stretched copy of the source, which is kept for the next draw
// stretched the same way. Drawn again and again, overlapping, in both modes, after the source's pixels
// changed without a notice, and clipped, the kept copies leave the pixels that a fresh copy each time does.
TEST_F(DDImageBlittersTest, KeptStretchedCopiesLeaveAFreshCopysPixels)
{
    struct Step
    {
        Rect mDest;
        Color mColor;
        int mMode;
        bool mChangeSource;
    };
    const Color gold(255, 200, 60, 180), blue(40, 90, 255);
    const Step STEPS[] = {
        {Rect(2, 3, 6, 6), gold, 1, false}, {Rect(4, 4, 6, 6), gold, 1, false}, {Rect(5, 6, 6, 6), gold, 1, false},
        {Rect(6, 5, 6, 6), blue, 0, false}, {Rect(3, 3, 12, 12), blue, 1, false}, {Rect(4, 4, 6, 6), gold, 1, true},
        {Rect(5, 4, 6, 6), gold, 1, false}, {Rect(-2, -1, 6, 6), gold, 1, false},
    };
    const Rect clip(0, 0, 24, 20);
    for (Format format : {F565, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto src = Picture16(37, 0x010307);
        auto kept = Surface(24, 20, 0x1234);
        auto fresh = Surface(24, 20, 0x1234);
        for (const Step& step : STEPS) {
            if (step.mChangeSource)
                src->GetPixels()[17] ^= 0x00FF00FF;
            kept->BlitStretched(src.get(), step.mDest, Rect(0, 0, 16, 16), clip, step.mColor, step.mMode, false);
            FreshStretch(*fresh, src.get(), step.mDest, clip, step.mColor, step.mMode);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x)
                    ASSERT_EQ(Get(*kept, x, y), Get(*fresh, x, y)) << x << "," << y << " after " << step.mDest.mX;
        }
    }
}

// A run of tinted or additive smooth stretches of one picture onto the surface (the star trails' road) leaves
// the pixels of the same stretches one by one: sizes seen once, twice and more (fresh copies, then kept ones),
// overlapping draws, draws cut by the clip, wholly outside it and empty, in both modes; and a run after the
// picture's pixels changed without a notice takes the new pixels.
TEST_F(DDImageBlittersTest, StretchedRunsLeaveTheOneByOnePixels)
{
    const Rect clip(1, 1, 22, 18);
    const Rect RUN[] = {Rect(2, 3, 6, 6),   Rect(4, 4, 6, 6),  Rect(9, 2, 4, 4),    Rect(10, 3, 4, 4),
                        Rect(5, 5, 6, 6),   Rect(11, 4, 4, 4), Rect(-3, 2, 6, 6),   Rect(30, 2, 4, 4),
                        Rect(12, 12, 2, 2), Rect(13, 12, 2, 2), Rect(14, 13, 2, 2), Rect(6, 6, 0, 3),
                        Rect(20, 16, 6, 6), Rect(12, 13, 2, 2), Rect(3, 3, 12, 12), Rect(4, 4, 6, 6),
                        Rect(-4, 8, 6, 6),  Rect(22, 10, 4, 4)};
    const int count = static_cast<int>(std::size(RUN));
    struct Paint
    {
        Color mColor;
        int mMode;
    };
    const Paint PAINTS[] = {{Color(100, 255, 155, 140), 1}, {Color(255, 255, 255), 1}, {Color(40, 90, 255, 200), 0}};
    for (Format format : {F565, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto src = Picture16(53, 0x030501);
        auto run = Surface(24, 20, 0x2345);
        auto single = Surface(24, 20, 0x2345);
        for (int pass = 0; pass < 3; ++pass) {
            if (pass == 2)
                src->GetPixels()[40] ^= 0x00FF00FF;
            for (const Paint& paint : PAINTS) {
                run->BlitStretchedRun(src.get(), RUN, count, Rect(0, 0, 16, 16), clip, paint.mColor, paint.mMode,
                                      false);
                for (const Rect& dest : RUN)
                    single->BlitStretched(src.get(), dest, Rect(0, 0, 16, 16), clip, paint.mColor, paint.mMode,
                                          false);
                for (int y = 0; y < 20; ++y)
                    for (int x = 0; x < 24; ++x)
                        ASSERT_EQ(Get(*run, x, y), Get(*single, x, y))
                            << x << "," << y << " pass " << pass << " mode " << paint.mMode;
            }
        }
        EXPECT_FALSE(run->mBits);
    }
}

// Within a hold the held pictures' kept copies are compared once; a picture not held, and a held one after
// the hold, are compared at every draw, so changes without a notice still show.
TEST_F(DDImageBlittersTest, HeldPicturesAreComparedOnceAHold)
{
    const Rect clip(0, 0, 24, 20), at(3, 4, 6, 6);
    const Color gold(255, 200, 60, 180);
    for (Format format : {F565, F888}) {
        SCOPED_TRACE(format);
        Start(format);
        auto held = Picture16(37, 0x010307);
        auto other = Picture16(53, 0x030501);
        auto kept = Surface(24, 20, 0x1234);
        auto fresh = Surface(24, 20, 0x1234);
        auto draw = [&](MemoryImage* src, const char* what) {
            kept->BlitStretched(src, at, Rect(0, 0, 16, 16), clip, gold, 1, false);
            FreshStretch(*fresh, src, at, clip, gold, 1);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 24; ++x)
                    ASSERT_EQ(Get(*kept, x, y), Get(*fresh, x, y)) << x << "," << y << " " << what;
        };
        Image* const sources[] = {held.get()};
        kept->HoldSources(sources, 1);
        for (int i = 0; i < 3; ++i) {
            draw(held.get(), "held");
            draw(other.get(), "other");
        }
        other->GetPixels()[40] ^= 0x00FF00FF;
        draw(other.get(), "other changed in the hold");
        kept->HoldSources(nullptr, 0);
        held->GetPixels()[40] ^= 0x00FF00FF;
        draw(held.get(), "held changed after the hold");
        kept->HoldSources(sources, 1);
        draw(held.get(), "held in a new hold");
        kept->HoldSources(nullptr, 0);
    }
}

} // namespace
