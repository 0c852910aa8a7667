/*
 * Runs a drop-down list as a popup: Open sizes it from its list, keeps it inside the window and
 * hands it to the widget manager, and Close takes it out of its parent again. It listens to its
 * own list and passes clicks and hilite changes on to the owner. LostFocus just sets
 * mClosePending, and the next Update does the closing. mClosedNoticeDone, reset each time the
 * popup enters a manager, keeps the owner from hearing ListClosed twice for one opening.
 */
#include "game/screens/PopupListWidget.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/KeyCodes.h"
#include "widgets/ListWidget.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int kScreenMargin = 10;
constexpr int kScrollbarWidth = 16;
constexpr int kEscape = 27;

} // namespace

PopupListWidget::PopupListWidget(ListListener* owner) : mOwner(owner), mTitleFont(FONT_SMALL)
{
    // The list reports to this popup rather than to the owner, so a click can also close it. It
    // has to exist before the scroll bar, which is built on its pointer.
    mList = std::make_unique<ListWidget>(FONT_SMALL, this);
    mScrollbar = std::make_unique<ScrollbarWidget>(mList.get());
    mList->mScrollbar = mScrollbar.get();
    mList->mItemHeight = 12;
    mList->mJustify = 0;
    const int colors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {0, 0, 128}};
    mList->SetColors(colors, 5);
    mList->mDrawOutline = true;
    mList->mDrawSelectWhenHilited = true;
    mList->mDoFingerWhenHilited = false;
    AddWidget(mList.get());
    AddWidget(mScrollbar.get());
}

PopupListWidget::~PopupListWidget()
{
    // Leave the parent while the list still exists: RemovedFromManager reads mList->mId for the
    // closing notice.
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
    RemoveWidget(mScrollbar.get());
    RemoveWidget(mList.get());
}

Font* PopupListWidget::TitleFont() const
{
    return mTitleFont != nullptr ? mTitleFont : mList->mFont;
}

void PopupListWidget::AddedToManager(WidgetManager* manager)
{
    Widget::AddedToManager(manager);
    mClosedNoticeDone = false;
    mClosePending = false;
}

void PopupListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    mClosedAt = gLumoAppBase != nullptr ? gLumoAppBase->mUpdateCount : 0;
    // Close(false) sets this flag beforehand, which silences the notice. It is set before the
    // call, so a removal from within ListClosed does not notify again.
    if (!mClosedNoticeDone) {
        mClosedNoticeDone = true;
        if (mOwner != nullptr)
            mOwner->ListClosed(mList->mId);
    }
}

void PopupListWidget::Update()
{
    Widget::Update();
    if (mClosePending)
        Close(true);
}

void PopupListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // The list keeps the full width and the bar lies over its right edge. At 120 by 100 with a
    // title 20 high, the list starts at y 20 and is 80 high, and a visible bar stands at x 104.
    const int t = mTitle.empty() ? 0 : mTitleHeight;
    mList->Resize(0, t, width, height - t);
    if (mScrollbar->mVisible)
        mScrollbar->Resize(width - kScrollbarWidth, t, kScrollbarWidth, height - t);
    else
        mScrollbar->Resize(width, t, 0, height - t);
}

