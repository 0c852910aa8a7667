/*
 * Draws one image in a colour that follows the mouse state. The mouse handlers let ButtonWidget
 * handle the event first and then mark the widget dirty, so that the next Draw shows the new
 * state.
 */
#include "game/screens/SimpleButton.h"

#include "app/LumoAppBase.h"
#include "game/data/ResourceBindings.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace Lumo {

SimpleButton::SimpleButton(Image* image, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mImage(image)
{
    mDoFinger = true;
}

SimpleButton::~SimpleButton() = default;

void SimpleButton::Draw(Graphics* g)
{
    if (mImage == nullptr)
        return;
    int x = (mWidth - mImage->GetWidth()) / 2;
    int y = (mHeight - mImage->GetHeight()) / 2;
    // The previous tint setting is put back after drawing, but the colour is not.
    const bool tint = g->GetTintImages();
    g->SetTintImages(true);
    // A press dragged off the button shows the normal colour. Hover and pressed colours start out
    // equal, so the one-pixel shift is what tells them apart.
    if (mIsDown && mIsOver) {
        g->SetColor(mPressedColor);
        ++x;
        ++y;
    } else if (mIsOver) {
        g->SetColor(mHoverColor);
    } else {
        g->SetColor(mNormalColor);
    }
    g->DrawImage(mImage, x, y);
    g->SetTintImages(tint);
}

void SimpleButton::MouseEnter()
{
    ButtonWidget::MouseEnter();
    MarkDirty();
}

void SimpleButton::MouseLeave()
{
    ButtonWidget::MouseLeave();
    MarkDirty();
}

void SimpleButton::MouseDown(int x, int y, int clickCount)
{
    ButtonWidget::MouseDown(x, y, clickCount);
    if (gLumoAppBase != nullptr && SOUND_BUTTON1 != -1)
        gLumoAppBase->PlaySample(SOUND_BUTTON1);
    MarkDirty();
}

void SimpleButton::MouseUp(int x, int y)
{
    ButtonWidget::MouseUp(x, y);
    MarkDirty();
}

} // namespace Lumo
