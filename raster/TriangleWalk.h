#pragma once
#include "raster/SpanTypes.h"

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

// Kernel: a type with
//   using Pixel = uint32_t or uint16_t;
//   static constexpr std::array<int32_t SpanVertex::*, N> kFields;  the values it carries
//   void BeginSpan(uint32_t* values) const;                          adjusts a span's first values
//   void operator()(Pixel* pixel, const uint32_t* values) const;    one pixel
template <class Kernel>
void WalkTriangle(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanClip& clip,
                  const Kernel& kernel)
{
    using Pixel = typename Kernel::Pixel;
    constexpr size_t N = Kernel::kFields.size();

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
        return;

    const int64_t longRecip = FIXED_RECIPROCAL / (int64_t(bot->mY) - top->mY);
    const int64_t midDy = int64_t(mid->mY) - top->mY;
    const int32_t stepRowX = MulShift(int64_t(bot->mX) - top->mX, longRecip, 32);
    const int32_t xm = Add32(top->mX, MulShift(stepRowX, midDy, 16));
    if (xm == mid->mX)
        return;

    const int32_t pre = Low32((yT << 16) - top->mY);
    int32_t longX = Add32(top->mX, MulShift(stepRowX, pre, 16));

    const int64_t pixelRecip = FIXED_RECIPROCAL / (int64_t(mid->mX) - xm);
    std::array<uint32_t, N> stepRow{};
    std::array<uint32_t, N> stepPx{};
    std::array<uint32_t, N> longVal{};
    for (size_t i = 0; i < N; ++i) {
        const auto field = Kernel::kFields[i];
        const int32_t sr = MulShift(int64_t(bot->*field) - top->*field, longRecip, 32);
        stepRow[i] = static_cast<uint32_t>(sr);
        longVal[i] = static_cast<uint32_t>(Add32(top->*field, MulShift(sr, pre, 16)));
        const int64_t across = int64_t(mid->*field) - top->*field - MulShift64(sr, midDy, 16);
        stepPx[i] = static_cast<uint32_t>(MulShift(across, pixelRecip, 32));
    }

    const bool longLeft = xm < mid->mX;
    constexpr uint32_t pixelBytes = sizeof(Pixel);
    const size_t rowBytes = static_cast<size_t>(pitch / pixelBytes) * pixelBytes;
    uint8_t* const base = static_cast<uint8_t*>(dest);

    auto drawRow = [&](int64_t y, int32_t e) {
        int64_t first;
        int64_t d;
        int64_t count;
        if (longLeft) {
            first = (int64_t(longX) + 0xFFFF) >> 16;
            d = first * 65536 - longX;
            count = ((int64_t(e) & ~int64_t(0xFFFF)) - first * 65536) >> 16;
        } else {
            first = int64_t(e) >> 16;
            d = (int64_t(e) & ~int64_t(0xFFFF)) - longX;
            count = ((int64_t(longX) + 0xFFFF) >> 16) - (int64_t(e) >> 16);
        }
        if (count <= 0)
            return;
        std::array<uint32_t, N> values;
        for (size_t i = 0; i < N; ++i)
            values[i] = longVal[i] + static_cast<uint32_t>(MulShift(static_cast<int32_t>(stepPx[i]), d, 16));
        kernel.BeginSpan(values.data());
        if (first < clip.mLeft) {
            const int64_t skip = clip.mLeft - first;
            if (skip >= count)
                return;
            for (size_t i = 0; i < N; ++i)
                values[i] += static_cast<uint32_t>(static_cast<uint64_t>(skip)) * stepPx[i];
            first = clip.mLeft;
            count -= skip;
        }
        if (first + count - 1 > clip.mRight)
            count = int64_t(clip.mRight) - first + 1;
        if (count <= 0)
            return;
        Pixel* p =
            reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes)) +
            first;
        if constexpr (requires { kernel.Row(p, count, values, stepPx); }) {
            kernel.Row(p, count, values, stepPx);
        } else {
            for (int64_t c = 0; c < count; ++c) {
                kernel(p + c, values.data());
                for (size_t i = 0; i < N; ++i)
                    values[i] += stepPx[i];
            }
        }
    };

    // One part of the triangle: rows y0 .. y1 - 1 along a short edge starting at e with slope s.
    auto drawPart = [&](int64_t y0, int64_t y1, int32_t e, int32_t s) {
        for (int64_t y = y0; y < y1; ++y) {
            if (y > clip.mBottom)
                return false;
            if (y >= clip.mTop)
                drawRow(y, e);
            longX = Add32(longX, stepRowX);
            for (size_t i = 0; i < N; ++i)
                longVal[i] += stepRow[i];
            e = Add32(e, s);
        }
        return true;
    };

    if (yM != yT) {
        const int32_t s = MulShift(int64_t(mid->mX) - top->mX, FIXED_RECIPROCAL / midDy, 32);
        const int32_t e = Add32(top->mX, int64_t(MulShift(s, pre, 16)) + 0xFFFF);
        if (!drawPart(yT, yM, e, s))
            return;
    }
    if (yB != yM) {
        const int32_t s =
            MulShift(int64_t(bot->mX) - mid->mX, FIXED_RECIPROCAL / (int64_t(bot->mY) - mid->mY), 32);
        const int32_t preMid = Low32((yM << 16) - mid->mY);
        const int32_t e = Add32(mid->mX, int64_t(MulShift(s, preMid, 16)) + 0xFFFF);
        drawPart(yM, yB, e, s);
    }
}

} // namespace Lumo::Raster
