/*
 * Paints a bevelled arrow button whose direction follows from its id, orientation and arrow type.
 * Press and hover state are only read here, from the fields of the base classes.
 */
#include "widgets/ScrollbuttonWidget.h"

#include "graphics/Graphics.h"

namespace Lumo {

ScrollbuttonWidget::ScrollbuttonWidget(int id, ButtonListener* listener) : ButtonWidget(id, listener) {}

void ScrollbuttonWidget::Draw(Graphics* g)
{
    g->SetColor(Color(212, 212, 212));
    g->FillRect(0, 0, mWidth, mHeight);

    // Shifts the triangle one pixel right and down while the face is drawn pressed.
    int p = 0;
    if (mIsDown && mIsOver && !mDisabled) {
        g->SetColor(Color(132, 132, 132));
        g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
        p = 1;
    } else {
        g->SetColor(Color(255, 255, 255));
        g->FillRect(1, 1, mWidth - 2, 1);
        g->FillRect(1, 1, 1, mHeight - 2);
        g->SetColor(Color(0, 0, 0));
        g->FillRect(0, mHeight - 1, mWidth, 1);
        g->FillRect(mWidth - 1, 0, 1, mHeight);
        g->SetColor(Color(132, 132, 132));
        g->FillRect(1, mHeight - 2, mWidth - 2, 1);
        g->FillRect(mWidth - 2, 1, 1, mHeight - 2);
    }

    g->SetColor(mDisabled ? Color(132, 132, 132) : Color(0, 0, 0));
    bool vertical = !mHorizontal && mArrowType != 3 && mArrowType != 4;
    for (int i = 0; i < 4; ++i) {
        // Four strips of 1, 3, 5 and 7 pixels form the triangle. On a 16 by 16 button the up arrow
        // starts at x 7, y 6 and ends with x 4 to 10 on y 9.
        int run = 1 + 2 * i;
        if (vertical) {
            int x = mWidth / 2 - i + p - 1;
            bool down = mId != 0 && mArrowType != 1;
            // Counting the strips backwards puts the widest one first and so flips the arrow.
            int y = down ? (mHeight - 4) / 2 + 3 - i + p : (mHeight - 4) / 2 + i + p;
            g->FillRect(x, y, run, 1);
        } else {
            int y = mHeight / 2 - i + p - 1;
            bool right = mId != 0 && mArrowType != 3;
            int x = right ? (mWidth - 4) / 2 + 3 - i + p : (mWidth - 4) / 2 + i + p;
            g->FillRect(x, y, 1, run);
        }
    }
}

} // namespace Lumo
