/*
 * Drives a WidgetManager with window-level mouse, key, focus, update and draw calls and compares
 * the events that reach its widgets. Most widgets log into one shared vector, and a test calls
 * Take() to drop what its setup produced before the step it checks. Positive button numbers arrive
 * at a widget as button 0 and negative ones as button 1. The later tests draw into memory images
 * to check redrawing, overlay order, clipping and surface locking. Widgets made on the stack are
 * taken out of their container before they end, because the fixture outlives them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "WidgetFixture.h"
#include "app/LumoAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SurfaceLockable.h"
#include "graphics/NativeDisplay.h"
#include "widgets/KeyCodes.h"

using namespace Lumo;
using LumoTest::LogWidget;

namespace {

using Log = std::vector<std::string>;

class WidgetManagerTest : public ::testing::Test
{
protected:
    WidgetManagerTest() : mManager(&mApp)
    {
        mDisplay.SetPixelFormat(32, 0xFF0000, 0xFF00, 0xFF);
        mApp.mNativeDisplay = &mDisplay;
        mManager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    }

    // The fixture owns the widget and the manager just refers to it. The returned pointer stays
    // valid when mWidgets grows, because the vector moves the owning pointers and not the widgets.
    LogWidget* Add(const std::string& name, int x, int y, int w, int h)
    {
        mWidgets.push_back(std::make_unique<LogWidget>(name, &mLog, x, y, w, h));
        mManager.AddWidget(mWidgets.back().get());
        return mWidgets.back().get();
    }
    // Hands over the log and leaves it empty, so the next call returns just the events since this
    // one.
    Log Take()
    {
        Log out;
        out.swap(mLog);
        return out;
    }

    LumoAppBase mApp;
    NativeDisplay mDisplay;
    // The log and the widgets are declared above the manager. Members are destroyed in reverse
    // order, so the manager goes first and the widgets it refers to still exist at that point.
    Log mLog;
    std::vector<std::unique_ptr<LogWidget>> mWidgets;
    WidgetManager mManager;
};

TEST_F(WidgetManagerTest, ReleaseOutsideGoesToThePressedWidget)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    LogWidget* b = Add("b", 200, 0, 100, 100);
    mManager.MouseMove(50, 50);
    mManager.MouseDown(50, 50, 1);
    EXPECT_TRUE(a->mIsDown);
    Take();
    mManager.MouseMove(250, 50); // a drag while the button is held
    // The held widget gets the movement even though the pointer is over b. It loses the hover, and
    // b gets no Enter until the button is released.
    EXPECT_EQ(Take(), (Log{"a:Drag 250,50", "a:Leave"}));
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    mManager.MouseUp(250, 50, 1);
    // The release goes to the pressed widget first and only then is the hover worked out again. b
    // sees x 250 - 200 = 50.
    EXPECT_EQ(Take(), (Log{"a:Up 250,50 b0 n1", "b:Enter", "b:Move 50,50"}));
    EXPECT_FALSE(a->mIsDown);
    EXPECT_EQ(mManager.mOverWidget, b);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
}

TEST_F(WidgetManagerTest, NestedWidgetGetsEveryEventInItsOwnCoordinates)
{
    LogWidget* outer = Add("outer", 100, 200, 300, 300);
    LogWidget inner("inner", &mLog, 30, 40, 50, 50);
    // inner's corner is at (100 + 30, 200 + 40) = (130, 240) on the screen, so the pointer at
    // (135, 245) arrives as 5,5.
    outer->AddWidget(&inner);
    mManager.MouseMove(135, 245);
    mManager.MouseDown(135, 245, 1);
    mManager.MouseDrag(136, 246);
    mManager.MouseUp(137, 247, 1);
    mManager.MouseDown(135, 245, -1);
    mManager.ReleaseHeldButtons(); // the release step uses the last pointer position
    // The first press comes at the position of the last move and adds no second Move. After the
    // release at 7,7 the next press is elsewhere, so a Move to 5,5 precedes it.
    EXPECT_EQ(Take(), (Log{"inner:Enter", "inner:Move 5,5", "inner:Down 5,5 b0 n1", "inner:Drag 6,6",
                           "inner:Up 7,7 b0 n1", "inner:Move 7,7", "inner:Move 5,5", "inner:Down 5,5 b1 n1",
                           "inner:Up 5,5 b1 n1"}));
    // inner is a local while outer lives on in the fixture, so the link has to be cut before inner
    // is destroyed.
    outer->RemoveAllWidgets(false, false);
}

TEST_F(WidgetManagerTest, CaptureTakesFurtherPressesAndReentersOnDrag)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    Add("b", 200, 0, 100, 100);
    mManager.MouseDown(50, 50, 1);
    mManager.MouseDrag(250, 50);
    Take();
    mManager.MouseDown(250, 50, -1);
    // The press updates the hover first, then goes to the captor in its own coordinates.
    EXPECT_EQ(Take(), (Log{"b:Enter", "b:Move 50,50", "a:Down 250,50 b1 n1"}));
    EXPECT_TRUE(mManager.IsRightButtonDown());
    // Back over the captor: the hover returns to it.
    mManager.MouseDrag(40, 40);
    EXPECT_EQ(Take(), (Log{"b:Leave", "a:Drag 40,40", "a:Enter"}));
    // Two buttons are down. Releasing the left one must not end the capture, which lasts until no
    // button is held.
    mManager.MouseUp(40, 40, 1);
    EXPECT_EQ(mManager.mLastDownWidget, a) << "the right button still holds the capture";
    mManager.MouseUp(40, 40, -1);
    EXPECT_EQ(mManager.mLastDownWidget, nullptr);
    EXPECT_FALSE(mManager.IsLeftButtonDown());
}

TEST_F(WidgetManagerTest, HiddenCaptorKeepsTheCaptureButLosesTheHover)
{
    LogWidget* a = Add("a", 0, 0, 100, 100);
    Add("b", 0, 0, 100, 100)->SetVisible(false);
    mManager.MouseMove(10, 10);
    LogWidget* b = static_cast<LogWidget*>(mManager.mChildren.back());
    b->BringToBack(nullptr);
    mManager.MouseDown(10, 10, 1);
    // Showing a widget makes the manager work out the hover again. The pointer is no longer over
    // a, but the press still belongs to it.
    b->SetVisible(true); // b now covers a
    EXPECT_EQ(mManager.mOverWidget, nullptr);
    EXPECT_EQ(mManager.mLastDownWidget, a);
    Take();
    mManager.MouseUp(10, 10, 1);
    // The capture decides who gets the release, so a receives it first. b takes the hover
    // afterwards.
    EXPECT_EQ(Take(), (Log{"a:Up 10,10 b0 n1", "b:Enter", "b:Move 10,10"}));
}

TEST_F(WidgetManagerTest, PressOutsidePopupRemovesItFirst)
{
    LogWidget* back = Add("back", 0, 0, 800, 600);
    mWidgets.push_back(std::make_unique<LogWidget>("popup", &mLog, 100, 100, 50, 50));
    LogWidget* popup = mWidgets.back().get();
    mManager.AddPopupCommandWidget(popup);
    // A press inside the popup leaves it open. It closes only for the later press at (10, 10),
    // which lies outside its rectangle.
    mManager.MouseDown(110, 110, 1);
    mManager.MouseUp(110, 110, 1);
    EXPECT_TRUE(mManager.HasWidget(popup));
    Take();
    mManager.MouseDown(10, 10, 1);
    EXPECT_FALSE(mManager.HasWidget(popup));
    EXPECT_EQ(mManager.mPopupCommandWidget, nullptr);
    // The popup is gone before the press is delivered, so the widget beneath receives that same
    // press and the capture.
    EXPECT_EQ(mManager.mLastDownWidget, back);
}

TEST_F(WidgetManagerTest, ModalLayerBlocksBelowAndRestoresFocus)
{
    LogWidget* field = Add("field", 0, 0, 100, 100);
    mManager.SetFocus(field);
    mManager.MouseMove(10, 10);
    mWidgets.push_back(std::make_unique<LogWidget>("dialog", &mLog, 300, 300, 100, 100));
    LogWidget* dialog = mWidgets.back().get();
    Take();
    mManager.AddWidget(dialog);
    mManager.AddBaseModal(dialog);
    // Opening the layer takes both the hover and the focus from the widget below, even though the
    // pointer has not moved.
    EXPECT_EQ(Take(), (Log{"field:Leave", "field:LostFocus"}));
    mManager.MouseMove(20, 20);
    mManager.MouseDown(20, 20, 1);
    mManager.MouseUp(20, 20, 1);
    // (20, 20) is over field, but field is below the layer and dialog does not reach that point,
    // so nobody receives the events.
    EXPECT_TRUE(Take().empty());
    mManager.MouseMove(310, 310);
    EXPECT_EQ(mManager.mOverWidget, dialog);
    // The default layer takes only the mouse and the focus from below: updates still run there.
    mManager.UpdateFrame();
    EXPECT_EQ(field->mUpdateCount, 1);
    mManager.RemoveWidget(dialog);
    mManager.RemoveBaseModal(dialog); // after removal the stack entry is still closed
    // The layer remembers which widget had the focus when it opened and gives it back on closing.
    EXPECT_EQ(mManager.mFocusWidget, field);
    EXPECT_TRUE(field->mHasFocus);
    EXPECT_TRUE(mManager.mModalStack.empty());
}

TEST_F(WidgetManagerTest, NestedModalLayersCloseOneAtATime)
{
    LogWidget* d1 = Add("d1", 0, 0, 100, 100);
    LogWidget* d2 = Add("d2", 0, 0, 50, 50);
    mManager.AddBaseModal(d1);
    mManager.AddBaseModal(d2);
    // Layers close in the reverse order of opening. d2 is on top here, so asking for d1 changes
    // nothing.
    mManager.RemoveBaseModal(d1); // not the latest layer: ignored
    EXPECT_EQ(mManager.mBaseModalWidget, d2);
    mManager.RemoveBaseModal(d2);
    EXPECT_EQ(mManager.mBaseModalWidget, d1);
    mManager.RemoveBaseModal(d1);
    EXPECT_EQ(mManager.mBaseModalWidget, nullptr);
    // Once the last layer is closed, no flags may stay removed from the widgets, or they would go
    // on missing updates or input.
    EXPECT_EQ(mManager.mBelowModalFlagsMod.mRemoveFlags, 0);
}

TEST_F(WidgetManagerTest, BelowModalFlagsReachOnlyWidgetsUnderTheLayer)
{
    LogWidget* below = Add("below", 0, 0, 10, 10);
    LogWidget* dialog = Add("dialog", 0, 0, 10, 10);
    LogWidget* above = Add("above", 0, 0, 10, 10);
    LogWidget* inside = new LogWidget("inside", &mLog, 0, 0, 5, 5);
    mWidgets.emplace_back(inside);
    // The parent does not own inside, as mWidgets does. It has to count as part of the modal layer
    // through its parent, although it is not a direct child of the manager.
    dialog->AddWidget(inside);
    // The modifier adds no flags and removes WF_UPDATE. Children are in stacking order, so below
    // was added before dialog and loses its updates, while above was added after it and keeps
    // them.
    mManager.AddBaseModal(dialog, FlagsMod{0, WF_UPDATE});
    mManager.UpdateFrame();
    EXPECT_EQ(below->mUpdateCount, 0);
    EXPECT_EQ(dialog->mUpdateCount, 1);
    EXPECT_EQ(inside->mUpdateCount, 1);
    EXPECT_EQ(above->mUpdateCount, 1);
    // Losing the application focus applies its own modifier to every widget.
    mManager.mLostFocusFlagsMod = FlagsMod{0, WF_UPDATE};
    mManager.LostFocus();
    mManager.UpdateFrame();
    // The count is still 1, so the update after the focus loss did not reach even a widget above
    // the modal layer.
    EXPECT_EQ(above->mUpdateCount, 1);
    mManager.GotFocus();
    mManager.RemoveBaseModal(dialog);
    // With the focus back and the layer closed both modifiers are lifted, and below gets its first
    // update.
    mManager.UpdateFrame();
    EXPECT_EQ(below->mUpdateCount, 1);
}

TEST_F(WidgetManagerTest, KeysRouteToFocusAndCtrlTabToDefaultTab)
{
    LogWidget* focus = Add("focus", 0, 0, 10, 10);
    LogWidget* tab = Add("tab", 20, 0, 10, 10);
    mManager.SetFocus(focus);
    mManager.mDefaultTab = tab;
    Take();
    mManager.KeyDown(KEYCODE_CONTROL);
    // While Control is held, the tab character goes to mDefaultTab and not to the focus widget.
    // The release of Tab, whose press was not sent, leaves no entry in the log.
    mManager.KeyChar('\t');
    mManager.KeyUp(KEYCODE_TAB);
    mManager.KeyUp(KEYCODE_CONTROL);
    mManager.KeyChar('a');
    mManager.MouseWheel(-120);
    EXPECT_EQ(Take(),
              (Log{"focus:KeyDown 17", "tab:Char 9", "focus:KeyUp 17", "focus:Char 97", "focus:Wheel -120"}));
    // Codes beyond the table are passed on but not held.
    mManager.KeyDown(300);
    EXPECT_FALSE(mManager.IsKeyDown(300));
    EXPECT_EQ(Take(), (Log{"focus:KeyDown 300"}));
}

TEST_F(WidgetManagerTest, LosingAppFocusReleasesHeldKeysFirst)
{
    LogWidget* focus = Add("focus", 0, 0, 10, 10);
    mManager.SetFocus(focus);
    // B is pressed before A, but the releases come in order of key code, 65 and then 66.
    mManager.KeyDown('B');
    mManager.KeyDown('A');
    Take();
    mManager.LostFocus();
    // The key releases have to precede LostFocus, while the widget can still receive them.
    // Otherwise it would go on treating the keys as held.
    EXPECT_EQ(Take(), (Log{"focus:KeyUp 65", "focus:KeyUp 66", "focus:LostFocus"}));
    // While the window lacks focus a new focus widget waits for GotFocus.
    LogWidget* other = Add("other", 20, 0, 10, 10);
    mManager.SetFocus(other);
    EXPECT_FALSE(other->mHasFocus);
    mManager.GotFocus();
    EXPECT_TRUE(other->mHasFocus);
}

TEST_F(WidgetManagerTest, TabMovesFocusAlongTheChain)
{
    LogWidget* a = Add("a", 0, 0, 10, 10);
    LogWidget* b = Add("b", 20, 0, 10, 10);
    // Both directions are linked because Tab follows mTabNext and Shift+Tab follows mTabPrev.
    a->mTabNext = b;
    b->mTabPrev = a;
    mManager.SetFocus(a);
    mManager.KeyDown(KEYCODE_TAB);
    EXPECT_EQ(mManager.mFocusWidget, b);
    mManager.KeyDown(KEYCODE_SHIFT);
    mManager.KeyDown(KEYCODE_TAB);
    EXPECT_EQ(mManager.mFocusWidget, a);
}

TEST_F(WidgetManagerTest, RemapMouseScalesWindowCoordinates)
{
    struct Case
    {
        Rect src, dest;
        int x, y, ex, ey;
    };
    // A coordinate is moved to the source origin, scaled and moved to the destination: (300 - 100)
    // * 800 / 400 = 400. Results are truncated, as 1599 * 640 / 1600 = 639.6 becomes 639, plus 80
    // gives 719. An empty source rectangle leaves the point alone, since scaling would divide by
    // zero.
    const Case cases[] = {
        {Rect(0, 0, 800, 600), Rect(0, 0, 800, 600), 17, 33, 17, 33},
        {Rect(100, 50, 400, 300), Rect(0, 0, 800, 600), 300, 200, 400, 300},
        {Rect(0, 0, 1600, 1200), Rect(80, 60, 640, 480), 1599, 1199, 719, 539},
        {Rect(0, 0, 0, 0), Rect(0, 0, 800, 600), 5, 6, 5, 6},
    };
    for (const Case& tc : cases) {
        mManager.Resize(tc.src, tc.dest);
        int x = tc.x, y = tc.y;
        mManager.RemapMouse(x, y);
        EXPECT_EQ(x, tc.ex);
        EXPECT_EQ(y, tc.ey);
    }
    mManager.Resize(Rect(0, 0, 800, 600), Rect(80, 60, 640, 480));
    EXPECT_EQ(mManager.mWidth, 800);
    EXPECT_EQ(mManager.mHeight, 600);
}

// Fills its rectangle, and defers an overlay when asked.
class PaintWidget : public Widget
{
public:
    PaintWidget(std::string name, Log* log, Color color, int deferPriority = -1)
        : mName(std::move(name)), mLog(log), mColor(color), mDeferPriority(deferPriority)
    {}
    void Draw(Graphics* g) override
    {
        mLog->push_back(mName);
        g->SetColor(mColor);
        g->FillRect(0, 0, mWidth, mHeight);
        if (mDeferPriority >= 0)
            DeferOverlay(mDeferPriority);
    }
    void DrawOverlay(Graphics* g, int priority) override
    {
        mLog->push_back(mName + " overlay " + std::to_string(priority));
        g->SetColor(Color::White);
        g->FillRect(0, 0, 1, 1);
    }

    std::string mName;
    Log* mLog;
    Color mColor;
    int mDeferPriority;
};

TEST_F(WidgetManagerTest, DrawScreenRedrawsDirtyWidgetsAndOverlaysByPriority)
{
    MemoryImage image(&mApp);
    image.Allocate(100, 100);
    mManager.mImage = &image;
    PaintWidget early2("early2", &mLog, Color(255, 0, 0), 2);
    PaintWidget early0("early0", &mLog, Color(0, 255, 0), 0);
    PaintWidget late("late", &mLog, Color(0, 0, 255));
    // The other widgets keep the default priority. This one has to wait until the overlays below
    // its own priority are drawn.
    late.mPriority = 1;
    early2.Resize(0, 0, 10, 10);
    early0.Resize(20, 0, 10, 10);
    late.Resize(40, 40, 20, 20);
    PaintWidget child("child", &mLog, Color(9, 9, 9));
    child.Resize(5, 5, 100, 100); // clipped to its parent
    late.AddWidget(&child);
    mManager.AddWidget(&early2);
    mManager.AddWidget(&early0);
    mManager.AddWidget(&late);
    EXPECT_TRUE(mManager.DrawScreen());
    // Overlay 0 is drawn before late, whose priority is 1. Overlay 2 waits until late and its
    // child are done, although early2 drew first and asked first.
    EXPECT_EQ(Take(), (Log{"early2", "early0", "early0 overlay 0", "late", "child", "early2 overlay 2"}));
    const uint32_t* px = image.GetPixels();
    EXPECT_EQ(px[0], 0xFFFFFFFFu);             // the overlay's pixel
    EXPECT_EQ(px[1], 0xFFFF0000u);             // early2
    EXPECT_EQ(px[40 * 100 + 40], 0xFF0000FFu); // late
    EXPECT_EQ(px[50 * 100 + 50], 0xFF090909u); // its child
    EXPECT_EQ(px[61 * 100 + 61], 0u);          // outside late: the child was clipped
    // Nothing dirty: nothing drawn.
    EXPECT_FALSE(mManager.DrawScreen());
    EXPECT_TRUE(Take().empty());
    // Just the marked widget is drawn again, and its overlay is requested anew because each Draw
    // defers it.
    early0.MarkDirty();
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(Take(), (Log{"early0", "early0 overlay 0"}));
    mManager.RemoveAllWidgets(false, false);
}

// A screen in a display surface: its lock is counted, as the display image's is.
struct LockedScreen : MemoryImage, SurfaceLockable
{
    using MemoryImage::MemoryImage;
    bool LockSurface() override
    {
        ++mLocks;
        ++mDepth;
        return true;
    }
    bool UnlockSurface() override
    {
        --mDepth;
        return true;
    }
    int mLocks = 0;
    int mDepth = 0;
};

// Notes how deep the screen's lock is while it draws and draws its overlay.
struct LockProbe : Widget
{
    explicit LockProbe(const LockedScreen& screen) : mScreen(screen) {}
    void Draw(Graphics*) override
    {
        mSeen.push_back(mScreen.mDepth);
        DeferOverlay(0);
    }
    void DrawOverlay(Graphics*, int) override { mSeen.push_back(mScreen.mDepth); }
    const LockedScreen& mScreen;
    std::vector<int> mSeen;
};

TEST_F(WidgetManagerTest, ASurfaceScreenIsLockedOnceAroundTheWholePass)
{
    LockedScreen screen(&mApp);
    screen.Allocate(50, 50);
    mManager.mImage = &screen;
    LockProbe probe(screen);
    probe.Resize(0, 0, 10, 10);
    mManager.AddWidget(&probe);
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(probe.mSeen, (std::vector<int>{1, 1})) << "the widget and its overlay drew under one lock";
    // A depth of 1 in both entries would also fit a separate lock for each drawing step. The total
    // of 1 rules that out.
    EXPECT_EQ(screen.mLocks, 1);
    EXPECT_EQ(screen.mDepth, 0) << "and it was given back";
    mManager.RemoveAllWidgets(false, false);
}

TEST_F(WidgetManagerTest, NestedOverlayIsDrawnWhereItsWidgetIs)
{
    MemoryImage image(&mApp);
    image.Allocate(100, 100);
    mManager.mImage = &image;
    PaintWidget outer("outer", &mLog, Color(0, 0, 255));
    PaintWidget inner("inner", &mLog, Color(0, 255, 0), 0);
    outer.Resize(20, 30, 50, 50);
    inner.Resize(5, 6, 10, 10);
    // The inner corner is at (20 + 5, 30 + 6) = (25, 36). The overlay is drawn after the pass has
    // left the nested widget, so its screen offset has to be kept with the request. Without that,
    // the pixel would land at (5, 6).
    outer.AddWidget(&inner);
    mManager.AddWidget(&outer);
    EXPECT_TRUE(mManager.DrawScreen());
    EXPECT_EQ(Take(), (Log{"outer", "inner", "inner overlay 0"}));
    const uint32_t* px = image.GetPixels();
    EXPECT_EQ(px[36 * 100 + 25], 0xFFFFFFFFu); // the overlay's pixel at the inner widget's corner
    EXPECT_EQ(px[6 * 100 + 5], 0u);            // not at its offset from the screen's corner
    mManager.RemoveAllWidgets(false, false);
}

} // namespace
