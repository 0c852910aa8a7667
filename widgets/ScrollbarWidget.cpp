/*
 * Turns arrow presses, track presses and thumb drags into a scroll position between 0 and
 * mMaxValue - mPageSize. These go through SetValue, which stores the value, lets ClampValue bring
 * it into range and tells the listener. ClampValue also derives the disabled state, and on request
 * the visibility, of the bar and its arrows from the same two extents. Drawing and hit testing
 * share GetThumbSize and GetThumbPosition, so the area that reacts is the area drawn. Held presses
 * repeat through counters, advanced by Update for the track and by ButtonHeldTick for the arrows.
 */
#include "widgets/ScrollbarWidget.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "widgets/ScrollListener.h"
#include "widgets/ScrollbuttonWidget.h"

namespace Lumo {

namespace {

// Auto-repeat: the first repeat after this many updates.
constexpr int REPEAT_DELAY = 25;
// The track repeats every 5 updates after the first wait, the arrows every update.
constexpr int TRACK_REPEAT_RESTART = 20;
// Restarting one short of REPEAT_DELAY lets the very next held tick step again.
constexpr int ARROW_REPEAT_RESTART = 24;

const Color TRACK_COLOR(232, 232, 232);
const Color TRACK_PAGING_COLOR(48, 48, 48);

} // namespace

ScrollbarWidget::ScrollbarWidget(ScrollListener* listener)
    : mUpButton(new ScrollbuttonWidget(0, this)), mDownButton(new ScrollbuttonWidget(1, this)),
      mListener(listener)
{
    // Both extents start at zero, so there is nothing to scroll; this is the state ClampValue
    // would also work out.
    mDisabled = true;
    mUpButton->SetDisabled(true);
    mDownButton->SetDisabled(true);
    AddWidget(mUpButton);
    AddWidget(mDownButton);
}

ScrollbarWidget::~ScrollbarWidget()
{
    for (ScrollbuttonWidget* arrow : {mUpButton, mDownButton}) {
        // RemoveAllWidgets may already have cleared the pointers; otherwise an arrow is detached
        // from the bar before it is deleted.
        if (arrow != nullptr) {
            RemoveWidget(arrow);
            delete arrow;
        }
    }
}

void ScrollbarWidget::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    Widget::RemoveAllWidgets(deleteWidgets, recursive);
    // The arrows are children too, so their pointers are dropped here; the null checks elsewhere
    // in the class exist for this state.
    if (deleteWidgets) {
        mUpButton = nullptr;
        mDownButton = nullptr;
    }
}

int ScrollbarWidget::ArrowSize() const
{
    return mUpButton != nullptr ? mUpButton->mWidth : 0;
}

void ScrollbarWidget::Notify()
{
    if (mListener != nullptr)
        mListener->ScrollPositionChanged(mId, mValue);
}

void ScrollbarWidget::SetInvisIfNoScroll(bool invisIfNoScroll)
{
    mInvisIfNoScroll = invisIfNoScroll;
    // Hides the bar at once, whatever the range; the next ClampValue shows it again if there is
    // more than a page. Passing false leaves the visibility as it stands.
    if (invisIfNoScroll) {
        SetVisible(false);
        if (mUpButton != nullptr)
            mUpButton->SetVisible(false);
        if (mDownButton != nullptr)
            mDownButton->SetVisible(false);
    }
}

void ScrollbarWidget::SetMaxValue(double maxValue)
{
    mMaxValue = maxValue;
    ClampValue();
    MarkDirty();
}

void ScrollbarWidget::SetPageSize(double pageSize)
{
    mPageSize = pageSize;
    ClampValue();
    MarkDirty();
}

// Notifies even when the position is unchanged. A value out of range is also reported by
// ClampValue, so a listener may hear the same position twice in one call.
void ScrollbarWidget::SetValue(double value)
{
    mValue = value;
    ClampValue();
    Notify();
    MarkDirty();
}

// Call this before ResizeScrollbar, which places the arrows by the orientation; nothing is moved
// here.
void ScrollbarWidget::SetHorizontal(bool horizontal)
{
    mHorizontal = horizontal;
    if (mUpButton != nullptr)
        mUpButton->mHorizontal = horizontal;
    if (mDownButton != nullptr)
        mDownButton->mHorizontal = horizontal;
}

