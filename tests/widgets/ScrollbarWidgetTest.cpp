/*
 * Checks a ScrollbarWidget through its thumb geometry, its value and the calls it makes to its
 * listener. The bar is 220 pixels long with a 20-pixel arrow at each end, and the expected numbers
 * follow from the 180-pixel track between them. Most tests call the bar's handlers directly, while
 * the arrow test goes through the WidgetManager because the arrows are widgets of their own. Held
 * buttons are simulated by counting updates, so timing is exact and no clock is involved. A
 * separate test draws the arrow buttons and reads their pixels.
 */
#include "widgets/ScrollbarWidget.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "widgets/ScrollListener.h"
#include "widgets/ScrollbuttonWidget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

// Keeps each reported position, repeats included, so a test can see how often the bar notified as
// well as what it sent. The id is ignored.
class RecordingScrollListener : public ScrollListener
{
public:
    void ScrollPositionChanged(int, double position) override { mPositions.push_back(position); }
    std::vector<double> mPositions;
};

class ScrollbarWidgetTest : public ::testing::Test
{
protected:
    ScrollbarWidgetTest() : mManager(&mApp), mBar(&mListener)
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 400, 300), Rect(0, 0, 400, 300));
        // Arrows 20 x 20: a track of 180 pixels.
        mBar.ResizeScrollbar(0, 0, 20, 220);
    }
    // The bar is destroyed before the manager, as it is declared after it, so it has to leave the
    // manager first. The check is needed because just one of the tests adds it.
    ~ScrollbarWidgetTest() override
    {
        if (mManager.HasWidget(&mBar))
            mManager.RemoveWidget(&mBar);
    }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    WidgetManager mManager;
    RecordingScrollListener mListener;
    ScrollbarWidget mBar;
};

TEST_F(ScrollbarWidgetTest, ThumbSizeAndValueFollowTheExtentAndPage)
{
    mBar.SetMaxValue(10);
    mBar.SetPageSize(4);
    EXPECT_EQ(mBar.GetTrackSize(), 180);
    EXPECT_EQ(mBar.GetThumbSize(), 72); // trunc(180 * 0.4 + 0.5)
    // Positions are measured from the top of the bar, so value 0 puts the thumb at 20, right below
    // the up arrow.
    EXPECT_EQ(mBar.GetThumbPosition(), 20);

    mListener.mPositions.clear();
    // The largest value is the extent minus the page, 10 - 4 = 6. The thumb then fills the end of
    // the track: 180 - 72 = 108 pixels below its start.
    mBar.SetValue(100);
    EXPECT_EQ(mBar.mValue, 6);
    EXPECT_EQ(mBar.GetThumbPosition(), 20 + 108);
    mListener.mPositions.clear();
    mBar.SetValue(-3);
    EXPECT_EQ(mListener.mPositions, (std::vector<double>{0, 0})); // from the clamp and from SetValue
    EXPECT_TRUE(mBar.AtBottom() == false);
    mBar.GoToBottom();
    EXPECT_EQ(mBar.mValue, 6);
    EXPECT_TRUE(mBar.AtBottom());

    // The proportional size would be trunc(180 * 4 / 10000 + 0.5) = 0, so the minimum of 8 pixels
    // applies.
    mBar.SetMaxValue(10000);
    EXPECT_EQ(mBar.GetThumbSize(), 8);
}

TEST_F(ScrollbarWidgetTest, NothingToScrollDisablesAndOptionallyHides)
{
    EXPECT_TRUE(mBar.mDisabled);
    // An extent equal to the page leaves nothing to scroll, and the bar passes its disabled state
    // on to both arrow buttons.
    mBar.SetMaxValue(4);
    mBar.SetPageSize(4);
    EXPECT_TRUE(mBar.mDisabled);
    EXPECT_TRUE(mBar.mUpButton->mDisabled);
    EXPECT_TRUE(mBar.mDownButton->mDisabled);
    EXPECT_TRUE(mBar.mVisible);

    mBar.SetInvisIfNoScroll(true);
    // The page size is set again to the same value before visibility is checked. The bar and its
    // arrows are then hidden, not just disabled.
    mBar.SetPageSize(4);
    EXPECT_FALSE(mBar.mVisible);
    EXPECT_FALSE(mBar.mUpButton->mVisible);

    // One unit more than the page is enough to enable the bar and show it again, together with its
    // arrows.
    mBar.SetMaxValue(5);
    EXPECT_FALSE(mBar.mDisabled);
    EXPECT_FALSE(mBar.mDownButton->mDisabled);
    EXPECT_TRUE(mBar.mVisible);
    EXPECT_TRUE(mBar.mDownButton->mVisible);
}

