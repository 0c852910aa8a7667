/*
 * Opens a popup list at given points and checks where it lands, how large it gets and what it
 * tells its owner. The popup wraps an inner list and a scrollbar; opening attaches it to the
 * widget manager and gives it the focus, and closing detaches it. A listener turns each callback
 * into a line of text, so the order of the notices can be compared as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/PopupListWidget.h"
#include "game/screens/SkinFixture.h"
#include "widgets/KeyCodes.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"

using namespace Lumo;
using namespace LumoTest;

namespace {

using Log = std::vector<std::string>;

// Writes down the callbacks in the order they arrive; the tests clear the log between steps.
class Owner : public ListListener
{
public:
    void ListClicked(int id, int index, int clicks) override
    {
        mLog.push_back("clicked " + std::to_string(id) + " " + std::to_string(index) + " " +
                       std::to_string(clicks));
    }
    void ListClosed(int id) override { mLog.push_back("closed " + std::to_string(id)); }
    void ListHiliteChanged(int, int, int newIndex) override
    {
        mLog.push_back("hilite " + std::to_string(newIndex));
    }
    Log mLog;
};

class PopupListTest : public SkinTest
{
protected:
    PopupListTest() : mPopup(&mOwner)
    {
        // The notices carry the inner list's id, so 9 is what the owner sees.
        mPopup.mList->mId = 9;
        for (const char* item : {"a", "b", "c"})
            mPopup.AddItem(item);
    }
    // Some tests end with the popup open. It is detached here while the widget manager still
    // exists, and false keeps the owner from being told.
    ~PopupListTest() override { mPopup.Close(false); }

    // Declared before the popup, which is given its address and must be destroyed first.
    Owner mOwner;
    PopupListWidget mPopup;
};

TEST_F(PopupListTest, SizeFollowsTheListWithinItsLimitsAndKeepsTenPixelsFromTheEdges)
{
    // Three lines of 12 in the list's measure: 3 x 12 + 8, + 4.
    mPopup.Open(790, 30, 0);
    // The screen is 800 wide: 800 - 10 - 100 puts the left edge at 690.
    EXPECT_EQ(mPopup.GetRect(), Rect(690, 30, 100, 48));
    EXPECT_EQ(mApp.mWidgetManager->mPopupCommandWidget, &mPopup);
    EXPECT_EQ(mApp.mWidgetManager->mFocusWidget, &mPopup);
    EXPECT_FALSE(mPopup.mScrollbar->mVisible);
    mPopup.Open(0, 0, 0);
    EXPECT_EQ(mPopup.mX, 690) << "opening an open popup does nothing";
    mPopup.Close(false);

    struct Case
    {
        int x, y, flags;
        Rect expected;
    } cases[] = {
        {300, 300, PopupListWidget::OPEN_RIGHT_EDGE | PopupListWidget::OPEN_BOTTOM_EDGE,
         Rect(200, 252, 100, 48)},
        {300, 300, PopupListWidget::OPEN_CENTRE_X | PopupListWidget::OPEN_CENTRE_Y, Rect(250, 276, 100, 48)},
        {0, 590, 0, Rect(10, 542, 100, 48)}};
    // The flags say which point of the popup goes to the given place. With the bottom edge at 300
    // the top is 300 - 48 = 252. The last case is pushed in from two sides: x up to 10, y down to
    // 600 - 10 - 48 = 542.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        mPopup.Open(c.x, c.y, c.flags);
        EXPECT_EQ(mPopup.GetRect(), c.expected);
        mPopup.Close(false);
    }

    for (int i = 0; i < 30; ++i)
        mPopup.AddItem("item " + std::to_string(i));
    mPopup.Open(100, 100, 0);
    // 33 lines would need 33 x 12 + 12 = 408, so the height stops at 200 and the scrollbar takes
    // the right-hand 16 pixels.
    EXPECT_EQ(mPopup.mHeight, 200);
    EXPECT_TRUE(mPopup.mScrollbar->mVisible);
    EXPECT_EQ(mPopup.mScrollbar->GetRect(), Rect(84, 0, 16, 200));
}

TEST_F(PopupListTest, ATitleWiderThanTheListWidensThePopupAndTakesItsHeight)
{
    mPopup.mTitle = std::string(20, 't'); // 120 pixels in the test font
    mPopup.mValueText = "vvvvv";          // 30
    mPopup.Open(100, 100, 0);
    // 120 + 30 for the texts plus 20 makes 170, and the title adds 20 to the height of 48.
    EXPECT_EQ(mPopup.GetRect(), Rect(100, 100, 170, 68));
    EXPECT_EQ(mPopup.mList->GetRect(), Rect(0, 20, 170, 48));
}

TEST_F(PopupListTest, OwnerHearsAChoiceThenTheClosingButOnlyTheClosingOtherwise)
{
    mPopup.Open(100, 100, 0);
    mPopup.ListClicked(9, 1, 1);
    EXPECT_EQ(mOwner.mLog, Log({"clicked 9 1 1", "closed 9"}));
    EXPECT_EQ(mPopup.mParent, nullptr);

    mOwner.mLog.clear();
    mPopup.Open(100, 100, 0);
    mPopup.KeyDown(KEYCODE_ESCAPE);
    EXPECT_EQ(mOwner.mLog, Log({"closed 9"}));

    mOwner.mLog.clear();
    mPopup.Open(100, 100, 0);
    mApp.mWidgetManager->MouseDown(500, 500, 1);
    mApp.mWidgetManager->MouseUp(500, 500, 1);
    EXPECT_EQ(mOwner.mLog, Log({"closed 9"})) << "a click outside";

    mOwner.mLog.clear();
    mPopup.Open(100, 100, 0);
    mPopup.LostFocus();
    // Losing the focus only marks the popup; it stays attached until the update.
    EXPECT_EQ(mPopup.mParent, mApp.mWidgetManager);
    Updates(1);
    EXPECT_EQ(mOwner.mLog, Log({"closed 9"})) << "the focus lost: closed on the next update";

    mOwner.mLog.clear();
    mPopup.Open(100, 100, 0);
    mPopup.Close(false);
    EXPECT_TRUE(mOwner.mLog.empty());
}

} // namespace
