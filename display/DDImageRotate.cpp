// The rotated blit into a DDImage's locked surface: bilinear samples of the source in 16.16 steps, the span
// of each row cut to the samples whose four texels lie inside the source rectangle.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/DDImage.h"
#include "display/DDInterface.h"
#include "display/SurfaceView.h"
#include "foundation/FRect.h"

namespace Lumo {

using namespace SurfaceLoops;

namespace {

constexpr uint32_t CHANNEL_MASKS[3] = {0xFF0000, 0xFF00, 0xFF};
constexpr int TOP_BITS[3] = {32, 24, 16}; // where a channel's sum ends, times 256

// The source as the loops read it: plain ARGB pixels, or a colour table through index bytes.
struct RotateSource
{
    const uint32_t* mPixels = nullptr;
    const uint32_t* mTable = nullptr;
    const uint8_t* mIndices = nullptr;
    size_t mOrigin = 0;
    size_t mStride = 0;

    uint32_t At(int column, int row) const
    {
        size_t at = mOrigin + static_cast<size_t>(row) * mStride + static_cast<size_t>(column);
        return mTable ? mTable[mIndices[at]] : mPixels[at];
    }
};

// One filtered sample: the destination's remaining weight and the three channel sums, each the channel at
// its place in the ARGB word times 256.
struct Sample
{
    uint32_t mInv;
    uint32_t mSum[3];
};

template <bool ScaleByAlpha> Sample Filter(const RotateSource& src, int32_t u, int32_t v, uint32_t a)
{
    int column = u >> 16, row = v >> 16;
    uint32_t p00 = src.At(column, row), p10 = src.At(column + 1, row);
    uint32_t p01 = src.At(column, row + 1), p11 = src.At(column + 1, row + 1);
    uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFE) + 1, fy = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
    uint32_t w11 = ((fx * fy >> 16) * (p11 >> 24)) >> 16;
    uint32_t w10 = ((fx * (0x10000 - fy) >> 16) * (p10 >> 24)) >> 16;
    uint32_t w01 = (((0x10000 - fx) * fy >> 16) * (p01 >> 24)) >> 16;
    uint32_t w00 = (((0x10000 - fx) * (0x10000 - fy) >> 16) * (p00 >> 24)) >> 16;
    if constexpr (ScaleByAlpha) {
        w11 = w11 * a >> 8;
        w10 = w10 * a >> 8;
        w01 = w01 * a >> 8;
        w00 = w00 * a >> 8;
    }
    Sample s;
    s.mInv = 256 - w00 - w10 - w01 - w11;
    for (int c = 0; c < 3; ++c) {
        uint32_t m = CHANNEL_MASKS[c];
        s.mSum[c] = (p00 & m) * w00 + (p10 & m) * w10 + (p01 & m) * w01 + (p11 & m) * w11;
    }
    return s;
}

// Cuts [first, last] of a row to the samples the rules keep for one axis; false for an empty row.
bool ClipAxis(int32_t start, int32_t step, int32_t size, bool negativeUpperByQuotient, int& first, int& last)
{
    int64_t limit = static_cast<int64_t>(size) * 65536;
    if (step > 0) {
        if ((start >> 16) >= size - 1)
            return false;
        int64_t begin = (0x10000 - static_cast<int64_t>(start)) / step;
        if (begin > 0)
            first = static_cast<int>(std::max<int64_t>(first, begin));
        last = static_cast<int>(std::min<int64_t>(last, (limit - start - 0x17FFF) / step));
    } else if (step < 0) {
        if ((start >> 16) < 0)
            return false;
        int64_t begin = (limit - start - 0x27FFF) / step;
        if (begin >= 0)
            first = static_cast<int>(std::max<int64_t>(first, begin));
        int64_t end = negativeUpperByQuotient ? -(static_cast<int64_t>(start) / step)
                                              : (0x7FFF - static_cast<int64_t>(start)) / step;
        last = static_cast<int>(std::min<int64_t>(last, end));
    } else if (start < 0 || start >= limit - 65536) {
        return false;
    }
    return first <= last;
}

// A 16.16 start value; far-off points saturate instead of wrapping.
int32_t ToFixed(double value)
{
    return static_cast<int32_t>(std::clamp(value * 65536.0, -2147483648.0, 2147483647.0));
}

struct RotateJob
{
    RotateSource mSource;
    int mWidth = 0; // the source rectangle
    int mHeight = 0;
    int mX0 = 0;
    int mY0 = 0;
    int mRows = 0;
    int mLast = 0;
    double mC = 1, mS = 0;
    float mCX = 0, mCY = 0, mX = 0, mY = 0;
    int32_t mDU = 0, mDV = 0;
};

// Walks the rows of the job and calls span(first destination pixel, u, v, count) for each row's kept
// samples.
template <class P, class Span> void WalkSpans(const SurfaceView& view, const RotateJob& job, Span&& span)
{
    for (int k = 0; k < job.mRows; ++k) {
        float fx = static_cast<float>(job.mX0) - job.mCX - job.mX;
        float fy = static_cast<float>(job.mY0 + k) - job.mCY - job.mY;
        int32_t u = ToFixed(fx * job.mC - fy * job.mS + job.mCX);
        int32_t v = ToFixed(fx * job.mS + fy * job.mC + job.mCY);
        // The four texels of every sample lie inside the source rectangle: the rules keep them there, and
        // the trims below make sure of it where rounding at the edges would not.
        int first = 0, last = job.mLast;
        if (!ClipAxis(u, job.mDU, job.mWidth, false, first, last) ||
            !ClipAxis(v, job.mDV, job.mHeight, true, first, last))
            continue;
        auto inside = [&](int i) {
            int64_t su = u + static_cast<int64_t>(i) * job.mDU;
            int64_t sv = v + static_cast<int64_t>(i) * job.mDV;
            return su >= 0 && sv >= 0 && (su >> 16) < job.mWidth - 1 && (sv >> 16) < job.mHeight - 1;
        };
        while (first <= last && !inside(first))
            ++first;
        while (last >= first && !inside(last))
            --last;
        if (first <= last)
            span(view.Row<P>(job.mY0 + k) + job.mX0 + first, u + first * job.mDU, v + first * job.mDV,
                 last - first + 1);
    }
}

// Calls put(destination pixel, u, v) for every kept sample.
template <class P, class Put> void WalkRows(const SurfaceView& view, const RotateJob& job, Put&& put)
{
    WalkSpans<P>(view, job, [&](P* out, int32_t su, int32_t sv, int count) {
        for (int i = 0; i < count; ++i, su += job.mDU, sv += job.mDV)
            put(out[i], su, sv);
    });
}

template <class P>
void RotateInto(const SurfaceView& view, const RotateJob& job, const Color& color, bool additive)
{
    const uint32_t* m = view.mMask;
    const uint32_t a = Alpha(color);
    const bool white = color.mRed == 255 && color.mGreen == 255 && color.mBlue == 255 && color.mAlpha == 255;
    const RotateSource& src = job.mSource;
    auto destTerm = [&](uint32_t d, uint32_t inv, int c) { return ((d & m[c]) * inv) >> 8 & m[c]; };

    if (additive) {
        if (!HasAddTables(view))
            return;
        uint32_t k[3];
        for (int c = 0; c < 3; ++c)
            k[c] = (Channel(color, c) * a) / 255;
        SurfaceLayout layout = SurfaceLayout::X888;
        const BlitRows* rows = src.mPixels ? VectorRowsFor(view, layout) : nullptr;
        // The vector row takes the channels' places from the layout: they must be the display's.
        if (rows && !ChannelsAreTheLayouts(view, layout))
            rows = nullptr;
        if (rows) {
            WalkSpans<P>(view, job, [&](P* out, int32_t su, int32_t sv, int count) {
                rows->mSurfaceRotatedRow(out,
                                         {nullptr, src.mPixels + src.mOrigin, src.mStride, su, sv, job.mDU,
                                          job.mDV, count, k[0] << 16 | k[1] << 8 | k[2], true},
                                         layout);
            });
            return;
        }
        WalkRows<P>(view, job, [&](P& d, int32_t u, int32_t v) {
            Sample s = Filter<false>(src, u, v, a);
            uint32_t sc[3] = {((s.mSum[0] >> (32 - view.mBits[0])) * k[0]) >> 8,
                              (s.mSum[1] * k[1]) >> (32 - view.mBits[1]),
                              (s.mSum[2] * k[2]) >> (24 - view.mBits[2])};
            uint32_t out = 0;
            for (int c = 0; c < 3; ++c)
                out |= static_cast<uint32_t>(view.mAdd[c][sc[c] + ((d & m[c]) >> view.mShift[c])])
                       << view.mShift[c];
            d = static_cast<P>(out);
        });
        return;
    }
    if (!white) {
        SurfaceLayout layout = SurfaceLayout::X888;
        const SurfaceRows* rows = src.mPixels ? SurfaceRowsFor(view, layout) : nullptr;
        if (rows && ChannelsAreTheLayouts(view, layout)) {
            const uint32_t tint = static_cast<uint32_t>(color.ToInt());
            WalkSpans<P>(view, job, [&](P* out, int32_t su, int32_t sv, int count) {
                rows->mRotatedTint(out,
                                   {nullptr, src.mPixels + src.mOrigin, src.mStride, su, sv, job.mDU, job.mDV,
                                    count, 0, false},
                                   layout, tint);
            });
            return;
        }
        WalkRows<P>(view, job, [&](P& d, int32_t u, int32_t v) {
            Sample s = Filter<true>(src, u, v, a);
            uint32_t dv = d, out = 0;
            for (int c = 0; c < 3; ++c)
                out |= ((((s.mSum[c] >> 8) * (Channel(color, c) + 1)) >> (TOP_BITS[c] - view.mBits[c]))
                        << view.mShift[c]) +
                       destTerm(dv, s.mInv, c);
            d = static_cast<P>(out);
        });
        return;
    }
    SurfaceLayout layout = SurfaceLayout::X888;
    const BlitRows* rows = gScreenRGBOrder && src.mPixels ? VectorRowsFor(view, layout) : nullptr;
    if (rows) {
        WalkSpans<P>(view, job, [&](P* out, int32_t su, int32_t sv, int count) {
            rows->mSurfaceRotatedRow(
                out,
                {nullptr, src.mPixels + src.mOrigin, src.mStride, su, sv, job.mDU, job.mDV, count, 0, false},
                layout);
        });
        return;
    }
    uint32_t spreadMask = gScreenRGBOrder ? SpreadMaskOf(view) : 0;
    if (spreadMask) {
        bool is565 = spreadMask == 0x07E0F81F;
        WalkRows<P>(view, job, [&](P& d, int32_t u, int32_t v) {
            Sample s = Filter<false>(src, u, v, a);
            uint32_t x =
                (s.mSum[0] >> 24) << 24 | (s.mSum[1] >> 16 & 0xFF) << 16 | (s.mSum[2] >> 8 & 0xFF) << 8;
            uint32_t p = is565 ? (((x >> 8) & 0xFC00) * 0x800) + ((x >> 11) & 0x1F) + ((x >> 16) & 0xF800)
                               : ((x >> 11) & 0x1F) + ((x >> 17) & 0x7C00) + (((x >> 8) & 0xF800) * 0x400);
            d = static_cast<P>(Fold((((s.mInv >> 3) * Spread(d, spreadMask)) >> 5 & spreadMask) + p));
        });
        return;
    }
    if (gScreenRGBOrder && view.mDepth == 32) {
        WalkRows<P>(view, job, [&](P& d, int32_t u, int32_t v) {
            Sample s = Filter<false>(src, u, v, a);
            uint32_t dv = d;
            uint32_t r = (s.mSum[0] >> 24) + (((dv >> 16 & 0xFF) * s.mInv) >> 8);
            uint32_t g = (s.mSum[1] >> 16) + (((dv >> 8 & 0xFF) * s.mInv) >> 8);
            uint32_t b = (s.mSum[2] >> 8) + (((dv & 0xFF) * s.mInv) >> 8);
            d = static_cast<P>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF));
        });
        return;
    }
    WalkRows<P>(view, job, [&](P& d, int32_t u, int32_t v) {
        Sample s = Filter<false>(src, u, v, a);
        uint32_t dv = d, out = 0;
        for (int c = 0; c < 3; ++c)
            out |= ((s.mSum[c] >> (TOP_BITS[c] - view.mBits[c])) << view.mShift[c]) + destTerm(dv, s.mInv, c);
        d = static_cast<P>(out);
    });
}

} // namespace

