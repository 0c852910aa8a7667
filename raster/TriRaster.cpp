#include "raster/TriRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <type_traits>

namespace Lumo {

namespace {

enum class Border
{
    MinX,
    MaxX,
    MinY,
    MaxY
};

template <Border B> bool IsOutside(const TriVertex& v, float bound)
{
    if constexpr (B == Border::MinX)
        return v.mX < bound;
    else if constexpr (B == Border::MaxX)
        return v.mX > bound;
    else if constexpr (B == Border::MinY)
        return v.mY < bound;
    else
        return v.mY > bound;
}

// Sutherland-Hodgman against one border. The intersection is always taken from the outside vertex
// toward the inside one, so an edge gives the same point whichever way it is walked.
template <Border B>
int ClipAgainst(TriRaster::ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                float bound)
{
    constexpr bool byX = B == Border::MinX || B == Border::MaxX;
    int n = 0;
    for (int i = 0; i < count && n < TriRaster::POINT_LIST_SIZE - 1; ++i) {
        const TriVertex* s = in[i];
        const TriVertex* p = in[i + 1 == count ? 0 : i + 1];
        const bool sOut = IsOutside<B>(*s, bound);
        const bool pOut = IsOutside<B>(*p, bound);
        if (!sOut && !pOut) {
            out[n++] = s;
        } else if (sOut && !pOut) {
            out[n++] = byX ? TriRaster::LerpVertexByX(pool, *s, *p, bound)
                           : TriRaster::LerpVertexByY(pool, *s, *p, bound);
        } else if (!sOut && pOut) {
            out[n++] = s;
            out[n++] = byX ? TriRaster::LerpVertexByX(pool, *p, *s, bound)
                           : TriRaster::LerpVertexByY(pool, *p, *s, bound);
        }
    }
    return n;
}

// Two finite floats can lie further apart than the float range; their difference is then taken in double
// so that the point between them stays finite.
float Between(float o, float i, float t)
{
    const float d = i - o;
    if (std::isfinite(d))
        return o + t * d;
    return static_cast<float>(static_cast<double>(o) + static_cast<double>(t) * (static_cast<double>(i) - o));
}

float Fraction(float bound, float o, float i)
{
    const float d = i - o;
    if (std::isfinite(d))
        return (bound - o) / d;
    return static_cast<float>((static_cast<double>(bound) - o) / (static_cast<double>(i) - o));
}

const TriVertex* Lerp(TriRaster::ClipPool& pool, const TriVertex& o, const TriVertex& i, float t)
{
    // Each triangle needs at most eight records; the pool holds 64.
    TriVertex& r = pool.mRecords[std::min(pool.mUsed, TriRaster::CLIP_POOL_SIZE - 1)];
    if (pool.mUsed < TriRaster::CLIP_POOL_SIZE)
        ++pool.mUsed;
    r.mX = Between(o.mX, i.mX, t);
    r.mY = Between(o.mY, i.mY, t);
    r.mU = Between(o.mU, i.mU, t);
    r.mV = Between(o.mV, i.mV, t);
    uint32_t packed = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const int oc = static_cast<int>((o.mColor >> shift) & 0xFF);
        const int ic = static_cast<int>((i.mColor >> shift) & 0xFF);
        const int c = TriRaster::ToFixedInt(static_cast<float>(oc) + t * static_cast<float>(ic - oc));
        packed |= static_cast<uint32_t>(c & 0xFF) << shift;
    }
    r.mColor = packed;
    return &r;
}

bool Inside(const TriVertex& v, float left, float right, float top, float bottom)
{
    return v.mX >= left && v.mX <= right && v.mY >= top && v.mY <= bottom;
}

bool InsideAll(const TriVertex* a, const TriVertex* b, const TriVertex* c, float left, float right, float top,
               float bottom)
{
    return Inside(*a, left, right, top, bottom) && Inside(*b, left, right, top, bottom) &&
           Inside(*c, left, right, top, bottom);
}

bool IsFinite(const TriVertex& v, bool textured)
{
    return std::isfinite(v.mX) && std::isfinite(v.mY) &&
           (!textured || (std::isfinite(v.mU) && std::isfinite(v.mV)));
}

int32_t ClampChannel(int value)
{
    return std::clamp(value, 0, 255);
}

// One axis of a quad on the pixel grid, from its fixed-point corners p0 < p1 with texel positions t0 < t1
// there: the pixels first .. end - 1 the walk covers (none left of lo, none from hi on), and a texel start
// and step that give each of them the texel the walk gives it. That holds where each pixel's exact texel
// position lies further from a texel edge than the walk's rounding can move it (a unit or two a pixel over at
// most 1024 pixels, a 16th of a texel allowed), inside 0 .. size.
struct Axis
{
    int32_t mFirst = 0;
    int32_t mCount = 0;
    uint32_t mStart = 0;
    uint32_t mStep = 0;
};

constexpr double AXIS_MARGIN = 4096.0;

// A scaled axis: each pixel's texel checked against the walk's rounding, for pixels first .. first + count - 1.
[[gnu::noinline]] bool ScaledAxisOf(int64_t p0, int64_t p1, int64_t t0, int64_t t1, int64_t first, int64_t count,
                                    int32_t size, Axis& axis)
{
    constexpr double MARGIN = AXIS_MARGIN;
    const double slope = double(t1 - t0) / double(p1 - p0);
    auto exact = [&](int64_t k) { return double(t0) + (double(first + k) * 65536.0 - double(p0)) * slope; };
    // Rounded to the nearest whole unit; only positive values below 2^31 are kept, so truncation serves.
    auto nearest = [](double value) {
        return value >= 0.0 && value < 2147483648.0 ? double(int64_t(value + 0.5)) : -1.0;
    };
    const double step = nearest(slope * 65536.0);
    const double start = nearest(exact(0));
    if (!(step > 0.0 && step < 2147483648.0 && start >= 0.0 && start < 2147483648.0))
        return false;
    // Whole texels a pixel, each taken exactly: every pixel lies as far into its texel as the first.
    const bool even = step == slope * 65536.0 && start == exact(0) && int64_t(step) % 65536 == 0;
    for (int64_t k = 0; k < count; k = even && k + 1 < count - 1 ? count - 1 : k + 1) {
        const int64_t texel = (int64_t(start) + k * int64_t(step)) >> 16;
        const double into = exact(k) - double(texel) * 65536.0;
        if (texel >= size || !(into >= MARGIN && into <= 65536.0 - MARGIN))
            return false;
    }
    axis = Axis{int32_t(first), int32_t(count), uint32_t(start), uint32_t(step)};
    return true;
}

// Inline for the unscaled draw, which most are; the scaled check stays out of line.
[[gnu::always_inline]] inline bool AxisOf(int64_t p0, int64_t p1, int64_t t0, int64_t t1, int64_t lo, int64_t hi,
                                          int32_t size, Axis& axis)
{
    constexpr int64_t MARGIN = int64_t(AXIS_MARGIN);
    constexpr int64_t MOST = 1024;
    const int64_t first = std::max((p0 + 0xFFFF) >> 16, lo);
    const int64_t count = std::min((p1 + 0xFFFF) >> 16, hi) - first;
    if (count <= 0 || count > MOST || t1 <= t0)
        return false;
    if (t1 - t0 != p1 - p0)
        return ScaledAxisOf(p0, p1, t0, t1, first, count, size, axis);
    // One texel a pixel, as drawn unscaled: the scaled check would find the step exact and every pixel the
    // same distance into its texel, so its tests reduce to these, without the division.
    const int64_t start = t0 + first * 65536 - p0;
    const int64_t into = start & 0xFFFF;
    if (start < 0 || start >= 2147483648 || (start >> 16) + count > size || into < MARGIN ||
        into > 65536 - MARGIN)
        return false;
    axis = Axis{int32_t(first), int32_t(count), uint32_t(start), 65536u};
    return true;
}

// Whether the clipped pieces of a quad lying past the window's edges keep each edge it crosses exactly:
// every clipped vertex within a pixel of such an edge lies on it, so no piece's rounding moves a pixel in
// or out there. The points are taken as the clipper takes them, the four passes in its order.
bool KeepsEdges(const TriVertex* verts, const float (&bounds)[4], const int64_t (&fixedBounds)[4],
                const bool (&cut)[4])
{
    struct Point
    {
        float mX, mY;
    };
    // One border pass over n points: left, right, top, bottom for side 0 .. 3.
    auto pass = [](const Point* in, int n, Point* out, float bound, int side) {
        int m = 0;
        auto at = [side](const Point& p) { return side < 2 ? p.mX : p.mY; };
        auto outside = [&](const Point& p) { return side % 2 == 0 ? at(p) < bound : at(p) > bound; };
        for (int i = 0; i < n; ++i) {
            const Point& s = in[i];
            const Point& p = in[i + 1 == n ? 0 : i + 1];
            const bool sOut = outside(s), pOut = outside(p);
            auto point = [&](const Point& o, const Point& q) {
                const float t = Fraction(bound, at(o), at(q));
                return Point{Between(o.mX, q.mX, t), Between(o.mY, q.mY, t)};
            };
            if (!sOut)
                out[m++] = s;
            if (sOut != pOut)
                out[m++] = sOut ? point(s, p) : point(p, s);
        }
        return m;
    };
    for (int k = 0; k < 2; ++k) {
        int idx[3];
        TriRaster::StripTriangle(k, idx);
        Point a[8], b[8];
        for (int i = 0; i < 3; ++i)
            a[i] = Point{verts[idx[i]].mX, verts[idx[i]].mY};
        int n = 3;
        for (int side = 0; side < 4; side += 2) {
            n = pass(a, n, b, bounds[side], side);
            n = pass(b, n, a, bounds[side + 1], side + 1);
        }
        for (int i = 0; i < n; ++i) {
            const int64_t at[2] = {TriRaster::ToFixedInt(static_cast<double>(a[i].mX) * 65536.0),
                                   TriRaster::ToFixedInt(static_cast<double>(a[i].mY) * 65536.0)};
            for (int side = 0; side < 4; ++side) {
                const int64_t v = at[side / 2], edge = fixedBounds[side];
                const bool near = side % 2 == 0 ? v < edge + 65536 : v > edge - 65536;
                if (cut[side] && v != edge && near)
                    return false;
            }
        }
    }
    return true;
}

// The part of a rectangle of nearest texels inside the scissor, each pixel keeping its texel; false where
// none is left (then nothing is drawn at all).
bool CutRect(SpanRect& rect, const Rect& scissor)
{
    const int64_t left = std::max<int64_t>(rect.mLeft, scissor.mX);
    const int64_t top = std::max<int64_t>(rect.mTop, scissor.mY);
    const int64_t right = std::min<int64_t>(int64_t(rect.mLeft) + rect.mWidth, int64_t(scissor.mX) + scissor.mWidth);
    const int64_t bottom =
        std::min<int64_t>(int64_t(rect.mTop) + rect.mHeight, int64_t(scissor.mY) + scissor.mHeight);
    if (left >= right || top >= bottom)
        return false;
    rect.mU += static_cast<uint32_t>(left - rect.mLeft) * rect.mStepU;
    rect.mV += static_cast<uint32_t>(top - rect.mTop) * rect.mStepV;
    rect = SpanRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top),
                    rect.mU,       rect.mStepU,  rect.mV,              rect.mStepV};
    return true;
}

} // namespace

