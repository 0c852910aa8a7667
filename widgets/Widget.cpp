/*
 * Supplies the default behaviour that controls inherit: state changes, the colour table, geometry,
 * Tab movement and the fan-out of mouse events. Setters return early when nothing changes;
 * otherwise they store the new state, mark the widget for redrawing and let the manager bring
 * hover or focus up to date. Overloads lead into one another, so a subclass overrides the form
 * that suits it. A widget without a manager still works, as the calls to the manager are skipped.
 */
#include "widgets/Widget.h"

#include "app/LumoAppBase.h"
#include "widgets/KeyCodes.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

// Cursor kinds of the application.
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 1;

// The signed click count of the manager as a button (0 left, 1 right, 2 middle) and a count.
void SplitClickCount(int signedCount, int& button, int& count)
{
    // The value 3 is taken by the middle button, so it does not mean a left triple click. A count
    // of -2 becomes button 1 with 2 clicks, and 2 becomes button 0 with 2 clicks.
    if (signedCount == 3) {
        button = 2;
        count = 1;
    } else if (signedCount < 0) {
        button = 1;
        count = -signedCount;
    } else {
        button = 0;
        count = signedCount;
    }
}

// GetColor returns a reference, so its fallback needs an object that outlives the call.
const Color kTableBlack = Color::Black;

} // namespace

Widget::Widget() = default;

Widget::~Widget()
{
    // Deleting an attached widget would leave the tree and the manager pointing at freed memory.
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
}

void Widget::Update()
{
    WidgetContainer::Update();
}

void Widget::OrderInManagerChanged() {}

void Widget::SetVisible(bool visible)
{
    if (mVisible == visible)
        return;
    mVisible = visible;
    if (visible)
        MarkDirty();
    else
        MarkDirtyFull();
    // The widget under a resting pointer may have changed without any mouse move.
    if (mManager != nullptr)
        mManager->RecheckHover();
}

void Widget::SetColors(const int colors[][4], int count)
{
    // Clearing first means a shorter table leaves no old entries behind. Each entry then goes
    // through the virtual SetColor, so overrides see it.
    mColors.clear();
    for (int i = 0; i < count; i++)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], colors[i][3]));
    MarkDirty();
}

void Widget::SetColors(const int colors[][3], int count)
{
    mColors.clear();
    for (int i = 0; i < count; i++)
        SetColor(i, Color(colors[i][0], colors[i][1], colors[i][2], 255));
    MarkDirty();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Grows the table to reach the index: setting 5 in an empty table makes six entries, and the
    // gap holds default colours, which GetColor treats as set.
    if (static_cast<size_t>(index) >= mColors.size())
        mColors.resize(static_cast<size_t>(index) + 1, Color());
    mColors[static_cast<size_t>(index)] = color;
    MarkDirty();
}

Color Widget::GetColor(int index, const Color& fallback)
{
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return fallback;
    return mColors[static_cast<size_t>(index)];
}

// The reference points into mColors, so do not keep it across a SetColor or SetColors call that
// may reallocate or clear the table.
const Color& Widget::GetColor(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mColors.size())
        return kTableBlack;
    return mColors[static_cast<size_t>(index)];
}

void Widget::SetDisabled(bool disabled)
{
    if (mDisabled == disabled)
        return;
    mDisabled = disabled;
    if (disabled && mManager != nullptr)
        mManager->DisableWidget(this);
    MarkDirty();
    // Lets a widget enabled under a resting pointer react without waiting for the next mouse move.
    if (!disabled && mManager != nullptr && Contains(mManager->mLastMouseX, mManager->mLastMouseY))
        mManager->TrackPointer(mManager->mLastMouseX, mManager->mLastMouseY);
}

void Widget::ShowFinger(bool on)
{
    if (mManager == nullptr || mManager->mApp == nullptr)
        return;
    mManager->mApp->SetCursor(on ? kCursorHand : kCursorArrow);
}

void Widget::Resize(const Rect& rect)
{
    Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

// Resize by Rect and Move both end here, so overriding this form catches every geometry change
// made through them.
void Widget::Resize(int x, int y, int width, int height)
{
    if (mX == x && mY == y && mWidth == width && mHeight == height)
        return;
    // Must come before the fields change, while the widget still has its old rectangle; the
    // MarkDirty below then works with the new one.
    MarkDirtyFull();
    mX = x;
    mY = y;
    mWidth = width;
    mHeight = height;
    MarkDirty();
    if (mManager != nullptr)
        mManager->RecheckHover();
}

void Widget::Move(int x, int y)
{
    Resize(x, y, mWidth, mHeight);
}

bool Widget::WantsFocus()
{
    return mWantsFocus;
}

void Widget::DrawOverlay(Graphics* g, int)
{
    // Subclasses that do not care about the priority override the shorter form.
    DrawOverlay(g);
}

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus()
{
    mHasFocus = true;
}

void Widget::LostFocus()
{
    mHasFocus = false;
}

void Widget::KeyChar(char) {}

// Tab follows mTabNext, or mTabPrev with Shift held, and a null link leaves the focus where it is.
// An override that wants Tab movement has to call this one.
void Widget::KeyDown(int key)
{
    if (key != KEYCODE_TAB || mManager == nullptr)
        return;
    Widget* target = mManager->IsKeyDown(KEYCODE_SHIFT) ? mTabPrev : mTabNext;
    if (target != nullptr)
        mManager->SetFocus(target);
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

// Overriding this form replaces the split into button and count, so the four-argument form is then
// no longer reached from here.
void Widget::MouseDown(int x, int y, int clickCount)
{
    int button = 0;
    int count = 0;
    SplitClickCount(clickCount, button, count);
    MouseDown(x, y, button, count);
}

void Widget::MouseUp(int, int, int, int) {}

void Widget::MouseUp(int x, int y, int clickCount)
{
    // The plain form runs first and the one with button and count second; a subclass overriding
    // both gets two calls per release.
    MouseUp(x, y);
    int button = 0;
    int count = 0;
    SplitClickCount(clickCount, button, count);
    MouseUp(x, y, button, count);
}

void Widget::MouseUp(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(int, int)
{
    return true;
}

bool Widget::Contains(int x, int y)
{
    return GetRect().Contains(x, y);
}

Rect Widget::GetInsetRect()
{
    // A width of 100 with insets of 10 left and 5 right leaves 85, starting at mX + 10.
    return Rect(mX + mInsets.mLeft, mY + mInsets.mTop, mWidth - mInsets.mLeft - mInsets.mRight,
                mHeight - mInsets.mTop - mInsets.mBottom);
}

void Widget::DeferOverlay(int priority)
{
    if (mManager != nullptr)
        mManager->DeferOverlay(this, priority);
}

} // namespace Lumo
