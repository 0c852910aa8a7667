/*
 * Drives WidgetMover by hand, one Update per step, and checks where a sliding widget stands, what
 * state it carries and when it leaves the manager. The fixture joins an app, a manager and a
 * mover, and gDeleted counts destroyed panels. A finished slide-out takes the panel out of the
 * manager at once, but its destructor runs later, in ProcessSafeDeleteList, so the tests check the
 * two moments apart. The last test works on that delete queue alone, without a mover.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/LumoAppBase.h"
#include "game/fx/WidgetMover.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;

namespace {

int gDeleted = 0;

class Panel : public Widget
{
public:
    Panel(int x, int y, int w, int h)
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }
    ~Panel() override { ++gDeleted; }
};

class WidgetMoverTest : public ::testing::Test
{
protected:
    // The 800 x 600 size fixes the off-screen ends behind the expected numbers: x = 800 on the
    // right, y = 600 at the bottom. gDeleted is reset because panels destroyed in one test would
    // otherwise count in the next.
    WidgetMoverTest() : mManager(&mApp)
    {
        gDeleted = 0;
        mApp.mWidth = 800;
        mApp.mHeight = 600;
    }
    ~WidgetMoverTest() override
    {
        mManager.RemoveAllWidgets(false, false);
        mApp.ProcessSafeDeleteList();
    }
    // mOwned remembers the raw pointer for TearDown. It can outlive its panel once the delete list
    // has run, so TearDown asks HasWidget before it touches the panel.
    Panel* Add(int x, int y, int w = 200, int h = 100)
    {
        Panel* panel = new Panel(x, y, w, h);
        mManager.AddWidget(panel);
        mOwned.push_back(panel);
        return panel;
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            mMover.Update();
    }
    // Widgets still in the manager are deleted by the test; those slid out by the mover.
    void TearDown() override
    {
        for (Panel* panel : mOwned)
            if (mManager.HasWidget(panel)) {
                mManager.RemoveWidget(panel);
                delete panel;
            }
    }

    LumoAppBase mApp;
    WidgetManager mManager;
    WidgetMover mMover;
    std::vector<Panel*> mOwned;
};

TEST_F(WidgetMoverTest, SlideInFromEachSide)
{
    struct Case
    {
        const char* name;
        int type;
        // Fractions are cut toward zero: 0.95 * -100 + 0.05 * 50 = -92.5 gives -92, and 0.95 * 600
        // + 0.05 * 50 = 572.5 gives 572.
        int firstX, firstY; // after one step (t = 0.95)
    } cases[] = {
        {"from the right", 1, 765, 50},
        {"from the left", 2, -185, 50}, // 0.95 * -200 + 0.05 * 100
        {"from the top", 3, 100, -92},  // 0.95 * -100 + 0.05 * 50
        {"from the bottom", 4, 100, 572},
        {"in place", 0, 100, 50},
    };
    for (const Case& c : cases) {
        Panel* panel = Add(100, 50);
        // The same flags and hidden mouse that SlideOut leaves behind, to show that SlideIn undoes
        // both.
        panel->mFlagsMod.mRemoveFlags = 0x31;
        panel->mMouseVisible = false;
        mMover.SlideIn(panel, c.type);
        EXPECT_EQ(panel->mFlagsMod.mRemoveFlags, 0) << c.name;
        EXPECT_TRUE(panel->mMouseVisible) << c.name;
        Steps(1);
        EXPECT_EQ(panel->mX, c.firstX) << c.name;
        EXPECT_EQ(panel->mY, c.firstY) << c.name;
        // After 1 + 18 = 19 steps the record is still alive; the 20th lands exactly on the target
        // and drops it.
        Steps(18);
        EXPECT_TRUE(mMover.HasWidget(panel)) << c.name;
        Steps(1);
        EXPECT_EQ(panel->mX, 100) << c.name;
        EXPECT_EQ(panel->mY, 50) << c.name;
        EXPECT_FALSE(mMover.IsMoving()) << c.name;
        EXPECT_TRUE(mManager.HasWidget(panel)) << c.name;
    }
}

TEST_F(WidgetMoverTest, SlideOutRemovesAndDeletesAtTheEnd)
{
    Panel* panel = Add(100, 50);
    // Type 1 leaves by the left here, while SlideIn with type 1 enters from the right.
    mMover.SlideOut(panel, 1);
    EXPECT_TRUE(mMover.IsSlidingOut(panel));
    EXPECT_EQ(panel->mFlagsMod.mRemoveFlags, 0x31);
    EXPECT_FALSE(panel->mMouseVisible);
    Steps(19);
    EXPECT_EQ(panel->mX, -185); // 0.05 * 100 + 0.95 * -200
    EXPECT_TRUE(mManager.HasWidget(panel));
    Steps(1);
    EXPECT_FALSE(mManager.HasWidget(panel));
    EXPECT_EQ(gDeleted, 0); // deleted between main-loop steps, not inside the update
    mApp.ProcessSafeDeleteList();
    EXPECT_EQ(gDeleted, 1);
}

TEST_F(WidgetMoverTest, HoldKeepsTheWidgetForAHundredSteps)
{
    Panel* panel = Add(100, 50);
    // With panel alone, back() would be panel whatever the mover did.
    Panel* other = Add(0, 0);
    mMover.SlideOut(panel, 5);
    Steps(99);
    EXPECT_EQ(panel->mX, 100);
    EXPECT_EQ(mManager.mChildren.back(), panel); // kept in front
    EXPECT_TRUE(mManager.HasWidget(panel));
    Steps(1);
    EXPECT_FALSE(mManager.HasWidget(panel));
    EXPECT_FALSE(mMover.IsMoving());
    mApp.ProcessSafeDeleteList();
    EXPECT_EQ(gDeleted, 1);
    EXPECT_TRUE(mManager.HasWidget(other));
}

TEST_F(WidgetMoverTest, ReusedRecordKeepsItsStepCount)
{
    Panel* panel = Add(100, 50);
    mMover.SlideIn(panel, 0);
    Steps(10);
    // SlideOut takes over the existing record with its 10 steps already counted, so the 100-step
    // hold ends after 90 more.
    mMover.SlideOut(panel, 5);
    EXPECT_EQ(mMover.mMoves.size(), 1u);
    Steps(89);
    EXPECT_TRUE(mManager.HasWidget(panel));
    Steps(1);
    EXPECT_FALSE(mManager.HasWidget(panel));
}

TEST_F(WidgetMoverTest, NotReadyRecordHoldsEverySlide)
{
    Panel* board = Add(100, 50);
    Panel* dialog = Add(300, 200);
    mMover.SlideIn(board, 1);
    mMover.SlideIn(dialog, 3);
    // One record that is not ready stops the dialog's slide as well. The five updates do not
    // count: the next one is step 1 for both.
    mMover.SetReady(board, false);
    Steps(5);
    EXPECT_EQ(board->mX, 100); // not moved yet
    EXPECT_EQ(dialog->mY, 200);
    mMover.SetReady(board, true);
    Steps(1);
    EXPECT_EQ(board->mX, 765);
    EXPECT_EQ(dialog->mY, -85); // 0.95 * -100 + 0.05 * 200
}

TEST_F(WidgetMoverTest, ClearDeletesOnlyWhatSlidesOut)
{
    Panel* leaving = Add(100, 50);
    Panel* arriving = Add(300, 200);
    mMover.SlideOut(leaving, 2);
    mMover.SlideIn(arriving, 4);
    Steps(3);
    // Part way in, at about 0.85 * 600 + 0.15 * 200 = 540; Clear must not jump it to its target of
    // 200.
    int y = arriving->mY;
    mMover.Clear();
    EXPECT_FALSE(mMover.IsMoving());
    EXPECT_FALSE(mManager.HasWidget(leaving));
    EXPECT_TRUE(mManager.HasWidget(arriving));
    EXPECT_EQ(arriving->mY, y);
    mApp.ProcessSafeDeleteList();
    EXPECT_EQ(gDeleted, 1);
}

TEST_F(WidgetMoverTest, CancelLeavesTheWidgetWhereItIs)
{
    Panel* panel = Add(100, 50);
    mMover.SlideOut(panel, 3);
    Steps(4);
    int y = panel->mY;
    mMover.CancelMove(panel);
    EXPECT_FALSE(mMover.HasWidget(panel));
    // More than the 20 steps of a slide, so a record left behind would show as movement or
    // removal.
    Steps(30);
    EXPECT_EQ(panel->mY, y);
    EXPECT_TRUE(mManager.HasWidget(panel));
}

TEST(DeferDeleteWidgetTest, OuterStepsKeepTheirWidgets)
{
    LumoAppBase app;
    gDeleted = 0;
    app.mStepDepth = 1;
    app.DeferDeleteWidget(new Panel(0, 0, 1, 1));
    app.mStepDepth = 2;
    app.DeferDeleteWidget(new Panel(0, 0, 1, 1));
    // Run at depth 2, this frees the widget queued at depth 2; the one from depth 1 waits until
    // the depth is back at 1.
    app.ProcessSafeDeleteList();
    EXPECT_EQ(gDeleted, 1);
    app.mStepDepth = 1;
    app.ProcessSafeDeleteList();
    EXPECT_EQ(gDeleted, 2);
    app.DeferDeleteWidget(new Panel(0, 0, 1, 1));
    app.mStepDepth = 5;
    // The application's end deletes whatever is still queued.
}

} // namespace
