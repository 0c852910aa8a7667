/*
 * Draws a push button in its current state and passes mouse events on to a ButtonListener. Draw
 * chooses between pictures and a plain bevel from the pressed, hover and disabled flags, while
 * mOverAlpha carries the strength of the hover picture from 0 to 1. MouseEnter and MouseLeave set
 * that value up for a fade, and Update then moves it by one step per call and asks for a redraw.
 */
#include "widgets/ButtonWidget.h"

#include <algorithm>

#include "app/LumoAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/SysFont.h"
#include "widgets/ButtonListener.h"
#include "widgets/WidgetManager.h"

namespace Lumo {

namespace {

constexpr char kDefaultFontFace[] = "Arial Unicode MS";
constexpr int kDefaultFontPoints = 10;

// Fade steps are decimal fractions; accumulated in doubles they stop a hair short of 1.
constexpr double kFadeEpsilon = 1e-9;

} // namespace

ButtonWidget::ButtonWidget(int id, ButtonListener* listener) : mId(id), mListener(listener)
{
    mHasAlpha = true;
    // The rows follow the COLOR_ indices in the header. Both label colours start out black, so by
    // default hovering does not recolour the label.
    static const int kColors[][3] = {{0, 0, 0},       {0, 0, 0},       {0, 0, 0},
                                     {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};
    SetColors(kColors, 6);
}

// Defined here because the header only forward-declares Font, and destroying the unique_ptr needs
// the complete type.
ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::EnsureDefaultFont(int pointSize, int charSet)
{
    // A font that is already set is kept. An empty label gets none, and Draw then skips measuring
    // and drawing text.
    if (mFont != nullptr || mLabel.empty())
        return;
    // A button that has not joined a manager falls back on the global application.
    LumoAppBase* app = mManager != nullptr ? mManager->mApp : gLumoAppBase;
    mFont = std::make_unique<SysFont>(app, kDefaultFontFace, pointSize, charSet);
}

bool ButtonWidget::IsButtonDown()
{
    // Dragging off a held button makes it look released, and coming back presses it again, because
    // mIsDown alone is not enough.
    return mIsDown && mIsOver && !mDisabled;
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& rect, int x, int y)
{
    // A zero-width rectangle means the whole image. Otherwise the rectangle is cut from
    // mButtonImage when there is one, and the image passed in serves as the sheet only without it.
    if (rect.mWidth == 0) {
        if (image != nullptr)
            g->DrawImage(image, x, y);
        return;
    }
    Image* sheet = mButtonImage != nullptr ? mButtonImage : image;
    if (sheet != nullptr)
        g->DrawImage(sheet, x, y, rect);
}

void ButtonWidget::DrawFadedOver(Graphics* g, Image* image, const Rect& normalRect, const Rect& overRect,
                                 bool hasNormal, bool nineSlice)
{
    const Rect dest(0, 0, mWidth, mHeight);
    // At full strength the normal picture is left out. Below that it goes first, so that the hover
    // picture blends over it; a strength of 0.5 gives an alpha of 127.
    if (hasNormal && mOverAlpha < 1.0) {
        if (nineSlice)
            g->DrawImageNineSlice(dest, normalRect, image);
        else
            DrawButtonImage(g, mButtonImage, normalRect, 0, 0);
    }
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, static_cast<int>(mOverAlpha * 255)));
    if (nineSlice)
        g->DrawImageNineSlice(dest, overRect, image);
    else
        DrawButtonImage(g, mOverImage, overRect, 0, 0);
    // Tinting must be off again before the caller draws anything else with this Graphics.
    g->SetTintImages(false);
}

