#pragma once
#include "raster/SpanTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The walk every span routine shares: sort by height, step both edges per row in 16.16, fill each row's
// span left to right. Carried values wrap in 32 bits as the fixed-point formulas expect; 64-bit
// products wrap too instead of overflowing.

namespace Lumo::Raster {

inline int32_t Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// (a x b) >> shift on the low 64 bits of the product, arithmetic shift, low 32 bits kept.
inline int32_t MulShift(int64_t a, int64_t b, int shift)
{
    int64_t product = static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    return Low32(product >> shift);
}

inline int64_t MulShift64(int64_t a, int64_t b, int shift)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)) >> shift;
}

inline int32_t Add32(int32_t a, int64_t b)
{
    return Low32(static_cast<int64_t>(a) + b);
}

constexpr int64_t FIXED_RECIPROCAL = int64_t(1) << 48;

// FIXED_RECIPROCAL / d, truncated toward zero as the integer division gives it, for any d but 0: the 64-bit
// divider takes several times as long as a double's, and a triangle takes four. A quotient that is not whole
// lies at least 1 / |d| from a whole number, and the double's rounding moves it by at most 2^-5 / |d| (for
// |d| past 2^53, which a double does not hold, the quotient is far below 1), so truncated it is the same.
inline int64_t FixedReciprocal(int64_t d)
{
    return static_cast<int64_t>(double(FIXED_RECIPROCAL) / double(d));
}

// Kernel: a type with
//   using Pixel = uint32_t or uint16_t;
//   static constexpr std::array<int32_t SpanVertex::*, N> kFields;  the values it carries
//   void BeginSpan(uint32_t* values) const;                          adjusts a span's first values
//   void operator()(Pixel* pixel, const uint32_t* values) const;    one pixel
// A kernel's pixel depends only on the values it is given, so a span may be drawn in any order of rows.
template <class Kernel> class TriangleRows
{
public:
    static constexpr size_t N = Kernel::kFields.size();
    using Values = std::array<uint32_t, N>;

    // One row's pixels: count of them from column first, the values at the first.
    struct Span
    {
        int64_t mFirst;
        int64_t mCount;
        Values mValues;
    };

    // False where the triangle covers no row (or has no width), and then it draws nothing.
    bool Begin(const SpanVertex* verts)
    {
        // Strict comparisons keep the earlier record first among equal heights.
        const SpanVertex* top = &verts[0];
        const SpanVertex* mid = &verts[1];
        if (verts[1].mY < verts[0].mY) {
            top = &verts[1];
            mid = &verts[0];
        }
        const SpanVertex* bot = &verts[2];
        if (verts[2].mY < mid->mY) {
            bot = mid;
            mid = &verts[2];
        }
        if (mid->mY < top->mY) {
            const SpanVertex* t = top;
            top = mid;
            mid = t;
        }

        const int64_t yT = (int64_t(top->mY) + 0xFFFF) >> 16;
        const int64_t yM = (int64_t(mid->mY) + 0xFFFF) >> 16;
        const int64_t yB = (int64_t(bot->mY) + 0xFFFF) >> 16;
        if (yT == yB)
            return false;

        const int64_t longRecip = FixedReciprocal(int64_t(bot->mY) - top->mY);
        const int64_t midDy = int64_t(mid->mY) - top->mY;
        mStepRowX = MulShift(int64_t(bot->mX) - top->mX, longRecip, 32);
        const int32_t xm = Add32(top->mX, MulShift(mStepRowX, midDy, 16));
        if (xm == mid->mX)
            return false;

        const int32_t pre = Low32((yT << 16) - top->mY);
        mLongX = Add32(top->mX, MulShift(mStepRowX, pre, 16));

        const int64_t pixelRecip = FixedReciprocal(int64_t(mid->mX) - xm);
        for (size_t i = 0; i < N; ++i) {
            const auto field = Kernel::kFields[i];
            const int32_t sr = MulShift(int64_t(bot->*field) - top->*field, longRecip, 32);
            mStepRow[i] = static_cast<uint32_t>(sr);
            mLongVal[i] = static_cast<uint32_t>(Add32(top->*field, MulShift(sr, pre, 16)));
            const int64_t across = int64_t(mid->*field) - top->*field - MulShift64(sr, midDy, 16);
            mStepPx[i] = static_cast<uint32_t>(MulShift(across, pixelRecip, 32));
        }
        mLongLeft = xm < mid->mX;

        // The short edges: the upper one for rows yT .. yM - 1, the lower one from yM on.
        mY = yT;
        mMid = yM;
        mEnd = yB;
        if (yM != yT) {
            mEdgeStep = MulShift(int64_t(mid->mX) - top->mX, FixedReciprocal(midDy), 32);
            mEdge = Add32(top->mX, int64_t(MulShift(mEdgeStep, pre, 16)) + 0xFFFF);
        }
        if (yB != yM) {
            mLowerStep =
                MulShift(int64_t(bot->mX) - mid->mX, FixedReciprocal(int64_t(bot->mY) - mid->mY), 32);
            const int32_t preMid = Low32((yM << 16) - mid->mY);
            mLowerEdge = Add32(mid->mX, int64_t(MulShift(mLowerStep, preMid, 16)) + 0xFFFF);
        }
        if (yM == yT)
            SwitchEdge();
        return true;
    }

    // The row the triangle is at, and one past its last.
    int64_t Row() const { return mY; }
    int64_t End() const { return mEnd; }
    const Values& Step() const { return mStepPx; }

    // This row's span inside the clip's columns; false where it has no pixel there.
    [[gnu::always_inline]] bool SpanOf(const Kernel& kernel, const SpanClip& clip, Span& span) const
    {
        const int32_t e = mEdge;
        int64_t first;
        int64_t d;
        int64_t count;
        if (mLongLeft) {
            first = (int64_t(mLongX) + 0xFFFF) >> 16;
            d = first * 65536 - mLongX;
            count = ((int64_t(e) & ~int64_t(0xFFFF)) - first * 65536) >> 16;
        } else {
            first = int64_t(e) >> 16;
            d = (int64_t(e) & ~int64_t(0xFFFF)) - mLongX;
            count = ((int64_t(mLongX) + 0xFFFF) >> 16) - (int64_t(e) >> 16);
        }
        if (count <= 0)
            return false;
        Values& values = span.mValues;
        for (size_t i = 0; i < N; ++i)
            values[i] =
                mLongVal[i] + static_cast<uint32_t>(MulShift(static_cast<int32_t>(mStepPx[i]), d, 16));
        kernel.BeginSpan(values.data());
        if (first < clip.mLeft) {
            const int64_t skip = clip.mLeft - first;
            if (skip >= count)
                return false;
            for (size_t i = 0; i < N; ++i)
                values[i] += static_cast<uint32_t>(static_cast<uint64_t>(skip)) * mStepPx[i];
            first = clip.mLeft;
            count -= skip;
        }
        if (first + count - 1 > clip.mRight)
            count = int64_t(clip.mRight) - first + 1;
        if (count <= 0)
            return false;
        span.mFirst = first;
        span.mCount = count;
        return true;
    }

    void Advance()
    {
        mLongX = Add32(mLongX, mStepRowX);
        for (size_t i = 0; i < N; ++i)
            mLongVal[i] += mStepRow[i];
        mEdge = Add32(mEdge, mEdgeStep);
        if (++mY == mMid)
            SwitchEdge();
    }

private:
    void SwitchEdge()
    {
        mEdge = mLowerEdge;
        mEdgeStep = mLowerStep;
    }

    int64_t mY = 0;
    int64_t mMid = 0;
    int64_t mEnd = 0;
    int32_t mLongX = 0;
    int32_t mStepRowX = 0;
    int32_t mEdge = 0;
    int32_t mEdgeStep = 0;
    int32_t mLowerEdge = 0;
    int32_t mLowerStep = 0;
    bool mLongLeft = false;
    Values mStepRow{};
    Values mStepPx{};
    Values mLongVal{};
};