void PopupListWidget::Draw(Graphics* g)
{
    if (mTitle.empty())
        return;
    Font* font = TitleFont();
    if (font == nullptr)
        return;
    g->SetFont(font);
    g->SetColor(IsUnset(mTitleBkgColor) ? mList->GetColor(ListWidget::COLOR_BKG) : mTitleBkgColor);
    g->FillRect(0, 0, mWidth, mTitleHeight);
    g->SetColor(IsUnset(mTitleTextColor) ? mList->GetColor(ListWidget::COLOR_TEXT) : mTitleTextColor);
    const int baseline = (mTitleHeight - font->GetHeight()) / 2 + font->GetAscent();
    const int titleWidth = font->MeasureString(mTitle);
    if (!mValueText.empty()) {
        g->DrawString(mTitle, 4, baseline);
        const int valueWidth = font->MeasureString(mValueText);
        // The value is right-aligned with a margin of 10 if a gap of at least 14 remains, else it
        // follows the title. Width 200, title 60, value 40: 114 < 190, so x is 150. With a title
        // of 140, 194 is too much and x is 154.
        const int valueX =
            titleWidth + valueWidth + 14 < mWidth - 10 ? mWidth - valueWidth - 10 : titleWidth + 14;
        g->DrawString(mValueText, valueX, baseline);
    } else {
        g->DrawString(mTitle, (mWidth - titleWidth) / 2, baseline);
    }
    g->SetColor(mList->GetColor(ListWidget::COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mTitleHeight - 1);
}

void PopupListWidget::LostFocus()
{
    Widget::LostFocus();
    mClosePending = true;
}

void PopupListWidget::KeyDown(int key)
{
    if (key == kEscape)
        Close(true);
}

void PopupListWidget::MouseWheel(int delta)
{
    if (!mScrollbar->mVisible)
        return;
    const double page = mScrollbar->mPageSize;
    mScrollbar->SetValue(mScrollbar->mValue + (delta > 0 ? -page : page));
}

void PopupListWidget::ListClicked(int id, int index, int clickCount)
{
    // The owner hears the choice before the closing, since Close leads to ListClosed.
    if (mOwner != nullptr)
        mOwner->ListClicked(id, index, clickCount);
    Close(true);
}

// Nothing is passed on here; the owner's ListClosed comes from RemovedFromManager.
void PopupListWidget::ListClosed(int) {}

void PopupListWidget::ListHiliteChanged(int id, int oldIndex, int newIndex)
{
    if (mOwner != nullptr)
        mOwner->ListHiliteChanged(id, oldIndex, newIndex);
}

void PopupListWidget::Open(int x, int y, int flags)
{
    WidgetManager* manager = gLumoAppBase != nullptr ? gLumoAppBase->mWidgetManager : nullptr;
    if (mManager != nullptr || manager == nullptr)
        return;

    // With limits 100 and 200, an optimal width of 60 gives 100, 150 gives 170 and 190 gives 200.
    int width = mMinWidth;
    if (mList->GetOptimalWidth() + 20 >= width)
        width = std::min(mList->GetOptimalWidth() + 20, mMaxWidth);
    int height = mMinHeight;
    if (mList->GetOptimalHeight() + 4 >= height)
        height = std::min(mList->GetOptimalHeight() + 4, mMaxHeight);
    // The title is added after the limits, so a titled popup may exceed mMaxHeight and mMaxWidth.
    if (!mTitle.empty()) {
        height += mTitleHeight;
        if (Font* font = TitleFont())
            width = std::max(width, font->MeasureString(mTitle) + font->MeasureString(mValueText) + 20);
    }

    if (flags & OPEN_RIGHT_EDGE)
        x -= width;
    if (flags & OPEN_BOTTOM_EDGE)
        y -= height;
    if (flags & OPEN_CENTRE_X)
        x -= width / 2;
    if (flags & OPEN_CENTRE_Y)
        y -= height / 2;
    if (x + width > manager->mWidth - kScreenMargin)
        x = manager->mWidth - width - kScreenMargin;
    if (y + height > manager->mHeight - kScreenMargin)
        y = manager->mHeight - height - kScreenMargin;
    // The left and top margins are applied last, so a popup too large for the window runs over at
    // the right or bottom and keeps its title in view.
    x = std::max(x, kScreenMargin);
    y = std::max(y, kScreenMargin);

    Resize(x, y, width, height);
    // The thumb size depends on the laid-out list, so the first Resize must come before this test,
    // and a change of visibility needs a second one to give the bar its new width.
    const bool show = mScrollbar->GetThumbSize() != 0;
    if (show != mScrollbar->mVisible) {
        mScrollbar->SetVisible(show);
        Resize(x, y, width, height);
    }
    manager->AddPopupCommandWidget(this);
    manager->SetFocus(this);
    MarkDirty();
}

void PopupListWidget::Close(bool notify)
{
    mClosePending = false;
    if (!notify)
        mClosedNoticeDone = true;
    if (mParent != nullptr)
        mParent->RemoveWidget(this);
}

void PopupListWidget::ClearItems()
{
    mItems.clear();
    mList->RemoveAll();
}

void PopupListWidget::AddItem(const std::string& text)
{
    // mItems mirrors the list's lines; change both together, as here and in ClearItems.
    mItems.push_back(text);
    mList->AddLine(text, false);
}

} // namespace Lumo
