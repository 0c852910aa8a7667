/*
 * Takes window messages in two stages. WindowProc runs inside the window system's call: it answers
 * some messages at once and copies input, size and activation messages into mMessageQueue.
 * ProcessDeferredMessages later takes them off one per call, hands them to the demo recorder and
 * acts on them, so key and mouse events reach the widgets from there and not from within the
 * callback. While a demo plays, a queued message goes to an open playback dialog or is dropped,
 * except that a close still shuts the program down.
 */
#include "app/LumoAppBase.h"

#include "app/DemoPlaybackDialogs.h"

#include "foundation/Profiler.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "foundation/FormatString.h"
#include "platform/Window.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

using namespace Platform;

namespace {

// The default branch relies on the mouse message numbers lying in one run from WM_MOUSEMOVE to
// WM_MBUTTONUP. The wheel's number lies past that run, so it needs its own case above.
bool IsQueuedMessage(uint32_t message)
{
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATEAPP:
    case WM_CLOSE:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
    case WM_SIZING:
        return true;
    default:
        // The middle button's double click is never asked for.
        return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
    }
}

// Within this long after a monitor-power command, the screensaver ignores what the power change stirs up.
uint32_t gMonitorPowerTime = 0;
constexpr uint32_t MONITOR_POWER_QUIET_MS = 1000;
// Two handled timer messages further apart than this count as a break in the run. Ticks at 1000
// and 1400 keep mTimerRunStart; ticks at 1000 and 1600 move it to 1600.
constexpr uint32_t URL_WATCH_GAP_MS = 500;
// Longer than the usual key-repeat delays (Windows 250-1000 ms, X 660 ms): a held key repeats within it.
constexpr uint32_t ALT_ENTER_QUIET_MS = 1100;

} // namespace

// The screensaver's own rules: it ignores what would switch away from it and ends on real input. This
// desktop has no screensaver password, so ending never asks for one.
static bool ScreenSaverFilter(LumoAppBase* app, WindowId window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam, intptr_t& result)
{
    // Returning true means the message is fully answered by result. Returning false lets it go on
    // to the normal handling, even when this call has just asked for the end.
    bool end = false;
    switch (message) {
    // The flag lets only the first window created set the pointer's starting place. Later windows
    // leave it alone, so the move count below keeps its reference point.
    case WM_CREATE:
        if (!app->mScreenSaverCreated) {
            app->mScreenSaverCreated = true;
            GetPointerPos(window, app->mScreenSaverLastX, app->mScreenSaverLastY);
        }
        return false;
    case WM_SYSCOMMAND: {
        // The system uses the low four bits of the command for itself, so they are masked off
        // before comparing: 0xF061 still reads as SC_CLOSE, 0xF060.
        const uintptr_t command = wParam & 0xFFF0;
        if (command == SC_SCREENSAVE || command == SC_CLOSE || command == SC_NEXTWINDOW ||
            command == SC_PREVWINDOW) {
            result = 0;
            return true;
        }
        return false;
    }
    case WM_MOUSEMOVE: {
        const int x = LowWordSigned(lParam), y = HighWordSigned(lParam);
        // A move message can arrive without the pointer having moved. One that reports the last
        // known place is not counted toward the end.
        if (x == app->mScreenSaverLastX && y == app->mScreenSaverLastY)
            return false;
        app->mScreenSaverLastX = x;
        app->mScreenSaverLastY = y;
        // The screensaver ends on the fourth pointer move.
        if (++app->mScreenSaverMoves <= 3) {
            result = 0;
            return true;
        }
        end = true;
        break;
    }
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        // A zero wParam reports the loss of activation. Gaining it does not end the screensaver.
        end = wParam == 0;
        break;
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        end = true;
        break;
    default:
        break;
    }
    if (!end || window != app->mMainWindow)
        return false;
    // Keys and mouse buttons are not in this list: they are real input and end the screensaver
    // even just after a monitor-power command.
    const bool stirred = message == WM_CLOSE || message == WM_MOUSEMOVE || message == WM_ACTIVATE ||
                         message == WM_ACTIVATEAPP || message == WM_NCACTIVATE;
    // Zero means no power command has been seen. With a command at tick 5000, a lost activation at
    // 5600 is ignored and one at 6000 counts. The unsigned difference stays right when the tick
    // counter wraps.
    if (stirred && gMonitorPowerTime != 0 && GetTickMs() - gMonitorPowerTime < MONITOR_POWER_QUIET_MS)
        return false;
    // The end goes through an ordinary WM_CLOSE, so it takes the same queued path as a close by
    // the user. A message that is itself WM_CLOSE needs no second one.
    if (message != WM_CLOSE)
        PostMessage(window, WM_CLOSE, 0, 0);
    return false;
}

