/*
 * A check box that draws itself from one image and fades a hover frame in and out. The mouse
 * handlers and Update steer mHoverAlpha between 0 and 1, and Draw blends the hover rectangle over
 * the base one by that amount.
 */
#include "game/screens/VexilCheckbox.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/ButtonStyles.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Lumo {

VexilCheckbox::VexilCheckbox(Image* image, int id, CheckboxListener* listener)
    : Checkbox(image, image, id, listener)
{
    // A private copy of the shared font; without the shared font mFont stays null and Draw leaves
    // out the label.
    if (FONT_BUTTON != nullptr)
        mFont.reset(FONT_BUTTON->Clone());
}

// Defined here because the header only forward-declares Font, and unique_ptr needs the complete
// type to delete it.
VexilCheckbox::~VexilCheckbox() = default;

void VexilCheckbox::Update()
{
    Checkbox::Update();
    // With the default steps the fade in takes 5 updates and the fade out 13. While the button is
    // held with the mouse outside, neither branch applies and the alpha stands still.
    if (!mIsDown && !mIsOver) {
        if (mHoverAlpha > 0.0) {
            mHoverAlpha = mFadeOutStep <= 0.0 ? 0.0 : std::max(0.0, mHoverAlpha - mFadeOutStep);
            MarkDirty();
        }
    } else if (mIsOver) {
        if (mHoverAlpha < 1.0) {
            mHoverAlpha = std::min(1.0, mHoverAlpha + mFadeInStep);
            MarkDirty();
        }
    }
}

void VexilCheckbox::MouseEnter()
{
    if (mFadeInStep == 0.0)
        mHoverAlpha = 0.0;
    MarkDirty();
}

void VexilCheckbox::MouseLeave()
{
    if (mFadeOutStep == 0.0)
        mHoverAlpha = 0.0;
    else if (mFadeOutStep > 0.0 && mHoverAlpha == 0.0)
        mHoverAlpha = 1.0;
    MarkDirty();
}

void VexilCheckbox::MouseDown(int x, int y, int clickCount)
{
    // With mKeepChecked, a press on a checked box does not reach the base class, but the click
    // sound still plays.
    if (!(mKeepChecked && mChecked))
        Checkbox::MouseDown(x, y, clickCount);
    if (mClickSound != -1 && gLumoAppBase != nullptr)
        gLumoAppBase->PlaySample(mClickSound);
}

void VexilCheckbox::MouseUp(int x, int y, int clickCount)
{
    Checkbox::MouseUp(x, y, clickCount);
    MarkDirty();
}

void VexilCheckbox::Draw(Graphics* g)
{
    int style = 19;
    if (mLook == 1) {
        if (mChecked || (mIsDown && mIsOver))
            style = 22;
        else if (mIsOver || mIsDown)
            style = 21;
    } else if (mIsOver) {
        style = 20;
    }
    BuildPalette(style, mStyleAlphaFactor);

    const Rect& baseRect = mChecked ? mCheckedRect : mUncheckedRect;
    const Rect& hoverRect = mChecked ? mHoverCheckedRect : mHoverUncheckedRect;
    const bool hasHover = hoverRect.mWidth != 0;
    const Rect dest(0, 0, mWidth, mHeight);
    if (mUncheckedImage != nullptr) {
        // At an alpha of 0.4 the hover frame is drawn at 102 over the base frame; at 1 the base is
        // skipped. A hover rectangle of width 0 means there is no hover frame.
        if (mHoverAlpha > 0.0 && hasHover) {
            if (mHoverAlpha < 1.0)
                g->DrawImageNineSlice(dest, baseRect, mUncheckedImage);
            const bool tint = g->GetTintImages();
            g->SetTintImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(mHoverAlpha * 255)));
            g->DrawImageNineSlice(dest, hoverRect, mUncheckedImage);
            g->SetTintImages(tint);
        } else {
            g->DrawImageNineSlice(dest, mIsOver && hasHover ? hoverRect : baseRect, mUncheckedImage);
        }
    }

    if (mFont != nullptr && !mLabel.empty()) {
        // mLabelX is the left edge in look 0, but a shift from the centre in look 1.
        const int x = mLook == 1 ? (mWidth - mFont->MeasureString(mLabel)) / 2 + mLabelX : mLabelX;
        const int y = (mHeight - mFont->GetHeight()) / 2 + mFont->GetAscent() + mLabelYOffset;
        g->SetFont(mFont.get());
        g->SetColor(Color::White);
        g->DrawString(mLabel, x, y);
    }
}

} // namespace Lumo
