#pragma once
#include <bit>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "graphics/DrawMode.h"
#include "graphics/GraphicsState.h"
#include "graphics/Image.h"

namespace Lumo {

class Matrix3;
class Transform2D;
struct TriVertex;

// One edge crossing the scanline being filled.
struct ActiveEdge
{
    double mX;    // at the centre of the current scanline
    double mStep; // per scanline
    int mIndex;   // the edge's first vertex
};

// Spans one polygon fill can hand to the image; the rest is dropped.
inline constexpr int MaxPolygonSpans = 8192;

// Float positions and sizes often come from game state a file carried, so they may hold any value. One
// that is not a number or lies farther off than any surface reaches has no whole pixel: it draws nothing.
inline constexpr float MaxDrawCoordinate = 1 << 24;
inline bool IsDrawableCoordinate(float v)
{
    return v > -MaxDrawCoordinate && v < MaxDrawCoordinate; // false for a NaN
}

// The drawing context: translates and clips each call and hands it to the destination image.
// It owns neither the image nor the font.
class Graphics : public GraphicsState
{
public:
    explicit Graphics(Image* destImage = nullptr);
    explicit Graphics(const GraphicsState& state);
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A new context with this one's state (not its saved states); the caller deletes it.
    Graphics* Create() const;

    void PushState();
    void PopState();

    Font* GetFont() const { return mFont; }
    void SetFont(Font* font) { mFont = font; }
    Color& GetColor() { return mColor; }
    void SetColor(const Color& color) { mColor = color; }
    int GetDrawMode() const { return mDrawMode; }
    void SetDrawMode(int mode) { mDrawMode = mode; }
    bool GetTintImages() const { return mTintImages; }
    void SetTintImages(bool tint) { mTintImages = tint; }
    void SetQuickStretch(bool quick) { mQuickStretch = quick; }
    void SetSmoothFilter(bool smooth) { mSmoothFilter = smooth; }

    void Translate(int dx, int dy);
    // The origin is relative to the translation now in force and is kept in destination coordinates.
    void SetScale(float sx, float sy, float ox, float oy);

    void ClearClipRect();
    void SetClipRect(int x, int y, int w, int h);
    void SetClipRect(const Rect& rect);
    void ClipRect(int x, int y, int w, int h);
    void ClipRect(const Rect& rect);

    // Shapes: current colour and draw mode, never scaled.
    void FillRect(int x, int y, int w, int h);
    void FillRect(const Rect& rect);
    // Each rectangle filled with its own colour in the current draw mode, as that many FillRect calls
    // with those colours fill them (the current colour is left as it was).
    void FillRectRun(const Rect* rects, const Color* colors, int count);
    // Outline of (w + 1) x (h + 1) pixels.
    void DrawRect(int x, int y, int w, int h);
    void DrawRect(const Rect& rect);
    void DrawLine(int x1, int y1, int x2, int y2);
    // Untranslated corners in drawing order; any shape, filled even-odd at pixel centres.
    void FillPolygon(const IntPoint* points, int count, bool convex);