// The screensaver filter works from the global application object and runs before the window's
// user data is read, so it also sees messages such as WM_CREATE that can come before that data is
// set. A window without user data gets the default handling.
intptr_t LumoAppBase::WindowProc(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (gLumoAppBase != nullptr && gLumoAppBase->mIsScreenSaver) {
        intptr_t result = 0;
        if (ScreenSaverFilter(gLumoAppBase, window, message, wParam, lParam, result))
            return result;
    }
    auto* app = static_cast<LumoAppBase*>(GetWindowUserData(window));
    if (app == nullptr)
        return DefWindowProc(window, message, wParam, lParam);
    return app->HandleWindowMessage(window, message, wParam, lParam);
}

// True means the message is queued and the caller still owes the system its immediate answer.
// False means it was swallowed or dropped, and result holds the answer; the caller passes a
// dropped WM_TIMER to the default handler instead.
bool LumoAppBase::QueueMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                               intptr_t& result)
{
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP) {
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        // Ctrl and Alt are tracked here, as the messages arrive, because the widget manager hears
        // of these keys only when the queue is worked off and would lag behind.
        if (wParam == static_cast<uintptr_t>(VK_CONTROL))
            mCtrlHeld = down;
        else if (wParam == static_cast<uintptr_t>(VK_MENU))
            mAltHeld = down;
        // A key taken here is not queued, so neither the recorder nor the widgets learn of it.
        if (down && DebugKeyDownEx(static_cast<int>(wParam), mCtrlHeld, mAltHeld)) {
            result = 0;
            return false;
        }
    }
    // During playback the typed characters steer the player, and the keys reach the developer keys;
    // while a playback dialog is up they are the dialog's. A character the player took goes no further,
    // so the dialog it opens does not get it too.
    if (mPlaying && GetOpenPlaybackDialog() == nullptr) {
        // The return value is not used: whether or not a developer key matched, the key goes on to
        // the queue.
        if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
            DebugKeyDown(static_cast<int>(wParam));
        if (message == WM_CHAR && HandleDemoPlaybackChar(static_cast<char>(wParam))) {
            result = 0;
            return false;
        }
    }
    if (!mMessageQueue.empty()) {
        const uint32_t newest = mMessageQueue.back().mMessage;
        // Nothing is queued behind a close, so a waiting WM_CLOSE stays the newest entry until it
        // is taken off.
        if (newest == WM_CLOSE)
            return false;
        // Timer messages in a row collapse into one. With a key press between them both are kept,
        // so the order of input and ticks holds.
        if (message == WM_TIMER && newest == WM_TIMER)
            return false;
        // Either of the two stands for the other, wherever it sits in the queue, because
        // ProcessDeferredMessages handles them with the same code.
        if (message == WM_SYSCOLORCHANGE || message == WM_DISPLAYCHANGE) {
            for (const WindowMessage& queued : mMessageQueue)
                if (queued.mMessage == WM_SYSCOLORCHANGE || queued.mMessage == WM_DISPLAYCHANGE)
                    return false;
        }
    }
    mMessageQueue.push_back({window, message, wParam, lParam});
    return true;
}

