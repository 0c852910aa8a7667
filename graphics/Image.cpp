/*
 * Supplies the default behaviour of a picture: the basic drawing operations do nothing, and the
 * compound ones are loops or sequences over them. A derived image that overrides FillRect,
 * BlitStretched or BlitMatrix therefore gets working runs, spans and outlines through the virtual
 * calls, and may override those too. The rest divides the picture into a grid of equal cells and
 * looks up the animation's cell for a time.
 */
#include "graphics/Image.h"

#include "graphics/ImageAnimation.h"

namespace Lumo {

Image::Image() : mDrawn(false), mWidth(0), mHeight(0), mNumRows(1), mNumCols(1) {}

// The copy gets its own animation object. mFilePath stays empty and mDrawn starts false, so
// neither follows the source.
Image::Image(const Image& other)
    : mDrawn(false), mWidth(other.mWidth), mHeight(other.mHeight), mNumRows(other.mNumRows),
      mNumCols(other.mNumCols)
{
    if (other.mAnimation)
        mAnimation = std::make_unique<ImageAnimation>(*other.mAnimation);
}

// Defined here because destroying the unique_ptr needs the complete ImageAnimation, which the
// header only declares.
Image::~Image() = default;

bool Image::FillPolygon(const IntPoint*, int, const Rect&, const Color&, int, int, int, bool)
{
    return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

// Order matters where rectangles overlap: later ones are drawn over earlier ones.
void Image::FillRectRun(const Rect* rects, const Color* colors, int count, int mode)
{
    for (int i = 0; i < count; ++i)
        FillRect(rects[i], colors[i], mode);
}

void Image::DrawRect(const Rect& rect, const Color& color, int mode)
{
    // The outline spans width + 1 by height + 1 pixels. For (10, 20, 5, 3) the rows are 20 and 23
    // over x 10 to 15, and the sides fill only rows 21 and 22, so that blending does not hit a
    // corner twice.
    FillRect(Rect(rect.mX, rect.mY, rect.mWidth + 1, 1), color, mode);
    FillRect(Rect(rect.mX, rect.mY + rect.mHeight, rect.mWidth + 1, 1), color, mode);
    FillRect(Rect(rect.mX, rect.mY + 1, 1, rect.mHeight - 1), color, mode);
    FillRect(Rect(rect.mX + rect.mWidth, rect.mY + 1, 1, rect.mHeight - 1), color, mode);
}

void Image::ClearRect(const Rect&) {}

void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::DrawLineSmooth(double, double, double, double, const Color&, int) {}

void Image::FillSpans(const SpanRecord* spans, int count, const Color& color, int mode)
{
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].mX, spans[i].mY, spans[i].mWidth, 1), color, mode);
}

void Image::FillSpansCoverage(const SpanRecord*, int, const Color&, int, const unsigned char*, int, int, int,
                              int)
{}

void Image::Blit(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}

void Image::BlitRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float,
                        float)
{}

void Image::BlitStretched(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

void Image::BlitStretchedRun(Image* src, const Rect* destRects, int count, const Rect& srcRect, const Rect& clip,
                             const Color& color, int mode, bool quick)
{
    for (int i = 0; i < count; ++i)
        BlitStretched(src, destRects[i], srcRect, clip, color, mode, quick);
}

void Image::HoldSources(Image* const*, int) {}

// When sources is given it must hold count entries, and srcRect is then ignored.
void Image::BlitMatrixRun(Image* src, const MatrixSprite* sprites, int count, const Rect& clip, int mode,
                          const Rect& srcRect, bool smooth, const Rect* sources)
{
    for (int i = 0; i < count; ++i)
        BlitMatrix(src, sprites[i].mX, sprites[i].mY, sprites[i].mMatrix, clip, sprites[i].mColor, mode,
                   sources != nullptr ? sources[i] : srcRect, smooth);
}

void Image::BlitMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&,
                       bool)
{}

void Image::BlitTriangles(Image*, const TriVertex*, int, const Rect&, const Color&, int, float, float, bool)
{}

void Image::BlitMirrored(Image*, int, int, const Rect&, const Color&, int) {}

void Image::BlitStretchedMirrored(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}

int Image::GetCellWidth() const
{
    // Division rounds down: 100 pixels in 3 columns give cells of 33, and the last pixel belongs
    // to none. A column count of zero or less means one cell of full width.
    return mNumCols > 0 ? mWidth / mNumCols : mWidth;
}

int Image::GetCellHeight() const
{
    return mNumRows > 0 ? mHeight / mNumRows : mHeight;
}

// Cells are numbered row by row from 0: with 4 columns, cell 6 is column 2 of row 1. The index is
// not checked against the number of rows.
Rect Image::GetCellRect(int cell) const
{
    int cols = mNumCols > 0 ? mNumCols : 1;
    return GetCellRect(cell % cols, cell / cols);
}

Rect Image::GetCellRect(int column, int row) const
{
    int w = GetCellWidth();
    int h = GetCellHeight();
    return Rect(column * w, row * h, w, h);
}

int Image::GetAnimCell(int time) const
{
    return mAnimation ? mAnimation->GetCell(time) : 0;
}

// The target's size is left alone, so its cell size follows from its own dimensions. An animation
// it already had is replaced, or dropped if the source has none.
void Image::CopyGridAndAnimation(const Image* from, Image* to)
{
    to->mNumRows = from->mNumRows;
    to->mNumCols = from->mNumCols;
    if (from->mAnimation)
        to->mAnimation = std::make_unique<ImageAnimation>(*from->mAnimation);
    else
        to->mAnimation.reset();
}

} // namespace Lumo