    // Images.
    void DrawImage(Image* image, int x, int y);
    void DrawImage(Image* image, int x, int y, const Rect& srcRect);
    void DrawImage(Image* image, int x, int y, int w, int h);
    void DrawImage(Image* image, const Rect& destRect, const Rect& srcRect);
    // The whole image stretched into each rectangle in turn, as that many DrawImage calls draw it, with the
    // set-up shared where the image allows.
    void DrawImageRun(Image* image, const Rect* destRects, int count);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageF(Image* image, float x, float y, const Rect& srcRect);
    void DrawImageMirrored(Image* image, int x, int y, bool mirror = true);
    void DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror = true);
    // Without a source rectangle the whole image turns about its centre.
    void DrawImageRotated(Image* image, int x, int y, double angle, const Rect* srcRect = nullptr);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, const Rect* srcRect = nullptr);
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect* srcRect = nullptr);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect* srcRect = nullptr);
    void DrawImageWithMatrix(Image* image, const Matrix3& matrix, float x, float y);
    void DrawImageWithMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // DrawImageWithMatrix of each sprite in turn, each in its own colour where images are tinted. The run's
    // positions are moved by the translation in place.
    void DrawImageWithMatrixRun(Image* image, const Rect& srcRect, MatrixSprite* sprites, int count);
    // The same with each sprite's own source rectangle, sources[i] (cells of one picture), moved along with
    // its sprite.
    void DrawImageWithMatrixRun(Image* image, Rect* sources, MatrixSprite* sprites, int count);
    // Whether a draw through a transform at a sub-pixel place (DrawImageWithTransformF) goes by its matrix
    // on this target whatever the transform, as DrawImageWithMatrix draws it: on the 3D screen.
    bool DrawsSubPixelByMatrix() const;
    // (x, y) is where the centre of the image (or source rectangle) lands.
    void DrawImageWithTransform(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageWithTransformF(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageWithTransform(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                float y);
    void DrawImageWithTransformF(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                 float y);
    void DrawTexturedTriangle(Image* image, const TriVertex& v1, const TriVertex& v2, const TriVertex& v3);
    // Corners drawn once, edges and centre tiled.
    void DrawImageNineSlice(const Rect& destRect, Image* image);
    void DrawImageNineSlice(const Rect& destRect, const Rect& srcRect, Image* image);
    void DrawImageCell(Image* image, int x, int y, int cell);
    void DrawImageCell(Image* image, const Rect& destRect, int cell);
    void DrawImageCell(Image* image, int x, int y, int column, int row);
    void DrawImageCell(Image* image, const Rect& destRect, int column, int row);

    // Text; y is the baseline. The tagged and wrapped forms need a font.
    void DrawString(const std::string& text, int x, int y);
    int MeasureString(const std::string& text);
    // Justification -1 left, 0 centred, 1 right. Old colour -1 stands for the current colour.
    int DrawTaggedString(const std::string& text, int x, int y, int width, int justification, bool draw,
                         int start, int length, int oldColor);
    int DrawTaggedString(const std::string& text, int x, int y, int oldColor = -1);
    // -1 (and nothing drawn) when the limit leaves no character of the substring.
    int DrawTaggedSubstring(int length, int limit, int start, const std::string& text, int x, int y,
                            int width, int justification, int oldColor);
    // Returns the height of the laid-out text. Spacing -1: the font's; limit < 0: the whole text.
    int DrawWrappedText(const std::string& text, const Rect& area, int lineSpacing = -1,
                        int justification = -1, int limit = -1);
    int MeasureWrappedText(const std::string& text, int width, int lineSpacing = -1);

private:
    static constexpr uint32_t ONE_BITS = std::bit_cast<uint32_t>(1.0f);
    // Integer coordinate plus the float translation, in double, truncated toward zero; inline, as
    // every positioned draw takes them.
    int TransX(int x) const { return static_cast<int>(static_cast<double>(x) + static_cast<double>(mTransX)); }
    int TransY(int y) const { return static_cast<int>(static_cast<double>(y) + static_cast<double>(mTransY)); }
    const Color& TintColor() const { return mTintImages ? mColor : Color::White; }
    // Compared as bits: 1.0f has one form, and nothing else, NaN included, compares equal to it.
    bool Unscaled() const
    {
        return std::bit_cast<uint32_t>(mScaleX) == ONE_BITS && std::bit_cast<uint32_t>(mScaleY) == ONE_BITS;
    }
    bool InsideClip(int dx, int dy, int w, int h) const
    {
        return w > 0 && h > 0 && dx >= mClipRect.mX && dy >= mClipRect.mY &&
               int64_t{dx} + w <= int64_t{mClipRect.mX} + mClipRect.mWidth &&
               int64_t{dy} + h <= int64_t{mClipRect.mY} + mClipRect.mHeight;
    }
    void DrawPlaced(Image* image, int dx, int dy, const Rect& srcRect);
    void DrawWholePlaced(Image* image, int dx, int dy);
    // Kept out of line, so that the common positioned draw stays short.
    [[gnu::noinline]] void DrawScaled(Image* image, int dx, int dy, const Rect& srcRect);
    [[gnu::noinline]] void DrawClipped(Image* image, int dx, int dy, const Rect& srcRect);
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;
    void InsertEdge(int index, int y, const IntPoint* points, int count);
    void RemoveEdge(int index);
    void DrawTransformed(Image* image, const Transform2D& transform, const Rect& srcRect, float x, float y,
                         bool subPixel);
    void DrawMatrixRun(Image* image, const Rect& srcRect, Rect* sources, MatrixSprite* sprites, int count);
    void DrawWrappedLine(const std::string& text, int start, int end, int limit, const Rect& area,
                         int baseline, int justification, int oldColor, bool& limitReached);

    std::list<GraphicsState> mStateStack;
    // Polygon scratch, valid during FillPolygon only.
    std::vector<ActiveEdge> mEdges;
    int mNumActiveEdges = 0;
    int mNumVertices = 0;
};

} // namespace Lumo
