#pragma once
#include "foundation/Color.h"
#include "widgets/ButtonWidget.h"

namespace Lumo {

// An image button without frames: the one image centred and tinted by state.
class SimpleButton : public ButtonWidget
{
public:
    SimpleButton(Image* image, int id, ButtonListener* listener);
    ~SimpleButton() override;

    using ButtonWidget::MouseDown;
    using ButtonWidget::MouseUp;

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int clickCount) override;
    void MouseUp(int x, int y) override;

    Image* mImage;
    Color mNormalColor = Color(255, 255, 0);
    Color mHoverColor = Color(137, 0, 136);
    Color mPressedColor = Color(137, 0, 136);
};

} // namespace Lumo
