#pragma once
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "widgets/Insets.h"
#include "widgets/WidgetContainer.h"

namespace Lumo {

class Image;

// Layout bits; they apply from the lowest to the highest, each seeing what the lower ones set.
enum LayoutFlags
{
    LAY_SAME_WIDTH = 0x1,
    LAY_SAME_HEIGHT = 0x2,
    LAY_SET_LEFT = 0x10,
    LAY_SET_TOP = 0x20,
    LAY_SET_WIDTH = 0x40,
    LAY_SET_HEIGHT = 0x80,
    LAY_ABOVE = 0x100,
    LAY_BELOW = 0x200,
    LAY_RIGHT = 0x400,
    LAY_LEFT = 0x800,
    LAY_SAME_LEFT = 0x1000,
    LAY_SAME_RIGHT = 0x2000,
    LAY_SAME_TOP = 0x4000,
    LAY_SAME_BOTTOM = 0x8000,
    LAY_GROW_TO_RIGHT = 0x10000,
    LAY_GROW_TO_LEFT = 0x20000,
    LAY_GROW_TO_TOP = 0x40000,
    LAY_GROW_TO_BOTTOM = 0x80000,
    LAY_H_CENTER = 0x100000,
    LAY_V_CENTER = 0x200000,
};

// Base of every screen, dialog and control: visibility, disabled state, focus, hover and press
// flags, a colour table, insets, tab order and the default mouse and key handlers.
class Widget : public WidgetContainer
{
public:
    Widget();
    ~Widget() override;

    void Update() override;

    virtual void OrderInManagerChanged();
    virtual void SetVisible(bool visible);
    virtual void SetColors(const int colors[][4], int count);
    virtual void SetColors(const int colors[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColor(int index, const Color& fallback);
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool disabled);
    virtual void ShowFinger(bool on);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int x, int y, int width, int height);
    virtual void Move(int x, int y);
    virtual bool WantsFocus();
    virtual void DrawOverlay(Graphics* g, int priority);
    virtual void DrawOverlay(Graphics* g);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char c);
    virtual void KeyDown(int key);
    virtual void KeyUp(int key);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int x, int y);
    virtual void MouseDown(int x, int y, int button, int clickCount);
    virtual void MouseDown(int x, int y, int clickCount);
    virtual void MouseUp(int x, int y, int button, int clickCount);
    virtual void MouseUp(int x, int y, int clickCount);
    virtual void MouseUp(int x, int y);
    virtual void MouseDrag(int x, int y);
    virtual void MouseWheel(int delta);
    virtual bool IsPointVisible(int x, int y);
    // Text writing into the widget with the Graphics' font; y is the baseline.
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::string& text, Color textColor,
                                   Color shadowColor, const IntPoint& shadowOffset);
    virtual Rect WriteCenteredLine(Graphics* g, int y, const std::string& text);
    virtual int WriteString(Graphics* g, const std::string& text, int x, int y, int width, int justification,
                            bool draw, int offset, int length);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text, int lineSpacing,
                                 int justification);
    virtual int GetWordWrappedHeight(Graphics* g, int width, const std::string& text, int lineSpacing);
    virtual int GetNumDigits(int number);
    virtual void WriteNumberFromStrip(Graphics* g, int number, int x, int y, Image* strip, int spacing);
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    // Asks the manager to call DrawOverlay (g, priority) after the tree is drawn.
    void DeferOverlay(int priority);
    // Places the widget by the LAY_* bits, relative to a sibling or to its parent; then Resize.
    void Layout(int layoutFlags, Widget* relativeTo, int left, int top, int width, int height);

    bool mVisible = true;
    bool mMouseVisible = true;
    bool mDisabled = false;
    bool mHasFocus = false;
    bool mIsDown = false;
    bool mIsOver = false;
    bool mHasTransparencies = false;
    std::vector<Color> mColors;
    Insets mInsets;
    bool mDoFinger = false;
    bool mWantsFocus = false;
    Widget* mTabPrev = nullptr;
    Widget* mTabNext = nullptr;
};

} // namespace Lumo
