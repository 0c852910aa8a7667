/*
 * Sets up the drawing context's state and draws its plain shapes. Callers give untranslated
 * coordinates; a shape is moved by mTransX and mTransY, cut to mClipRect, which is held in
 * destination coordinates, and handed to mDestImage with the draw mode. The constructors put
 * gEmptyImage in place of a null destination, so the drawing code uses mDestImage without testing
 * it. FillPolygon scans what the image does not take itself: mEdges holds the edges crossing the
 * current row, and the spans go out in one call.
 */
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "display/DDImage.h"
#include "graphics/ImageConstants.h"

namespace Lumo {

namespace {

// Each thread fills polygons into its own span buffer, made once on first use.
SpanRecord* PolygonSpanBuffer()
{
    thread_local std::unique_ptr<SpanRecord[]> buffer;
    if (!buffer)
        buffer = std::make_unique<SpanRecord[]>(MaxPolygonSpans);
    // The thread's buffer keeps ownership, and the next polygon filled on the same thread
    // overwrites the records.
    return buffer.get();
}

} // namespace

Graphics::Graphics(Image* destImage)
{
    mDestImage = destImage ? destImage : &gEmptyImage;
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
    mIs3D = IsScreenImage3D(mDestImage);
}

Graphics::Graphics(const GraphicsState& state) : GraphicsState(state)
{
    // A state that never had a destination draws nowhere rather than through a null image.
    if (!mDestImage)
        mDestImage = &gEmptyImage;
}

Graphics::~Graphics() = default;

Graphics* Graphics::Create() const
{
    return new Graphics(static_cast<const GraphicsState&>(*this));
}

void Graphics::PushState()
{
    // Only the GraphicsState part is copied, so the stack itself and the polygon scratch are not
    // saved.
    mStateStack.push_back(*this);
}

void Graphics::PopState()
{
    if (mStateStack.empty())
        return;
    // Copied before the pop, since back() refers into the list. A pop without a matching push
    // changes nothing.
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

void Graphics::Translate(int dx, int dy)
{
    mTransX += dx;
    mTransY += dy;
}

void Graphics::SetScale(float sx, float sy, float ox, float oy)
{
    mScaleX = sx;
    mScaleY = sy;
    // With a translation of 10, ox = 5 stores 15; a later Translate does not move the origin.
    mScaleOrigX = mTransX + ox;
    mScaleOrigY = mTransY + oy;
}

void Graphics::ClearClipRect()
{
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

void Graphics::SetClipRect(int x, int y, int w, int h)
{
    Rect full(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
    // Starts from the whole image, not the clip in force, so this can widen the clip. On an image
    // 100 wide with translation 10, x = 80 and w = 50 leave columns 90 to 99.
    mClipRect = full.Intersection(Rect(TransX(x), TransY(y), w, h));
}

void Graphics::SetClipRect(const Rect& rect)
{
    SetClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::ClipRect(int x, int y, int w, int h)
{
    // Starts from the clip in force, so repeated calls can only narrow it.
    mClipRect = mClipRect.Intersection(Rect(TransX(x), TransY(y), w, h));
}

void Graphics::ClipRect(const Rect& rect)
{
    ClipRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::FillRect(int x, int y, int w, int h)
{
    if (mColor.mAlpha == 0)
        return;
    Rect r = Rect(TransX(x), TransY(y), w, h).Intersection(mClipRect);
    mDestImage->FillRect(r, mColor, mDrawMode);
}

void Graphics::FillRect(const Rect& rect)
{
    FillRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

void Graphics::FillRectRun(const Rect* rects, const Color* colors, int count)
{
    // Batches sit on the stack and keep the caller's order, so overlapping rectangles blend as
    // single fills would: 150 visible ones go out as 64, 64 and 22.
    constexpr int CHUNK = 64;
    Rect placed[CHUNK];
    Color painted[CHUNK];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // What fills nothing is left out before the image sees it.
        const Rect r = Rect(TransX(rects[i].mX), TransY(rects[i].mY), rects[i].mWidth, rects[i].mHeight)
                           .Intersection(mClipRect);
        if (colors[i].mAlpha == 0 || r.mWidth <= 0 || r.mHeight <= 0)
            continue;
        placed[n] = r;
        painted[n] = colors[i];
        if (++n == CHUNK) {
            mDestImage->FillRectRun(placed, painted, n, mDrawMode);
            n = 0;
        }
    }
    if (n > 0)
        mDestImage->FillRectRun(placed, painted, n, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h)
{
    if (mColor.mAlpha == 0)
        return;
    Rect outline(TransX(x), TransY(y), w + 1, h + 1);
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->DrawRect(Rect(outline.mX, outline.mY, w, h), mColor, mDrawMode);
        return;
    }
    // Partly clipped outlines are built from four fills, each clipped by itself. The sides leave
    // out the corner rows, so a translucent colour is not blended twice there: for h = 5 they
    // cover rows y + 1 to y + 4.
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

void Graphics::DrawRect(const Rect& rect)
{
    DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
}

bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const
{
    double left = mClipRect.mX;
    double top = mClipRect.mY;
    double right = left + mClipRect.mWidth;
    double bottom = top + mClipRect.mHeight;

    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (x1 < left) {
        if (x2 < left)
            return false;
        y1 = y1 + (y2 - y1) / (x2 - x1) * (left - x1);
        x1 = left;
    }
    if (x2 >= right) {
        if (x1 >= right)
            return false;
        // The right bound is exclusive, so the end moves to the last column inside. For a clip of
        // columns 0 to 99, a line from (0, 0) to (200, 100) ends at x = 99, y = 49.5.
        double t = right - 1;
        y2 = y2 + (y2 - y1) / (x2 - x1) * (t - x2);
        x2 = t;
    }
    // The vertical pass needs the ends ordered by height, so they may come back to the caller
    // swapped.
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 < top) {
        if (y2 < top)
            return false;
        x1 = x1 + (x2 - x1) / (y2 - y1) * (top - y1);
        y1 = top;
    }
    if (y2 >= bottom) {
        if (y1 >= bottom)
            return false;
        double t = bottom - 1;
        x2 = x2 + (x2 - x1) / (y2 - y1) * (t - y2);
        y2 = t;
    }
    return true;
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    // The translation is added in double without truncation, so its fraction reaches the slope and
    // the image.
    double ax = x1 + static_cast<double>(mTransX);
    double ay = y1 + static_cast<double>(mTransY);
    double bx = x2 + static_cast<double>(mTransX);
    double by = y2 + static_cast<double>(mTransY);
    if (!ClipLine(ax, ay, bx, by))
        return;
    mDestImage->DrawLine(ax, ay, bx, by, mColor, mDrawMode);
}

// The edge that starts at vertex index runs to the next vertex (the last one closes back to the first).
void Graphics::InsertEdge(int index, int y, const IntPoint* points, int count)
{
    const IntPoint& a = points[index];
    const IntPoint& b = points[index + 1 < count ? index + 1 : 0];
    const IntPoint& lo = a.mY < b.mY ? a : b;
    const IntPoint& hi = a.mY < b.mY ? b : a;
    ActiveEdge& edge = mEdges[mNumActiveEdges++];
    // The two heights must differ, or this divides by zero. FillPolygon ensures it by inserting an
    // edge only when its ends lie on different sides of a row's centre.
    edge.mStep = static_cast<double>(hi.mX - lo.mX) / (hi.mY - lo.mY);
    // Taken at the row's centre: an untranslated edge from (0, 0) to (10, 20) has step 0.5 and
    // starts row 0 at x = 0.25.
    edge.mX = edge.mStep * (y + 0.5 - lo.mY - mTransY) + lo.mX + mTransX;
    edge.mIndex = index;
}

void Graphics::RemoveEdge(int index)
{
    // An edge that was never inserted is simply not found, which happens when it ended above the
    // first row scanned.
    for (int i = 0; i < mNumActiveEdges; ++i) {
        if (mEdges[i].mIndex == index) {
            std::copy(mEdges.begin() + i + 1, mEdges.begin() + mNumActiveEdges, mEdges.begin() + i);
            --mNumActiveEdges;
            return;
        }
    }
}

void Graphics::FillPolygon(const IntPoint* points, int count, bool convex)
{
    if (convex && mDestImage->FillPolygon(points, count, mClipRect, mColor, mDrawMode,
                                          static_cast<int>(mTransX), static_cast<int>(mTransY), convex))
        return;
    if (count <= 0 || !points)
        return;

    mNumVertices = count;
    std::vector<int> sorted(count);
    for (int i = 0; i < count; ++i)
        sorted[i] = i;
    // Only indices are sorted, because the edges depend on the vertices' original neighbours.
    std::sort(sorted.begin(), sorted.end(), [points](int a, int b) { return points[a].mY < points[b].mY; });
    // Every edge is inserted at most once, from its lower end.
    mEdges.assign(count, ActiveEdge{});
    mNumActiveEdges = 0;

    auto vertexY = [&](int i) { return points[i].mY + static_cast<double>(mTransY); };
    // Bounds are taken in double and clamped to the clip before they become ints.
    double firstRow = std::max<double>(mClipRect.mY, std::ceil(vertexY(sorted[0]) - 0.5));
    // A row is filled when its centre lies inside: vertices spanning heights 2 to 5 give ceil(1.5)
    // = 2 and floor(4.5) = 4, so rows 2 to 4.
    double lastRow = std::min<double>(mClipRect.mY + mClipRect.mHeight - 1.0,
                                      std::floor(vertexY(sorted[count - 1]) - 0.5));
    // Compared before the conversion: a polygon wholly outside the int rows has no rows at all.
    bool anyRow = firstRow <= lastRow;
    int y0 = anyRow ? static_cast<int>(firstRow) : 0;
    int y1 = anyRow ? static_cast<int>(lastRow) : -1;
    double clipLeft = mClipRect.mX;
    double clipRight = mClipRect.mX + mClipRect.mWidth - 1.0;

    SpanRecord* spans = PolygonSpanBuffer();
    int numSpans = 0;
    int k = 0;
    for (int y = y0; y <= y1; ++y) {
        while (k < count && vertexY(sorted[k]) <= y + 0.5) {
            int i = sorted[k];
            // Edge prev ends at vertex i and edge i starts there. A neighbour at or above the
            // previous row's centre means that edge is finished; one below this row's centre means
            // it begins. One in between crosses no row centre and is left out.
            int prev = i > 0 ? i - 1 : count - 1;
            if (vertexY(prev) <= y - 0.5)
                RemoveEdge(prev);
            else if (vertexY(prev) > y + 0.5)
                InsertEdge(prev, y, points, count);
            int next = i < count - 1 ? i + 1 : 0;
            if (vertexY(next) <= y - 0.5)
                RemoveEdge(i);
            else if (vertexY(next) > y + 0.5)
                InsertEdge(i, y, points, count);
            ++k;
        }
        // Edges of a self-crossing polygon change order from row to row, and the even-odd pairing
        // below relies on ascending x.
        std::sort(mEdges.begin(), mEdges.begin() + mNumActiveEdges,
                  [](const ActiveEdge& a, const ActiveEdge& b) { return a.mX < b.mX; });
        for (int j = 0; j + 1 < mNumActiveEdges; j += 2) {
            // Columns follow the same centre rule: crossings at 1.2 and 4.9 give columns 1 to 4, a
            // span of length 4.
            double xl = std::max(clipLeft, std::ceil(mEdges[j].mX - 0.5));
            double xr = std::min(clipRight, std::floor(mEdges[j + 1].mX - 0.5));
            if (xl <= xr && numSpans < MaxPolygonSpans) {
                int left = static_cast<int>(xl);
                spans[numSpans++] = SpanRecord{y, left, static_cast<int>(xr) - left + 1};
            }
        }
        // Moves the crossings to the next row's centre, after this row's spans are taken. Edges
        // that end before it are removed at the start of the next pass.
        for (int j = 0; j < mNumActiveEdges; ++j)
            mEdges[j].mX += mEdges[j].mStep;
    }
    mDestImage->FillSpans(spans, numSpans, mColor, mDrawMode);
    mEdges.clear();
    mNumActiveEdges = 0;
    mNumVertices = 0;
}

} // namespace Lumo
