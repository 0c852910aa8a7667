/*
 * Exercises two ListWidget objects, alone and linked as the columns of one table, and checks the
 * lines, colours and events they produce. Both lists report to one recording listener, so a single
 * log shows the order of events across them and the ids 1 and 2 tell them apart. Tests that need a
 * table call Chain() before Fill(), so that lines added to one list also appear as placeholders in
 * the other. Drawing is checked by painting into a memory image and reading single pixels back.
 */
#include "widgets/ListWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestFont.h"
#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"
#include "widgets/ListListener.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

// Turns each callback into one text entry, for example "click 1 2 2" for id 1, index 2, count 2,
// so a test can compare a whole sequence of events with one vector.
class RecordingListListener : public ListListener
{
public:
    void ListClicked(int id, int index, int count) override
    {
        mLog.push_back("click " + std::to_string(id) + " " + std::to_string(index) + " " + std::to_string(count));
    }
    void ListClosed(int id) override { mLog.push_back("closed " + std::to_string(id)); }
    void ListHiliteChanged(int id, int from, int to) override
    {
        mLog.push_back("hilite " + std::to_string(id) + " " + std::to_string(from) + ">" + std::to_string(to));
    }
    std::vector<std::string> mLog;
};

class ListWidgetTest : public ::testing::Test
{
protected:
    // The manager and both lists are given pointers to other members here, so mApp, mFont and
    // mListener have to stay declared above the objects that take their addresses.
    ListWidgetTest() : mManager(&mApp), mList(&mFont, &mListener), mColumn(&mFont, &mListener)
    {
        // The masks put red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The pixel
        // checks below rely on this layout when they compare with values such as 0x000080.
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 400, 300), Rect(0, 0, 400, 300));
        mList.mId = 1;
        mColumn.mId = 2;
        mList.Resize(0, 0, 100, 58); // 10-pixel lines: a page of 5
    }
    // Links the lists in both directions and places mColumn directly to the right of mList, at x
    // 100. Changes made through either list can then reach the other, which the chain tests check
    // from both ends.
    void Chain()
    {
        mList.mChildList = &mColumn;
        mColumn.mParentList = &mList;
        mColumn.Resize(100, 0, 100, 58);
    }
    // Appends without sorting, so the indexes a test uses afterwards are the positions in the
    // given vector.
    void Fill(ListWidget& list, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            list.AddLine(line, false);
    }
    // Returns a copy, so the result is a snapshot that later changes to the list do not touch.
    static std::vector<std::string> Lines(ListWidget& list) { return list.mLines; }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    WidgetManager mManager;
    LumoTest::TestFont mFont;
    RecordingListListener mListener;
    ListWidget mList;
    ListWidget mColumn;
};

TEST_F(ListWidgetTest, SortedAddInsertsBeforeTheFirstGreaterLine)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Inserting "d" next to an equal "d" gives 2, so a new line goes after its equals. "B" lands
    // before "b" at 0 because the comparison is case-sensitive and 'B' (66) is less than 'b' (98).
    const Case cases[] = {{"a", 0}, {"c", 1}, {"d", 2}, {"e", 2}, {"B", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list is rebuilt for each case, so an earlier insertion cannot shift the expected
        // index.
        mList.RemoveAll();
        Fill(mList, {"b", "d"});
        EXPECT_EQ(mList.AddLine(c.text, true), c.expected);
        EXPECT_EQ(mList.GetStringAt(c.expected), c.text);
        EXPECT_EQ(mList.GetLineCount(), 3);
    }
}

TEST_F(ListWidgetTest, AddInAChainPutsPlaceholdersInTheOtherColumns)
{
    Chain();
    Fill(mList, {"b", "d"});
    mColumn.SetLine(0, "2");
    mColumn.SetLine(1, "4");
    EXPECT_EQ(mColumn.AddLine("x", false), 2);
    // The sorted insert stops at the first greater line, "d" at index 1. The placeholder "-" at
    // index 2 sorts below "c" but is not reached. The column receives its own "-" at the same
    // index 1, which keeps the rows aligned.
    EXPECT_EQ(mList.AddLine("c", true), 1);
    EXPECT_EQ(Lines(mList), (std::vector<std::string>{"b", "c", "d", "-"}));
    EXPECT_EQ(Lines(mColumn), (std::vector<std::string>{"2", "-", "4", "x"}));
    EXPECT_EQ(mColumn.mLineColors.size(), 4u);
}