TEST_F(ScrollbarWidgetTest, AnEmptyBarHasNoThumbAndDrawsWithoutDividingByZero)
{
    // With an extent of 0 the ratio of page to extent has no value, so the thumb size has to be 0
    // and drawing shows the plain track colour at its middle.
    EXPECT_EQ(mBar.GetThumbSize(), 0);
    EXPECT_EQ(mBar.GetThumbPosition(), 20);
    MemoryImage image(&mApp);
    image.Allocate(20, 220);
    Graphics g(&image);
    mBar.Draw(&g);
    EXPECT_EQ(image.GetPixels()[100 * 20 + 10] & 0xFFFFFF, 0xE8E8E8u);

    // A track shorter than the smallest thumb: dragging it changes nothing.
    mBar.ResizeScrollbar(0, 0, 20, 44);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    mBar.SetThumbPosition(30);
    EXPECT_EQ(mBar.mValue, 0);
}

TEST_F(ScrollbarWidgetTest, HoldingTheTrackPagesWithAutoRepeatUntilTheThumbArrives)
{
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // The thumb is trunc(180 * 0.1 + 0.5) = 18 pixels and covers 20 to 37. A press at 150 is below
    // it, so the value goes up by one page at once and the mode stays PGDN for the repeats.
    mBar.MouseDown(5, 150, 0, 1);
    EXPECT_EQ(mBar.mValue, 10);
    EXPECT_EQ(mBar.mUpdateMode, ScrollbarWidget::UPDATE_MODE_PGDN);

    std::vector<int> changes; // update numbers at which the value moved
    // Runs well past the arrival, so a repeat that failed to stop would add more entries.
    for (int update = 1; update <= 80; ++update) {
        double before = mBar.mValue;
        mBar.Update();
        if (mBar.mValue != before)
            changes.push_back(update);
    }
    // The thumb at value 70 lies at 146..163 and covers the pointer.
    EXPECT_EQ(changes, (std::vector<int>{25, 30, 35, 40, 45, 50}));
    EXPECT_EQ(mBar.mValue, 70);
    EXPECT_EQ(mBar.mUpdateMode, ScrollbarWidget::UPDATE_MODE_IDLE);

    mBar.MouseDown(5, 30, 0, 1);
    EXPECT_EQ(mBar.mValue, 60);
    EXPECT_EQ(mBar.mUpdateMode, ScrollbarWidget::UPDATE_MODE_PGUP);
    mBar.MouseUp(5, 30, 0, 1);
    EXPECT_EQ(mBar.mUpdateMode, ScrollbarWidget::UPDATE_MODE_IDLE);
}

TEST_F(ScrollbarWidgetTest, DraggingTheThumbMovesTheValue)
{
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // Thumb 18 pixels at 20; the room left is 162 pixels for 90 values.
    mBar.MouseDown(5, 25, 0, 1);
    ASSERT_TRUE(mBar.mPressedOnThumb);
    // The press was 5 pixels into the thumb, and that offset is kept during the drag. Moving 81 of
    // the 162 free pixels gives 81 / 162 * 90 = 45.
    mBar.MouseDrag(5, 25 + 81);
    EXPECT_DOUBLE_EQ(mBar.mValue, 45);
    mBar.MouseDrag(5, 400);
    EXPECT_DOUBLE_EQ(mBar.mValue, 90);
    mBar.MouseUp(5, 400, 0, 1);
    // After the release a drag no longer moves the thumb, so the value stays at 90.
    mBar.MouseDrag(5, 25);
    EXPECT_DOUBLE_EQ(mBar.mValue, 90);
}

