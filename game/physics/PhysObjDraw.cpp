/*
 * Draws what level objects have in common: the editor's path, outline and handle squares, the
 * peg's overlay, and the object's image, whole or in part. Both image methods work out a top-left
 * corner from the object's point and the image offset, then DrawPlaced chooses the drawing call by
 * angle and sub-pixel wish. No colour is set here, so the outline and handles take the one that
 * Graphics holds.
 */
#include <algorithm>

#include "foundation/Transform2D.h"
#include "game/physics/Mover.h"
#include "game/physics/PegInfo.h"
#include "game/physics/PhysObj.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"

namespace Lumo {

void PhysObj::DrawMoverPath(Graphics& g)
{
    if (Mover* mover = mMover.Get())
        mover->DrawPath(g);
}

void PhysObj::DrawEditOutline(Graphics& g)
{
    // The size is cut from the float difference, not from the cut corners: 10.6 to 20.4 gives a
    // start of 10 and a width of 9.
    g.DrawRect(TruncateToInt32(mLeft), TruncateToInt32(mTop), TruncateToInt32(mRight - mLeft),
               TruncateToInt32(mBottom - mTop));
}

void PhysObj::DrawPegInfo(Graphics& g)
{
    if (PegInfo* peg = mPeg.Get())
        peg->DrawOverlay(g, this);
}

void PhysObj::DrawHandleSquare(Graphics& g, float x, float y)
{
    g.FillRect(TruncateToInt32(x) - 1, TruncateToInt32(y) - 1, 3, 3);
}

namespace {

// The image (or a part of it) at its top-left corner, turned about a centre given relative to the image.
void DrawPlaced(Graphics& g, Image* image, const Rect& src, float left, float top, float angle, float cx,
                float cy, bool subPixel)
{
    // A turned image is placed with float coordinates whatever subPixel says; whole-pixel
    // placement needs both a zero angle and subPixel off.
    if (angle != 0.0f)
        g.DrawImageRotatedF(image, left, top, angle, cx, cy, &src);
    else if (subPixel)
        g.DrawImageF(image, left, top, src);
    else
        g.DrawImage(image, TruncateToInt32(left), TruncateToInt32(top), src);
}

} // namespace

void PhysObj::DrawImageAt(Graphics& g, Image* image, float x, float y, float extraRot, bool mirrored,
                          bool subPixel)
{
    if (!image)
        return;
    const float w = static_cast<float>(image->GetWidth());
    const float h = static_cast<float>(image->GetHeight());
    const float left = x + mImageDx - w / 2.0f;
    const float top = y + mImageDy - h / 2.0f;
    if (mirrored) {
        // The mirrored calls are given no angle, so neither mImageRot nor extraRot has an effect
        // here.
        if (subPixel && g.mIs3D) {
            Transform2D flip;
            flip.Scale(-1.0f, 1.0f);
            g.DrawImageWithTransformF(image, flip, left + w / 2.0f, top + h / 2.0f);
        } else {
            g.DrawImageMirrored(image, TruncateToInt32(left), TruncateToInt32(top));
        }
        return;
    }
    // The pivot takes the image offset back out, so the image turns about (x, y) and not about its
    // own middle. With x = 100, an offset of 10 and a width of 40, left is 90 and the pivot 10,
    // which is 100 again.
    DrawPlaced(g, image, Rect(0, 0, image->GetWidth(), image->GetHeight()), left, top, mImageRot + extraRot,
               w / 2.0f - mImageDx, h / 2.0f - mImageDy, subPixel);
}

void PhysObj::DrawImagePart(Graphics& g, int32_t mode, float x, float y, float extraRot, bool subPixel,
                            float f)
{
    Image* image = mLoadedImage;
    if (!image)
        return;
    f = std::clamp(f, 0.0f, 1.0f);
    // Without the 0x100 bit the fraction runs the other way: 0.25 shows three quarters of the
    // image.
    if ((mode & 0x100) == 0)
        f = 1.0f - f;
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    const int t = TruncateToInt32(static_cast<float>(w) * f);
    const int u = TruncateToInt32(static_cast<float>(h) * f);
    Rect src(0, 0, t, h);
    float left = x + mImageDx - static_cast<float>(w) / 2.0f;
    float top = y + mImageDy - static_cast<float>(h) / 2.0f;
    // Take w = 40 and t = 10. Mode 2 shows columns 30 to 39 in their own place, mode 3 draws those
    // same columns at the left edge, mode 4 draws columns 0 to 9 at the right edge, and mode 5
    // shows 15 to 24 in place. Modes 6 and 7 do with rows, from the bottom, what 2 and 4 do with
    // columns.
    switch (mode & 0xFF) {
    case 2:
        src.mX = w - t;
        left += static_cast<float>(w - t);
        break;
    case 3:
        src.mX = w - t;
        break;
    case 4:
        left += static_cast<float>(w - t);
        break;
    case 5:
        src.mX = (w - t) / 2;
        left += static_cast<float>((w - t) / 2);
        break;
    case 6:
        src = Rect(0, h - u, w, u);
        top += static_cast<float>(h - u);
        break;
    case 7:
        src = Rect(0, 0, w, u);
        top += static_cast<float>(h - u);
        break;
    case 8:
        src = Rect(0, 0, w, h);
        break;
    default:
        break;
    }
    DrawPlaced(g, image, src, left, top, mImageRot + extraRot, static_cast<float>(w) / 2.0f - mImageDx,
               static_cast<float>(h) / 2.0f - mImageDy, subPixel);
}

} // namespace Lumo