TEST_F(ListWidgetTest, SortPadsNumbersAndReordersTheWholeChain)
{
    Chain();
    Fill(mList, {"10", "9", "100", "9"});
    mColumn.SetLine(0, "ten");
    mColumn.SetLine(1, "nine");
    mColumn.SetLine(2, "hundred");
    mColumn.SetLine(3, "alsonine");
    mList.SetLineColor(2, Color(1, 2, 3));
    // Numbers are padded to three places before they are compared, so "9" becomes "009" and sorts
    // below "010" and "100". As plain text "9" would come last.
    mList.mMaxNumericPlaces = 3;

    mList.Sort(true);
    EXPECT_EQ(Lines(mList), (std::vector<std::string>{"9", "9", "10", "100"}));
    // Keys join the column's key: "009alsonine" < "009nine".
    EXPECT_EQ(Lines(mColumn), (std::vector<std::string>{"alsonine", "nine", "ten", "hundred"}));
    EXPECT_EQ(mList.mLineColors[3], Color(1, 2, 3));
    EXPECT_EQ(mColumn.mLineColors[3], Color(1, 2, 3));

    mList.Sort(false);
    EXPECT_EQ(Lines(mList), (std::vector<std::string>{"100", "10", "9", "9"}));
    EXPECT_EQ(Lines(mColumn), (std::vector<std::string>{"hundred", "ten", "nine", "alsonine"}));

    // With the child's key in front, the keys become "alsonine009", "hundred100", "nine009" and
    // "ten010", so the second column decides the order.
    mList.mChildKeyFirst = true;
    mList.Sort(true);
    EXPECT_EQ(Lines(mColumn), (std::vector<std::string>{"alsonine", "hundred", "nine", "ten"}));
}

TEST_F(ListWidgetTest, HoverHilitesTheSameLineInEveryColumn)
{
    Chain();
    Fill(mList, {"a", "b", "c"});
    mColumn.MouseMove(5, 4 + 15);
    EXPECT_EQ(mList.mHiliteIdx, 1);
    EXPECT_EQ(mColumn.mHiliteIdx, 1);
    EXPECT_EQ(mApp.mCursorKind, 1);
    mList.MouseMove(5, 4 + 15); // unchanged: no report
    // y 39 gives index 3, one past the last of three lines, so the hilite becomes -1 in both
    // columns and the cursor kind returns to 0.
    mList.MouseMove(5, 4 + 35); // below the last line
    EXPECT_EQ(mColumn.mHiliteIdx, -1);
    EXPECT_EQ(mApp.mCursorKind, 0);
    mList.MouseMove(5, 4);
    mList.MouseLeave();
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"hilite 1 -1>1", "hilite 2 -1>1", "hilite 1 1>-1",
                                                        "hilite 2 1>-1", "hilite 1 -1>0", "hilite 2 -1>0",
                                                        "hilite 1 0>-1", "hilite 2 0>-1"}));
}

TEST_F(ListWidgetTest, ClickReportsTheHiliteLineAndDoesNotSelect)
{
    Fill(mList, {"a", "b", "c"});
    // This press comes before any hover. Whatever it logs is cleared below, but it still counts
    // for the last check, that no press changes the selection.
    mList.MouseDown(5, 5, 0, 1);
    mList.MouseMove(5, 4 + 25);
    mListener.mLog.clear();
    mList.MouseDown(5, 4 + 25, 0, 2);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"click 1 2 2"}));
    EXPECT_EQ(mList.mSelectIdx, -1);
}