// Row y's first pixel; rows lie pitch bytes apart, rounded down to whole pixels.
template <class Pixel> [[gnu::always_inline]] inline Pixel* RowPixels(void* dest, uint32_t pitch, int64_t y)
{
    constexpr uint32_t pixelBytes = sizeof(Pixel);
    const size_t rowBytes = static_cast<size_t>(pitch / pixelBytes) * pixelBytes;
    return reinterpret_cast<Pixel*>(static_cast<uint8_t*>(dest) +
                                    static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes));
}

// Draws one span of row y, each pixel from the span's values stepped by step.
template <class Kernel, class Span, class Values>
[[gnu::always_inline]] inline void DrawSpan(void* dest, uint32_t pitch, int64_t y, const Span& span,
                                            const Values& step, const Kernel& kernel)
{
    typename Kernel::Pixel* p = RowPixels<typename Kernel::Pixel>(dest, pitch, y) + span.mFirst;
    Values values = span.mValues;
    int64_t count = span.mCount;
    if constexpr (requires { kernel.Row(p, count, values, step); }) {
        kernel.Row(p, count, values, step);
    } else {
        for (int64_t c = 0; c < count; ++c) {
            kernel(p + c, values.data());
            for (size_t i = 0; i < values.size(); ++i)
                values[i] += step[i];
        }
    }
}

