#pragma once
#include <string>
#include <vector>

#include "widgets/ScrollListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class Font;
class ListListener;
class ScrollbarWidget;

// A list box of text lines with a colour per line, a hilite that follows the pointer, a selection
// set by its owner, sorting and an optional scroll bar. Lists chained side by side as columns share
// the order of their lines, the hilite, the selection, the colours and the scroll position.
class ListWidget : public Widget, public ScrollListener
{
public:
    enum
    {
        COLOR_BKG = 0,
        COLOR_OUTLINE = 1,
        COLOR_TEXT = 2,
        COLOR_HILITE = 3,
        COLOR_SELECT = 4,
        COLOR_SELECT_TEXT = 5,
    };

    ListWidget(Font* font, ListListener* listener);
    ~ListWidget() override;

    using Widget::MouseDown;
    using Widget::MouseUp;
    using Widget::Resize;
    using Widget::SetColor;

    void RemovedFromManager(WidgetManager* manager) override;
    void OrderInManagerChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void Draw(Graphics* g) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseWheel(int delta) override;

    void ScrollPositionChanged(int id, double position) override;

    virtual std::string GetSortKey(int index);
    virtual void Sort(bool ascending);
    virtual std::string GetStringAt(int index);
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void SetLine(int index, const std::string& text);
    virtual int GetLineCount();
    virtual int GetLineIdx(const std::string& text);
    virtual void SetColor(const std::string& text, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelect(int index);

    // The first list of the chain this one belongs to.
    ListWidget* GetChainHead();

    int mId = 0;
    Font* mFont;
    ScrollbarWidget* mScrollbar = nullptr;
    int mJustify = 0;
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0.0;
    double mPageSize = 0.0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListener;
    // The column before and after this one in a chain of lists.
    ListWidget* mParentList = nullptr;
    ListWidget* mChildList = nullptr;
    bool mChildKeyFirst = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    int mItemHeight;
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

private:
    int ItemHeight() const;
    void SetHilite(int index);
    void SetAppCursor(int kind);
    void UpdateScrollbarMax();
    bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(mLines.size()); }
};

} // namespace Lumo
