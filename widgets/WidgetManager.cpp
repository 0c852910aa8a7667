/*
 * Acts as the root of the widget tree and turns mouse, key and focus events into calls on single
 * widgets. It tracks the widget under the pointer, the one that holds a press and the one with
 * focus: mouse events find their target by hit test or capture, keys go to the focus widget.
 * Handlers may change the tree or this state, so hover is cleared before a widget hears of it. The
 * modal stack saves the former modal widget, flags and focus for their return, and DisableWidget
 * with ForgetDetachedWidget drops a leaving widget from all of this.
 */
#include "widgets/WidgetManager.h"

#include "widgets/KeyCodes.h"

namespace Lumo {

WidgetManager::WidgetManager(LumoAppBase* app) : mApp(app)
{
    // The root is its own manager, so AddWidget passes the pointer on to new children and the
    // inherited passes get beyond their null checks.
    mManager = this;
}

WidgetManager::~WidgetManager()
{
    // Screens may outlive the manager; leave none of them attached to it.
    RemoveAllWidgets(false, false);
    mModalStack.clear();
    mDeferredOverlays.clear();
}

// Negative counts give bit 2, exactly 3 gives bit 4, and the rest give bit 1, so counts 1 and 2
// share a bit. ReleaseButtons holds the way back: bits 1, 2, 4 become counts 1, -1, 3.
int WidgetManager::ButtonBit(int clickCount)
{
    if (clickCount < 0)
        return 2;
    if (clickCount == 3)
        return 4;
    return 1;
}

// A key outside the table counts as up, which also guards the array index.
bool WidgetManager::IsKeyDown(int key) const
{
    return key >= 0 && key < KeyTableSize && mKeyDown[key];
}

// Callers set mOverWidget first, so code reached from MouseEnter already sees the new hover
// widget.
void WidgetManager::EnterWidget(Widget* widget)
{
    widget->mIsOver = true;
    widget->MouseEnter();
    if (widget->mDoFinger)
        widget->ShowFinger(true);
}

// Callers clear mOverWidget first; a handler that triggers another hover check then cannot make
// the same widget leave twice.
void WidgetManager::LeaveWidget(Widget* widget)
{
    widget->mIsOver = false;
    widget->MouseLeave();
    if (widget->mDoFinger)
        widget->ShowFinger(false);
}

// Sends one MouseUp per set bit, at the last known pointer position. A mask of 5 gives two calls,
// with counts 1 and 3. The mask is passed by value, so callers may reset mDownButtons before or
// after.
void WidgetManager::ReleaseButtons(int buttons, Widget* widget)
{
    static constexpr int kBits[3] = {1, 2, 4};
    static constexpr int kCounts[3] = {1, -1, 3};
    // Relative to the widget's absolute position, like presses and drags, so nested widgets agree.
    IntPoint abs = widget->GetAbsPos();
    for (int i = 0; i < 3; i++) {
        if (buttons & kBits[i]) {
            widget->mIsDown = false;
            widget->MouseUp(mLastMouseX - abs.mX, mLastMouseY - abs.mY, kCounts[i]);
        }
    }
}

// Ends each role the widget plays, with the matching leave, release or focus call. It must run
// while the widget still has its parent, since the release needs its absolute position.
void WidgetManager::DisableWidget(Widget* widget)
{
    if (widget == mOverWidget) {
        mOverWidget = nullptr;
        LeaveWidget(widget);
    }
    if (widget == mLastDownWidget) {
        mLastDownWidget = nullptr;
        int buttons = mDownButtons;
        ReleaseButtons(buttons, widget);
        mDownButtons = 0;
    }
    if (widget == mFocusWidget) {
        // Cleared before the call, so a focus that the LostFocus handler gives to another widget
        // stays in place.
        mFocusWidget = nullptr;
        widget->LostFocus();
    }
    if (widget == mBaseModalWidget)
        mBaseModalWidget = nullptr;
}

// Entries are blanked rather than removed, so the stack keeps its depth. The entry's mModalWidget
// stays, because RemoveBaseModal still compares against it.
void WidgetManager::ForgetDetachedWidget(Widget* widget)
{
    for (PreModalInfo& info : mModalStack) {
        if (info.mPrevBaseModalWidget == widget)
            info.mPrevBaseModalWidget = nullptr;
        if (info.mPrevFocusWidget == widget)
            info.mPrevFocusWidget = nullptr;
    }
    if (mDefaultTab == widget)
        mDefaultTab = nullptr;
    // The overlay entry remains with a null widget, so a reader of this list has to expect null.
    for (auto& overlay : mDeferredOverlays)
        if (overlay.first == widget)
            overlay.first = nullptr;
}

void WidgetManager::SetFocus(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
    // A widget that is null, detached or under another manager leaves the focus empty.
    if (widget != nullptr && widget->mManager == this) {
        mFocusWidget = widget;
        // Without application focus the widget is only remembered; GotFocus tells it later.
        if (mHasFocus)
            widget->GotFocus();
    } else {
        mFocusWidget = nullptr;
    }
}

// Takes the margin to be the same on both sides: a destination at x 100 with width 600 gives a
// width of 800.
void WidgetManager::Resize(const Rect& mouseSourceRect, const Rect& mouseDestRect)
{
    mWidth = mouseDestRect.mWidth + 2 * mouseDestRect.mX;
    mHeight = mouseDestRect.mHeight + 2 * mouseDestRect.mY;
    mMouseSourceRect = mouseSourceRect;
    mMouseDestRect = mouseDestRect;
}

// Scales from the source to the destination rectangle. With a source at 0 of width 1600 and a
// destination at 100 of width 600, x 400 becomes 400 * 600 / 1600 + 100 = 250. An empty source
// leaves the point unchanged, which avoids a division by zero.
void WidgetManager::RemapMouse(int& x, int& y) const
{
    const Rect& src = mMouseSourceRect;
    const Rect& dest = mMouseDestRect;
    if (src.mWidth == 0 || src.mHeight == 0)
        return;
    // 64-bit products: large window coordinates must not overflow.
    x = static_cast<int>((int64_t{x} - src.mX) * dest.mWidth / src.mWidth + dest.mX);
    y = static_cast<int>((int64_t{y} - src.mY) * dest.mHeight / src.mHeight + dest.mY);
}

int WidgetManager::GetWidgetFlags() const
{
    return mHasFocus ? mWidgetFlags : mLostFocusFlagsMod.Apply(mWidgetFlags);
}

void WidgetManager::InitModalFlags(ModalFlags& ctx) const
{
    // With a base modal widget the pass starts on the under flags and switches when the child loop
    // reaches that widget.
    ctx.mIsOver = mBaseModalWidget == nullptr;
    ctx.mOverFlags = GetWidgetFlags();
    ctx.mUnderFlags = mBelowModalFlagsMod.Apply(ctx.mOverFlags);
}

Widget* WidgetManager::HitTest(int x, int y, int* relX, int* relY)
{
    bool found = false;
    return FindWidgetAt(x, y, GetWidgetFlags(), found, relX, relY);
}

Widget* WidgetManager::GetWidgetAt(int x, int y, int* relX, int* relY)
{
    Widget* widget = HitTest(x, y, relX, relY);
    // A disabled widget still blocks what lies under it: the hit test stopped there, so the answer
    // is null and not the next widget down.
    if (widget != nullptr && widget->mDisabled)
        return nullptr;
    return widget;
}

bool WidgetManager::UpdateFrame()
{
    ModalFlags ctx;
    InitModalFlags(ctx);
    mUpdateCount++;
    // Makes UpdateAll skip the manager's own Update. mUpdateCount is the frame number that widgets
    // compare with, and the base Update would raise it again in mid-pass.
    mLastManagerUpdateCount = mUpdateCount;
    UpdateAll(&ctx);
    // Changes further down have climbed to the root by now, so its own flag answers for the whole
    // tree.
    return mDirty;
}

bool WidgetManager::UpdateFrameF(float fraction)
{
    ModalFlags ctx;
    InitModalFlags(ctx);
    UpdateAllFraction(&ctx, fraction);
    return mDirty;
}

void WidgetManager::DeferOverlay(Widget* widget, int priority)
{
    mDeferredOverlays.emplace_back(widget, priority);
    // The lowest priority is kept apart so that DrawAll can tell with one comparison whether
    // anything is due.
    if (priority < mMinDeferredOverlayPriority)
        mMinDeferredOverlayPriority = priority;
}

// Drops hover, press and focus only where the new flags take them from widgets below the modal
// one. With a null widget IsBelow is true for anything in the tree, so the flags alone decide.
void WidgetManager::SetBaseModal(const FlagsMod& belowFlags, Widget* widget)
{
    mBaseModalWidget = widget;
    mBelowModalFlagsMod = belowFlags;
    if (belowFlags.mRemoveFlags & WF_MOUSE) {
        if (mOverWidget != nullptr && IsBelow(mOverWidget, widget)) {
            Widget* over = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(over);
        }
        if (mLastDownWidget != nullptr && IsBelow(mLastDownWidget, widget)) {
            Widget* down = mLastDownWidget;
            int buttons = mDownButtons;
            // The capture ends before MouseUp is sent, so the handler may start something new
            // without it being wiped afterwards.
            mLastDownWidget = nullptr;
            mDownButtons = 0;
            ReleaseButtons(buttons, down);
        }
    }
    if ((belowFlags.mRemoveFlags & WF_FOCUS) && mFocusWidget != nullptr && IsBelow(mFocusWidget, widget)) {
        Widget* focus = mFocusWidget;
        mFocusWidget = nullptr;
        focus->LostFocus();
    }
}

void WidgetManager::AddBaseModal(Widget* widget)
{
    AddBaseModal(widget, mDefaultBelowModalFlagsMod);
}

void WidgetManager::AddBaseModal(Widget* widget, const FlagsMod& belowFlags)
{
    PreModalInfo info;
    info.mModalWidget = widget;
    info.mPrevBaseModalWidget = mBaseModalWidget;
    // Saved before SetBaseModal runs, which may take the focus away.
    info.mPrevFocusWidget = mFocusWidget;
    info.mPrevBelowModalFlagsMod = mBelowModalFlagsMod;
    mModalStack.push_back(info);
    SetBaseModal(belowFlags, widget);
}

// Only the modal widget on top of the stack can be removed; for any other the call does nothing.
void WidgetManager::RemoveBaseModal(Widget* widget)
{
    if (mModalStack.empty() || mModalStack.back().mModalWidget != widget)
        return;
    while (!mModalStack.empty()) {
        PreModalInfo info = mModalStack.back();
        // Entries without a previous modal widget are unwound too, down to the last one. If A lies
        // under B and A was detached, B's entry has lost its link to A, so the loop goes on and
        // pops A's entry as well.
        bool final = info.mPrevBaseModalWidget != nullptr || mModalStack.size() == 1;
        SetBaseModal(info.mPrevBelowModalFlagsMod, info.mPrevBaseModalWidget);
        // A focus that was set meanwhile wins over the saved one.
        if (mFocusWidget == nullptr) {
            mFocusWidget = info.mPrevFocusWidget;
            if (mFocusWidget != nullptr)
                mFocusWidget->GotFocus();
        }
        mModalStack.pop_back();
        if (final)
            break;
    }
}

void WidgetManager::AddPopupCommandWidget(Widget* widget)
{
    mPopupCommandWidget = widget;
    AddWidget(widget);
}

void WidgetManager::RemovePopupCommandWidget()
{
    if (mPopupCommandWidget == nullptr)
        return;
    Widget* popup = mPopupCommandWidget;
    // Cleared first, so a removal hook that calls this method again returns at once.
    mPopupCommandWidget = nullptr;
    RemoveWidget(popup);
}

void WidgetManager::ReleaseHeldButtons()
{
    if (mLastDownWidget == nullptr || mDownButtons == 0)
        return;
    Widget* down = mLastDownWidget;
    int buttons = mDownButtons;
    ReleaseButtons(buttons, down);
    mDownButtons = 0;
    mLastDownWidget = nullptr;
}

void WidgetManager::GotFocus()
{
    if (mHasFocus)
        return;
    mHasFocus = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->GotFocus();
}

void WidgetManager::LostFocus()
{
    if (!mHasFocus)
        return;
    mActualDownButtons = 0;
    // Held keys are released while the focus widget can still receive them; their real releases
    // may go to another window. mFocusWidget itself is kept, so GotFocus can hand the focus back.
    for (int key = 0; key < KeyTableSize; key++) {
        if (mKeyDown[key])
            KeyUp(key);
    }
    mHasFocus = false;
    if (mFocusWidget != nullptr)
        mFocusWidget->LostFocus();
}

// Moves hover to the widget at the point. A newly entered widget gets a MouseMove at once, while
// an unchanged one gets it only if the coordinates differ, so a recheck at the same point stays
// silent.
void WidgetManager::TrackPointer(int x, int y)
{
    const int oldX = mLastMouseX;
    const int oldY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int relX = 0;
    int relY = 0;
    Widget* widget = GetWidgetAt(x, y, &relX, &relY);
    if (widget != mOverWidget) {
        Widget* old = mOverWidget;
        if (old != nullptr) {
            mOverWidget = nullptr;
            LeaveWidget(old);
        }
        mOverWidget = widget;
        if (widget != nullptr) {
            EnterWidget(widget);
            widget->MouseMove(relX, relY);
        }
    } else if (widget != nullptr && (x != oldX || y != oldY)) {
        widget->MouseMove(relX, relY);
    }
}

// While a widget holds the press, hover can only be lost here; MouseDrag gives it back when the
// pointer is over the holder again.
void WidgetManager::RecheckHover()
{
    if (mLastDownWidget != nullptr) {
        if (mOverWidget != nullptr &&
            GetWidgetAt(mLastMouseX, mLastMouseY, nullptr, nullptr) != mLastDownWidget) {
            Widget* over = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(over);
        }
    } else if (mMouseIn) {
        TrackPointer(mLastMouseX, mLastMouseY);
    }
}

bool WidgetManager::MouseMove(int x, int y)
{
    if (mDownButtons != 0)
        return MouseDrag(x, y);
    mMouseIn = true;
    TrackPointer(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y)
{
    mMouseIn = true;
    mLastMouseX = x;
    mLastMouseY = y;
    // During a press only the widget that holds it may be hovered, so a different one is left
    // first.
    if (mOverWidget != nullptr && mOverWidget != mLastDownWidget) {
        Widget* over = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(over);
    }
    if (mLastDownWidget != nullptr) {
        Widget* down = mLastDownWidget;
        IntPoint abs = down->GetAbsPos();
        down->MouseDrag(x - abs.mX, y - abs.mY);
        // The drag handler may have ended the capture.
        if (mLastDownWidget == nullptr)
            return true;
        if (GetWidgetAt(x, y, nullptr, nullptr) == mLastDownWidget) {
            if (mOverWidget == nullptr) {
                mOverWidget = mLastDownWidget;
                EnterWidget(mOverWidget);
            }
        } else if (mOverWidget != nullptr) {
            Widget* over = mOverWidget;
            mOverWidget = nullptr;
            LeaveWidget(over);
        }
    }
    return true;
}

bool WidgetManager::MouseDown(int x, int y, int clickCount)
{
    const int bit = ButtonBit(clickCount);
    mActualDownButtons |= bit;
    // Hover is settled before the press, so a widget under the pointer is entered before it gets
    // MouseDown.
    TrackPointer(x, y);
    if (mPopupCommandWidget != nullptr && !mPopupCommandWidget->Contains(x, y))
        RemovePopupCommandWidget();
    int relX = 0;
    int relY = 0;
    // Looked up only now, because hover handlers or the popup's removal may have changed the tree.
    Widget* widget = GetWidgetAt(x, y, &relX, &relY);
    if (mLastDownWidget != nullptr && mLastDownWidget != widget) {
        // The captor gets the press in its own coordinates, not in those of the widget under the pointer.
        widget = mLastDownWidget;
        IntPoint abs = widget->GetAbsPos();
        relX = x - abs.mX;
        relY = y - abs.mY;
    }
    // Recorded even when no widget was hit, so later moves count as drags until the release.
    mDownButtons |= bit;
    mLastDownWidget = widget;
    if (widget != nullptr) {
        // Focus changes before the press is delivered, which lets the MouseDown handler move it
        // elsewhere.
        if (widget->WantsFocus())
            SetFocus(widget);
        widget->mIsDown = true;
        widget->MouseDown(relX, relY, clickCount);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCount)
{
    const int bit = ButtonBit(clickCount);
    mActualDownButtons &= ~bit;
    if (mLastDownWidget != nullptr && (mDownButtons & bit)) {
        Widget* widget = mLastDownWidget;
        mDownButtons &= ~bit;
        // The capture lasts until the last button is up: with mask 3, a release with count -1
        // leaves 1 and the holder stays.
        if (mDownButtons == 0)
            mLastDownWidget = nullptr;
        widget->mIsDown = false;
        IntPoint abs = widget->GetAbsPos();
        widget->MouseUp(x - abs.mX, y - abs.mY, clickCount);
    } else {
        mDownButtons &= ~bit;
    }
    // Other widgets got no hover during the press, so the one now under the pointer is entered
    // here.
    TrackPointer(x, y);
    return true;
}

bool WidgetManager::MouseExit()
{
    // Stops RecheckHover from entering a widget at the old position after the pointer has gone.
    mMouseIn = false;
    if (mOverWidget != nullptr) {
        Widget* over = mOverWidget;
        mOverWidget = nullptr;
        LeaveWidget(over);
    }
    return true;
}

bool WidgetManager::MouseWheel(int delta)
{
    if (mFocusWidget != nullptr)
        mFocusWidget->MouseWheel(delta);
    return true;
}

bool WidgetManager::KeyChar(char c)
{
    // Tab with Control goes to mDefaultTab and is used up even when none is set, so the focus
    // widget does not see it.
    if (c == KEYCODE_TAB && IsKeyDown(KEYCODE_CONTROL)) {
        if (mDefaultTab != nullptr)
            mDefaultTab->KeyChar(c);
        return true;
    }
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyChar(c);
    return true;
}

bool WidgetManager::KeyDown(int key)
{
    if (key >= 0 && key < KeyTableSize)
        mKeyDown[key] = true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyDown(key);
    return true;
}

bool WidgetManager::KeyUp(int key)
{
    // The table is updated before the call, so the handler already sees the key as up.
    if (key >= 0 && key < KeyTableSize)
        mKeyDown[key] = false;
    // Matches KeyChar: with Control held, the release of Tab is kept from the focus widget as
    // well.
    if (key == KEYCODE_TAB && IsKeyDown(KEYCODE_CONTROL))
        return true;
    if (mFocusWidget != nullptr)
        mFocusWidget->KeyUp(key);
    return true;
}

} // namespace Lumo
