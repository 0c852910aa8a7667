/*
 * Builds small widget trees under one manager and checks how ordering, updating, dirty marking,
 * hit testing and removal behave. The widgets come from the fixture, which keeps them alive while
 * the manager refers to them through raw pointers. They write the events they receive into a log
 * shared through the fixture, and the tests compare that log, the dirty flags or the child order
 * with expected strings. Tests that reuse the log or the flags clear them just before the step
 * under test, so earlier setup does not show up in the result.
 */
#include <gtest/gtest.h>

#include <memory>

#include "WidgetFixture.h"

using namespace Lumo;
using LumoTest::ChildNames;
using LumoTest::LogWidget;

namespace {

class WidgetTreeTest : public ::testing::Test
{
protected:
    // Every rectangle used in these tests fits inside this 800x600 area.
    WidgetTreeTest() : mManager(nullptr) { mManager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600)); }

    // The fixture keeps ownership and the caller gets a raw pointer to a widget that is not yet
    // attached. Growth of mWidgets moves the unique_ptrs and not the widgets, so earlier pointers
    // stay valid until the vector is cleared. The zOrder is stored here so that it is in place
    // before AddWidget runs.
    LogWidget* Make(const std::string& name, int x, int y, int w, int h, int z = 0)
    {
        mWidgets.push_back(std::make_unique<LogWidget>(name, &mLog, x, y, w, h));
        mWidgets.back()->mZOrder = z;
        return mWidgets.back().get();
    }
    // Reaches only the manager and the widgets created through Make, whether or not they are
    // attached.
    void CleanAll()
    {
        mManager.mDirty = false;
        for (auto& w : mWidgets)
            w->mDirty = false;
    }
    // Joins the names in the order of the Make calls, not in tree or drawing order, so expected
    // strings must follow creation order.
    std::string DirtyNames()
    {
        std::string out;
        for (auto& w : mWidgets)
            if (w->mDirty)
                out += (out.empty() ? "" : ",") + w->mName;
        return out;
    }

    // Each widget holds the address of this log. It is declared first and therefore destroyed
    // last, after the widgets and the manager.
    std::vector<std::string> mLog;
    // Declared before the manager so the widgets outlive it.
    std::vector<std::unique_ptr<LogWidget>> mWidgets;
    WidgetManager mManager;
};

// The zOrder comes before any move: b has 5 and stays last even when sent to the back, while a and
// c, both 0, trade places below it. The front is the end of the list, so BringToFront(a) gives
// c,a,b and not c,b,a.
TEST_F(WidgetTreeTest, ZOrderKeepsChildrenSorted)
{
    LogWidget* a = Make("a", 0, 0, 10, 10, 0);
    LogWidget* b = Make("b", 0, 0, 10, 10, 5);
    LogWidget* c = Make("c", 0, 0, 10, 10, 0);
    mManager.AddWidget(a);
    mManager.AddWidget(b);
    mManager.AddWidget(c);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
    mManager.BringToBack(b);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
    mManager.BringToFront(a);
    EXPECT_EQ(ChildNames(mManager), "c,a,b");
    mManager.BringToBack(a);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
    mManager.PutInFront(a, c);
    EXPECT_EQ(ChildNames(mManager), "c,a,b");
    mManager.PutBehind(a, c);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
    // A reference of another zOrder lets zOrder decide.
    mManager.PutInFront(b, a);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
    // Reordering an absent widget and adding a present one change nothing.
    LogWidget* stranger = Make("x", 0, 0, 1, 1);
    mManager.BringToFront(stranger);
    mManager.AddWidget(a);
    EXPECT_EQ(ChildNames(mManager), "a,c,b");
}

