// Fills, lines and coverage spans drawn straight into a DDImage's locked surface, in its own pixel format.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "display/SurfaceView.h"

namespace Lumo {

using namespace SurfaceLoops;

namespace {

// Applies op to every pixel of the rectangle, kept inside the image.
template <class P, class Op> void ForRect(const SurfaceView& view, const Rect& rect, Op&& op)
{
    // The bounds are half-open, so a rectangle at mX -3 and 10 wide covers columns 0 to 6, and one
    // wholly outside or empty runs no iteration.
    int x0 = std::max(rect.mX, 0), y0 = std::max(rect.mY, 0);
    int x1 = std::min(rect.mX + rect.mWidth, view.mWidth),
        y1 = std::min(rect.mY + rect.mHeight, view.mHeight);
    for (int y = y0; y < y1; ++y) {
        P* row = view.Row<P>(y);
        for (int x = x0; x < x1; ++x)
            row[x] = static_cast<P>(op(static_cast<uint32_t>(row[x])));
    }
}

// A depth other than 16 is walked as 32-bit pixels.
template <class Op> void ForRectAnyDepth(const SurfaceView& view, const Rect& rect, Op&& op)
{
    if (view.mDepth == 16)
        ForRect<uint16_t>(view, rect, op);
    else
        ForRect<uint32_t>(view, rect, op);
}

// The saturating add of a colour's per-channel share k_c (already in channel units).
struct AddOp
{
    // Held by pointer: the op must not outlive the view it was made from.
    const SurfaceView* mView;
    uint32_t mK[3];
    uint32_t operator()(uint32_t d) const
    {
        uint32_t out = 0;
        // The sum itself indexes the table, which does the clamping. It can reach twice the
        // channel's maximum, 31 + 31 = 62 for five bits, so the table must extend that far.
        for (int c = 0; c < 3; ++c)
            out |= static_cast<uint32_t>(mView->mAdd[c][mK[c] + ((d & mView->mMask[c]) >> mView->mShift[c])])
                   << mView->mShift[c];
        return out;
    }
};

AddOp MakeAddOp(const SurfaceView& view, const Color& color)
{
    // For five bits, alpha 128 and channel 200 give 25600 / 255 = 100, then 100 >> 3 = 12. The max
    // keeps the shift count from going negative for channels wider than eight bits.
    AddOp op{&view, {}};
    for (int c = 0; c < 3; ++c)
        op.mK[c] = ((Alpha(color) * Channel(color, c)) / 255) >> std::max(0, 8 - view.mBits[c]);
    return op;
}

// Plots through op at (x, y) when the pixel lies inside the image.
template <class Op> void Plot(const SurfaceView& view, int x, int y, Op&& op)
{
    // This test is per pixel, so the line walks may run off the image and come back without
    // clipping their end points first.
    if (x < 0 || y < 0 || x >= view.mWidth || y >= view.mHeight)
        return;
    if (view.mDepth == 16) {
        uint16_t* p = view.Row<uint16_t>(y) + x;
        *p = static_cast<uint16_t>(op(*p));
    } else {
        uint32_t* p = view.Row<uint32_t>(y) + x;
        *p = op(*p);
    }
}

// The aliased walk: plot(x, y) for every pixel of the line, kept inside the end points' box.
template <class PlotFn> void WalkLine(double x1, double y1, double x2, double y2, PlotFn&& plot)
{
    // Taken before the ends are swapped or truncated, so the box keeps the fractional coordinates.
    double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    auto outside = [&](int x, int y) { return x < minX || y < minY || x > maxX || y > maxY; };
    // Steep and exactly diagonal lines step in y, the others in x, so the walk leaves no gap. The
    // ends are swapped to make the stepped coordinate grow; the other one gets its direction from
    // a sign.
    if (std::fabs(x2 - x1) <= std::fabs(y2 - y1)) {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        int sx = x2 >= x1 ? 1 : -1;
        double dx = std::fabs(x2 - x1), dy = y2 - y1;
        int x = static_cast<int>(x1), y = static_cast<int>(y1);
        int twoDx = static_cast<int>(2 * dx);
        // Integer error term, shifted by the fraction of the starting x. From (0,0) to (2,5):
        // twoDx is 4, e starts at -1 and diag is -6, which plots x = 0, 0, 1, 1, 2, 2 for y = 0 to
        // 5.
        int e = static_cast<int>((x1 - std::trunc(x1)) * twoDx + static_cast<int>(2 * dx - dy));
        int diag = static_cast<int>(2 * (dx - dy));
        plot(x, y);
        for (y = static_cast<int>(y1 + 1); y2 >= y; ++y) {
            if (e < 1) {
                e += twoDx;
            } else {
                x += sx;
                // A sideways step out of the box ends the whole line, not just this pixel; the
                // fraction in e can otherwise carry the walk past the end point.
                if (outside(x, y))
                    return;
                e += diag;
            }
            plot(x, y);
        }
    } else {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        int sy = y2 >= y1 ? 1 : -1;
        double dy = std::fabs(y2 - y1), dx = x2 - x1;
        int x = static_cast<int>(x1), y = static_cast<int>(y1);
        int twoDy = static_cast<int>(2 * dy);
        // The same error term with the axes exchanged: the fraction now comes from y, and e
        // decides when the row changes.
        int e = static_cast<int>((y1 - std::trunc(y1)) * twoDy + static_cast<int>(2 * dy - dx));
        int diag = static_cast<int>(2 * (dy - dx));
        plot(x, y);
        for (x = static_cast<int>(x1 + 1); x2 >= x; ++x) {
            if (e < 1) {
                e += twoDy;
            } else {
                y += sy;
                if (outside(x, y))
                    return;
                e += diag;
            }
            plot(x, y);
        }
    }
}

// The line walks convert coordinates to int, which is undefined for NaN and infinity, so callers
// test here first.
bool Finite(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// One filled rectangle in the locked surface, blended by the colour's alpha.
void FillNormalIn(const SurfaceView& view, const Rect& rect, const Color& color)
{
    // Channels are scaled in place: mask times a factor, shifted by 8 and masked again. For a
    // five-bit mask of 31, channel 128 gives 31 * 129 >> 8 = 15.
    const uint32_t* m = view.mMask;
    uint32_t a = Alpha(color);
    uint32_t v = 0;
    if (view.mDepth == 16) {
        if (a == 255) {
            for (int c = 0; c < 3; ++c)
                v |= ((m[c] * (Channel(color, c) + 1)) >> 8) & m[c];
            ForRect<uint16_t>(view, rect, [v](uint32_t) { return v; });
            return;
        }
        // v is the colour's share, worked out once for the rectangle. Source and destination
        // shares are both rounded down to whole channel steps, so adding them does not carry into
        // the neighbouring channel.
        for (int c = 0; c < 3; ++c)
            v += ((m[c] * (((a * Channel(color, c) + 128) >> 8) + 1)) >> 8) & m[c];
        ForRect<uint16_t>(view, rect, [&](uint32_t d) {
            uint32_t out = v;
            for (int c = 0; c < 3; ++c)
                out += ((((d & m[c]) * (256 - a)) + m[c]) >> 8) & m[c];
            return out;
        });
        return;
    }
    if (a == 255) {
        for (int c = 0; c < 3; ++c)
            v |= ((m[c] * Channel(color, c)) >> 8) & m[c];
        ForRect<uint32_t>(view, rect, [v](uint32_t) { return v; });
        return;
    }
    // With alpha 128, channel 200 over a destination of 100: the colour's share is 255 * 101 >> 8
    // = 100, the destination keeps 100 * 128 >> 8 = 50, and the pixel becomes 150.
    for (int c = 0; c < 3; ++c)
        v += ((m[c] * (((a * Channel(color, c) + 127) >> 8) + 1)) >> 8) & m[c];
    ForRect<uint32_t>(view, rect, [&](uint32_t d) {
        uint32_t out = v;
        for (int c = 0; c < 3; ++c)
            out += (((d & m[c]) * (256 - a)) >> 8) & m[c];
        return out;
    });
}

void FillAdditiveIn(const SurfaceView& view, const Rect& rect, const Color& color)
{
    // AddOp reads the add tables for each pixel, so without them the rectangle is left as it was.
    if (HasAddTables(view))
        ForRectAnyDepth(view, rect, MakeAddOp(view, color));
}

} // namespace

void DDImage::FillRectNormal(const Rect& rect, const Color& color)
{
    if (mVideoOnly)
        return;
    WithSurface(*this, [&](const SurfaceView& view) { FillNormalIn(view, rect, color); });
}

void DDImage::FillRectAdditive(const Rect& rect, const Color& color)
{
    if (mVideoOnly)
        return;
    WithSurface(*this, [&](const SurfaceView& view) { FillAdditiveIn(view, rect, color); });
}

// As FillRect on each in turn, with the surface locked once for the run.
void DDImage::FillRectRun(const Rect* rects, const Color* colors, int count, int mode)
{
    if (count <= 0)
        return;
    // Only modes 0 (normal) and 1 (additive) have a loop here; the base class takes the rest.
    if (Renderer3D() != nullptr || (mode != 0 && mode != 1) || mVideoOnly)
        return Image::FillRectRun(rects, colors, count, mode);
    RefreshAlphaFlags();
    if (!DrawsToSurface(true))
        return Image::FillRectRun(rects, colors, count, mode);
    // Rectangles are blended in array order, so where two overlap the later one blends over the
    // earlier one's result.
    WithSurface(*this, [&](const SurfaceView& view) {
        for (int i = 0; i < count; ++i) {
            if (mode == 0)
                FillNormalIn(view, rects[i], colors[i]);
            else
                FillAdditiveIn(view, rects[i], colors[i]);
        }
    });
    // Done once, after the last write to the surface; FillRectNormal and FillRectAdditive make no
    // such call themselves.
    DropSoftwareCopies();
}

void DDImage::DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mVideoOnly || !Finite(x1, y1, x2, y2))
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        const uint32_t* m = view.mMask;
        uint32_t a = Alpha(color);
        uint32_t v = 0;
        if (a == 255) {
            for (int c = 0; c < 3; ++c)
                v |= (((Channel(color, c) * m[c]) + m[c] / 2) >> 8) & m[c];
            WalkLine(x1, y1, x2, y2, [&](int x, int y) { Plot(view, x, y, [v](uint32_t) { return v; }); });
            return;
        }
        // Adding half the mask rounds to nearest, unlike the fills. For five bits, alpha 128 and
        // channel 200 give (100 * 31 + 15) >> 8 = 12, and a destination of 31 keeps (31 * 128 +
        // 15) >> 8 = 15, making 27.
        for (int c = 0; c < 3; ++c)
            v += (((((a * Channel(color, c) + 128) >> 8) * m[c]) + m[c] / 2) >> 8) & m[c];
        auto blend = [&](uint32_t d) {
            uint32_t out = v;
            for (int c = 0; c < 3; ++c)
                out += ((((d & m[c]) * (256 - a)) + m[c] / 2) >> 8) & m[c];
            return out;
        };
        WalkLine(x1, y1, x2, y2, [&](int x, int y) { Plot(view, x, y, blend); });
    });
}

