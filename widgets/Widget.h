#pragma once
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "widgets/Insets.h"
#include "widgets/WidgetContainer.h"

namespace Lumo {

class Image;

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
    virtual bool Contains(int x, int y);
    virtual Rect GetInsetRect();

    // Asks the manager to call DrawOverlay (g, priority) after the tree is drawn.
    void DeferOverlay(int priority);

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