// Two spans of row y side by side, left's last pixel just before right's first, each with its own step.
template <class Kernel, class Span, class Values>
[[gnu::always_inline]] inline void DrawSpanPair(void* dest, uint32_t pitch, int64_t y, const Span& left,
                                                const Values& leftStep, const Span& right,
                                                const Values& rightStep, const Kernel& kernel)
{
    typename Kernel::Pixel* p = RowPixels<typename Kernel::Pixel>(dest, pitch, y) + left.mFirst;
    Values leftValues = left.mValues;
    Values rightValues = right.mValues;
    kernel.RowPair(p, left.mCount, leftValues, leftStep, right.mCount, rightValues, rightStep);
}

// The rows of a begun triangle from its current one, while inside the clip.
template <class Kernel>
void WalkRows(TriangleRows<Kernel>& rows, void* dest, uint32_t pitch, const SpanClip& clip,
              const Kernel& kernel)
{
    typename TriangleRows<Kernel>::Span span;
    for (; rows.Row() < rows.End() && rows.Row() <= clip.mBottom; rows.Advance())
        if (rows.Row() >= clip.mTop && rows.SpanOf(kernel, clip, span))
            DrawSpan(dest, pitch, rows.Row(), span, rows.Step(), kernel);
}

template <class Kernel>
void WalkTriangle(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanClip& clip,
                  const Kernel& kernel)
{
    TriangleRows<Kernel> rows;
    if (rows.Begin(verts))
        WalkRows(rows, dest, pitch, clip, kernel);
}