// The surface path of a rotated or fractionally placed blit (the dispatcher has checked the destination).
void DDImage::BlitRotatedSurface(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int mode, double angle, float centerX, float centerY)
{
    // A source rectangle reaching outside the image keeps its placement: the origin moves, and with it
    // the position and the centre.
    Rect s = srcRect.Intersection(Rect(0, 0, src->mWidth, src->mHeight));
    if (s.mWidth < 2 || s.mHeight < 2 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) ||
        !std::isfinite(centerX) || !std::isfinite(centerY))
        return;
    float dx = static_cast<float>(s.mX - srcRect.mX), dy = static_cast<float>(s.mY - srcRect.mY);
    RotateJob job;
    job.mX = x + dx;
    job.mY = y + dy;
    job.mCX = centerX - dx;
    job.mCY = centerY - dy;
    FRect bounds;
    if (!MemoryImage::RotateSetup(job.mX, job.mY, s, clip.Intersection(Rect(0, 0, mWidth, mHeight)), job.mCX,
                                  job.mCY, angle, bounds))
        return;
    src->RefreshAlphaFlags();
    job.mSource.mStride = static_cast<size_t>(src->mWidth);
    job.mSource.mOrigin = static_cast<size_t>(s.mY) * job.mSource.mStride + static_cast<size_t>(s.mX);
    if (src->mColorTable && src->mColorIndices) {
        job.mSource.mTable = src->mColorTable.get();
        job.mSource.mIndices = src->mColorIndices.get();
        // The vector rows read plain pixels: the rectangle's colours are looked up once for them, unless
        // the clip leaves so little of it that the lookups would cost more than the samples.
        const double looks = static_cast<double>(s.mWidth) * static_cast<double>(s.mHeight);
        if (ActiveBlitRows() && looks <= 4 * bounds.mWidth * bounds.mHeight + 4096) {
            thread_local std::vector<uint32_t> looked;
            looked.resize(static_cast<size_t>(s.mWidth) * static_cast<size_t>(s.mHeight));
            for (int row = 0; row < s.mHeight; ++row)
                for (int column = 0; column < s.mWidth; ++column)
                    looked[static_cast<size_t>(row) * static_cast<size_t>(s.mWidth) +
                           static_cast<size_t>(column)] = job.mSource.At(column, row);
            job.mSource = RotateSource{looked.data(), nullptr, nullptr, 0, static_cast<size_t>(s.mWidth)};
        }
    } else {
        job.mSource.mPixels = src->GetPixels();
        if (!job.mSource.mPixels)
            return;
    }
    job.mWidth = s.mWidth;
    job.mHeight = s.mHeight;
    job.mC = std::cos(angle);
    job.mS = std::sin(angle);
    job.mDU = static_cast<int32_t>(job.mC * 65536);
    job.mDV = static_cast<int32_t>(job.mS * 65536);
    job.mX0 = static_cast<int>(bounds.mX);
    job.mY0 = static_cast<int>(bounds.mY);
    job.mRows = static_cast<int>(std::ceil(bounds.mHeight));
    job.mLast = static_cast<int>(bounds.mWidth - 1);
    // Rows and columns stay on the surface whatever the rounding of the box.
    job.mRows = std::min(job.mRows, mHeight - job.mY0);
    job.mLast = std::min(job.mLast, mWidth - job.mX0 - 1);
    if (job.mX0 < 0 || job.mY0 < 0 || job.mRows <= 0 || job.mLast < 0)
        return;
    WithSurface(*this, [&](const SurfaceView& view) {
        if (view.mDepth == 16)
            RotateInto<uint16_t>(view, job, color, mode != 0);
        else
            RotateInto<uint32_t>(view, job, color, mode != 0);
    });
}

} // namespace Lumo