bool TriRaster::NearestRectOf(const Rect& clip, const TriVertex* v, int32_t texWidth, int32_t texHeight,
                              SpanRect& rect)
{
    const float left = static_cast<float>(clip.mX);
    const float right = static_cast<float>(int64_t(clip.mX) + clip.mWidth - 1);
    const float top = static_cast<float>(clip.mY);
    const float bottom = static_cast<float>(int64_t(clip.mY) + clip.mHeight - 1);
    const bool across = v[1].mX == v[3].mX && v[2].mX == v[0].mX && v[1].mY == v[0].mY && v[2].mY == v[3].mY;
    const bool down = v[1].mX == v[0].mX && v[2].mX == v[3].mX && v[1].mY == v[3].mY && v[2].mY == v[0].mY;
    if (!(across || down) || !(v[0].mX < v[3].mX) || !(v[0].mY < v[3].mY))
        return false;
    // Vertex 0's neighbours along x and along y.
    const TriVertex& alongX = across ? v[1] : v[2];
    const TriVertex& alongY = across ? v[2] : v[1];
    if (alongX.mV != v[0].mV || v[3].mV != alongY.mV || alongY.mU != v[0].mU || v[3].mU != alongX.mU)
        return false;
    // Only infinities and NaNs carry a full exponent, which one more unit carries into the sign bit: the
    // sixteen are tested together rather than with a branch each.
    uint32_t words[16];
    for (int i = 0; i < 4; ++i) {
        words[4 * i] = std::bit_cast<uint32_t>(v[i].mX);
        words[4 * i + 1] = std::bit_cast<uint32_t>(v[i].mY);
        words[4 * i + 2] = std::bit_cast<uint32_t>(v[i].mU);
        words[4 * i + 3] = std::bit_cast<uint32_t>(v[i].mV);
    }
    uint32_t carried = 0;
    for (uint32_t w : words)
        carried |= (w & 0x7F800000u) + 0x00800000u;
    if (carried & 0x80000000u)
        return false;
    // ToFixedInt without its NaN branch, since none can come here: the clamp alone gives its results.
    auto fixed = [](double value) {
        return int64_t(static_cast<int32_t>(std::min(std::max(value * 65536.0, -2147483648.0), 2147483647.0)));
    };
    const int64_t fixedRight = fixed(right), fixedBottom = fixed(bottom);
    const bool cut[4] = {v[0].mX<left, v[3].mX> right, v[0].mY<top, v[3].mY> bottom};
    // Pixels stop strictly before the right and bottom edges' positions.
    auto end = [](int64_t f) { return (f + 0xFFFF) >> 16; };
    const float tw = static_cast<float>(texWidth), th = static_cast<float>(texHeight);
    Axis x, y;
    if (!AxisOf(fixed(v[0].mX), fixed(v[3].mX), fixed(static_cast<double>(v[0].mU * tw)),
                fixed(static_cast<double>(v[3].mU * tw)), clip.mX, end(fixedRight), texWidth, x) ||
        !AxisOf(fixed(v[0].mY), fixed(v[3].mY), fixed(static_cast<double>(v[0].mV * th)),
                fixed(static_cast<double>(v[3].mV * th)), clip.mY, end(fixedBottom), texHeight, y))
        return false;
    // A cut at 0 of a corner at most 64 out is rounded by far less than a fixed-point unit, so its points
    // lie on the edge; others are checked.
    const bool clean = !cut[1] && !cut[3] && (!cut[0] || (left == 0.0f && v[0].mX >= -64.0f)) &&
                       (!cut[2] || (top == 0.0f && v[0].mY >= -64.0f));
    if (!clean) {
        const float bounds[4] = {left, right, top, bottom};
        const int64_t fixedBounds[4] = {fixed(left), fixedRight, fixed(top), fixedBottom};
        if (!KeepsEdges(v, bounds, fixedBounds, cut))
            return false;
    }
    rect = SpanRect{x.mFirst, y.mFirst, x.mCount, y.mCount, x.mStart, x.mStep, y.mStart, y.mStep};
    return true;
}

