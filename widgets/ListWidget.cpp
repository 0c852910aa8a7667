/*
 * Shows a scrollable column of text lines and reports clicks and hover changes to a listener.
 * Lists linked through mParentList and mChildList act as columns of one table: adding, removing,
 * sorting, colouring and selecting start at the chain's head and walk down, so that a row number
 * means the same row in the columns. Within a list, mLines and mLineColors run in parallel and
 * must change together. The scroll position counts lines, may be fractional, and is passed down to
 * the child lists.
 */
#include "widgets/ListWidget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "app/LumoAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "widgets/ListListener.h"
#include "widgets/ScrollbarWidget.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr int DEFAULT_COLORS[][3] = {
    {255, 255, 255}, // background
    {255, 255, 255}, // outline
    {0, 0, 0},       // text of new lines
    {0, 192, 0},     // hilite text
    {0, 0, 128},     // selection bar
    {255, 255, 255}, // selected text
};

constexpr int CURSOR_ARROW = 0;
constexpr int CURSOR_HAND = 1;
constexpr int WHEEL_LINES = 5;

} // namespace

// The font is not cloned, so it must stay alive as long as the list uses it. Without one the item
// height is -1, which ItemHeight takes as a request to ask the font later.
ListWidget::ListWidget(Font* font, ListListener* listener)
    : mFont(font), mListener(listener), mItemHeight(font != nullptr ? font->GetHeight() : -1)
{
    SetColors(DEFAULT_COLORS, 6);
}

ListWidget::~ListWidget() = default;

ListWidget* ListWidget::GetChainHead()
{
    ListWidget* head = this;
    while (head->mParentList != nullptr)
        head = head->mParentList;
    return head;
}

// Gives 0 when neither a fixed height nor a font is known, so callers must check before dividing
// by it.
int ListWidget::ItemHeight() const
{
    if (mItemHeight != -1)
        return mItemHeight;
    return mFont != nullptr ? mFont->GetHeight() : 0;
}

void ListWidget::SetAppCursor(int kind)
{
    LumoAppBase* app = mManager != nullptr && mManager->mApp != nullptr ? mManager->mApp : gLumoAppBase;
    if (app != nullptr)
        app->SetCursor(kind);
}

void ListWidget::UpdateScrollbarMax()
{
    if (mScrollbar != nullptr)
        mScrollbar->SetMaxValue(static_cast<double>(mLines.size()));
}

void ListWidget::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
}

void ListWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    int e = ItemHeight();
    // The page size counts lines, fractions included, between margins of 4 pixels above and below:
    // a height of 108 with 20-pixel lines gives 100 / 20 = 5. If not even one line fits, it is 1.
    mPageSize = e > 0 && e + 8 < height ? static_cast<double>(height - 8) / e : 1.0;
    if (mScrollbar != nullptr)
        mScrollbar->SetPageSize(mPageSize);
}

void ListWidget::ScrollPositionChanged(int id, double position)
{
    if (mChildList != nullptr)
        mChildList->ScrollPositionChanged(id, position);
    mPosition = position;
    MarkDirty();
}

void ListWidget::Draw(Graphics* g)
{
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, mWidth, mHeight);

    if (mFont != nullptr && !mLines.empty()) {
        std::unique_ptr<Graphics> text(g->Create());
        text->SetFont(mFont);
        text->ClipRect(4, 4, mWidth - 8, mHeight - 8);
        std::unique_ptr<Graphics> bars(g->Create());
        bars->ClipRect(0, 4, mWidth, mHeight - 8);

        int count = static_cast<int>(mLines.size());
        int first = std::max(static_cast<int>(mPosition), 0);
        int last = std::min(first + static_cast<int>(mPageSize) + 1, count - 1);
        int e = mFont->GetHeight();
        int offset = 0;
        if (mItemHeight != -1) {
            e = mItemHeight;
            // Centres the text in its row: a 14-pixel font in a 20-pixel row moves down by 3.
            offset = (mItemHeight - mFont->GetHeight()) / 2;
        }
        for (int i = first; i <= last; ++i) {
            int y = static_cast<int>((i - mPosition) * e) + 4;
            bool selected = i == mSelectIdx;
            bool hilited = i == mHiliteIdx;
            if (selected || (hilited && mDrawSelectWhenHilited)) {
                bars->SetColor(GetColor(COLOR_SELECT));
                bars->FillRect(0, y, mWidth, e);
            }
            // The hover colour wins over the selection colour, and both win over the line's own.
            // The selected-text colour counts only if the palette has at least six entries.
            if (hilited)
                text->SetColor(GetColor(COLOR_HILITE));
            else if (selected && mColors.size() >= 6)
                text->SetColor(GetColor(COLOR_SELECT_TEXT));
            else if (static_cast<size_t>(i) < mLineColors.size())
                text->SetColor(mLineColors[static_cast<size_t>(i)]);
            else
                text->SetColor(GetColor(COLOR_TEXT));
            const std::string& line = mLines[static_cast<size_t>(i)];
            // mJustify 0 aligns left, 1 centres, and other values align right with a margin of 4.
            int x = 4;
            if (mJustify == 1)
                x = (mWidth - mFont->MeasureString(line)) / 2;
            else if (mJustify != 0)
                x = mWidth - mFont->MeasureString(line) - 4;
            text->DrawString(line, x, y + mFont->GetAscent() + offset);
        }
    }

    if (mDrawOutline) {
        g->SetColor(GetColor(COLOR_OUTLINE));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
}

