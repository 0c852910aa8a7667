/*
 * Checks the drawing and layout helpers of a widget against results worked out by hand. The
 * fixture sets up a 32-bit display description and a 100x20 image in memory, and gives the widget
 * the same size. Drawing goes through a Graphics on that image, so a test can read back pixels, or
 * through a recording font whose calls are inspected. The layout test needs no drawing and
 * compares rectangles only.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/BoxFont.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "widgets/Widget.h"

using namespace Lumo;
using LumoTest::BoxFont;

namespace {

class WidgetWriteTest : public ::testing::Test
{
protected:
    WidgetWriteTest()
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        // Opaque black, so a pixel that nothing has drawn on reads back as 0xFF000000.
        std::vector<uint32_t> black(100 * 20, 0xFF000000);
        mDest.SetPixels(black.data(), 100, 20, true);
        mWidget.mWidth = 100;
        mWidget.mHeight = 20;
    }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    // Takes the address of mApp, so it must stay declared after it.
    MemoryImage mDest{&mApp};
    Widget mWidget;
};

// Zero still counts as one digit, the minus sign of -5 is not counted, and the largest 32-bit int
// has ten digits, where a power-of-ten bound no longer fits an int.
TEST_F(WidgetWriteTest, NumDigits)
{
    struct Case
    {
        int n, digits;
    };
    const Case cases[] = {{0, 1}, {9, 1}, {10, 2}, {999, 3}, {1000, 4}, {-5, 1}, {2147483647, 10}};
    for (const Case& tc : cases)
        EXPECT_EQ(mWidget.GetNumDigits(tc.n), tc.digits) << tc.n;
}

TEST_F(WidgetWriteTest, NumberFromStripShowsOneCellPerDigit)
{
    // Ten 10-pixel cells; cell d has blue value d + 1.
    std::vector<uint32_t> pixels(100 * 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 100; x++)
            pixels[static_cast<size_t>(y * 100 + x)] = 0xFF000000u | static_cast<uint32_t>(x / 10 + 1);
    MemoryImage strip(&mApp);
    strip.SetPixels(pixels.data(), 100, 5, true);
    Graphics g(&mDest);
    // With a spacing of 2 the digits 3, 0 and 5 start at x 0, 12 and 24. Their blue values are 4,
    // 1 and 6, and the gaps at 10 and 22 keep the black background.
    mWidget.WriteNumberFromStrip(&g, 305, 0, 0, &strip, 2);
    const uint32_t* px = mDest.GetPixels();
    struct Case
    {
        int x;
        uint32_t expected;
    };
    const Case cases[] = {{0, 0xFF000004},  {9, 0xFF000004},  {10, 0xFF000000}, {12, 0xFF000001},
                          {21, 0xFF000001}, {24, 0xFF000006}, {33, 0xFF000006}, {34, 0xFF000000}};
    for (const Case& tc : cases)
        EXPECT_EQ(px[tc.x], tc.expected) << tc.x;
}

TEST_F(WidgetWriteTest, CenteredLineWithShadowGrowsItsRectangle)
{
    BoxFont font;
    Graphics g(&mDest);
    g.SetFont(&font);
    const Rect plain = mWidget.WriteCenteredLine(&g, 12, "ab");
    // The text is 20 pixels wide in a widget of 100, so it starts at (100 - 20) / 2 = 40.
    EXPECT_EQ(plain, Rect(40, 4, 20, 11));
    const Rect shadowed =
        mWidget.WriteCenteredLine(&g, 12, "ab", Color::White, Color(1, 2, 3), IntPoint{2, 2});
    EXPECT_EQ(shadowed, Rect(40, 4, 22, 13));
    // One call comes from the plain line and two from the shadowed one. The shadow is drawn first,
    // at 40 + 2, so that the text lands on top of it.
    ASSERT_EQ(font.mCalls.size(), 3u);
    EXPECT_EQ(font.mCalls[1].mX, 42);
    EXPECT_EQ(font.mCalls[1].mColor, Color(1, 2, 3));
    // Colour tags are switched on for a tagged write and the caller's setting comes back.
    g.mColorTags = false;
    mWidget.WriteString(&g, "^FF0000^x", 0, 12, -1, -1, true, 0, -1);
    EXPECT_FALSE(g.mColorTags);
    EXPECT_EQ(font.mCalls.back().mColor, Color(255, 0, 0));
}

TEST_F(WidgetWriteTest, LayoutAppliesBitsInOrder)
{
    Widget parent;
    parent.Resize(30, 40, 400, 300);
    Widget sibling;
    sibling.Resize(50, 60, 200, 100);
    Widget w;
    parent.AddWidget(&sibling);
    parent.AddWidget(&w);
    struct Case
    {
        const char* name;
        int flags;
        Widget* rel;
        int left, top, width, height;
        Rect expected;
    };
    // Sizes are settled before the positions that depend on them. Centred: 50 + (200 - 100) / 2 =
    // 100. Above: 60 - 20 - 5 = 35. Right of: 50 + 200 + 4 = 254, with width 200 - 10 = 190. Grow:
    // the sibling ends at 160, so 160 + 5 - 70 = 95. Against the parent the left edge counts as 0,
    // not 30.
    const Case cases[] = {
        {"same left of parent", LAY_SAME_LEFT, &parent, 7, 0, 0, 0, Rect(7, 0, 10, 10)},
        {"centred under a sibling", LAY_SET_WIDTH | LAY_H_CENTER, &sibling, 0, 0, 100, 0,
         Rect(100, 0, 100, 10)},
        {"above with its set height", LAY_SET_HEIGHT | LAY_ABOVE, &sibling, 0, -5, 0, 20,
         Rect(0, 35, 10, 20)},
        {"right of, same size", LAY_SAME_WIDTH | LAY_SAME_HEIGHT | LAY_RIGHT | LAY_SAME_TOP, &sibling, 4, 0,
         -10, 0, Rect(254, 60, 190, 100)},
        {"grow to the bottom", LAY_SET_TOP | LAY_GROW_TO_BOTTOM, &sibling, 0, 70, 0, 5, Rect(0, 70, 10, 95)},
    };
    for (const Case& tc : cases) {
        // Every case starts from the same rectangle, since the sides a case does not set are kept.
        w.Resize(0, 0, 10, 10);
        w.Layout(tc.flags, tc.rel, tc.left, tc.top, tc.width, tc.height);
        EXPECT_EQ(w.GetRect(), tc.expected) << tc.name;
    }
    // The widgets are locals on the stack, so they are detached without deletion.
    parent.RemoveAllWidgets(false, false);
}

} // namespace
