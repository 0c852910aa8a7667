/*
 * Paints a hole around its centre, either as a plain shape with its score or as its loaded image.
 * A fever hole also gets bucket and label images behind that image and, while it is entered, a
 * glow on top. Draw chooses between these looks and hands the plain one to DrawShape, which
 * finishes with DrawScore. Blinking and glow both follow the entered countdown, which drawing
 * reads but does not change. Shapes leave the current colour changed, while DrawScore puts the
 * font back.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/Color.h"
#include "game/data/ResourceBindings.h"
#include "game/physics/GameHost.h"
#include "game/physics/Hole.h"
#include "graphics/DrawShadowed.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {

// A filled ellipse in the current colour, as a polygon fine enough for bucket sizes.
void FillEllipseShape(Graphics& g, int cx, int cy, float rx, float ry)
{
    constexpr int SEGMENTS = 32;
    IntPoint points[SEGMENTS];
    for (int i = 0; i < SEGMENTS; i++) {
        // The loop stops one step short of a full turn, at 348.75 degrees, because a point at 360
        // would repeat the first.
        const double a = 6.283185307179586 * i / SEGMENTS;
        // The offset is rounded before the centre is added, so the outline keeps its shape
        // wherever the hole stands.
        points[i].mX = cx + static_cast<int>(std::lround(rx * std::cos(a)));
        points[i].mY = cy + static_cast<int>(std::lround(ry * std::sin(a)));
    }
    g.FillPolygon(points, SEGMENTS, true);
}

} // namespace

void Hole::DrawShape(Graphics& g, uint32_t outlineColor, uint32_t fillColor, bool fill)
{
    // A blinking hole swaps its colours.
    if (IsBlinking())
        std::swap(outlineColor, fillColor);
    const int cx = static_cast<int>(mCentre.x);
    const int cy = static_cast<int>(mCentre.y);
    // The ellipse is painted from the outside in, each layer covering the middle of the one
    // before. A width of 100 gives half widths of 51, 50 and 47, which leaves a thin black rim and
    // a ring 3 wide.
    if (mCircular) {
        const float hw = static_cast<float>(mWidth) / 2.0f;
        const float hh = static_cast<float>(mHeight) / 2.0f;
        g.SetColor(Color(0, 0, 0));
        FillEllipseShape(g, cx, cy, hw + 1.0f, hh + 1.0f);
        g.SetColor(Color(outlineColor, 255));
        FillEllipseShape(g, cx, cy, hw, hh);
        g.SetColor(Color(fillColor, 255));
        if (fill)
            FillEllipseShape(g, cx, cy, hw - 3.0f, hh - 3.0f);
    } else {
        const int left = cx - mWidth / 2;
        const int top = cy - mHeight / 2;
        g.SetColor(Color(fillColor, 255));
        if (fill)
            g.FillRect(left, top, mWidth, mHeight);
        g.SetColor(Color(outlineColor, 255));
        // Each ring moves in by one and shrinks by two, so a width of 100 gives nested rings of
        // 100, 98 and 96.
        for (int i = 0; i < 3; i++)
            g.DrawRect(left + i, top + i, mWidth - 2 * i, mHeight - 2 * i);
        g.SetColor(Color(0, 0, 0));
        g.DrawRect(left - 1, top - 1, mWidth + 2, mHeight + 2);
    }
    DrawScore(g, outlineColor);
}

void Hole::DrawScore(Graphics& g, uint32_t color)
{
    Font* font = FONT_PLAIN;
    if (mScore < 1 || !font)
        return;
    const std::string text = std::to_string(mScore);
    Font* old = g.GetFont();
    g.SetFont(font);
    g.SetColor(Color(color, 255));
    const int x = static_cast<int>(mCentre.x) - g.MeasureString(text) / 2;
    // Half the height above the centre is the top of the line, and the ascent leads from there to
    // the baseline. With height 20 and ascent 15 the text sits 5 below the centre.
    const int y = static_cast<int>(mCentre.y) + font->GetAscent() - font->GetHeight() / 2;
    DrawShadowed(&g, text, x, y, 0x000000, 2);
    g.SetFont(old);
}

namespace {

// The first number shifts the bucket and its label together, the second shifts the label alone;
// negative values move up.
struct BucketLook
{
    Image* bucket;
    Image* label;
    int a;
    int b;
};

// The score is matched exactly. At 50000 the doubled flag also matters: it picks the other bucket
// image and lifts the label by 7 instead of 5.
BucketLook FeverBucketLook(int32_t score, bool doubled)
{
    switch (score) {
    case 5000:
        return {IMAGE_BBUCKET, IMAGE_BONUS5000, 0, 0};
    case 10000:
        return {IMAGE_BBUCKET, IMAGE_BONUS10000, 0, 0};
    case 25000:
        return {IMAGE_GBUCKET, IMAGE_BONUS25000, -7, -5};
    case 50000:
        return {doubled ? IMAGE_RBUCKET : IMAGE_GBUCKET, IMAGE_BONUS50000, -7, doubled ? -7 : -5};
    case 100000:
        return {IMAGE_RBUCKET, IMAGE_BONUS100000, -10, -5};
    default:
        return {IMAGE_RBUCKET, IMAGE_BONUS10000, -10, -5};
    }
}

void DrawCellLeftTop(Graphics& g, Image* image, int column, int cx, int top)
{
    if (!image)
        return;
    // An image with a single column is drawn from column 0 even when a blink asks for column 1.
    column = std::min(column, image->mNumCols - 1);
    g.DrawImageCell(image, cx - image->GetWidth() / 2, top, column, 0);
}

} // namespace

void Hole::Draw(Graphics& g)
{
    if (!mLoadedImage || gEditorViewMode == EDITOR_VIEW_PLAIN) {
        DrawShape(g, mOutlineColor, mSolidColor);
        return;
    }
    const bool blink = IsBlinking();
    const bool fever = mSubId != 0 && mId == "fever";
    const int cx = static_cast<int>(mCentre.x);
    const int cy = static_cast<int>(mCentre.y);
    if (fever) {
        // The lift depends on the place of the bucket. For sub id 3 and score 25000 the bucket's
        // top is at cy - 57 and the label's at cy - 72.
        const int d = mSubId == 3 ? 25 : (mSubId >= 1 && mSubId <= 5 ? 20 : 0);
        const BucketLook look = FeverBucketLook(mScore, GetGameHost().AreBucketsDoubled());
        const int column = blink ? 1 : 0;
        DrawCellLeftTop(g, look.bucket, column, cx, cy - d - 25 + look.a);
        DrawCellLeftTop(g, look.label, column, cx, cy - d - 35 + look.a + look.b);
    }
    DrawImageAt(g, mLoadedImage, mCentre.x, mCentre.y + 2.0f, 0.0f, false, mSubPixel || g.mIs3D);
    if (gEditorViewMode == EDITOR_VIEW_OUTLINE)
        DrawShape(g, 0xFFFFFF, 0, false);
    // The glow stays for the whole countdown, while the blink column above alternates during it.
    if (fever && mEnteredCountdown > 0) {
        Image* glow = IMAGE_BONUSGLOW;
        if (mSubId == 1 || mSubId == 5)
            glow = IMAGE_BONUSGLOW_BLUE;
        else if (mSubId == 2 || mSubId == 4)
            glow = IMAGE_BONUSGLOW_GREEN;
        if (glow) {
            g.SetDrawMode(DRAWMODE_ADDITIVE);
            g.SetTintImages(true);
            g.SetColor(Color(255, 255, 255));
            g.DrawImage(glow, cx - glow->GetWidth() / 2, cy - 55);
            g.SetTintImages(false);
            g.SetDrawMode(DRAWMODE_NORMAL);
        }
    }
}

void Hole::DrawEditOutline(Graphics& g)
{
    // The frame stands 3 units outside the box on each side, hence the 6 added to both sizes. The
    // colour is whatever the caller has set.
    g.DrawRect(static_cast<int>(mLeft - 3.0f), static_cast<int>(mTop - 3.0f),
               static_cast<int>(mRight - mLeft + 6.0f), static_cast<int>(mBottom - mTop + 6.0f));
    if (PhysObj* target = mTarget.Get())
        g.DrawLine(static_cast<int>(mCentre.x), static_cast<int>(mCentre.y), static_cast<int>(target->GetX()),
                   static_cast<int>(target->GetY()));
}

} // namespace Lumo
