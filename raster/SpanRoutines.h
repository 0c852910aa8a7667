#pragma once
#include "raster/DrawnColumns.h"
#include "raster/PixelStores.h"
#include "raster/SpanRows.h"
#include "raster/SpanTypes.h"
#include "raster/TriRaster.h"
#include "raster/TriangleWalk.h"

#include <array>
#include <climits>
#include <cstdint>
#include <type_traits>

// The span routines as templates over the feature bits and the destination store; the table
// instantiates one routine per combination, so no feature is tested inside a pixel loop.

namespace Lumo::Raster {

// Interpolated 8.16 colour channels can overshoot by rounding near a vertex; keeping the integer
// part in 0..255 stops it spilling into the neighbouring channel (and negative alpha reads as 0).
inline uint32_t ClampChannel(uint32_t v)
{
    const int32_t s = static_cast<int32_t>(v);
    if (s < 0)
        return 0;
    if (s > 0xFFFFFF)
        return 0xFFFFFF;
    return v;
}

// (X_c x k_c) >> 8 for each channel of X, inside the packed word; every k is 0..255.
inline uint32_t Modulate(uint32_t x, uint32_t kr, uint32_t kg, uint32_t kb)
{
    return ((((x & 0xFF0000u) * kr) & 0xFF000000u) | (((x & 0xFF00u) * kg) & 0xFF0000u) |
            (((x & 0xFFu) * kb) & 0xFF00u)) >>
           8;
}

inline uint32_t Texel(const SpanTexture& texture, uint32_t index)
{
    return index < static_cast<uint32_t>(texture.mCount) ? texture.mPixels[index] : 0u;
}

inline uint32_t NearestTexel(const SpanTexture& texture, uint32_t u, uint32_t v)
{
    const uint32_t index = (v >> 16) * static_cast<uint32_t>(texture.mWidth) + (u >> 16);
    return Texel(texture, index);
}

// Bilinear sample at (u, v), already moved back half a texel. Colour comes premultiplied by the
// summed alpha, which stays below 255 because every weight is truncated.
inline uint32_t BilinearTexel(const SpanTexture& texture, uint32_t u, uint32_t v)
{
    const int32_t fu = TriRaster::FixedFloor(static_cast<int32_t>(u));
    const int32_t fv = TriRaster::FixedFloor(static_cast<int32_t>(v));
    const uint32_t w = static_cast<uint32_t>(texture.mWidth);
    const uint32_t index = static_cast<uint32_t>(fv >> 16) * w + static_cast<uint32_t>(fu >> 16);
    const uint32_t t00 = Texel(texture, index);
    const uint32_t t10 = Texel(texture, index + 1);
    const uint32_t t01 = Texel(texture, index + w);
    const uint32_t t11 = Texel(texture, index + w + 1);

    const uint32_t fx = ((u - static_cast<uint32_t>(fu)) & 0xFFFEu) | 1u;
    const uint32_t fy = ((v - static_cast<uint32_t>(fv)) & 0xFFFEu) | 1u;
    const uint32_t a00 = ((((0x10000u - fx) * (0x10000u - fy)) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t a10 = (((fx * (0x10000u - fy)) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t a01 = ((((0x10000u - fx) * fy) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t a11 = (((fx * fy) >> 16) * (t11 >> 24)) >> 16;

    const uint32_t rb =
        (t00 & 0xFF00FFu) * a00 + (t10 & 0xFF00FFu) * a10 + (t01 & 0xFF00FFu) * a01 + (t11 & 0xFF00FFu) * a11;
    const uint32_t g =
        (t00 & 0xFF00u) * a00 + (t10 & 0xFF00u) * a10 + (t01 & 0xFF00u) * a01 + (t11 & 0xFF00u) * a11;
    return (((rb & 0xFF00FF00u) | (g & 0x00FF0000u)) >> 8) | ((a00 + a10 + a01 + a11) << 24);
}

constexpr auto VERTEX_COLOR_FIELDS = std::array<int32_t SpanVertex::*, 4>{
    &SpanVertex::mAlpha, &SpanVertex::mRed, &SpanVertex::mGreen, &SpanVertex::mBlue};
constexpr auto TEXTURE_FIELDS = std::array<int32_t SpanVertex::*, 2>{&SpanVertex::mU, &SpanVertex::mV};
constexpr auto TEXTURE_COLOR_FIELDS =
    std::array<int32_t SpanVertex::*, 6>{&SpanVertex::mU,   &SpanVertex::mV,     &SpanVertex::mAlpha,
                                         &SpanVertex::mRed, &SpanVertex::mGreen, &SpanVertex::mBlue};

// Untextured triangles coloured per vertex.
template <class Store> struct VertexColorKernel
{
    using Pixel = typename Store::Pixel;
    static constexpr auto kFields = VERTEX_COLOR_FIELDS;

    void BeginSpan(uint32_t*) const {}

    void operator()(Pixel* p, const uint32_t* values) const
    {
        const uint32_t a = ClampChannel(values[0]);
        if (a <= 0x80000)
            return;
        const uint32_t r = ClampChannel(values[1]);
        const uint32_t g = ClampChannel(values[2]);
        const uint32_t b = ClampChannel(values[3]);
        if (a > 0xF00000)
            Store::Opaque(p, ((r >> 16) << 16) | ((g >> 16) << 8) | (b >> 16));
        else
            Store::BlendVertex(p, a >> 16, r, g, b);
    }
};

// The tint scales each vertex's colour before the walk.
inline void TintVertices(const SpanVertex* verts, const SpanColor& color, SpanVertex* tinted)
{
    auto scale = [](int32_t channel, int32_t by) {
        return static_cast<int32_t>((static_cast<uint32_t>(channel) * static_cast<uint32_t>(by)) >> 8);
    };
    for (int i = 0; i < 3; ++i) {
        tinted[i] = verts[i];
        tinted[i].mAlpha = scale(verts[i].mAlpha, color.mAlpha);
        tinted[i].mRed = scale(verts[i].mRed, color.mRed);
        tinted[i].mGreen = scale(verts[i].mGreen, color.mGreen);
        tinted[i].mBlue = scale(verts[i].mBlue, color.mBlue);
    }
}

template <class Store, bool Tint>
void VertexColorSpan(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture&,
                     const SpanColor& color, const SpanClip& clip)
{
    if constexpr (Tint) {
        SpanVertex tinted[3];
        TintVertices(verts, color, tinted);
        WalkTriangle(tinted, dest, pitch, clip, VertexColorKernel<Store>{});
    } else {
        WalkTriangle(verts, dest, pitch, clip, VertexColorKernel<Store>{});
    }
}

template <class Store, bool Tint>
void VertexColorPair(const SpanVertex* first, const SpanVertex* second, void* dest, uint32_t pitch,
                     const SpanTexture&, const SpanColor& color, const SpanClip& clip)
{
    if constexpr (Tint) {
        SpanVertex tinted[6];
        TintVertices(first, color, tinted);
        TintVertices(second, color, tinted + 3);
        WalkTrianglePair(tinted, tinted + 3, dest, pitch, clip, VertexColorKernel<Store>{});
    } else {
        WalkTrianglePair(first, second, dest, pitch, clip, VertexColorKernel<Store>{});
    }
}

// Textured triangles; Bits are the four feature bits below the textured bit.
template <class Store, int Bits> struct TexturedKernel
{
    using Pixel = typename Store::Pixel;
    static constexpr bool kBlend = (Bits & SPAN_BLEND) != 0;
    static constexpr bool kVertex = (Bits & SPAN_VERTEX_COLORS) != 0;
    static constexpr bool kTint = (Bits & SPAN_TINT) != 0;
    static constexpr bool kSmooth = (Bits & SPAN_SMOOTH) != 0;
    static constexpr auto kFields = []() {
        if constexpr (kVertex)
            return TEXTURE_COLOR_FIELDS;
        else
            return TEXTURE_FIELDS;
    }();

    void BeginSpan(uint32_t* values) const
    {
        if constexpr (kSmooth) {
            values[0] -= 0x8000u;
            values[1] -= 0x8000u;
        }
    }

    // The pixel's colour and what to do with it: skip, store opaque, or blend with the code as the alpha
    // (the colour then premultiplied by it, below 240).
    uint8_t Shade(const uint32_t* values, uint32_t& colour) const
    {
        uint32_t x;
        if constexpr (kSmooth)
            x = BilinearTexel(mTexture, values[0], values[1]);
        else
            x = NearestTexel(mTexture, values[0], values[1]);
        const uint32_t alpha = x >> 24;
        if constexpr (kBlend) {
            if (alpha <= 8)
                return SPAN_CODE_SKIP;
        }

        if constexpr (!kVertex && !kTint) {
            if constexpr (!kBlend) {
                colour = x;
                return SPAN_CODE_OPAQUE;
            } else if (alpha >= 240) {
                colour = x;
                return SPAN_CODE_OPAQUE;
            } else {
                colour = kSmooth ? x : ScaleChannels(x, alpha);
                return static_cast<uint8_t>(alpha);
            }
        } else {
            uint32_t ka, kr, kg, kb;
            if constexpr (kVertex && kTint) {
                ka = (static_cast<uint32_t>(mColor.mAlpha) * ClampChannel(values[2])) >> 24;
                kr = (static_cast<uint32_t>(mColor.mRed) * ClampChannel(values[3])) >> 24;
                kg = (static_cast<uint32_t>(mColor.mGreen) * ClampChannel(values[4])) >> 24;
                kb = (static_cast<uint32_t>(mColor.mBlue) * ClampChannel(values[5])) >> 24;
            } else if constexpr (kVertex) {
                ka = ClampChannel(values[2]) >> 16;
                kr = ClampChannel(values[3]) >> 16;
                kg = ClampChannel(values[4]) >> 16;
                kb = ClampChannel(values[5]) >> 16;
            } else {
                ka = static_cast<uint32_t>(mColor.mAlpha);
                kr = static_cast<uint32_t>(mColor.mRed);
                kg = static_cast<uint32_t>(mColor.mGreen);
                kb = static_cast<uint32_t>(mColor.mBlue);
            }
            uint32_t m = Modulate(x, kr, kg, kb);
            if constexpr (kSmooth)
                m = Modulate(m, ka, ka, ka);
            const uint32_t sa = kBlend ? (ka * alpha) >> 8 : (ka * 255) >> 8;
            if (sa >= 240) {
                colour = m;
                return SPAN_CODE_OPAQUE;
            }
            colour = kSmooth ? m : ScaleChannels(m, sa);
            return static_cast<uint8_t>(sa);
        }
    }

    void operator()(Pixel* p, const uint32_t* values) const
    {
        uint32_t colour = 0;
        const uint8_t code = Shade(values, colour);
        if (code == SPAN_CODE_OPAQUE)
            Store::Opaque(p, colour);
        else if (code != SPAN_CODE_SKIP)
            Store::Blend(p, colour, code);
    }

    // The vector row for a whole span without vertex colours, and the span's texture and colour as it
    // takes them, looked up once a triangle; null where it has none or cannot take them.
    struct VectorRow
    {
        TexturedRow mRow = nullptr;
        TexturedRowPairs mPair = nullptr;
        TexturedRun mRun{};
    };

    VectorRow FindRow() const
    {
        VectorRow found;
        if constexpr (!kVertex) {
            const SpanRows& rows = ActiveSpanRows();
            constexpr int kRow = (kBlend ? SPAN_ROW_BLEND : 0) | (kTint ? SPAN_ROW_TINT : 0);
            const auto row =
                kSmooth ? rows.mBilinear[Store::kBlock][kRow] : rows.mNearest[Store::kBlock][kRow];
            auto channel = [](int32_t c) { return c >= 0 && c <= 255; };
            const auto pair =
                kSmooth ? rows.mBilinearPair[Store::kBlock][kRow] : rows.mNearestPair[Store::kBlock][kRow];
            if (row && pair && mTexture.mWidth >= 0 && mTexture.mWidth < 65536 && channel(mColor.mAlpha) &&
                channel(mColor.mRed) && channel(mColor.mGreen) && channel(mColor.mBlue)) {
                found.mRow = row;
                found.mPair = pair;
                found.mRun = TexturedRun{mTexture.mPixels,
                                         static_cast<uint32_t>(mTexture.mWidth),
                                         static_cast<uint32_t>(mTexture.mCount),
                                         0,
                                         0,
                                         0,
                                         0,
                                         static_cast<uint32_t>(mColor.mAlpha),
                                         static_cast<uint32_t>(mColor.mRed),
                                         static_cast<uint32_t>(mColor.mGreen),
                                         static_cast<uint32_t>(mColor.mBlue),
                                         nullptr,
                                         0,
                                         nullptr};
                // Only bilinear pixels that add nothing leave their pixel alone, and only on an additive
                // target; the rows pass over them.
                if constexpr (kSmooth && std::is_same_v<Store, StoreAdd888>) {
                    if (mTexture.mDrawn) {
                        found.mRun.mDrawn = mTexture.mDrawn;
                        found.mRun.mDrawnLevel = DrawnLevel(kTint, found.mRun.mAlpha, found.mRun.mRed,
                                                            found.mRun.mGreen, found.mRun.mBlue);
                        if (found.mRun.mDrawnLevel >= 0 && mTexture.mWidth <= DRAWN_MOST_WIDTH)
                            found.mRun.mDrawnBox =
                                mTexture.mDrawn + DrawnBoxAt(mTexture.mCount / mTexture.mWidth, found.mRun.mDrawnLevel);
                    }
                }
            }
        }
        return found;
    }

    SpanTexture mTexture;
    SpanColor mColor;
    VectorRow mVector = FindRow();

    // A whole span: without vertex colours fetched, shaded and stored by the vector rows; else shaded in
    // runs, each stored by the block's row.
    // The vector row's call goes inline into the walk; the shaded runs, with their buffers, stay out of it.
    template <size_t N>
    [[gnu::always_inline]] void Row(Pixel* p, int64_t count, std::array<uint32_t, N>& values,
                                    const std::array<uint32_t, N>& step) const
    {
        if (mVector.mRow && count <= INT32_MAX) {
            TexturedRun span = mVector.mRun;
            span.mU = values[0];
            span.mV = values[1];
            span.mStepU = step[0];
            span.mStepV = step[1];
            mVector.mRow(p, static_cast<int>(count), span);
            return;
        }
        ShadedRuns(p, count, values, step);
    }

    // Two spans of one row side by side, the second from column first + count on: as Row on each in turn.
    template <size_t N>
    [[gnu::always_inline]] void RowPair(Pixel* p, int64_t count, std::array<uint32_t, N>& values,
                                        const std::array<uint32_t, N>& step, int64_t secondCount,
                                        std::array<uint32_t, N>& secondValues,
                                        const std::array<uint32_t, N>& secondStep) const
    {
        // The walk queues the pairs PairsRow takes for PairRows; the others come here.
        Row(p, count, values, step);
        Row(p + count, secondCount, secondValues, secondStep);
    }

    // Whether such a pair of spans goes to the vector rows, which then take many rows in one call.
    [[gnu::always_inline]] bool PairsRow(int64_t count, int64_t secondCount) const
    {
        return mVector.mPair && count + secondCount <= INT32_MAX;
    }

    using PairJob = TexturedRowJob;
    template <size_t N>
    [[gnu::always_inline]] static PairJob
    PairJobOf(Pixel* p, int64_t count, const std::array<uint32_t, N>& values, int64_t secondCount,
              const std::array<uint32_t, N>& secondValues)
    {
        const int32_t split = static_cast<int32_t>(count), total = static_cast<int32_t>(count + secondCount);
        return PairJob{p, split, total, values[0], values[1], secondValues[0], secondValues[1]};
    }

    // Rows that PairsRow takes, the first span of each stepping by step, the second by secondStep.
    template <size_t N>
    void PairRows(const TexturedRowJob* jobs, int n, const std::array<uint32_t, N>& step,
                  const std::array<uint32_t, N>& secondStep) const
    {
        TexturedRun first = mVector.mRun;
        first.mStepU = step[0];
        first.mStepV = step[1];
        TexturedRun second = mVector.mRun;
        second.mStepU = secondStep[0];
        second.mStepV = secondStep[1];
        mVector.mPair(jobs, n, first, second);
    }

    template <size_t N>
    [[gnu::noinline]] void ShadedRuns(Pixel* p, int64_t count, std::array<uint32_t, N>& values,
                                      const std::array<uint32_t, N>& step) const
    {
        const SpanRows& rows = ActiveSpanRows();
        constexpr int64_t kRun = 64;
        uint32_t colours[kRun];
        uint8_t codes[kRun];
        while (count > 0) {
            const int64_t n = count < kRun ? count : kRun;
            for (int64_t i = 0; i < n; ++i) {
                codes[i] = Shade(values.data(), colours[i]);
                for (size_t k = 0; k < N; ++k)
                    values[k] += step[k];
            }
            rows.mStore[Store::kBlock](p, colours, codes, static_cast<int>(n));
            p += n;
            count -= n;
        }
    }
};

template <class Store, int Bits>
void TexturedSpan(const SpanVertex* verts, void* dest, uint32_t pitch, const SpanTexture& texture,
                  const SpanColor& color, const SpanClip& clip)
{
    WalkTriangle(verts, dest, pitch, clip, TexturedKernel<Store, Bits>{texture, color});
}

template <class Store, int Bits>
void TexturedPair(const SpanVertex* first, const SpanVertex* second, void* dest, uint32_t pitch,
                  const SpanTexture& texture, const SpanColor& color, const SpanClip& clip)
{
    WalkTrianglePair(first, second, dest, pitch, clip, TexturedKernel<Store, Bits>{texture, color});
}

// A strip's quad without vertex colours, its triangles (0, 1, 2) and (1, 3, 2), as TexturedPair draws them.
template <class Store, int Bits>
void TexturedQuad(const SpanVertex* four, void* dest, uint32_t pitch, const SpanTexture& texture,
                  const SpanColor& color, const SpanClip& clip)
{
    static_assert((Bits & SPAN_VERTEX_COLORS) == 0);
    const SpanVertex first[3] = {four[0], four[1], four[2]};
    const SpanVertex second[3] = {four[1], four[3], four[2]};
    WalkTrianglePair(first, second, dest, pitch, clip, TexturedKernel<Store, Bits>{texture, color});
}

// A rectangle's rows as spans of the textured kernel, each from its own texture position. Out of line, so the
// rows of texels in order set up no kernel.
template <class Store, int Bits>
[[gnu::noinline]] void TexturedRectSpans(const SpanRect& rect, void* dest, uint32_t pitch,
                                         const SpanTexture& texture, const SpanColor& color)
{
    const TexturedKernel<Store, Bits> kernel{texture, color};
    struct Span
    {
        int64_t mFirst;
        int64_t mCount;
        std::array<uint32_t, 2> mValues;
    };
    const std::array<uint32_t, 2> step{rect.mStepU, 0};
    uint32_t v = rect.mV;
    for (int32_t row = 0; row < rect.mHeight; ++row, v += rect.mStepV)
        DrawSpan(dest, pitch, int64_t(rect.mTop) + row, Span{rect.mLeft, rect.mWidth, {rect.mU, v}}, step,
                 kernel);
}

// A rectangle's rows, each one span of the textured kernel. Nearest texels without vertex colours depend on
// nothing but the texel, so each row's pixels are those the walk would give wherever its texels are the same.
template <class Store, int Bits>
void TexturedRect(const SpanRect& rect, void* dest, uint32_t pitch, const SpanTexture& texture,
                  const SpanColor& color)
{
    static_assert((Bits & (SPAN_VERTEX_COLORS | SPAN_SMOOTH)) == 0);
    using Kernel = TexturedKernel<Store, Bits>;
    // One texel a pixel and one texture row a row: the texels are read in order, with no position kept. The
    // rows are those the kernel's vector row would find, looked up here without the rest of its set-up.
    if (rect.mStepU == 0x10000u && rect.mStepV == 0x10000u) {
        constexpr int kRow = (Kernel::kBlend ? SPAN_ROW_BLEND : 0) | (Kernel::kTint ? SPAN_ROW_TINT : 0);
        auto channel = [](int32_t c) { return c >= 0 && c <= 255; };
        const TexelRows rows = ActiveSpanRows().mInOrder[Store::kBlock][kRow];
        if (rows && texture.mWidth >= 0 && texture.mWidth < 65536 && channel(color.mAlpha) &&
            channel(color.mRed) && channel(color.mGreen) && channel(color.mBlue)) {
            using Pixel = typename Store::Pixel;
            const size_t rowBytes = static_cast<size_t>(pitch / sizeof(Pixel)) * sizeof(Pixel);
            const size_t width = static_cast<size_t>(texture.mWidth);
            rows(static_cast<uint8_t*>(dest) + ptrdiff_t(rect.mTop) * ptrdiff_t(rowBytes) +
                     ptrdiff_t(rect.mLeft) * ptrdiff_t(sizeof(Pixel)),
                 rowBytes, texture.mPixels + size_t(rect.mV >> 16) * width + (rect.mU >> 16), width,
                 rect.mWidth, rect.mHeight, color);
            return;
        }
    }
    TexturedRectSpans<Store, Bits>(rect, dest, pitch, texture, color);
}

} // namespace Lumo::Raster
