#pragma once
#include <memory>
#include <string>

#include "foundation/Color.h"
#include "foundation/Matrix3.h"
#include "foundation/Rect.h"

namespace Lumo {

class ImageAnimation;
class MemoryImage;
struct TriVertex;

// One draw of a run of turned pictures: its matrix, where it goes and its colour.
struct MatrixSprite
{
    Matrix3 mMatrix;
    float mX = 0;
    float mY = 0;
    Color mColor;
};

// One horizontal run of pixels to fill: row y, from column x, width pixels.
struct SpanRecord
{
    int mY;
    int mX;
    int mWidth;
};

// A polygon corner in whole pixels.
struct IntPoint
{
    int mX;
    int mY;
};

// Base of every drawable picture: size, source file, cell grid, animation and
// the drawing operations a drawing context calls. The base draws nothing.
class Image
{
public:
    Image();
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    virtual bool FillPolygon(const IntPoint* points, int count, const Rect& clip, const Color& color,
                             int mode, int transX, int transY, bool convex);
    virtual void FillRect(const Rect& rect, const Color& color, int mode);
    // FillRect of each rectangle in turn with its colour; images that can share the set-up over the run do.
    virtual void FillRectRun(const Rect* rects, const Color* colors, int count, int mode);
    virtual void DrawRect(const Rect& rect, const Color& color, int mode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int mode);
    virtual void DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color, int mode);
    virtual void FillSpans(const SpanRecord* spans, int count, const Color& color, int mode);
    virtual void FillSpansCoverage(const SpanRecord* spans, int count, const Color& color, int mode,
                                   const unsigned char* coverage, int coverageLeft, int coverageTop,
                                   int coveragePitch, int unused);
    virtual void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode);
    virtual void BlitF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                       const Color& color, int mode);
    virtual void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                             const Color& color, int mode, double angle, float centerX, float centerY);
    virtual void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int mode, bool quick);
    // BlitStretched of the source rectangle into each of count destinations in turn; images that can make
    // the stretch of a shape once for the run do.
    virtual void BlitStretchedRun(Image* src, const Rect* destRects, int count, const Rect& srcRect,
                                  const Rect& clip, const Color& color, int mode, bool quick);
    // The caller's promise that these pictures are not written until the next call (count 0 ends it): an
    // image that checks copies kept from them against their texels may check each copy once meanwhile.
    virtual void HoldSources(Image* const* sources, int count);
    virtual void BlitMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, int mode, const Rect& srcRect, bool smooth);
    // A run of BlitMatrix draws of one picture in one mode, in order: what drawing them one by one draws.
    // A target may do what they share once. With sources, sprite i draws sources[i] instead of srcRect.
    virtual void BlitMatrixRun(Image* src, const MatrixSprite* sprites, int count, const Rect& clip, int mode,
                               const Rect& srcRect, bool smooth, const Rect* sources = nullptr);
    // triangles holds count groups of three vertices.
    virtual void BlitTriangles(Image* src, const TriVertex* triangles, int count, const Rect& clip,
                               const Color& color, int mode, float offsetX, float offsetY, bool smooth);
    virtual void BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, int mode);
    virtual void BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect,
                                       const Rect& clip, const Color& color, int mode, bool quick);

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetCellWidth() const;
    int GetCellHeight() const;
    Rect GetCellRect(int cell) const;
    Rect GetCellRect(int column, int row) const;
    int GetAnimCell(int time) const;

    static void CopyGridAndAnimation(const Image* from, Image* to);

    // The picture as a memory image, or null: known from construction, so that each blit
    // need not ask the type system.
    MemoryImage* AsMemoryImage() const { return mAsMemoryImage; }

    bool mDrawn;
    std::string mFilePath;
    int mWidth;
    int mHeight;
    int mNumRows;
    int mNumCols;
    std::unique_ptr<ImageAnimation> mAnimation;

protected:
    MemoryImage* mAsMemoryImage = nullptr; // set by MemoryImage; never copied
};

} // namespace Lumo
