/*
 * Checks how the image calls of Graphics turn into blits on the destination surface. In most tests
 * the destination is a RecordingImage that writes each blit down as text, so comparing mCalls
 * shows which blit was chosen and with what place, source rectangle, colour and mode after
 * translation, scale and clipping. The state set on a Graphics carries over to the later draws of
 * a test, so the order of the calls matters. The tests at the end draw between real MemoryImage
 * surfaces instead and compare the pixels with those of simpler, equivalent draws.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

#include "ImageFixture.h"
#include "RecordingImage.h"
#include "foundation/Matrix3.h"
#include "foundation/Transform2D.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriVertex.h"

using namespace Lumo;
using LumoTest::RecordingImage;

namespace {

using Calls = std::vector<std::string>;

// GoogleTest builds a new fixture for each test, so recorded calls and Graphics state do not leak
// between tests. The surfaces are declared before g and so exist when its constructor gets the
// address of dest.
struct ImageDraw : ::testing::Test
{
    RecordingImage dest{200, 200};
    RecordingImage src{10, 10};
    Graphics g{&dest};
};

TEST_F(ImageDraw, PositionedDrawsAreClippedIntoTheSource)
{
    // Three columns fall left of the surface, so the source starts at column 3 and 7 columns
    // remain, drawn at x = 0.
    g.DrawImage(&src, -3, 0);
    g.SetClipRect(0, 0, 100, 5);
    // The clip ends at 100 and 5, which leaves 100 - 95 = 5 columns and 5 - 2 = 3 rows.
    g.DrawImage(&src, 95, 2, Rect(0, 0, 10, 10));
    g.DrawImage(&src, 300, 0);                     // wholly outside
    g.DrawImage(&src, 90, 0, Rect(0, 0, 10, 5));   // flush with the clip's right and bottom
    g.DrawImage(&src, 91, 0, Rect(0, 0, 10, 5));   // one column past them
    g.DrawImage(&src, 50, 0, Rect(0, 0, 10, 0));   // empty
    EXPECT_EQ(dest.mCalls, (Calls{"Blit 0,0 (3,0,7,10) ffffffff m0", "Blit 95,2 (0,0,5,3) ffffffff m0",
                                  "Blit 90,0 (0,0,10,5) ffffffff m0", "Blit 91,0 (0,0,9,5) ffffffff m0"}));
}

// A source rectangle past the right edge (5 + 10 > 12) or the bottom (5 + 6 > 10) drops the whole
// draw; it is not trimmed to the part that exists.
TEST_F(ImageDraw, SourceRectangleIsCheckedOnlyAtTheRightAndBottom)
{
    RecordingImage wide(12, 10);
    g.DrawImage(&wide, 0, 0, Rect(5, 0, 10, 10)); // runs past the right edge
    g.DrawImage(&wide, 0, 0, Rect(0, 5, 4, 6));   // runs past the bottom
    g.DrawImage(&wide, 0, 0, Rect(-2, 0, 4, 4));  // a negative x is passed on
    EXPECT_EQ(dest.mCalls, Calls{"Blit 0,0 (-2,0,4,4) ffffffff m0"});
}

// Without the flag the colour is ignored and the blit gets opaque white. With it the colour goes
// along in alpha, red, green, blue order: alpha 128 and red 255 become 80ff0000.
TEST_F(ImageDraw, TintFollowsTheFlag)
{
    g.SetColor(Color(255, 0, 0, 128));
    g.DrawImage(&src, 0, 0);
    g.SetTintImages(true);
    g.SetDrawMode(DrawMode::Additive);
    g.DrawImage(&src, 0, 0);
    EXPECT_EQ(dest.mCalls, (Calls{"Blit 0,0 (0,0,10,10) ffffffff m0", "Blit 0,0 (0,0,10,10) 80ff0000 m1"}));
}

TEST_F(ImageDraw, ScaleAppliesToPositionedDrawsOnly)
{
    g.SetScale(2, 2, 0, 0);
    g.DrawImage(&src, 3, 4);
    // Scaling about (10, 10) moves x = 3 to (3 - 10) * 2 + 10 = -4 and y = 4 to (4 - 10) * 2 + 10
    // = -2. Stretched blits are handed over with that negative place; they are not cut to the clip
    // first.
    g.SetScale(2, 2, 10, 10);
    g.DrawImage(&src, 3, 4);
    g.DrawImageCell(&src, 3, 4, 0);
    g.DrawImage(&src, 3, 4, 7, 8); // stretched: scale ignored
    // The float draw ignores the scale as well, and passes the clip rectangle on to the blit.
    g.DrawImageF(&src, 1.5f, 2.5f);
    EXPECT_EQ(dest.mCalls,
              (Calls{"BlitStretched (6,8,20,20) (0,0,10,10)", "BlitStretched (-4,-2,20,20) (0,0,10,10)",
                     "BlitStretched (-4,-2,20,20) (0,0,10,10)", "BlitStretched (3,4,7,8) (0,0,10,10)",
                     "BlitF 1.5,2.5 (0,0,10,10) (0,0,200,200)"}));
}

TEST_F(ImageDraw, ScaledSizesRoundUp)
{
    // Places are cut down while sizes go up: x is 10 * 0.55 = 5.5, drawn at 5, but the width is 5
    // * 0.55 = 2.75, drawn as 3, and the height 3 * 1.5 = 4.5 becomes 5.
    g.SetScale(0.55f, 1.5f, 0, 0);
    g.SetQuickStretch(true);
    g.DrawImage(&src, 10, 10, Rect(0, 0, 5, 3));
    EXPECT_EQ(dest.mCalls, Calls{"BlitStretched (5,15,3,5) (0,0,5,3) quick"});
}

// Mirroring swaps the sides, so a cut on the left of the destination removes columns from the
// right of the source. At x = -3 source columns 0 to 6 remain; at x = 195 the five visible columns
// come from source columns 5 to 9.
TEST_F(ImageDraw, MirroredDrawTakesTheSourceFromTheSideThatStaysVisible)
{
    g.DrawImageMirrored(&src, 0, 0, false);
    g.DrawImageMirrored(&src, -3, 0);
    g.DrawImageMirrored(&src, 195, 0);
    EXPECT_EQ(dest.mCalls, (Calls{"Blit 0,0 (0,0,10,10) ffffffff m0", "BlitMirrored 0,0 (0,0,7,10)",
                                  "BlitMirrored 195,0 (5,0,5,10)"}));
}

// The default centre is half the size: whole numbers for the integer draw (11 / 2 = 5, 7 / 2 = 3),
// exact halves for the float one. With a source part it is half of that part, measured from the
// part's own corner, and a centre given by the caller is passed on unchanged.
TEST_F(ImageDraw, RotatedDrawsTurnAboutTheCentre)
{
    RecordingImage odd(11, 7);
    g.Translate(100, 50);
    g.DrawImageRotated(&odd, 1, 2, 0.5);
    g.DrawImageRotatedF(&odd, 1.25f, 2, 0.5);
    Rect part(1, 1, 5, 5);
    g.DrawImageRotated(&odd, 1, 2, 0.5, &part);
    g.DrawImageRotated(&odd, 1, 2, 0.5, 3, 4);
    EXPECT_EQ(
        dest.mCalls,
        (Calls{"BlitRotated 101,52 (0,0,11,7) a0.5 c5,3", "BlitRotated 101.25,52 (0,0,11,7) a0.5 c5.5,3.5",
               "BlitRotated 101,52 (1,1,5,5) a0.5 c2,2", "BlitRotated 101,52 (0,0,11,7) a0.5 c3,4"}));
}

// The simplest blit that can show the transform is picked, and the general matrix blit is left for
// combinations such as scale plus turn.
TEST_F(ImageDraw, TransformsChooseTheirBlit)
{
    struct Case
    {
        const char* name;
        void (*build)(Transform2D&);
        // Selects DrawImageWithTransformF, which keeps the fraction of the place for translations
        // and turns.
        bool subPixel;
        const char* expected;
    };
    // The given place is the image's centre. For unstretched draws the corner is place - 5 + 0.5:
    // with the translation of 3, x is 50.2 + 3 - 5 + 0.5 = 48.7, cut to 48 in the integer form.
    // Stretched draws leave out the half: y is 60.7 - 10 = 50.7, cut to 50.
    const Case cases[] = {
        {"translation only", [](Transform2D& t) { t.Translate(3, 4); }, false,
         "Blit 48,60 (0,0,10,10) ffffffff m0"},
        {"translation only, sub-pixel", [](Transform2D& t) { t.Translate(3, 4); }, true,
         "BlitF 48.7,60.2 (0,0,10,10) (0,0,200,200)"},
        {"mirror", [](Transform2D& t) { t.Scale(-1, 1); }, false, "BlitMirrored 45,56 (0,0,10,10)"},
        {"mirror and stretch", [](Transform2D& t) { t.Scale(-1, 2); }, false,
         "BlitStretchedMirrored (45,50,10,20) (0,0,10,10)"},
        {"stretch", [](Transform2D& t) { t.Scale(1, 2); }, false, "BlitStretched (45,50,10,20) (0,0,10,10)"},
        {"rotation", [](Transform2D& t) { t.RotateRad(0.25f); }, false,
         "BlitRotated 45,56 (0,0,10,10) a0.25 c5,5"},
        {"rotation, sub-pixel", [](Transform2D& t) { t.RotateRad(0.25f); }, true,
         "BlitRotated 45.7,56.2 (0,0,10,10) a0.25 c5,5"},
        {"complex, integer form",
         [](Transform2D& t) {
             // The matrix blit gets the place itself, not a corner. m00 is 2 * cos(1) = 1.0806.
             t.Scale(2, 2);
             t.RotateRad(1);
         },
         false, "BlitMatrix 50.2,60.7 (0,0,10,10) m00=1.0806"},
    };
    for (const Case& c : cases) {
        // A new surface for each case, so that mCalls holds just the one blit being compared.
        RecordingImage out(200, 200);
        Graphics gc(&out);
        Transform2D t;
        c.build(t);
        if (c.subPixel)
            gc.DrawImageWithTransformF(&src, t, 50.2f, 60.7f);
        else
            gc.DrawImageWithTransform(&src, t, 50.2f, 60.7f);
        EXPECT_EQ(out.mCalls, Calls{c.expected}) << c.name;
    }
}

// Game state read from files reaches these draws as it is: a place or size with no whole pixel draws nothing.
TEST_F(ImageDraw, TransformedDrawsAtNoWholePixelDrawNothing)
{
    // These must stay constexpr: the lambdas below use them without a capture, and only lambdas
    // without captures convert to the function pointers in the arrays.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // One transform for each blit chosen in the test above: plain, mirrored, mirrored and
    // stretched, stretched, rotated and matrix. That way each path has to reject the bad places by
    // itself.
    void (*const transforms[])(Transform2D&) = {
        [](Transform2D&) {},
        [](Transform2D& t) { t.Scale(-1, 1); },
        [](Transform2D& t) { t.Scale(-1, 2); },
        [](Transform2D& t) { t.Scale(1, 2); },
        [](Transform2D& t) { t.RotateRad(0.25f); },
        [](Transform2D& t) {
            t.Scale(2, 2);
            t.RotateRad(1);
        },
    };
    // The first places spoil one coordinate and keep the other at 10, so x and y are both checked.
    // 3e9 is an ordinary finite float, but lies above the largest 32-bit int, 2147483647.
    const struct
    {
        float x, y;
    } places[] = {{nan, 10}, {10, nan}, {1e30f, 10}, {10, -1e30f}, {inf, 10}, {-inf, -inf}, {3e9f, 3e9f}};
    for (size_t i = 0; i < std::size(transforms); ++i)
        for (const auto& place : places)
            for (bool subPixel : {false, true}) {
                RecordingImage out(200, 200);
                Graphics gc(&out);
                Transform2D t;
                transforms[i](t);
                if (subPixel)
                    gc.DrawImageWithTransformF(&src, t, place.x, place.y);
                else
                    gc.DrawImageWithTransform(&src, t, place.x, place.y);
                EXPECT_EQ(out.mCalls, Calls{}) << "transform " << i << " at " << place.x << "," << place.y
                                               << (subPixel ? " sub-pixel" : "");
            }
    // Scales and turns that no surface can show, at a place it can.
    void (*const sizes[])(Transform2D&) = {
        [](Transform2D& t) { t.Scale(1e30f, 1); },
        [](Transform2D& t) { t.Scale(-1, nan); },
        [](Transform2D& t) { t.Scale(-inf, 1); },
        [](Transform2D& t) { t.Translate(nan, 0); },
        [](Transform2D& t) { t.Translate(0, 1e30f); },
        [](Transform2D& t) { t.RotateRad(nan); },
    };
    for (size_t i = 0; i < std::size(sizes); ++i) {
        RecordingImage out(200, 200);
        Graphics gc(&out);
        Transform2D t;
        sizes[i](t);
        gc.DrawImageWithTransform(&src, t, 50, 50);
        EXPECT_EQ(out.mCalls, Calls{}) << "size " << i;
    }
    // The float draws without a transform.
    RecordingImage out(200, 200);
    Graphics gc(&out);
    gc.DrawImageF(&src, nan, 5);
    gc.DrawImageF(&src, 5, -3e9f, Rect(0, 0, 4, 4));
    gc.DrawImageRotatedF(&src, 5, inf, 0.5);
    // Here the place is fine; an angle that is not a number, or in the next call a huge centre, is
    // enough to drop the draw.
    gc.DrawImageRotatedF(&src, 5, 5, nan);
    gc.DrawImageRotatedF(&src, 5, 5, 0.5, 1e30f, 2);
    EXPECT_EQ(out.mCalls, Calls{});
}

// For triangles the translation travels beside the vertices as the offset 7,8 and the vertices
// stay as given. For the matrix draw it is added to the place: 1 + 7 and 1 + 8.
TEST_F(ImageDraw, TexturedTriangleCarriesTheTranslation)
{
    g.Translate(7, 8);
    g.SetSmoothFilter(true);
    TriVertex a{1, 0, 0, 0, 0}, b{2, 0, 1, 0, 0}, c{3, 5, 0, 1, 0};
    g.DrawTexturedTriangle(&src, a, b, c);
    Matrix3 m;
    g.DrawImageWithMatrix(&src, m, Rect(1, 2, 3, 4), 1, 1);
    EXPECT_EQ(dest.mCalls, (Calls{"BlitTriangles 1 1,2,3 o7,8", "BlitMatrix 8,9 (1,2,3,4) m00=1 smooth"}));
}

// Sizes of the blits of a nine-slice draw, grouped as the pieces are drawn.
std::vector<std::string> BlitSizes(const RecordingImage& dest)
{
    std::vector<std::string> sizes;
    for (const std::string& call : dest.mCalls) {
        // Takes the first bracketed group, brackets included. For a plain Blit that is the source
        // rectangle; each recorded call must contain one.
        size_t open = call.find('(');
        sizes.push_back(call.substr(open, call.find(')') - open + 1));
    }
    return sizes;
}

TEST_F(ImageDraw, NineSliceTilesEdgesAndCentre)
{
    RecordingImage frame(30, 30);
    g.DrawImageNineSlice(Rect(0, 0, 105, 40), &frame);
    // The 30 x 30 frame is cut into thirds of 10. Four corners come first, then the top and bottom
    // edges: 105 - 20 = 85 columns need 9 tiles each, 18 in all. The sides need 20 / 10 = 2 tiles
    // each, 4 in all, and the centre 9 * 2 = 18. The groups therefore start at indexes 0, 4, 22
    // and 26.
    ASSERT_EQ(dest.mCalls.size(), 4u + 18u + 4u + 18u);
    EXPECT_EQ(dest.mCalls[0], "Blit 0,0 (0,0,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[1], "Blit 95,0 (20,0,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[3], "Blit 95,30 (20,20,10,10) ffffffff m0");
    // Top and bottom edges alternate; the ninth pair is cut to 5 columns by the narrowed clip.
    EXPECT_EQ(dest.mCalls[4], "Blit 10,0 (10,0,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[5], "Blit 10,30 (10,20,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[20], "Blit 90,0 (10,0,5,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[21], "Blit 90,30 (10,20,5,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[22], "Blit 0,10 (0,10,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[25], "Blit 95,20 (20,10,10,10) ffffffff m0");
    // Centre: columns outer, rows inner; the last column cut as well.
    EXPECT_EQ(dest.mCalls[26], "Blit 10,10 (10,10,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[27], "Blit 10,20 (10,10,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[43], "Blit 90,20 (10,10,5,10) ffffffff m0");
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 200, 200)); // the caller's context is untouched
}

TEST_F(ImageDraw, NineSliceOddWidthsAndNarrowDestinations)
{
    // With 31 columns the corners keep 31 / 3 = 10 and the middle takes the remaining 11, so the
    // right corner starts at source column 21.
    RecordingImage frame(31, 30);
    g.DrawImageNineSlice(Rect(0, 0, 31, 30), &frame);
    EXPECT_EQ(dest.mCalls[1], "Blit 21,0 (21,0,10,10) ffffffff m0");
    EXPECT_EQ(dest.mCalls[4], "Blit 10,0 (10,0,11,10) ffffffff m0");

    dest.mCalls.clear();
    // Two corners of 10 do not fit side by side in 15, so nothing is left for edges or centre. The
    // four corners are still drawn at full size and overlap.
    g.DrawImageNineSlice(Rect(0, 0, 15, 15), &frame);
    EXPECT_EQ(BlitSizes(dest),
              (std::vector<std::string>{"(0,0,10,10)", "(21,0,10,10)", "(0,20,10,10)", "(21,20,10,10)"}));

    dest.mCalls.clear();
    // A source part without width draws nothing, not even corners.
    g.DrawImageNineSlice(Rect(0, 0, 50, 50), Rect(0, 0, 0, 9), &frame);
    EXPECT_TRUE(dest.mCalls.empty());
}

// Cells are numbered row by row. With 3 columns of 10 x 10 cells, cell 5 is column 5 % 3 = 2, row
// 5 / 3 = 1, taken from (20,10). Given two numbers, the column comes first. A column or row
// outside the grid draws nothing.
TEST_F(ImageDraw, CellsOfTheImageGrid)
{
    RecordingImage sheet(30, 20);
    sheet.mNumCols = 3;
    sheet.mNumRows = 2;
    g.DrawImageCell(&sheet, 1, 1, 5);
    g.DrawImageCell(&sheet, Rect(0, 0, 40, 40), 1);
    g.DrawImageCell(&sheet, 1, 1, 2, 0);
    g.DrawImageCell(&sheet, 1, 1, -1); // negative cell
    g.DrawImageCell(&sheet, 1, 1, 6);  // row beyond the grid
    g.DrawImageCell(&sheet, 1, 1, 3, 0);
    g.DrawImageCell(&sheet, Rect(0, 0, 4, 4), 0, 2);
    EXPECT_EQ(dest.mCalls,
              (Calls{"Blit 1,1 (20,10,10,10) ffffffff m0", "BlitStretched (0,0,40,40) (10,0,10,10)",
                     "Blit 1,1 (20,0,10,10) ffffffff m0"}));
}

TEST_F(ImageDraw, NullImagesDrawNothing)
{
    Transform2D t;
    g.DrawImage(nullptr, 0, 0);
    g.DrawImageRotated(nullptr, 0, 0, 1.0);
    g.DrawImageWithTransform(nullptr, t, 0, 0);
    g.DrawImageNineSlice(Rect(0, 0, 10, 10), nullptr);
    g.DrawImageCell(nullptr, 0, 0, 0);
    EXPECT_TRUE(dest.mCalls.empty());
}

class GraphicsImagePixelTest : public LumoTest::ImageFixture
{};

TEST_F(GraphicsImagePixelTest, TranslatedClippedDrawWritesTheRightPixels)
{
    MemoryImage source(&mApp);
    std::vector<uint32_t> pixels(16);
    // Each pixel gets its own value, so a source place that is off by one changes the result.
    for (int i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    Fill(source, 4, 4, pixels);
    MemoryImage target(&mApp);
    target.Allocate(6, 6);
    Graphics g(&target);
    g.Translate(2, 1);
    // The clip is given in translated coordinates too. The image lands at x = 2 - 1 = 1, one
    // column left of the clip, so its first column is skipped.
    g.ClipRect(0, 0, 3, 2); // destination (2, 1) .. (4, 2)
    g.DrawImage(&source, -1, 0);
    // The same pixels as one blit of the visible part, and nothing outside the clip.
    MemoryImage reference(&mApp);
    reference.Allocate(6, 6);
    reference.Blit(&source, 2, 1, Rect(1, 0, 3, 2), Color::White, 0);
    std::vector<uint32_t> out = Pixels(target);
    std::vector<uint32_t> expected = Pixels(reference);
    int drawn = 0;
    for (uint32_t p : out)
        drawn += p != 0;
    // 3 x 2 visible pixels. The count keeps the comparison below from passing when both surfaces
    // stay empty.
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(out, expected);
}

// A run of stretched draws leaves the pixels of the same draws one by one: sizes that repeat (whose stretch
// the run makes once) and sizes that change back, overlapping, clipped, translated and outside the clip,
// onto a translucent destination and from a source whose pixels changed since its last run.
TEST_F(GraphicsImagePixelTest, StretchedRunsLeaveTheOneByOnePixels)
{
    MemoryImage source(&mApp);
    std::vector<uint32_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>((i * 53) % 256) << 24 | static_cast<uint32_t>(i * 0x030507);
    Fill(source, 16, 16, pixels);
    // Three sizes of 6 x 6 are followed by two of 4 x 4 and then 6 x 6 again, which is the change
    // back. The clip is 25 x 20: Rect(-3, 1, 6, 6) crosses its left edge, Rect(7, 7, 20, 11) its
    // right one, and Rect(30, 30, 2, 2) lies wholly outside.
    const Rect RUN[] = {Rect(3, 4, 6, 6),   Rect(5, 5, 6, 6), Rect(6, 7, 6, 6),    Rect(8, 6, 4, 4),
                        Rect(9, 9, 4, 4),   Rect(2, 2, 6, 6), Rect(-3, 1, 6, 6),   Rect(30, 30, 2, 2),
                        Rect(12, 3, 2, 2),  Rect(13, 4, 2, 2), Rect(7, 7, 20, 11), Rect(8, 8, 20, 11)};
    MemoryImage run(&mApp), single(&mApp);
    std::vector<uint32_t> background(40 * 30);
    for (size_t i = 0; i < background.size(); ++i)
        background[i] = static_cast<uint32_t>(i % 3 == 0 ? 0x80 : 0xFF) << 24 | static_cast<uint32_t>(i * 0x010203);
    Fill(run, 40, 30, background);
    Fill(single, 40, 30, background);
    // The surfaces are not refilled between rounds, so the second round blends onto the result of
    // the first and a difference would carry on.
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            source.GetPixels()[40] ^= 0x00FFFFFF;
        Graphics a(&run), b(&single);
        // Both contexts need the same translation and clip, or the pixels could not match.
        for (Graphics* g : {&a, &b}) {
            g->Translate(1, 2);
            g->ClipRect(0, 0, 25, 20);
        }
        a.DrawImageRun(&source, RUN, static_cast<int>(std::size(RUN)));
        for (const Rect& r : RUN)
            b.DrawImage(&source, r.mX, r.mY, r.mWidth, r.mHeight);
        EXPECT_EQ(Pixels(run), Pixels(single)) << "round " << round;
    }
    // Equal surfaces alone would also pass if neither way drew anything.
    EXPECT_NE(Pixels(run), background);
}

} // namespace