// Makes each arrow a square as thick as the bar. A vertical bar 16 wide and 132 high gets arrows
// at y 0 and 116, which leaves a track of 100.
void ScrollbarWidget::ResizeScrollbar(int x, int y, int width, int height)
{
    Resize(x, y, width, height);
    if (mUpButton == nullptr || mDownButton == nullptr)
        return;
    if (mHorizontal) {
        mUpButton->Resize(0, 0, height, height);
        mDownButton->Resize(width - height, 0, height, height);
    } else {
        mUpButton->Resize(0, 0, width, width);
        mDownButton->Resize(0, height - width, width, width);
    }
}

bool ScrollbarWidget::AtBottom()
{
    // Leaves one unit of slack: with a maximum of 200 and a page of 20, positions from 179 up
    // count as the bottom.
    return mMaxValue - mPageSize - mValue <= 1;
}

void ScrollbarWidget::GoToBottom()
{
    mValue = mMaxValue - mPageSize;
    ClampValue();
    SetValue(mValue);
}

void ScrollbarWidget::DrawThumb(Graphics* g, int x, int y, int width, int height)
{
    g->SetColor(Color(212, 212, 212));
    g->FillRect(x, y, width, height);
    g->SetColor(Color(255, 255, 255));
    g->FillRect(x + 1, y + 1, width - 2, 1);
    g->FillRect(x + 1, y + 1, 1, height - 2);
    g->SetColor(Color(0, 0, 0));
    g->FillRect(x, y + height - 1, width, 1);
    g->FillRect(x + width - 1, y, 1, height);
    g->SetColor(Color(132, 132, 132));
    g->FillRect(x + 1, y + height - 2, width - 2, 1);
    g->FillRect(x + width - 2, y + 1, 1, height - 2);
}

int ScrollbarWidget::GetTrackSize()
{
    return (mHorizontal ? mWidth : mHeight) - 2 * ArrowSize();
}

int ScrollbarWidget::GetThumbSize()
{
    // An empty extent has no thumb (and no ratio to compute).
    if (mMaxValue < mPageSize || mMaxValue <= 0)
        return 0;
    // The page's share of the track, rounded, but never under 8 pixels. On a track of 100 with a
    // page of 20, a maximum of 200 gives 10, while a maximum of 1000 gives 2, raised to 8.
    return std::max(8, static_cast<int>(GetTrackSize() * mPageSize / mMaxValue + 0.5));
}

int ScrollbarWidget::GetThumbPosition()
{
    // With nothing to scroll the thumb rests at the top (the ratio would divide by zero).
    if (mMaxValue < mPageSize || mMaxValue - mPageSize <= 0)
        return ArrowSize();
    // Spreads the range over the part of the track the thumb leaves free. With a track of 100, a
    // thumb of 10, a range of 180 and a value of 90 this gives 45, and an arrow of 16 makes it 61.
    return static_cast<int>((GetTrackSize() - GetThumbSize()) * mValue / (mMaxValue - mPageSize) + 0.5) +
           ArrowSize();
}

void ScrollbarWidget::ClampValue()
{
    double old = mValue;
    // The lower bound must come second: when the page exceeds the maximum, the upper bound is
    // negative and the position has to end at 0.
    mValue = std::min(mValue, mMaxValue - mPageSize);
    mValue = std::max(mValue, 0.0);
    // Content exactly one page long also counts as nothing to scroll.
    bool disabled = !(mMaxValue > mPageSize);
    SetDisabled(disabled);
    if (mUpButton != nullptr)
        mUpButton->SetDisabled(disabled);
    if (mDownButton != nullptr)
        mDownButton->SetDisabled(disabled);
    if (mInvisIfNoScroll) {
        SetVisible(!disabled);
        if (mDownButton != nullptr)
            mDownButton->SetVisible(!disabled);
        if (mUpButton != nullptr)
            mUpButton->SetVisible(!disabled);
    }
    // SetMaxValue and SetPageSize do not notify themselves, so this is how the listener learns
    // that a smaller range pulled the position back.
    if (mValue != old)
        Notify();
}

void ScrollbarWidget::SetThumbPosition(int position)
{
    int room = GetTrackSize() - GetThumbSize();
    // A thumb that fills its track cannot be moved along it.
    if (room <= 0)
        return;
    // The inverse of GetThumbPosition: pixel 61 less an arrow of 16 is 45, and 180 * 45 / 90 gives
    // 90. Pixels past either end of the track are clamped by SetValue.
    SetValue((mMaxValue - mPageSize) * (position - ArrowSize()) / room);
}

