/*
 * Shows a two-state box and flips it on a press. Both MouseDown and SetChecked store the new state
 * in mChecked, tell the listener and ask for a redraw, and Draw picks its look from the images and
 * rectangles that are set.
 */
#include "widgets/Checkbox.h"

#include "graphics/Graphics.h"
#include "widgets/CheckboxListener.h"

namespace Lumo {

Checkbox::Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage)
{
    mDoFinger = true;
}

void Checkbox::Draw(Graphics* g)
{
    // The width of mCheckedRect picks the mode: zero takes one image per state, nonzero cuts both
    // states from mUncheckedImage.
    if (mCheckedRect.mWidth == 0 && mUncheckedImage != nullptr && mCheckedImage != nullptr) {
        g->DrawImage(mChecked ? mCheckedImage : mUncheckedImage, 0, 0);
    } else if (mCheckedRect.mWidth != 0 && mUncheckedImage != nullptr) {
        g->DrawImage(mUncheckedImage, 0, 0, mChecked ? mCheckedRect : mUncheckedRect);
    } else if (mUncheckedImage == nullptr && mCheckedImage == nullptr) {
        g->SetColor(mOutlineColor);
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(mBkgColor);
        g->FillRect(1, 1, mWidth - 2, mHeight - 2);
        if (mChecked) {
            g->SetColor(mCheckColor);
            g->DrawLine(1, 1, mWidth - 2, mHeight - 2);
            g->DrawLine(mWidth - 1, 1, 1, mHeight - 2);
        }
    }
}

void Checkbox::MouseDown(int, int, int, int)
{
    // Flipped before the call, so a listener that asks IsChecked gets the new state.
    mChecked = !mChecked;
    if (mListener != nullptr)
        mListener->CheckboxChecked(mId, mChecked);
    MarkDirty();
}

void Checkbox::SetChecked(bool checked, bool notify)
{
    mChecked = checked;
    // There is no comparison with the old state, so setting the same value again still notifies.
    if (notify && mListener != nullptr)
        mListener->CheckboxChecked(mId, checked);
    MarkDirty();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

} // namespace Lumo