// The listener hears only of real changes, while the repaint is requested in either case.
void ListWidget::SetHilite(int index)
{
    int old = mHiliteIdx;
    mHiliteIdx = index;
    if (old != index && mListener != nullptr)
        mListener->ListHiliteChanged(mId, old, index);
    MarkDirty();
}

void ListWidget::MouseMove(int, int y)
{
    int e = ItemHeight();
    int index = -1;
    if (e > 0) {
        index = static_cast<int>(static_cast<double>(y - 4) / e + mPosition);
        if (index < 0 || index >= static_cast<int>(mLines.size()))
            index = -1;
    }
    // The whole chain is updated, so the row lights up across its columns and each list can tell
    // its own listener.
    if (index != mHiliteIdx)
        for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList)
            list->SetHilite(index);
    SetAppCursor(mHiliteIdx != -1 && mDoFingerWhenHilited ? CURSOR_HAND : CURSOR_ARROW);
}

void ListWidget::MouseLeave()
{
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList)
        list->SetHilite(-1);
    SetAppCursor(CURSOR_ARROW);
}

// The click goes to the hovered line and not to its coordinates, so it relies on an earlier
// MouseMove having set mHiliteIdx.
void ListWidget::MouseDown(int, int, int, int clickCount)
{
    if (mHiliteIdx != -1 && mListener != nullptr)
        mListener->ListClicked(mId, mHiliteIdx, clickCount);
}

void ListWidget::MouseWheel(int delta)
{
    if (mScrollbar == nullptr)
        return;
    // A positive delta scrolls towards the start of the list.
    if (delta > 0)
        mScrollbar->SetValue(mScrollbar->mValue - WHEEL_LINES);
    else if (delta < 0)
        mScrollbar->SetValue(mScrollbar->mValue + WHEEL_LINES);
}

// Pads the text with leading zeros so that numbers compare properly as strings: with three places,
// "9" and "10" become "009" and "010". Child columns add their keys in turn, before or after this
// one as mChildKeyFirst says. The index must be valid.
std::string ListWidget::GetSortKey(int index)
{
    std::string key = mLines[static_cast<size_t>(index)];
    if (static_cast<int>(key.size()) < mMaxNumericPlaces)
        key.insert(0, static_cast<size_t>(mMaxNumericPlaces) - key.size(), '0');
    if (mChildList != nullptr && mChildList->ValidIndex(index)) {
        std::string childKey = mChildList->GetSortKey(index);
        return mChildKeyFirst ? childKey + key : key + childKey;
    }
    return key;
}

// Sorts by the keys of this column and its children, then applies the resulting order to the whole
// chain. order[i] holds the old row of the line that ends up at i: "c", "a", "b" ascending gives
// 1, 2, 0. The keys are built once beforehand, since the swaps move only keys and row numbers, not
// the lines.
void ListWidget::Sort(bool ascending)
{
    int count = static_cast<int>(mLines.size());
    std::vector<std::string> keys;
    keys.reserve(mLines.size());
    for (int i = 0; i < count; ++i)
        keys.push_back(GetSortKey(i));
    std::vector<size_t> order(mLines.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable bubble sort: lines with equal keys keep their order.
    for (int pass = count - 1; pass >= 1; --pass) {
        for (int i = 0; i < pass; ++i) {
            auto a = static_cast<size_t>(i);
            bool swap = ascending ? keys[a] > keys[a + 1] : keys[a] < keys[a + 1];
            if (swap) {
                std::swap(keys[a], keys[a + 1]);
                std::swap(order[a], order[a + 1]);
            }
        }
    }
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        // A column of another length cannot follow the order; it is left as it is.
        if (list->mLines.size() != order.size() || list->mLineColors.size() != order.size())
            continue;
        std::vector<std::string> lines;
        std::vector<Color> colors;
        // Lines and colours are copied in the same order, so each line keeps its colour.
        for (size_t from : order) {
            lines.push_back(list->mLines[from]);
            colors.push_back(list->mLineColors[from]);
        }
        list->mLines.swap(lines);
        list->mLineColors.swap(colors);
        list->MarkDirty();
    }
}

