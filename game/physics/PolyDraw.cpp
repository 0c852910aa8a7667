/*
 * Paints a polygonal object as flat colours when it has no image or the editor's plain view is on,
 * and otherwise as one placed image or as tiles across its rectangle. The plain path reads the
 * edges in field coordinates, so it brings them up to date with ApplyTransform first, while a
 * single image is placed by mPos and mDrawRotation. Tint and draw mode stay set in Graphics
 * between calls, so the image paths return them to normal after use.
 */
#include <algorithm>

#include "foundation/Color.h"
#include "game/physics/GameHost.h"
#include "game/physics/Poly.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

namespace {
// Flippers low on the field turn pale while fever lights the buckets behind them.
constexpr float FEVER_FLIPPER_Y = 530.0f;
constexpr int MAX_FILL_POINTS = 100;
} // namespace

bool Poly::UsesSubPixel(const Graphics& g) const
{
    return !(mBackground || (!g.mIs3D && !mSubPixel));
}

void Poly::DrawPlain(Graphics& g, uint32_t fillColor, uint32_t outlineColor)
{
    ApplyTransform();
    if (fillColor != 0) {
        g.SetColor(Color(fillColor, 255));
        int x, y, w, h;
        if (mIsRectangle && GetRectBounds(x, y, w, h)) {
            g.FillRect(x, y, w, h);
        } else {
            IntPoint points[MAX_FILL_POINTS];
            // The cap keeps the loop inside the fixed array: with 130 edges, only the first 100
            // start points reach the fill.
            const int n = static_cast<int>(std::min<size_t>(mEdges.size(), MAX_FILL_POINTS));
            for (int i = 0; i < n; i++) {
                points[i].mX = TruncateToInt32(mEdges[static_cast<size_t>(i)]->mX1);
                points[i].mY = TruncateToInt32(mEdges[static_cast<size_t>(i)]->mY1);
            }
            if (n >= 3)
                g.FillPolygon(points, n, mConvex);
        }
    }
    if (outlineColor != 0) {
        g.SetColor(Color(outlineColor, 255));
        for (const RefPtr<Line>& e : mEdges)
            g.DrawLine(TruncateToInt32(e->mX1), TruncateToInt32(e->mY1), TruncateToInt32(e->mX2),
                       TruncateToInt32(e->mY2));
    }
}

void Poly::Draw(Graphics& g)
{
    MemoryImage* image = mLoadedImage;
    if (!image || gEditorViewMode == EDITOR_VIEW_PLAIN) {
        DrawPlain(g, mSolidColor, mOutlineColor);
        return;
    }
    int rx, ry, rw, rh;
    if (mImageTile && mIsRectangle && GetRectBounds(rx, ry, rw, rh)) {
        const int iw = image->GetWidth();
        const int ih = image->GetHeight();
        // A zero image size would keep the loops from advancing. Tiles at the right and bottom are
        // cut to fit: an area 70 wide with an image 32 wide gets widths 32, 32 and 6.
        if (iw > 0 && ih > 0)
            for (int y = ry; y < ry + rh; y += ih)
                for (int x = rx; x < rx + rw; x += iw)
                    g.DrawImage(image, x, y,
                                Rect(0, 0, std::min(iw, rx + rw - x), std::min(ih, ry + rh - y)));
    } else {
        const bool subPixel = UsesSubPixel(g);
        // The casts keep the fraction from being cut to a whole number: 5 steps of 20 pass 0.25.
        if (mFadeSteps > 0 && mGrowType != 0) {
            DrawImagePart(g, mGrowType, mPos.x, mPos.y, mDrawRotation, subPixel,
                          static_cast<float>(mFadeSteps) / static_cast<float>(FADE_STEPS));
        } else {
            const float halfHeight = static_cast<float>(image->GetHeight()) / 2.0f;
            if (mId == "flipper" && GetGameHost().IsFeverOn() && halfHeight + mPos.y >= FEVER_FLIPPER_Y) {
                g.SetTintImages(true);
                g.SetColor(Color(255, 255, 255, 100));
            }
            DrawImageAt(g, image, mPos.x, mPos.y, mDrawRotation, mImageMirror, subPixel);
            g.SetTintImages(false);
            g.SetColor(Color(255, 255, 255));
            // Blinks in blocks of 20 steps: 40 to 59 draw the extra additive pass, 20 to 39 skip
            // it, and 1 to 19 draw it again.
            if (mFlashSteps > 0 && (mFlashSteps / 20) % 2 == 0) {
                g.SetTintImages(true);
                g.SetColor(Color(0x808080, 255));
                g.SetDrawMode(DRAWMODE_ADDITIVE);
                DrawImageAt(g, image, mPos.x, mPos.y, mDrawRotation, mImageMirror, subPixel);
                g.SetDrawMode(DRAWMODE_NORMAL);
                g.SetTintImages(false);
                g.SetColor(Color(255, 255, 255));
            }
        }
    }
    if (gEditorViewMode == EDITOR_VIEW_OUTLINE)
        DrawPlain(g, 0, 0xFFFFFF);
}

void Poly::DrawBack(Graphics& g)
{
    // The shadow is the object's own image tinted black, shifted 3 left and 3 down.
    if (!mDrawShadow || !mPeg || !mLoadedImage || gEditorViewMode == EDITOR_VIEW_PLAIN || !g.mIs3D)
        return;
    g.SetTintImages(true);
    g.SetColor(Color(0, 0, 0, 255));
    DrawImageAt(g, mLoadedImage, mPos.x - 3.0f, mPos.y + 3.0f, mDrawRotation, mImageMirror, true);
    g.SetTintImages(false);
    g.SetColor(Color(255, 255, 255));
}

} // namespace Lumo
