/*
 * Draws a dialog's button by stretching a nine-slice picture over its bounds, with the label
 * centred on top. Without a component picture it hands the drawing to ButtonWidget; the listener
 * calls and the hover fade come from that class in both cases.
 */
#include "widgets/DialogButton.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Lumo {

namespace {

constexpr int kDialogFontPoints = 12;
constexpr int kDefaultCharSet = 1;

} // namespace

DialogButton::DialogButton(Image* componentImage, int id, ButtonListener* listener)
    : ButtonWidget(id, listener), mComponentImage(componentImage)
{
    static const int kColors[][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                     {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColors(kColors, 6);
    mDoFinger = true;
}

void DialogButton::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    if (mComponentImage == nullptr) {
        ButtonWidget::Draw(g);
        return;
    }
    EnsureDefaultFont(kDialogFontPoints, kDefaultCharSet);
    const bool down = IsButtonDown();
    const Rect dest(0, 0, mWidth, mHeight);

    // Rectangles select one part of the picture per state. Without them the whole picture serves
    // every state.
    if (mNormalRect.mWidth != 0) {
        if (mDisabled && mDisabledRect.mWidth > 0 && mDisabledRect.mHeight > 0)
            g->DrawImageNineSlice(dest, mDisabledRect, mComponentImage);
        else if (down)
            g->DrawImageNineSlice(dest, mDownRect, mComponentImage);
        else if (mOverAlpha > 0.0)
            DrawFadedOver(g, mComponentImage, mNormalRect, mOverRect, true, true);
        else
            g->DrawImageNineSlice(dest, mIsOver ? mOverRect : mNormalRect, mComponentImage);
        // Moved after the picture is drawn, so just the label shifts. The branch below moves
        // first, so picture and label shift together.
        if (down)
            g->Translate(mTranslateX, mTranslateY);
    } else {
        if (down)
            g->Translate(mTranslateX, mTranslateY);
        g->DrawImageNineSlice(dest, mComponentImage);
    }

    if (mFont != nullptr) {
        g->SetFont(mFont.get());
        g->SetColor(GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
        const int ascent = mFont->GetAscent();
        const int x = (mWidth - mFont->MeasureString(mLabel)) / 2 + mTextOffsetX;
        // An ascent of 12, a height of 24 and a padding of 2 give (12 + 24 - 2 - 2 - 1) / 2 = 15
        // before the offset.
        const int y = mTextOffsetY + (ascent + mHeight - ascent / 6 - mFont->GetAscentPadding() - 1) / 2;
        g->DrawString(mLabel, x, y);
    }
    // Undoes the shift, which would otherwise carry over to later drawing with this Graphics.
    if (down)
        g->Translate(-mTranslateX, -mTranslateY);
}

} // namespace Lumo
