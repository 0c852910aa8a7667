/*
 * Draws a button's label as centred text with an underline, and repaints fully when the mouse
 * enters or leaves so that the hover colour follows.
 */
#include "widgets/HyperlinkWidget.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"

namespace Lumo {

HyperlinkWidget::HyperlinkWidget(ButtonListener* listener) : ButtonWidget(0, listener)
{
    mDoFinger = true;
}

void HyperlinkWidget::Draw(Graphics* g)
{
    EnsureDefaultFont(10, SysFont::ANSI_CHARSET);
    if (mFont == nullptr)
        return;
    const int labelWidth = mFont->MeasureString(mLabel);
    const int x = (mWidth - labelWidth) / 2;
    const int y = (mFont->GetAscent() + mHeight) / 2 - 1;
    g->SetFont(mFont.get());
    g->SetColor(mIsOver ? mOverColor : mColor);
    g->DrawString(mLabel, x, y);
    // One-pixel rows stack downwards from mUnderlineOffset below the baseline; a size of 0 draws
    // none.
    for (int i = 0; i < mUnderlineSize; i++)
        g->FillRect(x, y + mUnderlineOffset + i, labelWidth, 1);
}

void HyperlinkWidget::MouseEnter()
{
    ButtonWidget::MouseEnter();
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave()
{
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}

} // namespace Lumo