void DDImage::DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color)
{
    if (mVideoOnly || !Finite(x1, y1, x2, y2))
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        if (!HasAddTables(view))
            return;
        AddOp op = MakeAddOp(view, color);
        WalkLine(x1, y1, x2, y2, [&](int x, int y) { Plot(view, x, y, op); });
    });
}

void DDImage::DrawLineSmoothNormal(double x1, double y1, double x2, double y2, const Color& color)
{
    if (!Finite(x1, y1, x2, y2))
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        const uint32_t* m = view.mMask;
        uint32_t a = Alpha(color);
        uint32_t col = 0;
        for (int c = 0; c < 3; ++c)
            col |= ((Channel(color, c) * m[c]) >> 8) & m[c];
        // Spreading a 16-bit pixel moves green to the upper half, leaving gaps wide enough to
        // multiply all three channels at once by a weight of up to 32. Zero means the green mask
        // fits neither layout, or the depth is not 16.
        uint32_t spreadMask = 0;
        if (view.mDepth == 16 && m[1] == 0x07E0)
            spreadMask = 0x07E0F81F;
        else if (view.mDepth == 16 && m[1] == 0x03E0)
            spreadMask = 0x03E07C1F;
        uint32_t spreadCol = (col | col << 16) & spreadMask;
        auto blend = [&](uint32_t w) {
            // Line weight and alpha combine into one: alpha 127 and weight 200 give 128 * 200 >> 8
            // = 100.
            if (a != 255)
                w = ((a + 1) * w) >> 8;
            return [&, w](uint32_t d) -> uint32_t {
                // The outer two channels share one multiplication and the middle one has its own.
                // The weights add up to 256, so a channel's sum stays within its 16 bits.
                if (view.mDepth == 32)
                    return ((((col & 0xFF00FF) * w + (d & 0xFF00FF) * (256 - w)) & 0xFF00FF00) |
                            (((col & 0xFF00) * w + (d & 0xFF00) * (256 - w)) & 0x00FF0000)) >>
                           8;
                if (spreadMask) {
                    uint32_t dd = (d | d << 16) & spreadMask;
                    // Weights drop to five bits here: 100 becomes 12 against 19 for the
                    // destination. Their total never exceeds 32, so the two folded halves add
                    // without a carry between channels.
                    uint32_t p = ((spreadCol * (w >> 3)) >> 5) & spreadMask;
                    uint32_t q = ((dd * ((256 - w) >> 3)) >> 5) & spreadMask;
                    return ((p | p >> 16) & 0xFFFF) + ((q | q >> 16) & 0xFFFF);
                }
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c)
                    out |= ((((d & m[c]) * (256 - w)) + (col & m[c]) * w) >> 8) & m[c];
                return out;
            };
        };
        auto put = [&](int x, int y, uint32_t w) { Plot(view, x, y, blend(w)); };

        int x1i = static_cast<int>(x1), y1i = static_cast<int>(y1);
        int x2i = static_cast<int>(x2), y2i = static_cast<int>(y2);
        // Ordering by the truncated rows, with both forms of the ends swapped together, keeps
        // mCount from being negative.
        if (y2i < y1i) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(x1i, x2i);
            std::swap(y1i, y2i);
        }
        int sx = x2i >= x1i ? 1 : -1;
        int n = std::abs(x2i - x1i), mCount = y2i - y1i;
        double dx = x2 - x1, dy = y2 - y1;
        // f is a 16-bit fraction of the way to the next pixel. A start at (4.5, 2.5) gives 0.25 *
        // 65536 = 16384 and a first weight of 255 - 64 = 191.
        uint32_t f = static_cast<uint32_t>(std::fabs(y1 - y1i) * std::fabs(x1 - x1i) * 65536);
        auto weight = [&f] { return 255 - ((f >> 8) & 0xFF); };
        int x = x1i, y = y1i;
        put(x, y, weight());
        if (n < mCount) {
            if (mCount > 1) {
                uint32_t s = static_cast<uint32_t>(std::fabs(dx) / dy * 65536);
                // One step short of the end: the last pixel is drawn by the final put below.
                for (int i = 0; i < mCount - 1; ++i) {
                    f += s;
                    // A carry out of the fraction moves the line one column; the remainder is kept
                    // so the slope does not drift.
                    if (f >= 0x10000) {
                        x += sx;
                        f &= 0xFFFF;
                    }
                    ++y;
                    uint32_t w = weight();
                    put(x, y, w);
                    // The pair shares a total weight of 255, such as 191 and 64, with the second
                    // pixel on the side the line is heading for.
                    put(x + sx, y, 255 - w);
                }
            }
        } else if (n > 1) {
            uint32_t s = static_cast<uint32_t>(dy / std::fabs(dx) * 65536);
            for (int i = 0; i < n - 1; ++i) {
                f += s;
                if (f >= 0x10000) {
                    ++y;
                    f &= 0xFFFF;
                }
                x += sx;
                uint32_t w = weight();
                put(x, y, w);
                // Plot would drop that row too; the test only spares the work.
                if (y < view.mHeight - 1)
                    put(x, y + 1, 255 - w);
            }
        }
        put(x2i, y2i, weight());
    });
}

