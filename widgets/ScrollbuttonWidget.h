#pragma once
#include "widgets/ButtonWidget.h"

namespace Lumo {

// An arrow button of a scroll bar: a grey bevelled face with a small triangle.
class ScrollbuttonWidget : public ButtonWidget
{
public:
    ScrollbuttonWidget(int id, ButtonListener* listener);

    void Draw(Graphics* g) override;

    bool mHorizontal = false;
    // 1 forces the up arrow and 3 the left arrow; 3 and 4 also force the horizontal form.
    int mArrowType = 0;
};

} // namespace Lumo