void ButtonWidget::Draw(Graphics* g)
{
    if (mBtnNoDraw)
        return;
    EnsureDefaultFont(kDefaultFontPoints, SysFont::ANSI_CHARSET);
    // An inverted button swaps its looks: pressed at rest and released while held.
    const bool pressed = IsButtonDown() != mInverted;

    int labelX = 0;
    int labelY = 0;
    if (mFont != nullptr) {
        const int labelWidth = mFont->MeasureString(mLabel);
        // 0 centres the label and 1 aligns it right; other values leave it at the left edge.
        if (mLabelJustify == 0)
            labelX = (mWidth - labelWidth) / 2;
        else if (mLabelJustify == 1)
            labelX = mWidth - labelWidth;
        const int ascent = mFont->GetAscent();
        // With an ascent of 12 and a height of 30 this gives (12 + 30 - 2 - 1) / 2 = 19.
        labelY = (ascent + mHeight - ascent / 6 - 1) / 2;
        g->SetFont(mFont.get());
    }

    Color labelColor = GetColor(mIsOver ? COLOR_LABEL_HILITE : COLOR_LABEL);
    // An over or disabled picture alone does not turn off the bevel; a normal or down image is
    // needed.
    if (mButtonImage != nullptr || mDownImage != nullptr) {
        if (pressed) {
            // Without a down picture, the hover or normal one is drawn a pixel lower and to the
            // right to suggest the press.
            if (HasDownPicture())
                DrawButtonImage(g, mDownImage, mDownRect, 0, 0);
            else if (HasOverPicture())
                DrawButtonImage(g, mOverImage, mOverRect, 1, 1);
            else if (HasNormalPicture())
                DrawButtonImage(g, mButtonImage, mNormalRect, 1, 1);
            labelColor = GetColor(COLOR_LABEL_HILITE);
            labelX++;
            labelY++;
        } else if (mDisabled && HasDisabledPicture()) {
            DrawButtonImage(g, mDisabledImage, mDisabledRect, 0, 0);
        } else if (mOverAlpha > 0.0 && HasOverPicture()) {
            DrawFadedOver(g, nullptr, mNormalRect, mOverRect, HasNormalPicture(), false);
        } else if ((mIsOver || mIsDown) && HasOverPicture()) {
            DrawButtonImage(g, mOverImage, mOverRect, 0, 0);
        } else if (HasNormalPicture()) {
            DrawButtonImage(g, mButtonImage, mNormalRect, 0, 0);
        }
    } else {
        const int w = mWidth;
        const int h = mHeight;
        if (!mFrameNoDraw) {
            g->SetColor(GetColor(COLOR_BKG));
            g->FillRect(0, 0, w, h);
        }
        // The bevel: light top-left and dark bottom-right at rest, the other way round when pressed.
        const Color& topLeft = GetColor(pressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE);
        const Color& bottomRight = GetColor(pressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE);
        if (!mFrameNoDraw) {
            g->SetColor(topLeft);
            // Top and left stop one pixel short, leaving the shared corners to the other colour.
            // At a width of 100 the top line covers x 0 to 98, and the right edge owns column 99.
            g->FillRect(0, 0, w - 1, 1);
            g->FillRect(0, 0, 1, h - 1);
            g->SetColor(bottomRight);
            g->FillRect(0, h - 1, w, 1);
            g->FillRect(w - 1, 0, 1, h);
            g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
            if (pressed) {
                g->FillRect(1, 1, w - 3, 1);
                g->FillRect(1, 1, 1, h - 3);
            } else {
                g->FillRect(1, h - 2, w - 2, 1);
                g->FillRect(w - 2, 1, 1, h - 2);
            }
        }
        if (pressed) {
            labelX++;
            labelY++;
        }
    }

    if (mFont != nullptr) {
        g->SetColor(labelColor);
        g->DrawString(mLabel, labelX, labelY);
    }
}

void ButtonWidget::MarkDirtyOnHoverChange()
{
    // The redraw is skipped when hovering cannot alter the look. A held button counts, since
    // leaving it changes its pressed state.
    if (mIsDown || HasOverPicture() || GetColor(COLOR_LABEL) != GetColor(COLOR_LABEL_HILITE))
        MarkDirty();
}

void ButtonWidget::MouseEnter()
{
    // With no fade-in, Update would never raise a strength left over from a fade-out, so it is
    // cleared and Draw shows the hover picture outright.
    if (mOverAlphaFadeInSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    MarkDirtyOnHoverChange();
    if (mListener != nullptr)
        mListener->ButtonMouseEnter(mId);
}

void ButtonWidget::MouseLeave()
{
    // With no fade-out the hover picture goes at once. With one, a strength of 0 means the picture
    // was shown without fading in, so it starts from 1; a partial value such as 0.4 fades on from
    // where it is.
    if (mOverAlphaFadeOutSpeed == 0.0 && mOverAlpha > 0.0)
        mOverAlpha = 0.0;
    else if (mOverAlphaFadeOutSpeed > 0.0 && mOverAlpha == 0.0)
        mOverAlpha = 1.0;
    MarkDirtyOnHoverChange();
    if (mListener != nullptr)
        mListener->ButtonMouseLeave(mId);
}

void ButtonWidget::MouseMove(int x, int y)
{
    if (mListener != nullptr)
        mListener->ButtonMouseMove(mId, x, y);
}

void ButtonWidget::MouseDown(int, int, int, int clickCount)
{
    // The two-argument ButtonPressed forwards to the one-argument form by default, so a listener
    // may override either.
    if (mListener != nullptr)
        mListener->ButtonPressed(mId, clickCount);
    MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int)
{
    // Only a release over the button, while the window has the focus, is a click.
    if (mIsOver && mManager != nullptr && mManager->mHasFocus && mListener != nullptr)
        mListener->ButtonReleased(mId);
    MarkDirty();
}

void ButtonWidget::Update()
{
    Widget::Update();
    if (mIsDown && mIsOver && mListener != nullptr)
        mListener->ButtonHeldTick(mId);
    // While the button is held with the pointer outside, the fade stands still.
    if (mIsDown && !mIsOver)
        return;
    if (!mIsDown && !mIsOver) {
        if (mOverAlpha > 0.0) {
            mOverAlpha =
                mOverAlphaFadeOutSpeed == 0.0 ? 0.0 : std::max(0.0, mOverAlpha - mOverAlphaFadeOutSpeed);
            if (mOverAlpha < kFadeEpsilon)
                mOverAlpha = 0.0;
            MarkDirty();
        }
        return;
    }
    if (mOverAlphaFadeInSpeed > 0.0 && mOverAlpha < 1.0) {
        mOverAlpha = std::min(1.0, mOverAlpha + mOverAlphaFadeInSpeed);
        // Ten steps of 0.1 add up to slightly less than 1. Snapping to 1 ends the fade there
        // instead of costing one more step and redraw.
        if (mOverAlpha > 1.0 - kFadeEpsilon)
            mOverAlpha = 1.0;
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool disabled)
{
    Widget::SetDisabled(disabled);
    if (HasDisabledPicture())
        MarkDirty();
}

void ButtonWidget::SetFont(Font* font)
{
    // The button owns a clone, so the caller keeps its font. Null drops the current one, and the
    // next Draw of a labelled button creates the default.
    mFont.reset(font != nullptr ? font->Clone() : nullptr);
}

} // namespace Lumo
