/*
 * Draws images through the context, turning a call into one or more blits on mDestImage with the
 * tint and draw mode in force. The integer forms add the translation and truncate to whole pixels,
 * while the float forms keep the fraction. Positioned draws meet in DrawPlaced, which picks the
 * scaled, unclipped or clipped route; the scale set by SetScale acts only there, and stretched,
 * mirrored, rotated and matrix draws pass it by. DrawTransformed breaks a transform down to the
 * simplest of these draws, and the nine-slice and cell forms are built from the rectangle draws.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "display/DDImage.h"
#include "foundation/Matrix3.h"
#include "foundation/Transform2D.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "raster/TriVertex.h"

namespace Lumo {

namespace {

Rect WholeImage(const Image* image)
{
    return Rect(0, 0, image->GetWidth(), image->GetHeight());
}

// Positioned draws test only the right and bottom bounds of the source rectangle.
bool FitsRightAndBottom(const Image* image, const Rect& src)
{
    // Summed in 64 bits, so that a large offset plus a size cannot wrap round and seem to fit.
    return int64_t{src.mX} + src.mWidth <= image->GetWidth() &&
           int64_t{src.mY} + src.mHeight <= image->GetHeight();
}

} // namespace

// Inline in both positioned forms, so that the common draw makes one call, to the image.
[[gnu::always_inline]] inline void Graphics::DrawPlaced(Image* image, int dx, int dy, const Rect& srcRect)
{
    // The scale is tested first because the clip test below measures the unscaled source size,
    // which is not the area a scaled draw covers.
    if (!Unscaled()) {
        DrawScaled(image, dx, dy, srcRect);
        return;
    }
    // Most draws lie inside the clip and go to the image as they are.
    if (InsideClip(dx, dy, srcRect.mWidth, srcRect.mHeight)) {
        // A tinted or additive draw is never a copy: a plain memory image takes it past the copy's tests.
        if (mDrawMode != DRAWMODE_NORMAL || (mTintImages && !mColor.IsWhite()))
            if (MemoryImage* dest = mDestImage->AsMemoryImage(); dest && dest->HasPlainNotice()) {
                // In normal mode this point is reached only with a tint other than white, so
                // mColor is passed directly. Other modes may be untinted and have to go through
                // TintColor.
                if (mDrawMode == DRAWMODE_NORMAL)
                    dest->BlitTinted(image, dx, dy, srcRect, mColor);
                else
                    dest->BlitBlended(image, dx, dy, srcRect, TintColor(), mDrawMode);
                return;
            }
        mDestImage->Blit(image, dx, dy, srcRect, TintColor(), mDrawMode);
        return;
    }
    DrawClipped(image, dx, dy, srcRect);
}

// DrawPlaced is expanded inside this function, which keeps that code out of the short path in
// DrawImage.
[[gnu::noinline]] void Graphics::DrawWholePlaced(Image* image, int dx, int dy)
{
    DrawPlaced(image, dx, dy, WholeImage(image));
}

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (!image)
        return;
    int dx = TransX(x);
    int dy = TransY(y);
    // The commonest draw of all, a whole picture untinted and unscaled inside the clip, goes to a plain
    // memory image's own copy without building the general call; the image's other tests are its own.
    // Images of other types, the display's among them, keep their one call.
    if (Unscaled() && !mTintImages && mDrawMode == DRAWMODE_NORMAL &&
        InsideClip(dx, dy, image->GetWidth(), image->GetHeight()))
        if (MemoryImage* dest = mDestImage->AsMemoryImage(); dest && dest->HasPlainNotice()) {
            dest->BlitWhole(image, dx, dy);
            return;
        }
    DrawWholePlaced(image, dx, dy);
}

void Graphics::DrawImage(Image* image, int x, int y, const Rect& srcRect)
{
    // A source reaching past the right or bottom edge is refused whole rather than cut down.
    if (!image || !FitsRightAndBottom(image, srcRect))
        return;
    DrawPlaced(image, TransX(x), TransY(y), srcRect);
}

void Graphics::DrawScaled(Image* image, int dx, int dy, const Rect& srcRect)
{
    // Sizes round up and places round down, so a fraction never loses a covered pixel. With scale
    // 1.5 about origin 10, a source 5 wide at dx = 15 becomes ceil(7.5) = 8 wide at floor(7.5) +
    // 10 = 17. Both dx and the origin already contain the translation. Clipping is left to the
    // image, since cutting the scaled rectangle here would change the stretch.
    int w = static_cast<int>(std::ceil(static_cast<float>(srcRect.mWidth * mScaleX)));
    int h = static_cast<int>(std::ceil(static_cast<float>(srcRect.mHeight * mScaleY)));
    int sx = static_cast<int>(std::floor(static_cast<float>((dx - mScaleOrigX) * mScaleX)) + mScaleOrigX);
    int sy = static_cast<int>(std::floor(static_cast<float>((dy - mScaleOrigY) * mScaleY)) + mScaleOrigY);
    mDestImage->BlitStretched(image, Rect(sx, sy, w, h), srcRect, mClipRect, TintColor(), mDrawMode,
                              mQuickStretch);
}

void Graphics::DrawClipped(Image* image, int dx, int dy, const Rect& srcRect)
{
    Rect r = Rect(dx, dy, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    // Sources with no width or height also end here, because InsideClip turns them away.
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    // What the clip cuts from the left or top is skipped in the source as well. A piece 10 wide at
    // dx = -3 with a clip starting at 0 is drawn at 0, 7 wide, from the source's fourth column on.
    mDestImage->Blit(image, r.mX, r.mY,
                     Rect(srcRect.mX + r.mX - dx, srcRect.mY + r.mY - dy, r.mWidth, r.mHeight), TintColor(),
                     mDrawMode);
}

void Graphics::DrawImage(Image* image, int x, int y, int w, int h)
{
    if (!image)
        return;
    DrawImage(image, Rect(x, y, w, h), WholeImage(image));
}

void Graphics::DrawImage(Image* image, const Rect& destRect, const Rect& srcRect)
{
    if (!image)
        return;
    Rect dest(TransX(destRect.mX), TransY(destRect.mY), destRect.mWidth, destRect.mHeight);
    // The clip goes along uncut, so that the image can work out the stretch from the full
    // destination rectangle.
    mDestImage->BlitStretched(image, dest, srcRect, mClipRect, TintColor(), mDrawMode, mQuickStretch);
}

void Graphics::DrawImageRun(Image* image, const Rect* destRects, int count)
{
    if (!image)
        return;
    // Translated copies leave the caller's rectangles unchanged and need no heap memory. A count
    // of 70 goes out as 32, 32 and 6, in the caller's order; zero or less draws nothing.
    constexpr int CHUNK = 32;
    Rect placed[CHUNK];
    for (int first = 0; first < count; first += CHUNK) {
        const int n = std::min(CHUNK, count - first);
        for (int i = 0; i < n; ++i) {
            const Rect& r = destRects[first + i];
            placed[i] = Rect(TransX(r.mX), TransY(r.mY), r.mWidth, r.mHeight);
        }
        mDestImage->BlitStretchedRun(image, placed, n, WholeImage(image), mClipRect, TintColor(), mDrawMode,
                                     mQuickStretch);
    }
}

void Graphics::DrawImageF(Image* image, float x, float y)
{
    if (!image)
        return;
    DrawImageF(image, x, y, WholeImage(image));
}

void Graphics::DrawImageF(Image* image, float x, float y, const Rect& srcRect)
{
    if (!image || !IsDrawableCoordinate(x) || !IsDrawableCoordinate(y))
        return;
    // The fraction of the place is kept for the image to deal with, unlike in DrawImage, which
    // truncates it.
    mDestImage->BlitF(image, x + mTransX, y + mTransY, srcRect, mClipRect, TintColor(), mDrawMode);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, bool mirror)
{
    if (!image)
        return;
    DrawImageMirrored(image, x, y, WholeImage(image), mirror);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror)
{
    // Without mirroring this is an ordinary positioned draw, so the context's scale applies; the
    // mirrored path below ignores it.
    if (!mirror) {
        DrawImage(image, x, y, srcRect);
        return;
    }
    if (!image || !FitsRightAndBottom(image, srcRect))
        return;
    int dx = TransX(x);
    int dy = TransY(y);
    Rect r = Rect(dx, dy, srcRect.mWidth, srcRect.mHeight).Intersection(mClipRect);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    // The columns that land inside the clip come from the far side of the source once mirrored.
    Rect src(srcRect.mX + srcRect.mWidth - (r.mX - dx) - r.mWidth, srcRect.mY + (r.mY - dy), r.mWidth,
             r.mHeight);
    // For a source of columns 0 to 9 drawn at dx = -3 with a clip starting at 0, r is 7 wide and
    // the source begins at 10 - 3 - 7 = 0. Columns 0 to 6 remain, as columns 7 to 9 would have
    // landed left of the clip.
    mDestImage->BlitMirrored(image, r.mX, r.mY, src, TintColor(), mDrawMode);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, const Rect* srcRect)
{
    if (!image)
        return;
    // The default centre is half the size in whole pixels: a width of 5 turns about 2 here, but
    // about 2.5 in the float form.
    Rect src = srcRect ? *srcRect : WholeImage(image);
    DrawImageRotated(image, x, y, angle, src.mWidth / 2, src.mHeight / 2, srcRect);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, const Rect* srcRect)
{
    if (!image)
        return;
    Rect src = srcRect ? *srcRect : WholeImage(image);
    DrawImageRotatedF(image, x, y, angle, src.mWidth * 0.5f, src.mHeight * 0.5f, srcRect);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* srcRect)
{
    DrawImageRotatedF(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                      static_cast<float>(centerY), srcRect);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* srcRect)
{
    // The angle has no range limit, as it is not a place, but it must be finite.
    if (!image || !IsDrawableCoordinate(x) || !IsDrawableCoordinate(y) || !IsDrawableCoordinate(centerX) ||
        !IsDrawableCoordinate(centerY) || !std::isfinite(angle))
        return;
    Rect src = srcRect ? *srcRect : WholeImage(image);
    // The centre is measured from the source rectangle's corner, so only the place takes the
    // translation.
    mDestImage->BlitRotated(image, x + mTransX, y + mTransY, src, mClipRect, TintColor(), mDrawMode, angle,
                            centerX, centerY);
}

void Graphics::DrawImageWithMatrix(Image* image, const Matrix3& matrix, float x, float y)
{
    if (!image)
        return;
    DrawImageWithMatrix(image, matrix, WholeImage(image), x, y);
}

void Graphics::DrawImageWithMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y)
{
    if (!image || !IsDrawableCoordinate(x) || !IsDrawableCoordinate(y))
        return;
    // One entry that is not a number or is out of range drops the draw, before it can spoil the
    // corner positions computed from the matrix.
    for (const auto& row : matrix.m)
        for (float v : row)
            if (!IsDrawableCoordinate(v))
                return;
    mDestImage->BlitMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, TintColor(), mDrawMode,
                           srcRect, mSmoothFilter);
}

void Graphics::DrawImageWithMatrixRun(Image* image, const Rect& srcRect, MatrixSprite* sprites, int count)
{
    DrawMatrixRun(image, srcRect, nullptr, sprites, count);
}

void Graphics::DrawImageWithMatrixRun(Image* image, Rect* sources, MatrixSprite* sprites, int count)
{
    // A null array must stop here: DrawMatrixRun reads null as one shared source rectangle and
    // would use the placeholder passed beside it.
    if (sources != nullptr)
        DrawMatrixRun(image, Rect(), sources, sprites, count);
}

void Graphics::DrawMatrixRun(Image* image, const Rect& srcRect, Rect* sources, MatrixSprite* sprites, int count)
{
    if (!image)
        return;
    // The draws DrawImageWithMatrix would refuse drop out; the rest keep their order.
    int kept = 0;
    // Kept sprites slide down over refused ones. As kept never passes i, a write lands only on
    // entries already read: with the second of four refused, the third and fourth move to places 1
    // and 2, and three are drawn.
    for (int i = 0; i < count; ++i) {
        MatrixSprite& sprite = sprites[i];
        bool drawable = IsDrawableCoordinate(sprite.mX) && IsDrawableCoordinate(sprite.mY);
        for (const auto& row : sprite.mMatrix.m)
            for (float v : row)
                drawable = drawable && IsDrawableCoordinate(v);
        if (!drawable)
            continue;
        // This changes the caller's array, so drawing the same sprites again without setting their
        // places anew would add the translation twice.
        sprite.mX += mTransX;
        sprite.mY += mTransY;
        // Each sprite carries its own colour, so the tint switch is applied here and not through
        // TintColor.
        if (!mTintImages)
            sprite.mColor = Color::White;
        if (kept != i) {
            sprites[kept] = sprite;
            if (sources != nullptr)
                sources[kept] = sources[i];
        }
        ++kept;
    }
    // The image is called only when something is left, and gets sources null when srcRect serves
    // the whole run.
    if (kept > 0)
        mDestImage->BlitMatrixRun(image, sprites, kept, mClipRect, mDrawMode, srcRect, mSmoothFilter, sources);
}

bool Graphics::DrawsSubPixelByMatrix() const
{
    return IsScreenImage3D(mDestImage);
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform, float x, float y)
{
    if (!image)
        return;
    DrawTransformed(image, transform, WholeImage(image), x, y, false);
}

void Graphics::DrawImageWithTransformF(Image* image, const Transform2D& transform, float x, float y)
{
    if (!image)
        return;
    DrawTransformed(image, transform, WholeImage(image), x, y, true);
}

void Graphics::DrawImageWithTransform(Image* image, const Transform2D& transform, const Rect& srcRect,
                                      float x, float y)
{
    DrawTransformed(image, transform, srcRect, x, y, false);
}

void Graphics::DrawImageWithTransformF(Image* image, const Transform2D& transform, const Rect& srcRect,
                                       float x, float y)
{
    DrawTransformed(image, transform, srcRect, x, y, true);
}

// Simple transforms take the cheaper blits; the matrix is the fallback.
void Graphics::DrawTransformed(Image* image, const Transform2D& transform, const Rect& src, float x, float y,
                               bool subPixel)
{
    if (!image || !IsDrawableCoordinate(x) || !IsDrawableCoordinate(y))
        return;
    if (transform.IsComplex() || (subPixel && DrawsSubPixelByMatrix())) {
        // Working on a copy keeps the caller's const transform untouched. The place is passed on
        // untranslated, because DrawImageWithMatrix adds the translation itself.
        Transform2D copy = transform; // the matrix is built lazily
        DrawImageWithMatrix(image, copy.GetMatrix(), src, x, y);
        return;
    }
    // The a pair is the translation made before the turn or scale, the b pair the one made after
    // it. With half the source size in cx and cy, a centre position becomes a corner position.
    float ax = transform.GetTransX();
    float ay = transform.GetTransY();
    float bx = transform.GetPostTransX();
    float by = transform.GetPostTransY();
    float cx = src.mWidth * 0.5f;
    float cy = src.mHeight * 0.5f;

    if (transform.IsRotated()) {
        // The earlier translation moves the turning centre within the source. For a source 20 wide
        // with ax = 4 and bx = 0 at x = 100, dx is 6 and px is 94.5; truncated, the corner is at
        // 94 and the turning centre at 94 + 6 = 100. The added half makes the truncation round to
        // the nearest pixel for positive places.
        float dx = cx - ax;
        float dy = cy - ay;
        float px = x + bx - dx + 0.5f;
        float py = y + by - dy + 0.5f;
        if (!IsDrawableCoordinate(px) || !IsDrawableCoordinate(py) || !IsDrawableCoordinate(dx) ||
            !IsDrawableCoordinate(dy) || !std::isfinite(transform.GetRotation()))
            return;
        if (subPixel)
            DrawImageRotatedF(image, px, py, transform.GetRotation(), dx, dy, &src);
        else
            DrawImageRotated(image, static_cast<int>(px), static_cast<int>(py), transform.GetRotation(),
                             static_cast<int>(dx), static_cast<int>(dy), &src);
        return;
    }
    if (transform.IsScaled()) {
        float sx = transform.GetScaleX();
        float sy = transform.GetScaleY();
        // A pure left-right flip keeps the pixel size, so the mirrored blit does it without
        // stretching. It lands on a whole pixel even when subPixel is set.
        if (sx == -1.0f && sy == 1.0f) {
            float px = x + ax + bx - cx + 0.5f;
            float py = y + ay + by - cy + 0.5f;
            if (IsDrawableCoordinate(px) && IsDrawableCoordinate(py))
                DrawImageMirrored(image, static_cast<int>(px), static_cast<int>(py), src, true);
            return;
        }
        // These are half the drawn size, so the rectangle is centred: a source 20 wide at scale 2
        // and x = 100, with no later translation, gives hw = 20 and covers columns 80 to 119.
        float hw = std::fabs(sx) * cx;
        float hh = sy * cy;
        // The values are tested before the casts below, since converting a float outside the range
        // of int is undefined.
        if (!IsDrawableCoordinate(x + bx - hw) || !IsDrawableCoordinate(y + by - hh) ||
            !IsDrawableCoordinate(2 * hw) || !IsDrawableCoordinate(2 * hh))
            return;
        Rect dest(static_cast<int>(x + bx - hw), static_cast<int>(y + by - hh), static_cast<int>(2 * hw),
                  static_cast<int>(2 * hh));
        // Reached for a flip combined with a vertical scale. This branch calls the image directly
        // and so translates the rectangle itself, while DrawImage does that for the other one.
        if (sx == -1.0f) {
            mDestImage->BlitStretchedMirrored(
                image, Rect(TransX(dest.mX), TransY(dest.mY), dest.mWidth, dest.mHeight), src, mClipRect,
                TintColor(), mDrawMode, mQuickStretch);
        } else {
            DrawImage(image, dest, src);
        }
        return;
    }
    // An unturned, unscaled image can take both translations together. One 20 wide at x = 100 with
    // ax = 3 gives 93.5, which the whole-pixel form draws at column 93.
    float px = x + ax + bx - cx + 0.5f;
    float py = y + ay + by - cy + 0.5f;
    if (!IsDrawableCoordinate(px) || !IsDrawableCoordinate(py))
        return;
    if (subPixel)
        DrawImageF(image, px, py, src);
    else
        DrawImage(image, static_cast<int>(px), static_cast<int>(py), src);
}

void Graphics::DrawTexturedTriangle(Image* image, const TriVertex& v1, const TriVertex& v2,
                                    const TriVertex& v3)
{
    if (!image)
        return;
    // The vertices are gathered into a local array of one triangle, as the image takes them in
    // that form. The translation is handed over beside them and not added here.
    TriVertex triangle[3] = {v1, v2, v3};
    mDestImage->BlitTriangles(image, triangle, 1, mClipRect, TintColor(), mDrawMode, mTransX, mTransY,
                              mSmoothFilter);
}

void Graphics::DrawImageNineSlice(const Rect& destRect, Image* image)
{
    if (!image)
        return;
    DrawImageNineSlice(destRect, WholeImage(image), image);
}

void Graphics::DrawImageNineSlice(const Rect& d, const Rect& s, Image* image)
{
    // A source of at least one pixel each way keeps m and n at 1 or more, even when the thirds are
    // 0, so the divisions for the tile counts cannot divide by zero.
    if (!image || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    // The middle takes the remainder of the division: a source 10 wide splits into 3, 4 and 3.
    int c = s.mWidth / 3;
    int f = s.mHeight / 3;
    int m = s.mWidth - 2 * c;
    int n = s.mHeight - 2 * f;

    DrawImage(image, d.mX, d.mY, Rect(s.mX, s.mY, c, f));
    DrawImage(image, d.mX + d.mWidth - c, d.mY, Rect(s.mX + c + m, s.mY, c, f));
    DrawImage(image, d.mX, d.mY + d.mHeight - f, Rect(s.mX, s.mY + f + n, c, f));
    DrawImage(image, d.mX + d.mWidth - c, d.mY + d.mHeight - f, Rect(s.mX + c + m, s.mY + f + n, c, f));

    // Tile counts round up, and the clip cuts the last tile. With corners of 3 and a middle of 4,
    // a destination 25 wide has 19 columns to fill and gets (19 + 3) / 4 = 5 tiles. A destination
    // no wider than its two corners gives zero or less, and the loops do not run.
    int columns = (d.mWidth - 2 * c + m - 1) / m;
    int rows = (d.mHeight - 2 * f + n - 1) / n;

    // Each band is drawn through its own context with the same state, so narrowing the clip there
    // leaves this context's clip as it was.
    Graphics edges(static_cast<const GraphicsState&>(*this));
    edges.ClipRect(d.mX + c, d.mY, d.mWidth - 2 * c, d.mHeight);
    for (int i = 0; i < columns; ++i) {
        edges.DrawImage(image, d.mX + c + i * m, d.mY, Rect(s.mX + c, s.mY, m, f));
        edges.DrawImage(image, d.mX + c + i * m, d.mY + d.mHeight - f, Rect(s.mX + c, s.mY + f + n, m, f));
    }

    Graphics sides(static_cast<const GraphicsState&>(*this));
    // Limits the side tiles to the rows between the corners, so the last one does not run over the
    // bottom corners.
    sides.ClipRect(d.mX, d.mY + f, d.mWidth, d.mHeight - 2 * f);
    for (int j = 0; j < rows; ++j) {
        sides.DrawImage(image, d.mX, d.mY + f + j * n, Rect(s.mX, s.mY + f, c, n));
        sides.DrawImage(image, d.mX + d.mWidth - c, d.mY + f + j * n, Rect(s.mX + c + m, s.mY + f, c, n));
    }

    Graphics centre(static_cast<const GraphicsState&>(*this));
    // The centre tiles may overrun on the right and at the bottom, so this clip holds them in on
    // both axes.
    centre.ClipRect(d.mX + c, d.mY + f, d.mWidth - 2 * c, d.mHeight - 2 * f);
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j)
            centre.DrawImage(image, d.mX + c + i * m, d.mY + f + j * n, Rect(s.mX + c, s.mY + f, m, n));
}

void Graphics::DrawImageCell(Image* image, int x, int y, int cell)
{
    // The column count is a divisor below, so an image without columns draws nothing.
    if (!image || image->mNumCols <= 0)
        return;
    // Cells are numbered along the rows from 0: with 4 columns, cell 6 is column 2 of row 1. The
    // grid test is made in the overload called here.
    DrawImageCell(image, x, y, cell % image->mNumCols, cell / image->mNumCols);
}

void Graphics::DrawImageCell(Image* image, const Rect& destRect, int cell)
{
    if (!image || image->mNumCols <= 0)
        return;
    DrawImageCell(image, destRect, cell % image->mNumCols, cell / image->mNumCols);
}

namespace {

bool CellInGrid(const Image* image, int column, int row)
{
    // Passing this also proves that both counts are above zero, which CellSource needs for its
    // divisions.
    return column >= 0 && row >= 0 && row < image->mNumRows && column < image->mNumCols;
}

Rect CellSource(const Image* image, int column, int row)
{
    // Whole-pixel division leaves any remainder outside the grid: an image 103 wide with 4 columns
    // has cells 25 wide, and its last 3 columns belong to none.
    int cw = image->GetWidth() / image->mNumCols;
    int ch = image->GetHeight() / image->mNumRows;
    return Rect(column * cw, row * ch, cw, ch);
}

} // namespace

void Graphics::DrawImageCell(Image* image, int x, int y, int column, int row)
{
    if (!image || !CellInGrid(image, column, row))
        return;
    // A cell drawn at a point follows the context's scale, as a positioned draw does.
    DrawImage(image, x, y, CellSource(image, column, row));
}

void Graphics::DrawImageCell(Image* image, const Rect& destRect, int column, int row)
{
    if (!image || !CellInGrid(image, column, row))
        return;
    // Here the cell is stretched to the given rectangle, and the context's scale plays no part.
    DrawImage(image, destRect, CellSource(image, column, row));
}

} // namespace Lumo
