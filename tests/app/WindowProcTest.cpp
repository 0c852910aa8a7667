/*
 * Follows window events from the SDL queue through the application's window procedure and message
 * queue to the widgets, the cursor and the dialogs. The fixture starts a headless application on a
 * test clock and gives the focus to a probe widget that logs what it receives. Tests push events,
 * call Pump to have them translated and delivered, and then read the log or the application's
 * state; a few call the window procedure or the dialog methods directly. Time moves only when a
 * test advances the clock or a wait does so, which lets timer and key-repeat rules be checked with
 * exact gaps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AppTestSupport.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/Window.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

using namespace Lumo;
using namespace Platform;
using AppTest::HeadlessApp;

namespace {

// Records what reaches it from the widget manager.
struct Probe : Widget
{
    // The log holds one line per call, for example "down 10,20 2" for a double click, so that
    // kind, place and order can be compared in one go.
    void MouseDown(int x, int y, int clickCount) override { mLog.push_back("down " + Pos(x, y) + " " + std::to_string(clickCount)); }
    void MouseUp(int x, int y, int clickCount) override { mLog.push_back("up " + Pos(x, y) + " " + std::to_string(clickCount)); }
    void KeyDown(int key) override { mLog.push_back("key " + std::to_string(key)); }
    void KeyChar(char c) override { mLog.push_back(std::string("char ") + c); }
    static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    // Hands over the log and leaves it empty, so the next check sees only what came after this
    // one.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        out.swap(mLog);
        return out;
    }
    std::vector<std::string> mLog;
};

class WindowProcTest : public ::testing::Test
{
protected:
    // The assertions stop the setup if there is no window or fake display, as the steps after them
    // and the tests use both.
    void SetUp() override
    {
        mApp.Init();
        ASSERT_NE(mApp.mMainWindow, kNoWindow);
        ASSERT_NE(mApp.mFake, nullptr);
        ShowWindow(mApp.mMainWindow, true);
        // Set by hand because the tests pump messages themselves and do not enter the
        // application's own loop.
        mApp.mMainLoopRunning = true;
        // Delivers the events of showing the window before the probe is added, which keeps them
        // out of its log.
        mApp.Pump();
        mProbe.Resize(0, 0, 320, 240);
        mProbe.mMouseVisible = true;
        mApp.mWidgetManager->AddWidget(&mProbe);
        mApp.mWidgetManager->SetFocus(&mProbe);
    }
    // The probe is declared after the application and so is destroyed first; the manager must not
    // be left holding a pointer to it.
    void TearDown() override { mApp.mWidgetManager->RemoveWidget(&mProbe); }

    WindowId Window() const { return mApp.mMainWindow; }
    // SDL puts the click count on the release as well as the press, so both events carry the same
    // number here.
    void Click(int x, int y, uint8_t button, uint8_t clicks)
    {
        AppTest::PushMouse(Window(), SDL_MOUSEBUTTONDOWN, x, y, button, clicks);
        AppTest::PushMouse(Window(), SDL_MOUSEBUTTONUP, x, y, button, clicks);
        mApp.Pump();
    }

    // The order of these members matters: the clock must exist before the application is built and
    // must outlive it.
    TestClock mClock{1000};
    HeadlessApp mApp;
    Probe mProbe;
};

// The sign tells the button: left clicks are positive and right clicks negative, with 2 or -2 for
// a double click. Releases report a single click even after a double one, and the middle button is
// 3 both ways, whatever the count.
TEST_F(WindowProcTest, ClicksAndDoubleClicksReachTheWidgetsAsClickCounts)
{
    struct Case
    {
        uint8_t mButton;
        uint8_t mClicks;
        const char* mDown;
        const char* mUp;
    } cases[] = {
        {SDL_BUTTON_LEFT, 1, "down 10,20 1", "up 10,20 1"},
        {SDL_BUTTON_LEFT, 2, "down 10,20 2", "up 10,20 1"},
        {SDL_BUTTON_RIGHT, 1, "down 10,20 -1", "up 10,20 -1"},
        {SDL_BUTTON_RIGHT, 2, "down 10,20 -2", "up 10,20 -1"},
        {SDL_BUTTON_MIDDLE, 2, "down 10,20 3", "up 10,20 3"},
    };
    for (const Case& c : cases) {
        Click(10, 20, c.mButton, c.mClicks);
        EXPECT_EQ(mProbe.Take(), (std::vector<std::string>{c.mDown, c.mUp})) << int(c.mButton) << "x" << int(c.mClicks);
    }
}

// The capture belongs to the buttons together: two go down, and the window lets go only when the
// second comes up.
TEST_F(WindowProcTest, ReleasingOneButtonWhileAnotherIsHeldKeepsTheCapture)
{
    AppTest::PushMouse(Window(), SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);
    AppTest::PushMouse(Window(), SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT);
    mApp.Pump();
    EXPECT_EQ(GetCapture(), Window());
    AppTest::PushMouse(Window(), SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_LEFT);
    mApp.Pump();
    EXPECT_EQ(GetCapture(), Window()) << "the right button still holds it";
    // Outside the window the captured pointer still arrives.
    AppTest::PushMouse(Window(), SDL_MOUSEBUTTONUP, -20, 300, SDL_BUTTON_RIGHT);
    mApp.Pump();
    EXPECT_EQ(GetCapture(), kNoWindow);
    // The log has not been emptied since the first press, so only its last entry is compared. The
    // coordinates arrive unclipped, negative x included.
    EXPECT_EQ(mProbe.Take().back(), "up -20,300 -1");
}

// One key press has to produce two calls, first the key code 13 and then the character it stands
// for.
TEST_F(WindowProcTest, KeysAndCharactersReachTheFocusedWidget)
{
    AppTest::PushKey(Window(), true, SDLK_RETURN, KMOD_NONE);
    mApp.Pump();
    EXPECT_EQ(mProbe.Take(), (std::vector<std::string>{"key 13", "char \r"}));
}

// Alt+X goes first to show that holding Alt does not itself close the program; only the F4 press
// sets mShutdown.
TEST_F(WindowProcTest, AltF4ClosesThroughTheQueueAndOtherAltKeysAreSwallowed)
{
    AppTest::PushKey(Window(), true, SDLK_x, KMOD_LALT);
    mApp.Pump();
    EXPECT_FALSE(mApp.mShutdown) << "Alt+X is the program's";
    AppTest::PushKey(Window(), true, SDLK_F4, KMOD_LALT);
    mApp.Pump();
    EXPECT_TRUE(mApp.mShutdown);
}

// Walks through three cases: a held key, a proper release, and a release that never arrives. A
// fresh press 600 ms after the first is still taken for the same hold, while one after 1200 quiet
// milliseconds counts as new even though no release was seen.
TEST_F(WindowProcTest, OnePressOfAltEnterSwitchesOnceWhileTheKeysAreHeld)
{
    // What a held Alt+Enter sends: the press, then the key's repeats, the first of which the new window
    // hears as a press of its own.
    const auto press = [this](bool repeat = false) {
        // Window() is asked again for each event, because switching the mode can replace the main
        // window.
        AppTest::PushKey(Window(), true, SDLK_RETURN, KMOD_LALT, repeat);
        mApp.Pump();
    };
    const auto release = [this] {
        AppTest::PushKey(Window(), false, SDLK_RETURN, KMOD_LALT);
        mApp.Pump();
    };
    ASSERT_TRUE(mApp.mWindowed);
    press();
    ASSERT_FALSE(mApp.mWindowed) << "the press switches";
    for (int i = 0; i < 10; ++i) {
        // The first round sends a press not marked as a repeat, after a typical keyboard delay;
        // the other nine are marked repeats 40 ms apart.
        mClock.Advance(i == 0 ? 600 : 40);
        press(i > 0);
        EXPECT_FALSE(mApp.mWindowed) << "the held keys switch no more, step " << i;
    }

    release();
    press();
    EXPECT_TRUE(mApp.mWindowed) << "released and pressed again, it switches back";

    // The release can be lost with the window it went to; a quiet while later a press counts again.
    mClock.Advance(1200);
    press();
    EXPECT_FALSE(mApp.mWindowed);
    press(true);
    EXPECT_FALSE(mApp.mWindowed) << "a repeat is never a press";
}

// Calls the window procedure directly and does not pump, so the entries stay in the queue to be
// counted: one timer, one display change and one close make 3.
TEST_F(WindowProcTest, QueueFiltersDropBurstsAndEverythingAfterAClose)
{
    // Messages left from the setup would spoil the counts.
    mApp.mMessageQueue.clear();
    for (int i = 0; i < 5; ++i)
        mApp.HandleWindowMessage(Window(), WM_TIMER, 100, 0);
    EXPECT_EQ(mApp.mMessageQueue.size(), 1u) << "a timer burst queues one entry";
    for (int i = 0; i < 3; ++i) {
        mApp.HandleWindowMessage(Window(), WM_DISPLAYCHANGE, 32, 0);
        // Colour changes are mixed in between the display changes and add no entry of their own.
        mApp.HandleWindowMessage(Window(), WM_SYSCOLORCHANGE, 0, 0);
    }
    EXPECT_EQ(mApp.mMessageQueue.size(), 2u) << "one display change";
    EXPECT_EQ(mApp.HandleWindowMessage(Window(), WM_CLOSE, 0, 0), 0);
    // Once a close is waiting, later input is not queued, so the close remains the last entry.
    mApp.HandleWindowMessage(Window(), WM_KEYDOWN, 'A', 0);
    mApp.HandleWindowMessage(Window(), WM_MOUSEMOVE, 0, 0);
    ASSERT_EQ(mApp.mMessageQueue.size(), 3u);
    EXPECT_EQ(mApp.mMessageQueue.back().mMessage, WM_CLOSE);
}

// Input that arrives between BeginPopup and EndPopup is dropped, not saved for later: after
// EndPopup the queue holds just the one key sent afterwards.
TEST_F(WindowProcTest, NothingIsQueuedUnderAMessageBoxInAWindow)
{
    ASSERT_TRUE(mApp.mIsWindowedNow);
    mApp.mMessageQueue.clear();
    mApp.BeginPopup();
    EXPECT_TRUE(mApp.mPopupActive);
    mApp.HandleWindowMessage(Window(), WM_KEYDOWN, 'A', 0);
    mApp.HandleWindowMessage(Window(), WM_LBUTTONDOWN, 0, MakeLParam(3, 3));
    EXPECT_TRUE(mApp.mMessageQueue.empty());
    EXPECT_EQ(mApp.mFake->mFlips, 0) << "only full screen flips to the desktop's surface";
    mApp.EndPopup();
    EXPECT_FALSE(mApp.mPopupActive);
    mApp.HandleWindowMessage(Window(), WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(mApp.mMessageQueue.size(), 1u);
}

TEST_F(WindowProcTest, MinimisingMutesAndRestoringUnmutes)
{
    // Mutes are counted, so the test compares with the count it started from. Restoring has to
    // take back exactly what minimising added.
    const int muteCount = mApp.mMuteCount;
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_MINIMIZED);
    mApp.Pump();
    EXPECT_TRUE(mApp.mMinimized);
    EXPECT_TRUE(mApp.IsMuted());
    EXPECT_FALSE(mApp.mHasFocus);
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_RESTORED);
    mApp.Pump();
    EXPECT_FALSE(mApp.mMinimized);
    EXPECT_EQ(mApp.mMuteCount, muteCount);
    EXPECT_TRUE(mApp.mHasFocus);
}

// No button-up event is ever pushed. Losing the focus alone has to clear the button state and the
// capture, or the widgets would go on believing the button is down.
TEST_F(WindowProcTest, FocusLossReleasesTheHeldButtonsAndMutes)
{
    AppTest::PushMouse(Window(), SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT);
    mApp.Pump();
    ASSERT_TRUE(mApp.mWidgetManager->IsLeftButtonDown());
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_LOST);
    mApp.Pump();
    EXPECT_FALSE(mApp.mAppActive);
    EXPECT_FALSE(mApp.mWidgetManager->IsLeftButtonDown());
    EXPECT_EQ(GetCapture(), kNoWindow);
    EXPECT_TRUE(mApp.IsMuted());
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    mApp.Pump();
    EXPECT_FALSE(mApp.IsMuted());
}

// The leave event by itself changes nothing. Only after 10 ms on the test clock does the next pump
// run the timer's check, which then clears the flag in both the application and the widget
// manager.
TEST_F(WindowProcTest, TheTimerNoticesThePointerLeaving)
{
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_ENTER);
    AppTest::PushMouse(Window(), SDL_MOUSEMOTION, 50, 60);
    mApp.Pump();
    EXPECT_TRUE(mApp.mMouseInWindow);
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_LEAVE);
    mApp.Pump();
    EXPECT_TRUE(mApp.mMouseInWindow) << "only the timer looks";
    mClock.Advance(10);
    mApp.Pump();
    EXPECT_FALSE(mApp.mMouseInWindow);
    EXPECT_FALSE(mApp.mWidgetManager->mMouseIn);
}

// Each row gives a cursor kind and what should be on show. Kinds 1 and 2 are the program's own
// pictures, checked by hot spot; kind 11 hides the cursor, so its row ends there; and an unknown
// kind such as 99 falls back to the arrow.
TEST_F(WindowProcTest, CursorKindsFollowTheTable)
{
    // Brings the pointer into the window first, so that the cursor is the application's to set.
    AppTest::PushWindowEvent(Window(), SDL_WINDOWEVENT_ENTER);
    AppTest::PushMouse(Window(), SDL_MOUSEMOTION, 50, 60);
    mApp.Pump();
    struct Case
    {
        int mKind;
        bool mShown;
        bool mSystem;
        SystemCursor mSystemKind;
        int mHotX, mHotY;
    } cases[] = {
        {0, true, true, SystemCursor::Arrow, 0, 0},
        {1, true, false, SystemCursor::Arrow, 11, 4},
        {2, true, false, SystemCursor::Arrow, 15, 10},
        {3, true, true, SystemCursor::IBeam, 0, 0},
        {4, true, true, SystemCursor::No, 0, 0},
        {9, true, true, SystemCursor::SizeWE, 0, 0},
        {10, true, true, SystemCursor::Wait, 0, 0},
        {11, false, true, SystemCursor::Arrow, 0, 0},
        {99, true, true, SystemCursor::Arrow, 0, 0},
    };
    for (const Case& c : cases) {
        mApp.SetCursor(c.mKind);
        EXPECT_EQ(IsCursorShown(), c.mShown) << c.mKind;
        if (!c.mShown)
            continue;
        const Cursor* cursor = GetCurrentCursor();
        ASSERT_NE(cursor, nullptr) << c.mKind;
        EXPECT_EQ(cursor->IsSystem(), c.mSystem) << c.mKind;
        if (c.mSystem) {
            EXPECT_EQ(cursor->GetSystemKind(), c.mSystemKind) << c.mKind;
        } else {
            EXPECT_EQ(cursor->GetHotX(), c.mHotX) << c.mKind;
            EXPECT_EQ(cursor->GetHotY(), c.mHotY) << c.mKind;
        }
    }

    // A custom image replaces the system cursor once custom cursors are on.
    MemoryImage image(&mApp);
    image.Allocate(8, 8);
    mApp.SetCursorImage(1, &image);
    mApp.SetCursor(1);
    // Setting the image is not enough while custom cursors are off; turning them on applies it at
    // once, without another SetCursor call.
    EXPECT_EQ(mApp.mFake->mCursorImage, nullptr);
    mApp.EnableCustomCursors(true);
    EXPECT_EQ(mApp.mFake->mCursorImage, &image);
    // The display now draws the picture, so the system cursor has to be hidden or two would be
    // seen.
    EXPECT_FALSE(IsCursorShown());
    EXPECT_TRUE(mApp.mCursorChanged);
    // The image is a local object, so it is withdrawn here before it goes out of scope.
    mApp.SetCursorImage(1, nullptr);
    EXPECT_EQ(mApp.mFake->mCursorImage, nullptr);

    // A crashed program shows the arrow whatever it asked for.
    mApp.mCrashed = true;
    // By the table above, kind 3 would otherwise give the IBeam.
    mApp.SetCursor(3);
    EXPECT_EQ(GetCurrentCursor()->GetSystemKind(), SystemCursor::Arrow);
}

TEST_F(WindowProcTest, DialogsAreKeptByIdAndClosedThroughTheDeferredList)
{
    // Fixes the screen size that the expected position is worked out from: a dialog 400 wide on
    // 800 is centred at (800 - 400) / 2 = 200.
    mApp.mWidth = 800;
    mApp.mHeight = 600;
    Dialog* dialog = mApp.DoDialog(5, true, "Header", "Lines", "", Dialog::BUTTONS_OK_CANCEL);
    EXPECT_EQ(dialog->mX, 200);
    EXPECT_EQ(dialog->mY, 120);
    EXPECT_EQ(dialog->mWidth, 400);
    EXPECT_EQ(mApp.GetDialog(5), dialog);
    EXPECT_EQ(mApp.GetDialogCount(), 1);
    EXPECT_EQ(dialog->mResult, Dialog::NO_RESULT);

    // Replacing the dialog closes the old one without an answer.
    Dialog* second = mApp.DoDialog(5, false, "Again", "", "", Dialog::BUTTONS_YES_NO);
    // The old dialog can still be read because it was only put on the deferred list.
    // ProcessSafeDeleteList below frees it, and the pointer must not be used after that.
    EXPECT_EQ(dialog->mResult, 0) << "an open dialog closed unanswered reads as 0";
    EXPECT_EQ(dialog->mManager, nullptr);
    EXPECT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.GetDialog(5), second);
    mApp.ProcessSafeDeleteList();
    EXPECT_TRUE(mApp.mDeferredDeletes.empty());

    EXPECT_TRUE(mApp.KillDialog(5));
    EXPECT_FALSE(mApp.KillDialog(5)) << "no dialog under the id any more";
    EXPECT_EQ(mApp.GetDialogCount(), 0);
}

// Dialog buttons are folded into the ordinary button callbacks by adding an offset to the dialog's
// id: Yes on dialog 5 becomes 2000 + 5 and No becomes 3000 + 5. Button 1002 is neither of these
// and produces no call.
TEST_F(WindowProcTest, DialogButtonsReachTheApplicationAsOffsetIds)
{
    struct Buttons : HeadlessApp
    {
        void ButtonPressed(int id) override { mPressed.push_back(id); }
        void ButtonReleased(int id) override { mReleased.push_back(id); }
        std::vector<int> mPressed, mReleased;
    };
    Buttons app;
    app.DialogButtonPressed(5, Dialog::ID_YES);
    app.DialogButtonReleased(5, Dialog::ID_YES);
    app.DialogButtonReleased(5, Dialog::ID_NO);
    app.DialogButtonReleased(5, 1002);
    EXPECT_EQ(app.mPressed, std::vector<int>{2005});
    EXPECT_EQ(app.mReleased, (std::vector<int>{2005, 3005}));
}

// WaitForResult blocks, so the dialog has to be closed from inside the loop it runs. A helper
// widget does this on its third update, and the wait returns 0, the result of a dialog closed
// without an answer.
TEST_F(WindowProcTest, AModalWaitRunsTheRealLoopUntilTheDialogCloses)
{
    Dialog* dialog = mApp.DoDialog(7, true, "Sure?", "", "", Dialog::BUTTONS_YES_NO);
    int steps = 0;
    struct Closer : Widget
    {
        void Update() override
        {
            if (++*mSteps == 3)
                mApp->KillDialog(7);
        }
        int* mSteps;
        LumoAppBase* mApp;
    } closer;
    // Both pointers must be set before the widget is added, since Update follows them without a
    // check.
    closer.mSteps = &steps;
    closer.mApp = &mApp;
    mApp.mWidgetManager->AddWidget(&closer);
    mApp.ClearUpdateBacklog();
    // The loop's updates are paid from the clock the waits advance.
    EXPECT_EQ(dialog->WaitForResult(false), 0);
    // The helper is a local object, so the manager has to forget it before the test returns.
    mApp.mWidgetManager->RemoveWidget(&closer);
    EXPECT_GE(steps, 3);
    // Closed inside its own wait, the dialog outlives the wait and goes with the waiting level's list.
    ASSERT_EQ(mApp.mDeferredDeletes.size(), 1u);
    EXPECT_EQ(mApp.mDeferredDeletes.front().second, dialog);
    mApp.ProcessSafeDeleteList();
    EXPECT_TRUE(mApp.mDeferredDeletes.empty());
}

} // namespace