TEST_F(ScrollbarWidgetTest, HoldingAnArrowStepsAtThePressThenEveryUpdateFromThe25th)
{
    mManager.AddWidget(&mBar);
    mBar.SetMaxValue(100);
    mBar.SetPageSize(10);
    // The down arrow covers y 200 to 219. The manager finds it under the pointer and sends it the
    // press and the updates.
    mManager.MouseMove(10, 210);
    mManager.MouseDown(10, 210, 1);
    EXPECT_EQ(mBar.mValue, 1);
    std::vector<double> values;
    for (int update = 1; update <= 27; ++update) {
        mManager.UpdateFrame();
        values.push_back(mBar.mValue);
    }
    // values[i] holds the value after update i + 1, so index 23 is update 24, the last one before
    // the repeat starts. From index 24 on the value rises by 1 per update.
    EXPECT_EQ(values[23], 1);
    EXPECT_EQ(values[24], 2);
    EXPECT_EQ(values[25], 3);
    EXPECT_EQ(values[26], 4);
    mManager.MouseUp(10, 210, 1);
    // An update after the release must not step again, so the value stays at 4.
    mManager.UpdateFrame();
    EXPECT_EQ(mBar.mValue, 4);

    mManager.MouseDown(10, 5, 1);
    EXPECT_EQ(mBar.mValue, 3);
    mManager.MouseUp(10, 5, 1);
}

TEST(ScrollbuttonWidgetTest, DrawsTheArrowForItsDirection)
{
    LumoAppBase app;
    NativeDisplay display;
    display.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
    app.mNativeDisplay = &display;
    struct Case
    {
        const char* name;
        int id;
        bool horizontal;
        int tipX, tipY;   // the single-pixel run
        int baseX, baseY; // the first pixel of the 7-pixel run
    };
    // 16 x 16: vertical runs are rows at x = 7 - i, horizontal runs columns at y = 7 - i.
    const Case cases[] = {
        {"up", 0, false, 7, 6, 4, 9},
        {"down", 1, false, 7, 9, 4, 6},
        {"left", 0, true, 6, 7, 9, 4},
        {"right", 1, true, 9, 7, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No scroll bar is passed, since the button is only drawn here and not pressed.
        ScrollbuttonWidget button(c.id, nullptr);
        button.mHorizontal = c.horizontal;
        button.Resize(0, 0, 16, 16);
        MemoryImage image(&app);
        image.Allocate(16, 16);
        Graphics g(&image);
        button.Draw(&g);
        auto pixel = [&](int x, int y) { return image.GetPixels()[y * 16 + x] & 0xFFFFFF; };
        EXPECT_EQ(pixel(c.tipX, c.tipY), 0u);
        // The step along a run of the arrow: sideways for up and down, downwards for left and
        // right. One set of checks then covers all four directions.
        int dx = c.horizontal ? 0 : 1;
        int dy = c.horizontal ? 1 : 0;
        EXPECT_EQ(pixel(c.tipX - dx, c.tipY - dy), 0xD4D4D4u);
        EXPECT_EQ(pixel(c.baseX, c.baseY), 0u);
        // The run is 7 pixels long, so its last pixel lies 6 steps from the first. For "up" that
        // is x 4 to 10 in row 9.
        EXPECT_EQ(pixel(c.baseX + 6 * dx, c.baseY + 6 * dy), 0u);
        EXPECT_EQ(pixel(c.baseX - dx, c.baseY - dy), 0xD4D4D4u);
        EXPECT_EQ(pixel(15, 15), 0u);       // black bottom-right edge
        EXPECT_EQ(pixel(1, 1), 0xFFFFFFu); // white top-left edge

        // The button is drawn again over the same image, so the grey tip also proves that the
        // black one was painted over.
        button.SetDisabled(true);
        button.Draw(&g);
        EXPECT_EQ(pixel(c.tipX, c.tipY), 0x848484u);
    }
}

} // namespace
