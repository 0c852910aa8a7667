#pragma once
#include "foundation/Color.h"
#include "widgets/ButtonWidget.h"

namespace Lumo {

// Underlined text that behaves as a button.
class HyperlinkWidget : public ButtonWidget
{
public:
    explicit HyperlinkWidget(ButtonListener* listener);

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;

    Color mColor = Color::White;
    Color mOverColor = Color::White;
    int mUnderlineSize = 1;
    int mUnderlineOffset = 3;
};

} // namespace Lumo