void TriRaster::StripTriangle(int k, int indices[3])
{
    indices[0] = k;
    indices[1] = (k & 1) ? k + 2 : k + 1;
    indices[2] = (k & 1) ? k + 1 : k + 2;
}

const TriVertex* TriRaster::LerpVertexByX(ClipPool& pool, const TriVertex& outside, const TriVertex& inside,
                                          float x)
{
    const float t = Fraction(x, outside.mX, inside.mX);
    return Lerp(pool, outside, inside, t);
}

const TriVertex* TriRaster::LerpVertexByY(ClipPool& pool, const TriVertex& outside, const TriVertex& inside,
                                          float y)
{
    const float t = Fraction(y, outside.mY, inside.mY);
    return Lerp(pool, outside, inside, t);
}

int TriRaster::ClipMinX(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound)
{
    return ClipAgainst<Border::MinX>(pool, in, count, out, bound);
}

int TriRaster::ClipMaxX(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound)
{
    return ClipAgainst<Border::MaxX>(pool, in, count, out, bound);
}

int TriRaster::ClipMinY(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound)
{
    return ClipAgainst<Border::MinY>(pool, in, count, out, bound);
}

int TriRaster::ClipMaxY(ClipPool& pool, const TriVertex* const* in, int count, const TriVertex** out,
                        float bound)
{
    return ClipAgainst<Border::MaxY>(pool, in, count, out, bound);
}