// The order matters: the hook may take a message before anything else, then come the messages that
// must be answered at once, then the queued ones, and last the program's own notify message.
intptr_t LumoAppBase::HandleWindowMessage(WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    intptr_t result = 0;
    if (HookWindowMessage(window, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_DESTROY:
        DebugOutput(FormatString("DESTROYED HWND: %d\r\n", static_cast<int>(window)));
        return DefWindowProc(window, message, wParam, lParam);
    case WM_ENABLE:
        mWindowDisabled = wParam == 0;
        return 0;
    case WM_PAINT:
        // Until initialisation is done, and after a crash, the default handler paints. Between
        // initialisation and the main loop the message is answered without presenting a screen.
        if (!mInitDone || mCrashed)
            return DefWindowProc(window, message, wParam, lParam);
        if (mMainLoopRunning)
            PresentScreen(nullptr);
        return 0;
    // Answering zero refuses to bring the minimised window back.
    case WM_QUERYOPEN:
        if (!CanRestoreWindow())
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_ENDSESSION:
        Shutdown();
        return DefWindowProc(window, message, wParam, lParam);
    // A nonzero answer tells the system the cursor is settled, so it does not put the window
    // class's cursor back.
    case WM_SETCURSOR:
        if (!mCrashed)
            EnforceCursor();
        return 1;
    // Nonzero claims the background as erased, so no blank background flashes up before the next
    // frame is presented.
    case WM_ERASEBKGND:
        return 1;
    case WM_NCLBUTTONDOWN:
        // The default handler can keep control for as long as the user drags the window. The
        // updates missed in that time are dropped afterwards, or the program would race to catch
        // up.
        result = DefWindowProc(window, message, wParam, lParam);
        ClearUpdateBacklog();
        return result;
    // Alt characters the program uses itself are kept from the default handler, which would look
    // for a menu entry and beep.
    case WM_SYSCHAR:
        if (IsSystemKeyHandled(static_cast<int>(wParam)))
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_SYSCOMMAND: {
        const uintptr_t command = wParam & 0xFFF0;
        if (command == SC_MONITORPOWER) {
            // The time is noted even when the command is then refused; ScreenSaverFilter measures
            // its quiet period from it.
            gMonitorPowerTime = GetTickMs();
            if (!mAllowSystemIdle || !mLoadingHandled)
                return 0;
        } else if (command == SC_SCREENSAVE) {
            // While loading, and in full screen, the system's screensaver is refused.
            if (!mLoadingHandled || !mIsWindowedNow)
                return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_POWERBROADCAST:
        // Suspend and standby are refused unless idling is allowed, loading is over and the
        // program runs in a window. Other power events take the default path.
        if ((wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMQUERYSTANDBY) &&
            !(mAllowSystemIdle && mLoadingHandled && mIsWindowedNow))
            return BROADCAST_QUERY_DENY;
        return DefWindowProc(window, message, wParam, lParam);
    default:
        break;
    }

    if (IsQueuedMessage(message)) {
        // The new state is stored before the pop-up check, so a change under a message box is not
        // lost. RehupFocus acts on it later, from the queue. During playback the live state is
        // left out.
        if (message == WM_ACTIVATEAPP && !mPlaying && window == mMainWindow)
            mAppActive = wParam != 0;
        // Under a message box or a dialog of the system, the window's messages are only the system's.
        if (mPopupActive)
            return DefWindowProc(window, message, wParam, lParam);
        result = 0;
        if (!QueueMessage(window, message, wParam, lParam, result)) {
            if (message == WM_TIMER)
                return DefWindowProc(window, message, wParam, lParam);
            return result;
        }
        switch (message) {
        case WM_SIZE:
            mSizeMinimized = wParam == SIZE_MINIMIZED;
            // The surfaces are resized now and not from the queue, so the repaint asked for below
            // already finds them at the new size, with the mouse rectangle matching.
            if (mResizable && wParam == SIZE_RESTORED && mDisplay != nullptr) {
                mDisplay->ResizeWindowedSurfaces(LowWordSigned(lParam), HighWordSigned(lParam));
                mWidgetManager->mMouseSourceRect = mDisplay->GetPresentationRect();
                InvalidateWindow(window);
            }
            return DefWindowProc(window, message, wParam, lParam);
        case WM_SYSKEYDOWN:
            // Alt+F4 still closes; every other Alt combination is the program's alone.
            if (wParam != static_cast<uintptr_t>(VK_F4))
                return 0;
            return DefWindowProc(window, message, wParam, lParam);
        // Zero keeps the default handler from destroying the window. The real shutdown follows
        // when ProcessDeferredMessages reaches the queued copy.
        case WM_CLOSE:
            WindowCloseRequested();
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
        }
    }

    // Zero means no notify message is set. Without that test, message number 0 would match.
    if (message == mNotifyMessage && mNotifyMessage != 0 && window == mMainWindow) {
        HandleNotifyMessage(wParam, lParam);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Serves live play and the playback dialogs alike. Positions are remapped first, so the recorder
// and the widgets get the same coordinates.
void LumoAppBase::DispatchQueuedMouse(const WindowMessage& message)
{
    if (mCrashed)
        return;
    int x = LowWordSigned(message.mLParam);
    int y = HighWordSigned(message.mLParam);
    mWidgetManager->RemapMouse(x, y);
    RecordDemoMouse(message.mMessage, x, y);
    // Input is stamped with the last timer tick, not the clock, so mLastInputTime is only as fine
    // as the timer.
    mLastInputTime = mLastTimerTick;
    // The move goes ahead of the button, so the widget manager knows the pointer's new place
    // before a press or release arrives.
    mWidgetManager->MouseMove(x, y);
    if (!mMouseInWindow) {
        RecordDemoMouseEnter(true);
        mMouseInWindow = true;
        EnforceCursor();
    }
    const uintptr_t held = message.mWParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    // The capture ends with the last button. If the left button comes up while the right is down,
    // held is still MK_RBUTTON and the capture stays; the released button's own bit is ignored if
    // it is set.
    auto release = [&](uintptr_t bit) {
        if ((held & ~bit) == 0)
            ReleaseCapture();
    };
    switch (message.mMessage) {
    case WM_LBUTTONDOWN:
        SetCapture(mMainWindow);
        // The last argument codes button and clicks: 1 and 2 for a left click and double click, -1
        // and -2 for the right, 3 for the middle.
        mWidgetManager->MouseDown(x, y, 1);
        break;
    case WM_LBUTTONDBLCLK:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, 2);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, -1);
        break;
    case WM_RBUTTONDBLCLK:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, -2);
        break;
    case WM_MBUTTONDOWN:
        SetCapture(mMainWindow);
        mWidgetManager->MouseDown(x, y, 3);
        break;
    case WM_LBUTTONUP:
        release(MK_LBUTTON);
        mWidgetManager->MouseUp(x, y, 1);
        break;
    case WM_RBUTTONUP:
        release(MK_RBUTTON);
        mWidgetManager->MouseUp(x, y, -1);
        break;
    case WM_MBUTTONUP:
        release(MK_MBUTTON);
        mWidgetManager->MouseUp(x, y, 3);
        break;
    default:
        break;
    }
}

// Handles at most one message and returns true while more are waiting, so the caller can loop on
// it.
bool LumoAppBase::ProcessDeferredMessages()
{
    // A playback dialog holds the playback still, and a held playback draws no frames: the dialog is drawn
    // here, or its player would never see it.
    if (GetOpenPlaybackDialog() != nullptr)
        Redraw();
    if (mMessageQueue.empty())
        return false;
    // The message is copied and taken off before it is handled, because a handler may let new
    // messages into the queue.
    const WindowMessage message = mMessageQueue.front();
    mMessageQueue.pop_front();
    RecordDemoMessage(message.mMessage, message.mWindow, message.mWParam, message.mLParam);
    if (mPlaying) {
        if (Dialog* dialog = GetOpenPlaybackDialog())
            RouteToPlaybackDialog(message, dialog);
    } else {
        const int key = static_cast<int>(message.mWParam);
        switch (message.mMessage) {
        case WM_TIMER: {
            if (mCrashed || !mMainLoopRunning)
                break;
            const uint32_t now = GetTickMs();
            // A long gap, such as a stall, starts a new run of ticks, so WatchPendingUrl works
            // with a run that had no break in it.
            if (now - mLastTimerTick > URL_WATCH_GAP_MS)
                mTimerRunStart = now;
            mLastTimerTick = now;
            WatchPendingUrl(now);
            int x = 0, y = 0;
            const int width = mDisplay != nullptr ? mDisplay->GetWidth() : mWidth;
            const int height = mDisplay != nullptr ? mDisplay->GetHeight() : mHeight;
            // The pointer's place is polled, which is how its leaving is noticed; coming back is
            // noticed here or by DispatchQueuedMouse. The far edges are outside: at width 800, x
            // may be 0 to 799.
            const bool inside = GetPointerPos(mMainWindow, x, y) && x >= 0 && y >= 0 && x < width && y < height;
            if (inside != mMouseInWindow) {
                RecordDemoMouseEnter(inside);
                if (!inside) {
                    mWidgetManager->RemapMouse(x, y);
                    mWidgetManager->MouseExit();
                }
                mMouseInWindow = inside;
                EnforceCursor();
            }
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            mLastInputTime = mLastTimerTick;
            // Alt+Enter arrives as a system key. It stops here whether or not it switches, so the
            // widgets do not see it.
            if (message.mMessage == WM_SYSKEYDOWN && key == VK_RETURN) {
                if (IsFreshAltEnter(message.mLParam) && !mForcedFullScreen && !mWindowedFailed && mAltEnterToggles) {
                    SwitchScreenMode(!mWindowed);
                    // Key state is cleared before the two marks below are set; they start the
                    // quiet period that IsFreshAltEnter checks.
                    ReleaseHeldKeys();
                    mAltEnterHeld = true;
                    mAltEnterLastDown = GetTickMs();
                }
                break;
            }
            if (key == 'D' && mWidgetManager->IsKeyDown(VK_CONTROL) && mWidgetManager->IsKeyDown(VK_MENU))
                mDebugKeys = !mDebugKeys;
            // A developer key that is used up is neither recorded nor given to the widgets.
            if (mDebugKeys && DebugKeyDown(key))
                break;
            RecordDemoKeyDown(key);
            mWidgetManager->KeyDown(key);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            mLastInputTime = mLastTimerTick;
            // Either kind of release counts, since Enter comes up as a plain key if Alt was let go
            // first.
            if (key == VK_RETURN)
                mAltEnterHeld = false;
            mWidgetManager->KeyUp(key);
            break;
        case WM_CHAR:
            mLastInputTime = mLastTimerTick;
            mWidgetManager->KeyChar(static_cast<char>(message.mWParam));
            break;
        case WM_MOUSEWHEEL:
            // The high word holds the signed wheel distance, with 120 to a notch: 240 becomes 2
            // and -120 becomes -1.
            mWidgetManager->MouseWheel(static_cast<int8_t>(HighWordSigned(static_cast<intptr_t>(message.mWParam)) /
                                                           WHEEL_DELTA));
            break;
        case WM_MOVE:
            // Only the place of a normal window is remembered. A minimised, maximised or
            // full-screen window reports a place that is no use for reopening.
            if (message.mWindow == mMainWindow && mIsWindowedNow &&
                GetShowState(mMainWindow) == ShowState::Normal) {
                WindowRect rect = GetWindowRect(mMainWindow);
                mPreferredX = rect.mLeft;
                mPreferredY = rect.mTop;
            }
            break;
        case WM_SIZE:
            if (message.mWindow == mMainWindow) {
                const bool minimized = message.mWParam == SIZE_MINIMIZED;
                // Resizing sends this message many times, so muting and redrawing happen only when
                // the minimised state really changes.
                if (!mShutdown && minimized != mMinimized) {
                    mMinimized = minimized;
                    if (minimized) {
                        if (mMuteOnFocusLoss)
                            Mute(true);
                    } else {
                        if (mMuteOnFocusLoss)
                            Unmute(true);
                        mWidgetManager->MarkAllDirty();
                    }
                }
                RehupFocus();
                // Maximising means full screen.
                if (message.mWParam == SIZE_MAXIMIZED)
                    SwitchScreenMode(false);
            }
            break;
        case WM_SYSCOLORCHANGE:
        case WM_DISPLAYCHANGE:
            mWidgetManager->SysColorChangedAll();
            mWidgetManager->MarkAllDirty();
            break;
        case WM_ACTIVATEAPP:
            if (message.mWindow == mMainWindow && !mCrashed && !mShutdown) {
                RehupFocus();
                if (message.mWParam != 0 && !mIsWindowedNow)
                    mWidgetManager->MarkAllDirty();
                // Losing the activation right after opening a URL means a browser came to the front.
                if (mUrlPending && message.mWParam == 0)
                    URLOpenSucceeded(mPendingUrl);
            }
            break;
        default:
            if (message.mMessage >= WM_MOUSEMOVE && message.mMessage <= WM_MBUTTONUP)
                DispatchQueuedMouse(message);
            break;
        }
    }
    // This stands outside the playback branch, so closing works during a demo too.
    if (message.mMessage == WM_CLOSE && (message.mWindow == mMainWindow || message.mWindow == mInvisibleWindow)) {
        mClosedWhilePlaying = true;
        Shutdown();
    }
    return !mMessageQueue.empty();
}

Dialog* LumoAppBase::GetOpenPlaybackDialog()
{
    if (!mPlaying)
        return nullptr;
    // If both dialogs are open, the marker list gets the input.
    if (Dialog* markers = GetDialog(DemoMarkerListDialog::DIALOG_ID))
        return markers;
    return GetDialog(DemoJumpToTimeDialog::DIALOG_ID);
}

void LumoAppBase::RouteToPlaybackDialog(const WindowMessage& message, Dialog* dialog)
{
    // The player's own input, for the dialog alone: the dialog is modal, so the pointer reaches nothing
    // under it, and keys go on only while the focus is inside it. Nothing of it is replayed input.
    const int key = static_cast<int>(message.mWParam);
    // Walks from the focused widget up through its parents. With no focus at all the loop does not
    // run and the keys are dropped.
    auto focusInDialog = [&] {
        for (const WidgetContainer* w = mWidgetManager->mFocusWidget; w != nullptr; w = w->mParent)
            if (w == dialog)
                return true;
        return false;
    };
    switch (message.mMessage) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (focusInDialog())
            mWidgetManager->KeyDown(key);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (focusInDialog())
            mWidgetManager->KeyUp(key);
        break;
    case WM_CHAR:
        if (focusInDialog())
            mWidgetManager->KeyChar(static_cast<char>(message.mWParam));
        break;
    default:
        if (message.mMessage >= WM_MOUSEMOVE && message.mMessage <= WM_MBUTTONUP)
            DispatchQueuedMouse(message);
        break;
    }
}

void LumoAppBase::RehupFocus()
{
    // Focus needs both an active program and a window that is not minimised. Size and activation
    // messages both lead here, often for one user action; the comparison below lets only a real
    // change through.
    const bool focused = mAppActive && !mMinimized;
    if (focused == mHasFocus)
        return;
    mHasFocus = focused;
    if (focused) {
        if (mMuteOnFocusLoss)
            Unmute(true);
        mWidgetManager->GotFocus();
        AppGotFocus();
    } else {
        if (mMuteOnFocusLoss)
            Mute(true);
        mWidgetManager->LostFocus();
        AppLostFocus();
        // Button releases may now go to another program, so the capture and the buttons still held
        // are let go here.
        ReleaseCapture();
        mWidgetManager->ReleaseHeldButtons();
    }
}

// One press of Alt+Enter switches once. A held key repeats, and the window the switch builds hears the
// still-held key afresh (its first repeat comes as a press, the release went to the window that is gone),
// so after a switch the keys count again only once Enter is seen released or has been quiet a while.
bool LumoAppBase::IsFreshAltEnter(intptr_t lParam)
{
    const uint32_t now = GetTickMs();
    const bool held = mAltEnterHeld && now - mAltEnterLastDown < ALT_ENTER_QUIET_MS;
    // held is worked out before this time is renewed; the other way round the gap would be zero
    // and the key would stay held for good. After a switch at 10000, repeats at 10600 and 11200
    // are each under 1100 ms from the last, so both are refused.
    if (mAltEnterHeld)
        mAltEnterLastDown = now;
    if (held)
        return false;
    mAltEnterHeld = false;
    return (lParam & KF_REPEAT) == 0;
}

// The window that would hear the releases may be gone after a screen switch, so keys would
// otherwise stay down. Ctrl and Alt are also kept apart from the widget manager's table and need
// clearing too.
void LumoAppBase::ReleaseHeldKeys()
{
    for (bool& held : mWidgetManager->mKeyDown)
        held = false;
    mCtrlHeld = false;
    mAltHeld = false;
}

bool LumoAppBase::IsSystemKeyHandled(int c)
{
    return c == '\r' || c == 'r' || c == 'R';
}

// True means the key is used up. F2 and F3 act but return false, so in live play they still reach
// the widgets.
bool LumoAppBase::DebugKeyDown(int key)
{
    const bool shift = mWidgetManager->IsKeyDown(VK_SHIFT);
    switch (key) {
    case VK_F2:
        if (!Profiler::IsRunning()) {
            ClearUpdateBacklog();
            Profiler::Start();
        } else {
            Profiler::Stop();
            MsgBox(Profiler::GetResults(), "Perf Results", 0);
            // The message box has held the program up, so the updates missed meanwhile are
            // dropped.
            ClearUpdateBacklog();
        }
        return false;
    case VK_F3:
        if (shift) {
            // With Shift the display is always switched on and its mode flips between 0 and 1;
            // without Shift only its visibility flips.
            mShowFps = true;
            mFpsMode = mFpsMode == 0 ? 1 : 0;
        } else {
            mShowFps = !mShowFps;
        }
        mWidgetManager->MarkAllDirty();
        if (mShowFps)
            mFpsRestart = true;
        return false;
    case VK_F8:
        if (shift) {
            Set3DAcceleration(!Is3DAccelerated(), true);
            // The text asks for the mode again after the switch, so it shows what is really in
            // force.
            MsgBox(FormatString("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", 0);
        } else {
            ShowVideoStats();
        }
        return true;
    case VK_F10:
        return true;
    case VK_F11:
        if (shift)
            DumpProgramInfo();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

} // namespace Lumo
