/*
 * Drives a Graphics context and checks what reaches the image under it. Most tests draw onto a
 * RecordingImage, whose mCalls holds one text line per call and whose mSpans holds polygon rows,
 * so clipping, translation and colour can be read from the exact arguments. The pixel tests draw
 * into a MemoryImage instead and turn its words into rows of # and dots. Drawing starts from the
 * state kept in Graphics: offsets are added first, the result is cut to mClipRect, and only then
 * is the image called.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ImageFixture.h"
#include "RecordingImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageConstants.h"
#include "graphics/MemoryImage.h"

using namespace Lumo;
using LumoTest::RecordingImage;

namespace {

using Calls = std::vector<std::string>;

TEST(GraphicsTest, NewContextStartsWithTheDefaults)
{
    RecordingImage dest(40, 30);
    Graphics g(&dest);
    EXPECT_EQ(g.mDestImage, &dest);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mFont, nullptr);
    EXPECT_EQ(g.mDrawMode, DrawMode::Normal);
    EXPECT_TRUE(g.mColorTags);
    EXPECT_FALSE(g.mTintImages || g.mQuickStretch || g.mSmoothFilter || g.mIs3D);
    EXPECT_EQ(g.mScaleX, 1.0f);

    Graphics none(nullptr);
    // A null destination is replaced by the shared empty image, so mDestImage can still be
    // dereferenced and the clip is an empty rectangle.
    EXPECT_EQ(none.mDestImage, &gEmptyImage);
    EXPECT_EQ(none.mClipRect, Rect());
    none.SetColor(Color::White);
    none.FillRect(0, 0, 10, 10); // draws nothing and must not crash
}

TEST(GraphicsTest, PushAndPopRestoreTheWholeState)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    // Popping with nothing pushed must leave the context as it is; the last PopState of this test
    // checks the same once real states have been pushed and removed.
    g.PopState(); // empty stack: no change
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));

    g.PushState();
    g.Translate(10, 20);
    g.ClipRect(0, 0, 30, 30);
    g.SetColor(Color(1, 2, 3, 4));
    g.SetDrawMode(DrawMode::Additive);
    g.mColorTags = false;
    g.PushState();
    g.Translate(5, 5);
    g.ClipRect(0, 0, 10, 10);
    // Translations add up to (15,25), and ClipRect intersects with the earlier clip (10,20,30,30).
    // The new rectangle lies wholly inside it, so it comes through uncut.
    EXPECT_EQ(g.mClipRect, Rect(15, 25, 10, 10));

    g.PopState();
    EXPECT_EQ(g.mTransX, 10.0f);
    EXPECT_EQ(g.mClipRect, Rect(10, 20, 30, 30));
    g.PopState();
    EXPECT_EQ(g.mTransX, 0.0f);
    EXPECT_EQ(g.mTransY, 0.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
    EXPECT_EQ(g.mColor, Color(0, 0, 0, 255));
    EXPECT_EQ(g.mDrawMode, DrawMode::Normal);
    EXPECT_TRUE(g.mColorTags);
    g.PopState();
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));
}

TEST(GraphicsTest, CopiedContextsAreIndependent)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.Translate(3, 4);
    g.PushState();
    // Create copies the current state, including the offset (3,4), but not the stack of pushed
    // states. Popping the copy therefore keeps its offset at 3 instead of falling back to a state
    // saved by g.
    std::unique_ptr<Graphics> copy(g.Create());
    EXPECT_EQ(copy->mTransX, 3.0f);
    copy->PopState(); // the copy has no saved states
    EXPECT_EQ(copy->mTransX, 3.0f);
    copy->Translate(1, 1);
    copy->ClipRect(0, 0, 5, 5);
    EXPECT_EQ(g.mTransX, 3.0f);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));

    // The cast selects construction from the bare state instead of the copy constructor, so that
    // path is checked for independence too.
    Graphics nested(static_cast<const GraphicsState&>(g));
    nested.ClipRect(0, 0, 1, 1);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 100, 100));

    Graphics fromBlank{GraphicsState()};
    EXPECT_EQ(fromBlank.mDestImage, &gEmptyImage);
    fromBlank.ClearClipRect();
    fromBlank.SetColor(Color::White);
    fromBlank.FillRect(0, 0, 5, 5);
}

TEST(GraphicsTest, ClipRectangles)
{
    struct Case
    {
        const char* name;
        int tx, ty;
        // Both rectangles are given in translated coordinates, while expected is in destination
        // coordinates. In the translated row, (0,0,10,10) moves to (5,7,10,10) and (2,2,100,100)
        // to (7,9,100,100); they share x 7 to 15 and y 9 to 17, which is (7,9,8,8).
        Rect set;    // SetClipRect
        Rect narrow; // then ClipRect
        Rect expected;
    };
    const Case cases[] = {
        {"inside", 0, 0, Rect(10, 10, 20, 20), Rect(15, 0, 100, 100), Rect(15, 10, 15, 20)},
        {"set is cut to the image", 0, 0, Rect(-10, -10, 30, 500), Rect(0, 0, 500, 500), Rect(0, 0, 20, 100)},
        {"translated", 5, 7, Rect(0, 0, 10, 10), Rect(2, 2, 100, 100), Rect(7, 9, 8, 8)},
        {"disjoint gives nothing", 0, 0, Rect(0, 0, 10, 10), Rect(50, 50, 5, 5), Rect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        RecordingImage dest(200, 100);
        Graphics g(&dest);
        g.Translate(c.tx, c.ty);
        g.SetClipRect(c.set);
        g.ClipRect(c.narrow);
        EXPECT_EQ(g.mClipRect, c.expected) << c.name;
        // Clearing returns to the full image whatever the translation, which the row with offset
        // 5,7 shows.
        g.ClearClipRect();
        EXPECT_EQ(g.mClipRect, Rect(0, 0, 200, 100)) << c.name;
    }
}

TEST(GraphicsTest, TranslationTruncatesTowardZero)
{
    struct Case
    {
        float trans;
        int x;
        int expected;
    };
    // The sum is truncated, not the offset alone: 0.5 - 3 = -2.5 gives -2 where flooring would
    // give -3, and -0.5 + 3 = 2.5 gives 2 where truncating the offset first would give 3.
    const Case cases[] = {{0.7f, 2, 2}, {0.5f, -3, -2}, {-0.5f, 3, 2}, {10.0f, -10, 0}};
    for (const Case& c : cases) {
        RecordingImage dest(100, 100);
        Graphics g(&dest);
        g.mTransX = c.trans;
        // The clip is widened past the image's edges so that the negative result is not cut away
        // before it is recorded.
        g.mClipRect = Rect(-50, -50, 200, 200);
        g.FillRect(c.x, 0, 1, 1);
        ASSERT_EQ(dest.mCalls.size(), 1u);
        EXPECT_EQ(dest.mCalls[0], "FillRect (" + std::to_string(c.expected) + ",0,1,1) ff000000 m0")
            << c.trans << " " << c.x;
    }
}

TEST(GraphicsTest, ScaleOriginIsStoredInDestinationCoordinates)
{
    Graphics g(nullptr);
    g.Translate(100, 0);
    // The origin 10 is stored with the current offset added, 110. The later Translate must not
    // move it, so a scale set earlier keeps its fixed point.
    g.SetScale(2, 3, 10, 0);
    EXPECT_EQ(g.mScaleOrigX, 110.0f);
    g.Translate(50, 0);
    EXPECT_EQ(g.mScaleOrigX, 110.0f);
    EXPECT_EQ(g.mScaleY, 3.0f);
}

TEST(GraphicsTest, FillRectSkipsOnlyFullyTransparentColours)
{
    for (int mode : {int(DrawMode::Normal), int(DrawMode::Additive)}) {
        RecordingImage dest(100, 100);
        Graphics g(&dest);
        g.SetDrawMode(mode);
        g.SetColor(Color(255, 0, 0, 0));
        g.FillRect(1, 2, 3, 4);
        g.DrawRect(1, 2, 3, 4);
        EXPECT_TRUE(dest.mCalls.empty()) << mode;
        // Alpha 1 is the smallest value that must still be drawn. The recorded colour is written
        // as alpha, red, green, blue, hence 01ff0000.
        g.SetColor(Color(255, 0, 0, 1));
        g.FillRect(1, 2, 3, 4);
        EXPECT_EQ(dest.mCalls, Calls{"FillRect (1,2,3,4) 01ff0000 m" + std::to_string(mode)});
    }
}

TEST(GraphicsTest, FillRectPassesTheClippedRectangle)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.SetClipRect(10, 10, 20, 20);
    // Columns 0 to 15 and rows 0 to 50 meet the clip, 10 to 30 both ways, in 5 columns and 20
    // rows.
    g.FillRect(0, 0, 15, 50);
    g.FillRect(50, 50, 5, 5); // outside: an empty rectangle is still handed on
    EXPECT_EQ(dest.mCalls, (Calls{"FillRect (10,10,5,20) ff000000 m0", "FillRect (0,0,0,0) ff000000 m0"}));
}

TEST(GraphicsTest, DrawRectIsOneCallInsideTheClipAndFourBandsWhenCut)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.DrawRect(10, 10, 0, 0);
    g.DrawRect(10, 10, 4, 2);
    EXPECT_EQ(dest.mCalls, (Calls{"DrawRect (10,10,0,0) ff000000 m0", "DrawRect (10,10,4,2) ff000000 m0"}));

    dest.mCalls.clear();
    // DrawRect(10,10,4,2) covers columns 10 to 14 and rows 10 to 12, one more than its width and
    // height. A clip ending before column 14 forces the fallback to four fills: top, bottom, left,
    // right. The side bands skip the corner rows, and the right one is left with width 0.
    g.SetClipRect(0, 0, 14, 100); // cuts off the right edge
    g.DrawRect(10, 10, 4, 2);
    EXPECT_EQ(dest.mCalls, (Calls{"FillRect (10,10,4,1) ff000000 m0", "FillRect (10,12,4,1) ff000000 m0",
                                  "FillRect (10,11,1,1) ff000000 m0", "FillRect (14,11,0,1) ff000000 m0"}));
}

// Inherits the fixture for mApp, which MemoryImage needs; tests on a RecordingImage do without it.
class GraphicsPixelTest : public LumoTest::ImageFixture
{};

TEST_F(GraphicsPixelTest, DrawRectOutlinesWPlusOneByHPlusOnePixels)
{
    for (bool clipped : {false, true}) {
        MemoryImage image(&mApp);
        image.Allocate(8, 6);
        Graphics g(&image);
        if (clipped)
            g.SetClipRect(0, 0, 5, 6); // cuts exactly at the right edge's column
        // The context starts with opaque black, which is a non-zero word as well; white is simply
        // the colour used for the outline, and untouched pixels must read as 0 to show as dots.
        g.SetColor(Color::White);
        g.DrawRect(1, 1, 4, 2);
        std::string rows;
        const uint32_t* bits = image.GetPixels();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x)
                rows += bits[y * 8 + x] ? '#' : '.';
            rows += '\n';
        }
        const char* expected = clipped ? "........\n.####...\n.#......\n.####...\n........\n........\n"
                                       : "........\n.#####..\n.#...#..\n.#####..\n........\n........\n";
        EXPECT_EQ(rows, expected) << clipped;
    }
}

TEST(GraphicsTest, LinesAreClippedToTheClipRectangle)
{
    struct Case
    {
        const char* name;
        int x1, y1, x2, y2;
        const char* expected; // empty: not drawn
    };
    // The clip (10,10,40,30) has 49 and 39 as its last column and row, so cut ends land on those
    // and not on 50 or 40. Cut lines come out with the upper end first: (0,30) to (20,20) is
    // reported from (20,20), and reaches x = 10 halfway along, at y = 25.
    const Case cases[] = {
        {"inside", 12, 12, 20, 15, "DrawLine 12,12 20,15"},
        {"above the clip", 0, 5, 100, 5, ""},
        {"left of the clip", 2, 0, 2, 100, ""},
        {"crosses the right edge", 20, 20, 60, 20, "DrawLine 20,20 49,20"},
        {"crosses the bottom edge, order kept by y", 20, 60, 20, 20, "DrawLine 20,20 20,39"},
        {"crosses the left edge, order kept by y", 0, 30, 20, 20, "DrawLine 20,20 10,25"},
        {"diagonal through the corner", 0, 0, 60, 60, "DrawLine 10,10 39,39"},
    };
    for (const Case& c : cases) {
        RecordingImage dest(100, 100);
        Graphics g(&dest);
        g.SetClipRect(10, 10, 40, 30);
        g.DrawLine(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(dest.mCalls, c.expected[0] ? Calls{c.expected} : Calls{}) << c.name;
    }
}

TEST(GraphicsTest, LineEndsTakeTheFloatTranslation)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.mTransX = 0.5f;
    g.mTransY = 1.25f;
    // Unlike rectangles, line ends keep their fractions: 1 + 0.5 = 1.5 and 2 + 1.25 = 3.25.
    g.DrawLine(1, 2, 3, 4);
    EXPECT_EQ(dest.mCalls, Calls{"DrawLine 1.5,3.25 3.5,5.25"});
}

// Writes each recorded span as row:start+width, so "4:3+2" means row 4, columns 3 and 4.
std::vector<std::string> Spans(const RecordingImage& dest)
{
    std::vector<std::string> out;
    for (const SpanRecord& s : dest.mSpans)
        out.push_back(std::to_string(s.mY) + ":" + std::to_string(s.mX) + "+" + std::to_string(s.mWidth));
    return out;
}

TEST(GraphicsTest, PolygonCases)
{
    struct Case
    {
        const char* name;
        std::vector<IntPoint> points;
        int transX, transY;
        Rect clip;
        std::vector<std::string> spans;
    };
    const Rect all(0, 0, 100, 100);
    // Bottom and right edges are exclusive, so a shape from y 1 to 3 fills rows 1 and 2. In the
    // bow tie, at the middle of row 1 the edges lie at x = 0, 1.5, 2.5 and 4; pairing them gives 0
    // to 1.5 and 2.5 to 4, recorded as 0+2 and 2+2. The last row's y plus 1000 exceeds the largest
    // int, 2147483647, and must give no rows instead of wrapping to negative ones.
    const Case cases[] = {
        {"unit-high rectangle fills exactly row 0", {{0, 0}, {4, 0}, {4, 1}, {0, 1}}, 0, 0, all, {"0:0+4"}},
        {"square", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, 0, 0, all, {"1:1+3", "2:1+3"}},
        {"translated", {{0, 0}, {4, 0}, {4, 1}, {0, 1}}, 5, 7, all, {"7:5+4"}},
        {"concave U fills both arms",
         {{0, 0}, {2, 0}, {2, 4}, {6, 4}, {6, 0}, {8, 0}, {8, 6}, {0, 6}},
         0,
         0,
         all,
         {"0:0+2", "0:6+2", "1:0+2", "1:6+2", "2:0+2", "2:6+2", "3:0+2", "3:6+2", "4:0+8", "5:0+8"}},
        {"clipped to the clip rectangle",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         0,
         0,
         Rect(3, 4, 2, 2),
         {"4:3+2", "5:3+2"}},
        {"triangle", {{0, 0}, {4, 4}, {0, 4}}, 0, 0, all, {"0:0+1", "1:0+2", "2:0+3", "3:0+4"}},
        {"self-intersecting bow tie, even-odd",
         {{0, 0}, {4, 4}, {4, 0}, {0, 4}},
         0,
         0,
         all,
         {"0:0+1", "0:3+1", "1:0+2", "1:2+2", "2:0+2", "2:2+2", "3:0+1", "3:3+1"}},
        {"flat polygon has no rows", {{0, 5}, {10, 5}, {5, 5}}, 0, 0, all, {}},
        {"wholly below the clip", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, 0, Rect(0, 50, 100, 50), {}},
        {"beyond the last int row after translation",
         {{0, 2147483600}, {4, 2147483600}, {4, 2147483640}, {0, 2147483640}},
         0,
         1000,
         all,
         {}},
    };
    for (const Case& c : cases) {
        RecordingImage dest(100, 100);
        Graphics g(&dest);
        g.Translate(c.transX, c.transY);
        // Assigned directly because c.clip is in destination coordinates; SetClipRect would shift
        // it by the translation.
        g.mClipRect = c.clip;
        g.FillPolygon(c.points.data(), static_cast<int>(c.points.size()), false);
        EXPECT_EQ(Spans(dest), c.spans) << c.name;
        ASSERT_FALSE(dest.mCalls.empty()) << c.name;
        // Even a polygon with no visible rows ends in a FillSpans call, with a count of 0.
        EXPECT_EQ(dest.mCalls.back(), "FillSpans " + std::to_string(c.spans.size())) << c.name;
    }
}

TEST(GraphicsTest, PolygonWithoutPointsDrawsNothing)
{
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    // With no points the image is not called at all, in contrast to the flat polygon above, which
    // still hands on an empty span list.
    g.FillPolygon(nullptr, 0, false);
    EXPECT_TRUE(dest.mCalls.empty());
}

TEST(GraphicsTest, ConvexPolygonIsOfferedToTheImageFirst)
{
    const IntPoint square[] = {{1, 1}, {4, 1}, {4, 3}, {1, 3}};
    for (bool imageDraws : {false, true}) {
        RecordingImage dest(100, 100);
        // Sets whether the image claims to have drawn the polygon itself. If it does, no spans may
        // follow; if not, the square's rows 1 and 2 arrive as two spans. The offset 2.9 is passed
        // on truncated to 2.
        dest.mDrawsPolygons = imageDraws;
        Graphics g(&dest);
        g.mTransX = 2.9f;
        g.FillPolygon(square, 4, true);
        Calls expected{"FillPolygon 4 (0,0,100,100) 2,0 convex"};
        if (!imageDraws)
            expected.push_back("FillSpans 2");
        EXPECT_EQ(dest.mCalls, expected) << imageDraws;
    }
}

TEST(GraphicsTest, PolygonSpansStopAtTheCap)
{
    // A tall comb of two teeth: two spans on every row, far more than the cap in all.
    const int height = 6000;
    // Rows 0 to 5999 have two spans each and the two rows of the base one each, 12002 in all.
    const IntPoint comb[] = {{0, 0}, {2, 0}, {2, height},     {6, height},
                             {6, 0}, {8, 0}, {8, height + 2}, {0, height + 2}};
    RecordingImage dest(10, height + 10);
    Graphics g(&dest);
    g.FillPolygon(comb, 8, false);
    ASSERT_EQ(dest.mSpans.size(), size_t(MaxPolygonSpans));
    EXPECT_EQ(dest.mSpans.front().mY, 0);
    // At two spans a row, the kept spans must be the topmost rows, ending with the second tooth at
    // x = 6.
    EXPECT_EQ(dest.mSpans.back().mY, MaxPolygonSpans / 2 - 1);
    EXPECT_EQ(dest.mSpans.back().mX, 6);
    for (size_t i = 1; i < dest.mSpans.size(); ++i)
        ASSERT_LE(dest.mSpans[i - 1].mY, dest.mSpans[i].mY) << i;
}

TEST_F(GraphicsPixelTest, PolygonFillsPixelsThroughTheImage)
{
    MemoryImage image(&mApp);
    image.Allocate(6, 4);
    Graphics g(&image);
    g.SetColor(Color::White);
    const IntPoint triangle[] = {{0, 0}, {4, 4}, {0, 4}};
    // The same triangle as in the table, now followed through to real pixels: row y gets y + 1 of
    // them.
    g.FillPolygon(triangle, 3, false);
    const uint32_t* bits = image.GetPixels();
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            rows += bits[y * 6 + x] ? '#' : '.';
        rows += '\n';
    }
    EXPECT_EQ(rows, "#.....\n##....\n###...\n####..\n");
}

} // namespace