std::string ListWidget::GetStringAt(int index)
{
    return mLines[static_cast<size_t>(index)];
}

// A sorted insert goes before the first greater line, so the lines should already be in order.
// Comparison is by bytes, and a text equal to existing ones lands behind them: "b" added to "a",
// "b", "c" gets index 2. The return value is the new row in this column.
int ListWidget::AddLine(const std::string& text, bool sorted)
{
    int index = static_cast<int>(mLines.size());
    if (sorted) {
        for (size_t i = 0; i < mLines.size(); ++i) {
            if (std::strcmp(text.c_str(), mLines[i].c_str()) < 0) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    // The colour is stored with the line, so changing the list's text colour later leaves existing
    // lines as they are.
    Color color = GetColor(COLOR_TEXT);
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        auto at = static_cast<size_t>(std::min(index, static_cast<int>(list->mLines.size())));
        // The other columns get "-" as a placeholder to keep the rows aligned; SetLine on such a
        // column fills in its text. A shorter column takes the line at its end.
        list->mLines.insert(list->mLines.begin() + static_cast<std::ptrdiff_t>(at), list == this ? text : "-");
        auto colorAt = std::min(at, list->mLineColors.size());
        list->mLineColors.insert(list->mLineColors.begin() + static_cast<std::ptrdiff_t>(colorAt), color);
        list->MarkDirty();
    }
    UpdateScrollbarMax();
    return index;
}

// Changes this column only. The index must be valid.
void ListWidget::SetLine(int index, const std::string& text)
{
    mLines[static_cast<size_t>(index)] = text;
    MarkDirty();
}

int ListWidget::GetLineCount()
{
    return static_cast<int>(mLines.size());
}

// Finds the first exact match, or gives -1, which RemoveLine accepts and ignores.
int ListWidget::GetLineIdx(const std::string& text)
{
    auto found = std::find(mLines.begin(), mLines.end(), text);
    return found == mLines.end() ? -1 : static_cast<int>(found - mLines.begin());
}

void ListWidget::SetColor(const std::string& text, const Color& color)
{
    SetLineColor(GetLineIdx(text), color);
}

void ListWidget::SetLineColor(int index, const Color& color)
{
    if (!ValidIndex(index))
        return;
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        if (static_cast<size_t>(index) < list->mLineColors.size()) {
            list->mLineColors[static_cast<size_t>(index)] = color;
            list->MarkDirty();
        }
    }
}

void ListWidget::RemoveLine(int index)
{
    if (index == -1)
        return;
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        if (list->ValidIndex(index)) {
            list->mLines.erase(list->mLines.begin() + index);
            if (static_cast<size_t>(index) < list->mLineColors.size())
                list->mLineColors.erase(list->mLineColors.begin() + index);
        }
        list->MarkDirty();
    }
    UpdateScrollbarMax();
}

void ListWidget::RemoveAll()
{
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        list->mLines.clear();
        list->mLineColors.clear();
        // Written directly and not through SetHilite, so the listeners get no ListHiliteChanged
        // for it.
        list->mSelectIdx = -1;
        list->mHiliteIdx = -1;
        list->MarkDirty();
    }
    UpdateScrollbarMax();
}

int ListWidget::GetOptimalWidth()
{
    int widest = 0;
    if (mFont != nullptr)
        for (const std::string& line : mLines)
            widest = std::max(widest, mFont->MeasureString(line));
    return widest + 16;
}

int ListWidget::GetOptimalHeight()
{
    // The extra 8 pixels are the top and bottom margins that Resize and Draw also use.
    return ItemHeight() * static_cast<int>(mLines.size()) + 8;
}

// The index is not checked: Draw only compares it with row numbers, so -1 selects nothing.
void ListWidget::SetSelect(int index)
{
    for (ListWidget* list = GetChainHead(); list != nullptr; list = list->mChildList) {
        list->mSelectIdx = index;
        list->MarkDirty();
    }
}

void ListWidget::RemovedFromManager(WidgetManager* manager)
{
    Widget::RemovedFromManager(manager);
    // Sent after the base class has handled the removal.
    if (mListener != nullptr)
        mListener->ListClosed(mId);
}

void ListWidget::OrderInManagerChanged()
{
    // Top-level columns and their scroll bar move together.
    if (mManager == nullptr)
        return;
    if (mChildList != nullptr)
        mManager->PutInFront(mChildList, this);
    if (mScrollbar != nullptr)
        mManager->PutInFront(mScrollbar, this);
}

} // namespace Lumo