void DDImage::DrawLineSmoothAdditive(double, double, double, double, const Color&)
{
    // An additive anti-aliased line has no surface form; the caller still drops the software copies.
}

void DDImage::FillSpansSurface(const SpanRecord* spans, int count, const Color& color,
                               const unsigned char* coverage, int coverageLeft, int coverageTop,
                               int coveragePitch)
{
    if (!spans || count <= 0 || !coverage)
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        const uint32_t* m = view.mMask;
        uint32_t a = Alpha(color);
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= ((Channel(color, c) * m[c]) >> 8) & m[c];
        for (int i = 0; i < count; ++i) {
            const SpanRecord& span = spans[i];
            if (span.mY < 0 || span.mY >= view.mHeight)
                continue;
            int x0 = std::max(span.mX, 0), x1 = std::min(span.mX + span.mWidth, view.mWidth);
            // Starts at the clipped x0 rather than span.mX, so coverage stays aligned with the
            // pixels: with coverageLeft -5, a span cut to column 0 begins at mask column 5. The
            // mask must cover every clipped span.
            const unsigned char* k = coverage +
                                     static_cast<ptrdiff_t>(span.mY - coverageTop) * coveragePitch +
                                     (x0 - coverageLeft);
            for (int x = x0; x < x1; ++x, ++k)
                Plot(view, x, span.mY, [&](uint32_t d) {
                    // The added 1 makes full coverage yield exactly the alpha, while zero coverage
                    // yields 0 and leaves the pixel unchanged. Coverage 127 with alpha 200 gives
                    // 128 * 200 >> 8 = 100, leaving the destination 156 of 256.
                    uint32_t cov = ((*k + 1u) * a) >> 8;
                    uint32_t out = 0;
                    for (int c = 0; c < 3; ++c)
                        out |= ((((v & m[c]) * cov) + (d & m[c]) * (256 - cov)) >> 8) & m[c];
                    return out;
                });
        }
    });
}

} // namespace Lumo