TEST_F(ListWidgetTest, ScrollBarFollowsTheLinesAndTheWheelScrollsFiveLines)
{
    ScrollbarWidget bar(&mList);
    mList.mScrollbar = &bar;
    bar.ResizeScrollbar(100, 0, 16, 58);
    // The constructor sized the list before it had a scroll bar. Sizing it again passes the page
    // of (58 - 8) / 10 = 5 lines on to the bar.
    mList.Resize(0, 0, 100, 58);
    EXPECT_DOUBLE_EQ(bar.mPageSize, 5.0);
    for (int i = 0; i < 20; ++i)
        mList.AddLine("line" + std::to_string(i), false);
    EXPECT_DOUBLE_EQ(bar.mMaxValue, 20.0);
    EXPECT_FALSE(bar.mDisabled);

    mList.MouseWheel(-120);
    EXPECT_DOUBLE_EQ(mList.mPosition, 5.0);
    mList.MouseMove(5, 4 + 5);
    EXPECT_EQ(mList.mHiliteIdx, 5);
    mList.MouseWheel(120);
    EXPECT_DOUBLE_EQ(mList.mPosition, 0.0);

    mList.RemoveLine(0);
    EXPECT_DOUBLE_EQ(bar.mMaxValue, 19.0);
    mList.RemoveAll();
    EXPECT_DOUBLE_EQ(bar.mMaxValue, 0.0);
    EXPECT_TRUE(bar.mDisabled);
}

TEST_F(ListWidgetTest, LineOperationsIgnoreIndexesOutsideTheLines)
{
    Chain();
    Fill(mList, {"a", "b"});
    // Indexes past the end, negative indexes and unknown text must all leave the list as it is.
    // The line count of 2 checked afterwards confirms that RemoveLine(-1) took nothing away.
    mList.SetLineColor(5, Color(9, 9, 9));
    mList.SetLineColor(-1, Color(9, 9, 9));
    mList.SetColor("missing", Color(9, 9, 9));
    mList.RemoveLine(-1);
    EXPECT_EQ(mList.GetLineCount(), 2);
    mList.SetColor("b", Color(9, 9, 9));
    EXPECT_EQ(mColumn.mLineColors[1], Color(9, 9, 9));
    EXPECT_EQ(mList.GetLineIdx("b"), 1);
    EXPECT_EQ(mList.GetLineIdx("B"), -1);

    // The selection is set through the child and read from the parent, so it travels up the chain
    // as well as down. RemoveAll on the child likewise empties the parent and resets its selection
    // to -1.
    mColumn.SetSelect(1);
    EXPECT_EQ(mList.mSelectIdx, 1);
    mList.RemoveLine(0);
    EXPECT_EQ(Lines(mColumn), (std::vector<std::string>{"-"}));
    mColumn.RemoveAll();
    EXPECT_EQ(mList.GetLineCount(), 0);
    EXPECT_EQ(mList.mSelectIdx, -1);
}

TEST_F(ListWidgetTest, OptimalSizeAndPageSize)
{
    Fill(mList, {"ab", "abcd"});
    // The longest line, "abcd", is 20 pixels wide in the test font, and 16 are added for the
    // sides. The height is 2 lines of 10 plus 8 for the margins.
    EXPECT_EQ(mList.GetOptimalWidth(), 20 + 16);
    EXPECT_EQ(mList.GetOptimalHeight(), 28);
    mList.mItemHeight = 20;
    EXPECT_EQ(mList.GetOptimalHeight(), 48);
    mList.Resize(0, 0, 100, 28);
    EXPECT_DOUBLE_EQ(mList.mPageSize, 1.0); // no room for one line plus the margins
    // (38 - 8) / 20 = 1.5, so a page can hold a fraction of a line.
    mList.Resize(0, 0, 100, 38);
    EXPECT_DOUBLE_EQ(mList.mPageSize, 1.5);
}