int ScrollbarWidget::ThumbCompare(int x, int y)
{
    // Only the coordinate along the bar counts, so a held pointer may drift sideways.
    int c = mHorizontal ? x : y;
    int position = GetThumbPosition();
    if (c < position)
        return -1;
    if (c >= position + GetThumbSize())
        return 1;
    return 0;
}

void ScrollbarWidget::Draw(Graphics* g)
{
    int size = GetThumbSize();
    int position = GetThumbPosition();
    const Color& before = mUpdateMode == UPDATE_MODE_PGUP ? TRACK_PAGING_COLOR : TRACK_COLOR;
    const Color& after = mUpdateMode == UPDATE_MODE_PGDN ? TRACK_PAGING_COLOR : TRACK_COLOR;
    if (mHorizontal) {
        g->SetColor(before);
        // The thumb position already includes the arrow, so this fill starts at 0 and covers the
        // arrow's area too.
        g->FillRect(0, 0, position, mHeight);
        if (size > 0)
            DrawThumb(g, position, 0, size, mHeight);
        g->SetColor(after);
        g->FillRect(position + size, 0, mWidth - position - size, mHeight);
    } else {
        g->SetColor(before);
        g->FillRect(0, 0, mWidth, position);
        if (size > 0)
            DrawThumb(g, 0, position, mWidth, size);
        g->SetColor(after);
        g->FillRect(0, position + size, mWidth, mHeight - position - size);
    }
}

void ScrollbarWidget::MouseDown(int x, int y, int, int)
{
    if (!mDisabled) {
        switch (ThumbCompare(x, y)) {
        case -1:
            SetValue(mValue - mPageSize);
            mUpdateMode = UPDATE_MODE_PGUP;
            mUpdateAcc = 0;
            break;
        case 0:
            mPressedOnThumb = true;
            // Drags are measured from this press and not from the last move, so rounding does not
            // build up and the thumb meets the pointer again after overrunning an end.
            mMouseDownThumbPos = GetThumbPosition();
            mMouseDownX = x;
            mMouseDownY = y;
            break;
        default:
            SetValue(mValue + mPageSize);
            mUpdateMode = UPDATE_MODE_PGDN;
            mUpdateAcc = 0;
            break;
        }
    }
    // Update compares this point with the thumb while the track is held, so MouseDrag keeps it
    // current as well.
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseDrag(int x, int y)
{
    if (mPressedOnThumb)
        SetThumbPosition(mMouseDownThumbPos + (mHorizontal ? x - mMouseDownX : y - mMouseDownY));
    mLastMouseX = x;
    mLastMouseY = y;
}

void ScrollbarWidget::MouseUp(int, int, int, int)
{
    mUpdateMode = UPDATE_MODE_IDLE;
    mPressedOnThumb = false;
    MarkDirty();
}

void ScrollbarWidget::Update()
{
    Widget::Update();
    if (mUpdateMode == UPDATE_MODE_IDLE)
        return;
    int side = mUpdateMode == UPDATE_MODE_PGUP ? -1 : 1;
    // Paging lasts while the pointer is still on the pressed side of the thumb. Once the thumb
    // reaches it the mode goes idle, and it takes a new press to page again.
    if (ThumbCompare(mLastMouseX, mLastMouseY) == side) {
        if (++mUpdateAcc >= REPEAT_DELAY) {
            SetValue(mValue + side * mPageSize);
            mUpdateAcc = TRACK_REPEAT_RESTART;
        }
    } else {
        mUpdateMode = UPDATE_MODE_IDLE;
        MarkDirty();
    }
}

void ScrollbarWidget::Step(int id)
{
    // Id 1 belongs to mDownButton and id 0 to mUpButton, as set in the constructor.
    SetValue(id == 1 ? mValue + 1 : mValue - 1);
}

void ScrollbarWidget::ButtonPressed(int id)
{
    // Both arrows share this counter, so each press must restart the full delay.
    mButtonAcc = 0;
    Step(id);
}

void ScrollbarWidget::ButtonHeldTick(int id)
{
    if (++mButtonAcc >= REPEAT_DELAY) {
        Step(id);
        mButtonAcc = ARROW_REPEAT_RESTART;
    }
}

} // namespace Lumo
