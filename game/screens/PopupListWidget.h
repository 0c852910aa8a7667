#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "widgets/ListListener.h"
#include "widgets/Widget.h"

namespace Lumo {

class Font;
class ListWidget;
class ScrollbarWidget;

// A drop-down chooser opened at a point as the widget manager's popup: an optional title bar over a list
// and its scroll bar. Closed by a choice, Escape, a click elsewhere or the loss of the focus; the owner
// hears the choice and the closing.
class PopupListWidget : public Widget, public ListListener
{
public:
    // Open flags: which edge or centre the point names.
    enum
    {
        OPEN_RIGHT_EDGE = 1,
        OPEN_BOTTOM_EDGE = 2,
        OPEN_CENTRE_X = 4,
        OPEN_CENTRE_Y = 8,
    };

    explicit PopupListWidget(ListListener* owner);
    ~PopupListWidget() override;

    using Widget::Resize;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    void LostFocus() override;
    void KeyDown(int key) override;
    void MouseWheel(int delta) override;

    void ListClicked(int id, int index, int clickCount) override;
    void ListClosed(int id) override;
    void ListHiliteChanged(int id, int oldIndex, int newIndex) override;

    void Open(int x, int y, int flags);
    void Close(bool notify);
    void ClearItems();
    void AddItem(const std::string& text);

    bool mClosedNoticeDone = true;
    bool mClosePending = false;
    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;
    ListListener* mOwner;
    std::vector<std::string> mItems;
    int mMinWidth = 100;
    int mMinHeight = 20;
    int mMaxWidth = 200;
    int mMaxHeight = 200;
    std::string mTitle;
    std::string mValueText;
    Font* mTitleFont;
    int mTitleHeight = 20;
    int mClosedAt = 0;
    Color mTitleTextColor = Color::White;
    Color mTitleBkgColor = Color(64, 64, 160);

private:
    Font* TitleFont() const;
    // A colour that packs to 0 counts as unset.
    static bool IsUnset(const Color& color) { return color.ToInt() == 0; }
};

} // namespace Lumo