// Two triangles, drawn as WalkTriangle draws first one and then the other, but row by row together: each
// pixel still takes the first triangle's write before the second's. Where a row's two spans meet and the
// second carries on the first's values step by step, they are one span, as across a convex quad's
// diagonal.
template <class Kernel>
void WalkTrianglePair(const SpanVertex* first, const SpanVertex* second, void* dest, uint32_t pitch,
                      const SpanClip& clip, const Kernel& kernel)
{
    using Rows = TriangleRows<Kernel>;
    Rows a;
    Rows b;
    const bool hasA = a.Begin(first);
    const bool hasB = b.Begin(second);
    // Spans stepping by different values never carry on each other. Where they meet, a kernel that takes two
    // spans at once still gets them in one call; else those triangles are walked one by one.
    constexpr bool kPairs =
        requires(const Kernel& k, typename Kernel::Pixel* p, typename Rows::Values& values)
    {
        k.RowPair(p, int64_t(), values, values, int64_t(), values, values);
    };
    const bool sameStep = hasA && hasB && a.Step() == b.Step();
    if (!hasA || !hasB || (!kPairs && !sameStep)) {
        if (hasA)
            WalkRows(a, dest, pitch, clip, kernel);
        if (hasB)
            WalkRows(b, dest, pitch, clip, kernel);
        return;
    }
    // Copies the compiler may keep in registers: nothing the rows call can reach them.
    const typename Rows::Values stepA = a.Step();
    const typename Rows::Values stepB = b.Step();
    const SpanClip box = clip;
    const int64_t endA = std::min<int64_t>(a.End(), int64_t(clip.mBottom) + 1);
    const int64_t endB = std::min<int64_t>(b.End(), int64_t(clip.mBottom) + 1);
    // Whether right, starting where left ends, has the values left would have there.
    auto carriesOn = [&](const typename Rows::Span& left, const typename Rows::Span& right)
                         __attribute__((always_inline)) {
        const uint32_t n = static_cast<uint32_t>(static_cast<uint64_t>(left.mCount));
        for (size_t i = 0; i < Rows::N; ++i)
            if (left.mValues[i] + n * stepA[i] != right.mValues[i])
                return false;
        return true;
    };
    // A kernel that takes many rows of pairs at once gets them so, as long as the left span's triangle stays
    // the same; rows are drawn in any order, each row's pixels written once.
    constexpr bool kBatches = requires { typename Kernel::PairJob; };
    constexpr int kJobs = kBatches ? 64 : 1;
    struct NoJob
    {
    };
    using Job = decltype([] {
        if constexpr (kBatches)
            return typename Kernel::PairJob{};
        else
            return NoJob{};
    }());
    Job jobs[kJobs];
    int queued = 0;
    bool queuedLeftA = false;
    auto flush = [&]() __attribute__((always_inline)) {
        if constexpr (kBatches) {
            if (queued > 0)
                kernel.PairRows(jobs, queued, queuedLeftA ? stepA : stepB, queuedLeftA ? stepB : stepA);
        }
        queued = 0;
    };
    // Row y's pair, left's from the triangle leftA says, or a single span (the other's count 0); false where
    // the kernel takes it only alone.
    auto queue = [&](int64_t y, bool leftA, const typename Rows::Span& left,
                     const typename Rows::Span& right) __attribute__((always_inline)) {
        if constexpr (kBatches) {
            if (!kernel.PairsRow(left.mCount, right.mCount))
                return false;
            if (queued == kJobs || (queued > 0 && leftA != queuedLeftA))
                flush();
            queuedLeftA = leftA;
            jobs[queued++] =
                Kernel::PairJobOf(RowPixels<typename Kernel::Pixel>(dest, pitch, y) + left.mFirst,
                                  left.mCount, left.mValues, right.mCount, right.mValues);
            return true;
        } else {
            return false;
        }
    };
    // One span alone, as on a quad's top and bottom rows, joins the rows queued: as the left one of a pair
    // whose right has no pixel, or the right one of a pair whose left has none.
    auto queueAlone = [&](int64_t y, bool onA, const typename Rows::Span& only) __attribute__((always_inline)) {
        typename Rows::Span none = only;
        none.mCount = 0;
        const bool leftA = queued > 0 ? queuedLeftA : onA;
        return onA == leftA ? queue(y, leftA, only, none) : queue(y, leftA, none, only);
    };
    // Row y's spans where left's last pixel lies just before right's first: one span where right carries on
    // left (queued as a span alone), else a pair side by side (they do not overlap, so the order of their
    // writes does not matter); false where neither.
    auto meet = [&](int64_t y, typename Rows::Span& left, const typename Rows::Values& leftStep,
                    const typename Rows::Span& right, const typename Rows::Values& rightStep, bool leftA)
                    __attribute__((always_inline)) {
        if (sameStep && carriesOn(left, right)) {
            left.mCount += right.mCount;
            if (!queueAlone(y, leftA, left))
                DrawSpan(dest, pitch, y, left, leftStep, kernel);
            return true;
        }
        if constexpr (kPairs) {
            if (!queue(y, leftA, left, right))
                DrawSpanPair(dest, pitch, y, left, leftStep, right, rightStep, kernel);
            return true;
        }
        return false;
    };
    // Row y's spans, either without pixels where its count is 0; where both have pixels and do not meet, each
    // alone, first's before second's.
    auto row = [&](int64_t y, typename Rows::Span& spanA, typename Rows::Span& spanB)
                   __attribute__((always_inline)) {
        if (spanA.mCount > 0 && spanB.mCount > 0) {
            if (spanA.mFirst + spanA.mCount == spanB.mFirst && meet(y, spanA, stepA, spanB, stepB, true))
                return;
            if (spanB.mFirst + spanB.mCount == spanA.mFirst && meet(y, spanB, stepB, spanA, stepA, false))
                return;
            DrawSpan(dest, pitch, y, spanA, stepA, kernel);
            DrawSpan(dest, pitch, y, spanB, stepB, kernel);
        } else if (spanA.mCount > 0 || spanB.mCount > 0) {
            const bool onA = spanA.mCount > 0;
            const auto& only = onA ? spanA : spanB;
            if (!queueAlone(y, onA, only))
                DrawSpan(dest, pitch, y, only, onA ? stepA : stepB, kernel);
        }
    };
    // Rows above the clip are only stepped over.
    for (; a.Row() < endA && a.Row() < box.mTop; a.Advance()) {
    }
    for (; b.Row() < endB && b.Row() < box.mTop; b.Advance()) {
    }
    // Where both triangles are on the same rows, each walks a block of them on its own, with less to hold
    // at once, before the block's rows are drawn.
    constexpr int kBlock = 32;
    typename Rows::Span blockA[kBlock];
    typename Rows::Span blockB[kBlock];
    auto walk = [&](Rows& rows, typename Rows::Span* spans, int n) __attribute__((always_inline)) {
        for (int k = 0; k < n; ++k, rows.Advance())
            if (!rows.SpanOf(kernel, box, spans[k]))
                spans[k].mCount = 0;
    };
    for (;;) {
        const bool liveA = a.Row() < endA;
        const bool liveB = b.Row() < endB;
        if (liveA && liveB && a.Row() == b.Row()) {
            const int64_t y = a.Row();
            const int n = static_cast<int>(std::min<int64_t>(std::min(endA, endB) - y, kBlock));
            walk(a, blockA, n);
            walk(b, blockB, n);
            for (int k = 0; k < n; ++k)
                row(y + k, blockA[k], blockB[k]);
            continue;
        }
        if (!liveA && !liveB)
            break;
        // The one triangle on the row, as on a quad's top and bottom rows.
        const bool onA = liveA && (!liveB || a.Row() < b.Row());
        Rows& rows = onA ? a : b;
        typename Rows::Span span;
        const int64_t y = rows.Row();
        if (rows.SpanOf(kernel, box, span) && !queueAlone(y, onA, span))
            DrawSpan(dest, pitch, y, span, onA ? stepA : stepB, kernel);
        rows.Advance();
    }
    flush();
}

} // namespace Lumo::Raster
