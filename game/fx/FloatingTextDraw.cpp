/*
 * Draws floating texts for the current tick, either line by line straight to the context or
 * through an image that is scaled and rotated about its centre. Draw works out the alpha and picks
 * the way: plain upright text goes to DrawDirect, other text goes through RenderToImage, which
 * runs the same DrawDirect on an off-screen image. That image stays with the text and serves later
 * draws until the text is set anew or reset. DrawDirect relies on line widths and a block size
 * measured beforehand.
 */
#include "foundation/Transform2D.h"
#include "game/data/ResourceBindings.h"
#include "game/fx/EffectDraw.h"
#include "game/fx/FloatingTextMgr.h"
#include "game/fx/GameResources.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Lumo {

// Fade-in wins where both fades apply. With mFadeIn 100, age 50 gives 50 * 255 / 100 = 127; with
// mEndTick 200 and mFadeOut 50, age 175 gives 255 - 127 = 128.
int FloatingText::Alpha() const
{
    // In 64 bits: ages and fades come from files.
    int64_t alpha = 255;
    // For the ages from 0 up that Draw lets through, this holds only with mFadeIn above 0, so the
    // division has a divisor.
    if (mAge < mFadeIn)
        alpha = int64_t{mAge} * 255 / mFadeIn;
    else if (mFadeOut != 0 && int64_t{mAge} > int64_t{mEndTick} - mFadeOut)
        alpha = 255 + (int64_t{mEndTick} - mFadeOut - mAge) * 255 / mFadeOut;
    return static_cast<int>(std::clamp<int64_t>(alpha, -1, 255));
}

void FloatingText::Draw(Graphics& g)
{
    if (mAge < 0)
        return;
    // Counting down from 59, the text shows for 30 ticks, hides for 29 and stays on once the count
    // is 0.
    if (mBlink != 0 && (mBlink / 30) % 2 == 0)
        return;
    int alpha = Alpha();
    if (alpha <= 0)
        return;
    if (mScale == 1.0f && mAngle == 0.0f && !mImage) {
        DrawDirect(g, std::min(alpha, 255));
        return;
    }
    if (!mImage)
        RenderToImage();
    // No image here means that RenderToImage refused the size; the text is then left out.
    if (!mImage)
        return;
    Transform2D t;
    if (mScale != 1.0f)
        t.Scale(mScale, mScale);
    if (mAngle != 0.0f && (g.mIs3D || mScale == 1.0f))
        t.RotateRad(mAngle);
    float cx = mX, cy = mY;
    const int halfW = mImage->GetWidth() / 2, halfH = mImage->GetHeight() / 2;
    // The image is placed by its centre, so an aligned edge moves by half the width: mX 200 and
    // width 100 give 250 for left alignment and 150 for right.
    cx += mHAlign == -1 ? halfW : (mHAlign == 1 ? -halfW : 0);
    cy += mVAlign == -1 ? halfH : (mVAlign == 1 ? -halfH : 0);
    EffectPaint paint(g, false, alpha < 255, Color(0xFFFFFF, std::min(alpha, 255)));
    DrawCentered(g, mImage.get(), t, cx, cy, false);
}

void FloatingText::DrawDirect(Graphics& g, int alpha)
{
    Font* font = gFont(mFontId);
    if (font == nullptr)
        return;
    Font* oldFont = g.GetFont();
    g.SetFont(font);
    const int ascent = font->GetAscent();
    const int spacing = font->GetLineSpacing();
    const int x = SaturateInt(mX);
    // With mVAlign 0, mY is the block's middle: mY 100, height 60 and ascent 20 give baseline 90,
    // so the block starts at 70.
    const int firstBaseline = SaturateInt(mY + ascent - (mVAlign == 0 ? mTextHeight / 2 : 0));
    const int left = mHAlign == 0 ? x - mTextWidth / 2 : (mHAlign == 1 ? x - mTextWidth : x);
    if (mBox && IMAGE_DLG_TEXTRECT != nullptr) {
        // The box fades along with the text but stays fainter: text alpha 255 gives 100, and 128
        // gives 50.
        EffectPaint paint(g, false, true, Color(0, 0, 0, alpha * 100 / 255));
        Rect box(left - 5 - 2, firstBaseline - 5 - ascent - 2, mTextWidth + 10 + 4, mTextHeight + 5 + 4);
        g.DrawImageNineSlice(box, IMAGE_DLG_TEXTRECT);
    }
    const uint32_t shadowRgb = static_cast<uint32_t>(mShadowColor) & 0xFFFFFF;
    Color lineColor(static_cast<uint32_t>(mColor) & 0xFFFFFF, alpha);
    int baseline = firstBaseline;
    for (size_t i = 0; i < mLines.size(); ++i) {
        const std::string& line = mLines[i];
        const int width = i < mLineWidths.size() ? mLineWidths[i] : 0;
        const int lx = mHAlign == 0 ? x - width / 2 : (mHAlign == 1 ? x - width : x);
        // Zero means no shadow. A black one needs something in the top byte, such as 0xFF000000,
        // which the mask above cuts to 0.
        if (mShadowColor != 0) {
            g.SetColor(Color(shadowRgb, alpha));
            if (mColorCodes)
                g.DrawTaggedString(line, lx + 2, baseline + 2, static_cast<int>(shadowRgb));
            else
                g.DrawString(line, lx + 2, baseline + 2);
        }
        g.SetColor(lineColor);
        if (mColorCodes) {
            g.DrawTaggedString(line, lx, baseline, mColor & 0xFFFFFF);
            // The colour in force at the line's end carries over to the next line.
            lineColor = g.GetColor();
            lineColor.mAlpha = alpha;
        } else {
            g.DrawString(line, lx, baseline);
        }
        baseline += spacing;
    }
    if (mMarker != 0)
        DrawMarker(g, left, firstBaseline - ascent, alpha);
    g.SetFont(oldFont);
}