// The callback of b changes the child list while the manager is walking it. If b removes itself, c
// must still get its turn; if b removes c, c must not be updated any more; if b moves behind c in
// the list, it must not be updated a second time.
TEST_F(WidgetTreeTest, RemovalDuringUpdateNeitherSkipsNorRepeats)
{
    struct Case
    {
        const char* name;
        void (*onUpdate)(LogWidget*);
        const char* expected;
    };
    // The callbacks are plain function pointers, so the lambdas cannot capture anything. A static
    // local can be named without a capture, which is how the second case reaches c.
    static LogWidget* sSibling = nullptr;
    const Case cases[] = {
        {"self", [](LogWidget* w) { w->mParent->RemoveWidget(w); }, "a,b,c"},
        {"next sibling", [](LogWidget* w) { w->mParent->RemoveWidget(sSibling); }, "a,b"},
        {"to front", [](LogWidget* w) { w->mParent->BringToFront(w); }, "a,b,c"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        mLog.clear();
        // Detach without deleting, because mWidgets owns the widgets; only then may the next line
        // destroy them.
        mManager.RemoveAllWidgets(false, false);
        mWidgets.clear();
        LogWidget* a = Make("a", 0, 0, 1, 1);
        LogWidget* b = Make("b", 0, 0, 1, 1);
        LogWidget* c = Make("c", 0, 0, 1, 1);
        sSibling = c;
        b->mOnUpdate = tc.onUpdate;
        mManager.AddWidget(a);
        mManager.AddWidget(b);
        mManager.AddWidget(c);
        mManager.UpdateFrame();
        std::string order;
        // Keeps just the update entries. The size check makes sure that something stands before
        // ":Update" and that the subtraction cannot wrap below zero for short entries. Taking one
        // character as the name works because the widgets here have one-letter names.
        for (const std::string& e : mLog)
            if (e.size() > 7 && e.substr(e.size() - 6) == "Update")
                order += (order.empty() ? "" : ",") + e.substr(0, 1);
        EXPECT_EQ(order, tc.expected);
    }
}

TEST_F(WidgetTreeTest, UpdateRunsOncePerManagerUpdateAndFollowsFlags)
{
    LogWidget* a = Make("a", 0, 0, 1, 1);
    LogWidget* inner = Make("inner", 0, 0, 1, 1);
    a->AddWidget(inner);
    mManager.AddWidget(a);
    mManager.UpdateFrame();
    // A second pass within the same manager update does not update again.
    ModalFlags ctx{WF_UPDATE, WF_UPDATE, true};
    // Both counts stay at 1, as the manager's own pass has already updated a and inner.
    a->UpdateAll(&ctx);
    EXPECT_EQ(a->mUpdateCount, 1);
    EXPECT_EQ(inner->mUpdateCount, 1);
    // Taking the flag from a also stops inner, which inherits its flags from a.
    a->mFlagsMod.mRemoveFlags = WF_UPDATE;
    mManager.UpdateFrame();
    EXPECT_EQ(a->mUpdateCount, 1);
    EXPECT_EQ(inner->mUpdateCount, 1);
    // A flag added on inner itself wins over the removal on its parent, so the walk must still
    // descend into a although a is not updated.
    inner->mFlagsMod.mAddFlags = WF_UPDATE;
    mManager.UpdateFrame();
    EXPECT_EQ(inner->mUpdateCount, 2);
    // The mark-dirty flag dirties the widget at every pass.
    CleanAll();
    // This assignment replaces WF_UPDATE, so inner is now dirtied without being given the update
    // flag by itself.
    inner->mFlagsMod.mAddFlags = WF_MARK_DIRTY;
    EXPECT_TRUE(mManager.UpdateFrame());
    EXPECT_TRUE(inner->mDirty);
}

// mid spans 50 to 150 on both axes, so it overlaps bottom (0 to 100) and top (120 to 170) but not
// apart. Hiding it uncovers bottom, which must be redrawn; showing it again marks only mid and
// what lies above it.
TEST_F(WidgetTreeTest, HidingMarksWhatLiesBelow)
{
    LogWidget* bottom = Make("bottom", 0, 0, 100, 100);
    LogWidget* mid = Make("mid", 50, 50, 100, 100);
    LogWidget* top = Make("top", 120, 120, 50, 50);
    LogWidget* apart = Make("apart", 400, 400, 10, 10);
    for (LogWidget* w : {bottom, mid, top, apart})
        mManager.AddWidget(w);
    CleanAll();
    mid->SetVisible(false);
    EXPECT_EQ(DirtyNames(), "bottom,mid,top");
    CleanAll();
    mid->SetVisible(true);
    EXPECT_EQ(DirtyNames(), "mid,top");
    EXPECT_TRUE(mManager.mDirty);
}

// changed covers 50 to 100 and lies wholly inside cover, which lies inside deep. The opaque cover
// is marked itself, but the walk ends there and deep stays clean.
TEST_F(WidgetTreeTest, OpaqueCoverStopsDownwardMarking)
{
    LogWidget* deep = Make("deep", 0, 0, 300, 300);
    LogWidget* cover = Make("cover", 0, 0, 200, 200);
    LogWidget* changed = Make("changed", 50, 50, 50, 50);
    for (LogWidget* w : {deep, cover, changed})
        mManager.AddWidget(w);
    CleanAll();
    changed->MarkDirtyFull();
    EXPECT_EQ(DirtyNames(), "cover,changed");
    // A cover with holes does not count: the walk goes on below it.
    CleanAll();
    cover->mHasTransparencies = true;
    changed->MarkDirtyFull();
    EXPECT_EQ(DirtyNames(), "deep,cover,changed");
    // A translucent widget marked with MarkDirty drags what lies behind it along.
    CleanAll();
    cover->mHasTransparencies = false;
    changed->mHasAlpha = true;
    changed->MarkDirty();
    EXPECT_EQ(DirtyNames(), "cover,changed");
}

TEST_F(WidgetTreeTest, ColourTableGrowsWithOpaqueBlack)
{
    LogWidget* w = Make("w", 0, 0, 10, 10);
    const int colors[][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    w->SetColors(colors, 3);
    // Reading past the end gives the fallback, black unless the caller passes another colour. Rows
    // of three components get alpha 255.
    EXPECT_EQ(w->GetColor(7), Color::Black);
    EXPECT_EQ(w->GetColor(7, Color::White), Color::White);
    EXPECT_EQ(w->GetColor(1), Color(4, 5, 6, 255));
    w->SetColor(7, Color(10, 20, 30, 40));
    // Writing index 7 grows the table from 3 to 8 entries, and the gap at 3 to 6 is filled with
    // black. ASSERT stops the test here on a mismatch, since the loop below indexes the vector
    // directly.
    ASSERT_EQ(w->mColors.size(), 8u);
    for (int i = 3; i < 7; i++)
        EXPECT_EQ(w->mColors[static_cast<size_t>(i)], Color::Black) << i;
    EXPECT_EQ(w->GetColor(7), Color(10, 20, 30, 40));
    const int rgba[][4] = {{1, 1, 1, 1}};
    w->SetColors(rgba, 1);
    // SetColors replaces the whole table, so the eight entries shrink to one.
    EXPECT_EQ(w->mColors.size(), 1u);
}

// The sign and size of the count select the button: 0, 1 and 2 give button 0, negative counts give
// button 1 with the count made positive, and 3 gives button 2 with a count of 1.
TEST_F(WidgetTreeTest, SignedClickCountsMapToButtons)
{
    struct Case
    {
        int signedCount;
        const char* expected;
    };
    const Case cases[] = {
        {1, "w:Down 1,2 b0 n1"},  {2, "w:Down 1,2 b0 n2"},  {0, "w:Down 1,2 b0 n0"},
        {-1, "w:Down 1,2 b1 n1"}, {-2, "w:Down 1,2 b1 n2"}, {3, "w:Down 1,2 b2 n1"},
    };
    LogWidget* w = Make("w", 0, 0, 10, 10);
    for (const Case& tc : cases) {
        mLog.clear();
        w->MouseDown(1, 2, tc.signedCount);
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(mLog[0], tc.expected) << tc.signedCount;
        mLog.clear();
        w->MouseUp(1, 2, tc.signedCount);
        ASSERT_EQ(mLog.size(), 1u);
        EXPECT_EQ(mLog[0].substr(0, 4), "w:Up");
        // Cutting 4 characters from "w:Up" and 6 from "w:Down" leaves the same tail, such as " 1,2
        // b0 n1", so one expected string serves both events.
        EXPECT_EQ(mLog[0].substr(4), std::string(tc.expected).substr(6)) << tc.signedCount;
    }
}

TEST_F(WidgetTreeTest, HitTestHonoursInsetsHolesAndFlags)
{
    LogWidget* back = Make("back", 0, 0, 200, 200);
    LogWidget* panel = Make("panel", 10, 10, 100, 100);
    LogWidget* child = Make("child", 20, 20, 30, 30);
    panel->AddWidget(child);
    mManager.AddWidget(back);
    mManager.AddWidget(panel);
    struct Case
    {
        int x, y;
        const char* expected;
        int relX, relY;
    };
    // The panel starts at (10, 10), so with these insets its own area begins at (15, 15). The
    // point (12, 12) is only 2 pixels in and falls to back, while (95, 20) is (85, 10) in the
    // panel and goes through the hole.
    panel->mInsets = Insets(5, 5, 5, 5);
    panel->mHole = Rect(80, 0, 20, 20); // panel-relative
    const Case cases[] = {
        {35, 35, "child", 5, 5},   {12, 12, "back", 12, 12}, // inside the panel's inset margin
        {20, 20, "panel", 10, 10}, {95, 20, "back", 95, 20}, // through the panel's hole
        {300, 300, "", 0, 0},
    };
    for (const Case& tc : cases) {
        int relX = 0, relY = 0;
        // The relative point is measured from the found widget: child lies at 10 + 20 = 30 on both
        // axes, so (35, 35) becomes (5, 5).
        Widget* hit = mManager.GetWidgetAt(tc.x, tc.y, &relX, &relY);
        std::string name = hit != nullptr ? static_cast<LogWidget*>(hit)->mName : "";
        EXPECT_EQ(name, tc.expected) << tc.x << "," << tc.y;
        if (hit != nullptr) {
            EXPECT_EQ(relX, tc.relX) << tc.x << "," << tc.y;
            EXPECT_EQ(relY, tc.relY) << tc.x << "," << tc.y;
        }
    }
    // A panel that is not itself a pointer target still hands the pointer to its children.
    panel->mMouseVisible = false;
    EXPECT_EQ(mManager.GetWidgetAt(35, 35, nullptr, nullptr), child);
    EXPECT_EQ(mManager.GetWidgetAt(20, 20, nullptr, nullptr), back);
    // Without the mouse flag the whole subtree is skipped; disabled widgets are found but not returned.
    panel->mFlagsMod.mRemoveFlags = WF_MOUSE;
    EXPECT_EQ(mManager.GetWidgetAt(35, 35, nullptr, nullptr), back);
    // Gives the panel its mouse flag back, so that the next lookups reach child again.
    panel->mFlagsMod.mRemoveFlags = 0;
    child->SetDisabled(true);
    EXPECT_EQ(mManager.HitTest(35, 35, nullptr, nullptr), child);
    // A disabled widget still blocks the pointer: the answer is null and not back, which lies
    // under the same point.
    EXPECT_EQ(mManager.GetWidgetAt(35, 35, nullptr, nullptr), nullptr);
}

// The drawing order here is a, a1, b: a parent comes before its children, and its whole subtree
// before the next sibling. A widget outside the tree is below nothing.
TEST_F(WidgetTreeTest, IsBelowFollowsDrawingOrder)
{
    LogWidget* a = Make("a", 0, 0, 1, 1);
    LogWidget* a1 = Make("a1", 0, 0, 1, 1);
    LogWidget* b = Make("b", 0, 0, 1, 1);
    LogWidget* stranger = Make("s", 0, 0, 1, 1);
    a->AddWidget(a1);
    mManager.AddWidget(a);
    mManager.AddWidget(b);
    EXPECT_TRUE(mManager.IsBelow(a1, b));
    EXPECT_FALSE(mManager.IsBelow(b, a1));
    EXPECT_TRUE(mManager.IsBelow(a, a1));
    EXPECT_FALSE(mManager.IsBelow(stranger, stranger));
}

TEST_F(WidgetTreeTest, AttachingASubtreeHandsTheManagerDown)
{
    LogWidget* screen = Make("screen", 0, 0, 100, 100);
    LogWidget* button = Make("button", 10, 10, 20, 20);
    screen->AddWidget(button);
    EXPECT_EQ(button->mManager, nullptr);
    mManager.AddWidget(screen);
    EXPECT_EQ(button->mManager, &mManager);
    EXPECT_EQ(button->GetAbsPos().mX, 10);
    // Positions are relative to the parent, so the button moves along: 10 + 5 = 15 and 10 + 7 =
    // 17.
    screen->Move(5, 7);
    EXPECT_EQ(button->GetAbsPos().mX, 15);
    EXPECT_EQ(button->GetAbsPos().mY, 17);
    // Removing the screen cuts the manager's references to everything under it.
    mManager.MouseMove(20, 20);
    // The move, the focus and the press give the manager three separate references to button, and
    // removing its parent has to clear each of them.
    mManager.SetFocus(button);
    mManager.MouseDown(20, 20, 1);
    ASSERT_EQ(mManager.mOverWidget, button);
    mLog.clear();
    mManager.RemoveWidget(screen);
    EXPECT_EQ(button->mManager, nullptr);
    EXPECT_EQ(screen->mParent, nullptr);
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_EQ(mManager.mFocusWidget, nullptr);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    // The release comes in the button's own coordinates: (20, 20) less its absolute (15, 17).
    EXPECT_EQ(mLog, (std::vector<std::string>{"button:Leave", "button:Up 5,3 b0 n1", "button:LostFocus"}));
}

TEST_F(WidgetTreeTest, DeletingAnAttachedWidgetDetachesIt)
{
    // Not created through Make, because the test deletes the widget itself and a unique_ptr in
    // mWidgets would delete it a second time.
    auto* w = new LogWidget("w", &mLog, 0, 0, 50, 50);
    mManager.AddWidget(w);
    mManager.MouseMove(10, 10);
    ASSERT_EQ(mManager.mOverWidget, w);
    // Deletion alone must take the widget out of the manager's child list and clear the hover
    // reference.
    delete w;
    EXPECT_TRUE(mManager.mChildren.empty());
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    // RemoveAllWidgets with deletion leaves nothing behind either.
    mManager.AddWidget(new LogWidget("x", &mLog, 0, 0, 5, 5));
    mManager.RemoveAllWidgets(true, true);
    EXPECT_TRUE(mManager.mChildren.empty());
}

} // namespace