int TriRaster::ClipPolygon(ClipPool& pool, const TriVertex* a, const TriVertex* b, const TriVertex* c,
                           const TriVertex** out, float left, float right, float top, float bottom)
{
    pool.mUsed = 0;
    // Each pass keeps a polygon wholly inside its border as it is: most sprites skip all four.
    if (InsideAll(a, b, c, left, right, top, bottom)) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        return 3;
    }
    const TriVertex* first[POINT_LIST_SIZE] = {a, b, c};
    const TriVertex* second[POINT_LIST_SIZE];
    int n = ClipMinX(pool, first, 3, second, left);
    if (n < 3)
        return 0;
    n = ClipMaxX(pool, second, n, first, right);
    if (n < 3)
        return 0;
    n = ClipMinY(pool, first, n, second, top);
    if (n < 3)
        return 0;
    return ClipMaxY(pool, second, n, out, bottom);
}

void TriRaster::DrawStrip(const Rect& clip, const Color& color, const TriVertex* verts, int count,
                          const TriTexture* texture, void* dest, uint32_t pitch, int format, bool smooth,
                          bool vertexColors, bool wholeWindow, const Rect* scissor)
{
    const int64_t lastColumn = int64_t(clip.mX) + clip.mWidth - 1;
    const int64_t lastRow = int64_t(clip.mY) + clip.mHeight - 1;
    if (lastColumn < clip.mX || lastRow < clip.mY)
        return;
    const int64_t rightEdge = wholeWindow ? lastColumn + 1 : lastColumn;
    const int64_t bottomEdge = wholeWindow ? lastRow + 1 : lastRow;
    const Rect edges = wholeWindow ? Rect(clip.mX, clip.mY, clip.mWidth + 1, clip.mHeight + 1) : clip;

    const bool tint = color != Color::White;
    const bool textured = texture != nullptr;
    const bool blend = textured && (texture->mHasAlpha || smooth);
    if (count < 3 || verts == nullptr)
        return;

    SpanTexture block;
    float texWidth = 0.0f;
    float texHeight = 0.0f;
    if (textured) {
        const int64_t texels = int64_t(texture->mWidth) * texture->mHeight;
        block.mPixels = texture->mPixels;
        block.mWidth = texture->mWidth;
        // A texture without pixels, or too large to index in 32 bits, reads as transparent black.
        block.mCount = (texture->mPixels != nullptr && texture->mWidth > 0 && texture->mHeight > 0 &&
                        texels <= INT32_MAX)
                           ? static_cast<int32_t>(texels)
                           : 0;
        block.mDrawn = block.mCount > 0 ? texture->mDrawn : nullptr;
        texWidth = static_cast<float>(texture->mWidth);
        texHeight = static_cast<float>(texture->mHeight);
    }
    const SpanColor colorRecord{ClampChannel(color.mAlpha), ClampChannel(color.mRed),
                                ClampChannel(color.mGreen), ClampChannel(color.mBlue)};

    // An upright rectangle of nearest texels is drawn row by row, as the walk would draw it.
    if (count == 4 && textured && !vertexColors && !smooth && block.mCount > 0 && texture->mWidth < 65536) {
        SpanRect rect;
        if (NearestRectOf(edges, verts, texture->mWidth, texture->mHeight, rect)) {
            if (scissor && !CutRect(rect, *scissor))
                return;
            if (DrawRect(rect, dest, pitch, block, colorRecord, format, blend, tint))
                return;
        }
    }

    const float left = static_cast<float>(clip.mX);
    const float right = static_cast<float>(rightEdge);
    const float top = static_cast<float>(clip.mY);
    const float bottom = static_cast<float>(bottomEdge);
    // Never past the window's last pixel, whichever edges the walk keeps to.
    SpanClip window{clip.mX, clip.mY, static_cast<int32_t>(std::min<int64_t>(lastColumn, INT32_MAX)),
                    static_cast<int32_t>(std::min<int64_t>(lastRow, INT32_MAX))};
    if (scissor) {
        window.mLeft = std::max(window.mLeft, scissor->mX);
        window.mTop = std::max(window.mTop, scissor->mY);
        window.mRight = static_cast<int32_t>(std::min<int64_t>(window.mRight, int64_t(scissor->mX) + scissor->mWidth - 1));
        window.mBottom =
            static_cast<int32_t>(std::min<int64_t>(window.mBottom, int64_t(scissor->mY) + scissor->mHeight - 1));
        if (window.mLeft > window.mRight || window.mTop > window.mBottom)
            return;
    }
    // A sprite's quad inside the window, the most common strip, goes its own road: its corners converted once.
    if (count == 4 && textured && !vertexColors) {
        bool inside = true;
        for (int i = 0; i < 4; ++i)
            inside = inside && IsFinite(verts[i], true) && Inside(verts[i], left, right, top, bottom);
        if (inside) {
            SpanVertex four[4];
            for (int i = 0; i < 4; ++i) {
                four[i] = SpanVertex{};
                four[i].mX = ToFixed(verts[i].mX);
                four[i].mY = ToFixed(verts[i].mY);
                four[i].mU = ToFixed(verts[i].mU * texWidth);
                four[i].mV = ToFixed(verts[i].mV * texHeight);
            }
            DrawQuad(four, dest, pitch, block, colorRecord, format, blend, tint, smooth, window);
            return;
        }
    }
    // The pool (1.3 KB) is made only for a triangle that crosses the window's edges: most sprites lie inside.
    // Not an optional, whose empty state GCC clears in full.
    alignas(ClipPool) unsigned char poolBytes[sizeof(ClipPool)];
    ClipPool* pool = nullptr;
    static_assert(std::is_trivially_destructible_v<ClipPool>);
    const TriVertex* polygon[POINT_LIST_SIZE];
    auto toFixed = [&](const TriVertex& v, SpanVertex& f) {
        f = SpanVertex{};
        f.mX = ToFixedInt(static_cast<double>(v.mX) * 65536.0);
        f.mY = ToFixedInt(static_cast<double>(v.mY) * 65536.0);
        if (textured) {
            f.mU = ToFixedInt(static_cast<double>(v.mU * texWidth) * 65536.0);
            f.mV = ToFixedInt(static_cast<double>(v.mV * texHeight) * 65536.0);
        }
        if (vertexColors) {
            f.mAlpha = static_cast<int32_t>((v.mColor >> 24) << 16);
            f.mRed = static_cast<int32_t>(((v.mColor >> 16) & 0xFF) << 16);
            f.mGreen = static_cast<int32_t>(((v.mColor >> 8) & 0xFF) << 16);
            f.mBlue = static_cast<int32_t>((v.mColor & 0xFF) << 16);
        }
    };
    // Each triangle waits for the next one, and the two are walked together: a quad's two, or two of a
    // clipped polygon's fan, often meet on a row with one span between them.
    // Left unset until written whole: these are made for every strip, and clearing them first cost more
    // than converting its vertices.
    union Pending
    {
        Pending() {}
        SpanVertex mVertex[3];
    } held;
    SpanVertex* const pending = held.mVertex;
    bool hasPending = false;
    auto add = [&](const SpanVertex& a, const SpanVertex& b, const SpanVertex& c) {
        if (hasPending) {
            const SpanVertex tri[3] = {a, b, c};
            DrawTrianglePair(pending, tri, dest, pitch, block, colorRecord, format, textured, blend, vertexColors,
                             tint, smooth, window);
            hasPending = false;
        } else {
            pending[0] = a;
            pending[1] = b;
            pending[2] = c;
            hasPending = true;
        }
    };
    // Most strips are a sprite's quad lying wholly inside the window: each vertex is checked and converted
    // once, and its triangles go as they are.
    constexpr int kDirect = 16;
    bool direct = count <= kDirect;
    for (int i = 0; direct && i < count; ++i)
        direct = IsFinite(verts[i], textured) && Inside(verts[i], left, right, top, bottom);
    if (direct) {
        union Fixed
        {
            Fixed() {}
            SpanVertex mVertex[kDirect];
        } store;
        SpanVertex* const fixed = store.mVertex;
        for (int i = 0; i < count; ++i)
            toFixed(verts[i], fixed[i]);
        for (int k = 0; k + 2 < count; ++k) {
            int idx[3];
            StripTriangle(k, idx);
            add(fixed[idx[0]], fixed[idx[1]], fixed[idx[2]]);
        }
    }
    for (int k = 0; !direct && k + 2 < count; ++k) {
        int idx[3];
        StripTriangle(k, idx);
        const TriVertex& a = verts[idx[0]];
        const TriVertex& b = verts[idx[1]];
        const TriVertex& c = verts[idx[2]];
        if (!IsFinite(a, textured) || !IsFinite(b, textured) || !IsFinite(c, textured))
            continue;
        int n = 3;
        if (InsideAll(&a, &b, &c, left, right, top, bottom)) {
            polygon[0] = &a;
            polygon[1] = &b;
            polygon[2] = &c;
        } else {
            if (!pool)
                pool = new (poolBytes) ClipPool;
            n = ClipPolygon(*pool, &a, &b, &c, polygon, left, right, top, bottom);
            if (n < 3)
                continue;
        }
        // A fan around the first vertex, each vertex converted once.
        SpanVertex centre, previous, next;
        toFixed(*polygon[0], centre);
        toFixed(*polygon[1], previous);
        for (int i = 2; i < n; ++i) {
            toFixed(*polygon[i], next);
            add(centre, previous, next);
            previous = next;
        }
    }
    if (hasPending)
        DrawTriangle(pending, dest, pitch, block, colorRecord, format, textured, blend, vertexColors, tint, smooth,
                     window);
}

} // namespace Lumo