TEST_F(ListWidgetTest, DrawsTheSelectionBarAtTheScrolledPosition)
{
    Fill(mList, {"a", "b", "c", "d", "e", "f", "g"});
    mList.SetSelect(3);
    mList.ScrollPositionChanged(0, 1.5);
    MemoryImage image(&mApp);
    image.Allocate(100, 58);
    Graphics g(&image);
    mList.Draw(&g);
    auto pixel = [&](int x, int y) { return image.GetPixels()[y * 100 + x] & 0xFFFFFF; };
    // Line 3 starts at trunc((3 - 1.5) * 10) + 4 = 19.
    EXPECT_EQ(pixel(50, 18), 0xFFFFFFu);
    EXPECT_EQ(pixel(50, 19), 0x000080u);
    EXPECT_EQ(pixel(1, 28), 0x000080u);
    EXPECT_EQ(pixel(50, 29), 0xFFFFFFu);

    // Scrolled so the bar reaches into the top margin: the margin stays clear.
    mList.ScrollPositionChanged(0, 3.2);
    mList.Draw(&g);
    EXPECT_EQ(pixel(50, 3), 0xFFFFFFu);
    EXPECT_EQ(pixel(50, 4), 0x000080u);
}

TEST_F(ListWidgetTest, LineTextColoursFollowHiliteSelectionAndLine)
{
    // The test font then paints a solid block for each character, which gives the text colour a
    // known pixel to read.
    mFont.mDraw = true;
    Fill(mList, {"a", "b", "c", "d"});
    mList.mHiliteIdx = 0;
    mList.SetSelect(1);
    mList.SetLineColor(2, Color(200, 0, 0));
    mList.SetSelect(1);
    MemoryImage image(&mApp);
    image.Allocate(100, 58);
    auto pixel = [&](int x, int y) { return image.GetPixels()[y * 100 + x] & 0xFFFFFF; };
    auto draw = [&] {
        Graphics g(&image);
        mList.Draw(&g);
    };
    draw();
    // Line i's text block covers x 4..7 and rows 4 + 10 i .. 13 + 10 i.
    EXPECT_EQ(pixel(5, 9), 0x00C000u);
    EXPECT_EQ(pixel(5, 19), 0xFFFFFFu);
    EXPECT_EQ(pixel(50, 19), 0x000080u);
    EXPECT_EQ(pixel(5, 29), 0xC80000u);
    EXPECT_EQ(pixel(5, 39), 0x000000u);
    EXPECT_EQ(pixel(50, 9), 0xFFFFFFu); // no bar for the hilite line unless asked

    mList.mDrawSelectWhenHilited = true;
    mList.mJustify = 2;
    draw();
    EXPECT_EQ(pixel(50, 9), 0x000080u);
    EXPECT_EQ(pixel(92, 9), 0x00C000u); // right-justified: 4 pixels from the right edge
    EXPECT_EQ(pixel(5, 9), 0x000080u);
}

TEST_F(ListWidgetTest, TopLevelColumnsAndBarMoveTogetherAndClosingIsReported)
{
    Chain();
    ScrollbarWidget bar(&mList);
    mList.mScrollbar = &bar;
    Widget other;
    mManager.AddWidget(&mList);
    mManager.AddWidget(&mColumn);
    mManager.AddWidget(&bar);
    mManager.AddWidget(&other);
    // Raising the list has to take its column and scroll bar along. The unrelated widget, added
    // last, therefore ends up at the bottom.
    mManager.BringToFront(&mList);
    std::vector<Widget*> order(mManager.mChildren.begin(), mManager.mChildren.end());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &other);
    EXPECT_EQ(order[1], &mList);

    mListener.mLog.clear();
    // The log is compared right after this removal, before the other widgets go. The remaining
    // widgets are also taken out because bar and other are locals that end before the manager
    // does.
    mManager.RemoveWidget(&mColumn);
    EXPECT_EQ(mListener.mLog, (std::vector<std::string>{"closed 2"}));
    mManager.RemoveWidget(&bar);
    mManager.RemoveWidget(&other);
    mManager.RemoveWidget(&mList);
}

} // namespace