void FloatingText::DrawMarker(Graphics& g, int left, int top, int alpha)
{
    EffectPaint paint(g, false, alpha < 255, Color(0xFFFFFF, alpha));
    Rect cell;
    if (mMarker == 1 && GetEffectCell(IMAGE_TIPARROW, 0, cell)) {
        g.DrawImage(IMAGE_TIPARROW, left - 30, top - 15, cell);
    } else if (mMarker == 2 && GetEffectCell(IMAGE_TIPARROW, 1, cell)) {
        g.DrawImage(IMAGE_TIPARROW, left - 30, top + mTextHeight - 15, cell);
    } else if (mMarker == 3 && IMAGE_CURSOR_POINTER != nullptr) {
        if (mHAlign == 0 && !mLines.empty() && !mLineWidths.empty())
            left = SaturateInt(mX) - mLineWidths[0] / 2;
        // The hand swings between the two offsets, starting at the first.
        double a = std::sin(mAge * 0.015 - std::numbers::pi / 2.0);
        // Offsets 10 and 50 give a span of 40 around 30, so sine values of -1 and 1 land on 10 and
        // 50.
        const int span = mMarkerToX - mMarkerFromX;
        int cx = left + SaturateInt(a * span * 0.5 + mMarkerFromX + span / 2);
        int cy = top + mMarkerY;
        g.DrawImage(IMAGE_CURSOR_POINTER, cx - IMAGE_CURSOR_POINTER->GetWidth() / 2,
                    cy - IMAGE_CURSOR_POINTER->GetHeight() / 2);
    }
}

void FloatingText::RenderToImage()
{
    mImage.reset();
    const int64_t w = static_cast<int64_t>(mTextWidth) + 5;
    int64_t h = static_cast<int64_t>(mTextHeight) + 5;
    // An even height has an exact middle: text height 60 gives 65, then 66, and the block is
    // centred on 33.
    h += h % 2;
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE)
        return;
    auto image = std::make_unique<MemoryImage>();
    image->Allocate(static_cast<int>(w), static_cast<int>(h));
    const int32_t blink = mBlink, fadeIn = mFadeIn, vAlign = mVAlign;
    const float angle = mAngle, scale = mScale, x = mX, y = mY;
    // DrawDirect and Alpha read the members, so these are set aside for the drawing and put back
    // below. Otherwise the fade-in and the screen position would go into the image, and Draw would
    // apply them once more.
    mBlink = mFadeIn = mVAlign = 0;
    mAngle = 0.0f;
    mScale = 1.0f;
    mY = static_cast<float>(h / 2);
    mX = static_cast<float>(mHAlign == 0 ? w / 2 : (mHAlign == 1 ? w : 0));
    {
        Graphics g(image.get());
        int alpha = Alpha();
        if (alpha > 0)
            DrawDirect(g, std::min(alpha, 255));
    }
    mBlink = blink;
    mFadeIn = fadeIn;
    mVAlign = vAlign;
    mAngle = angle;
    mScale = scale;
    mX = x;
    mY = y;
    mImage = std::move(image);
}

void FloatingTextMgr::Draw(Graphics& g, int layer)
{
    for (FloatingText& text : mTexts)
        if (text.mLayer == layer)
            text.Draw(g);
}

} // namespace Lumo
