/*
 * Declares a box whose state lives in mChecked and whose look comes from two images, one image
 * with two rectangles, or three plain colours.
 */
#pragma once
#include "foundation/Color.h"
#include "foundation/Rect.h"
#include "widgets/Widget.h"

namespace Lumo {

class CheckboxListener;
class Image;

// A two-state box that flips on any press.
class Checkbox : public Widget
{
public:
    Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener);

    using Widget::MouseDown;

    void Draw(Graphics* g) override;
    void MouseDown(int x, int y, int button, int clickCount) override;

    virtual void SetChecked(bool checked, bool notify);
    virtual bool IsChecked();

    // May be null, and state changes then go unreported. This class does not delete it or the
    // images.
    CheckboxListener* mListener;
    int mId;
    bool mChecked = false;
    Image* mUncheckedImage;
    Image* mCheckedImage;
    Rect mCheckedRect;
    Rect mUncheckedRect;
    Color mOutlineColor = Color::White;
    Color mBkgColor = Color(80, 80, 80);
    Color mCheckColor = Color(255, 255, 0);
};

} // namespace Lumo
