#pragma once
// The filtered stretch's run form written once over the blit rows' vector ops O, with L adding what
// they lack: Flip (each byte less 128, as a signed byte), InterleaveLo and InterleaveHi (the bytes
// of two vectors alternating, as Lo8 and Hi8 take their halves), MulBytes (unsigned weight bytes
// times signed pixel bytes, neighbours added into 16 bits), PairUp (the four channels of columns
// k and k + 1 in each 128-bit half as (k, k + 1) pairs of each channel), MulPairs (signed 16-bit
// products of neighbouring lanes added into 32 bits) and QuadSums. Included only at the end of the
// per-instruction-set blit files, after their ops and BlitRowsSimd.h.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "graphics/MemoryImageTransformRows.h"

namespace Lumo {
namespace {

template <typename O, typename L> struct FilteredRunKernels
{
    using V = typename O::V;
    using Blit = BlitRowKernels<O>;
    using Output = FilteredRunStretch::Output;
    static constexpr int N = O::N;
    static constexpr int GROUP = N / 4; // the pixels one vector of 32-bit channel sums holds

    // A vector of a row's pixels from p; past a part of count pixels, from a copy padded with zeros.
    template <bool WHOLE> static V Texels(const uint32_t* p, int count)
    {
        if constexpr (WHOLE)
            return O::Load(p);
        uint32_t part[N] = {};
        std::memcpy(part, p, size_t(count) * sizeof(uint32_t));
        return O::Load(part);
    }

    // The column sums of destination row i from column x on (count of them in the area, the rest
    // taken as zeros), less 32768, as 16-bit lanes, from the row's pairs of source rows (their
    // first rows at a, their second at b) and weights. With p' = p - 128, a pair gives
    // wa a' + wb b' between -128 (wa + wb) and 127 (wa + wb), so neither a pair nor the row's total
    // (weights at most 256) leaves 16 signed bits. Without OFFSET the offset, zero, is not added.
    // Inlined by force: with a few more variants GCC would call it for every vector.
    template <bool WHOLE, int PAIRS, bool OFFSET = true>
    [[gnu::always_inline]] static void SumColumns(uint16_t* columns, V offset, const uint32_t* const* a,
                                                  const uint32_t* const* b, const V* w, int pairs, int x,
                                                  int count)
    {
        V lo = offset, hi = offset;
        for (int p = 0; p < (PAIRS > 0 ? PAIRS : pairs); ++p) {
            V first = L::Flip(Texels<WHOLE>(a[p] + x, count)),
              second = L::Flip(Texels<WHOLE>(b[p] + x, count));
            const V productLo = L::MulBytes(w[p], L::InterleaveLo(first, second)),
                    productHi = L::MulBytes(w[p], L::InterleaveHi(first, second));
            lo = OFFSET || p > 0 ? O::Add16(lo, productLo) : productLo;
            hi = OFFSET || p > 0 ? O::Add16(hi, productHi) : productHi;
        }
        O::StoreUnpacked(columns + size_t(x) * 4, lo, hi);
    }

    // Up to KEPT pairs a row have their rows and weights worked out once, not at every column.
    static constexpr int KEPT = 4;

    template <bool WIDE> [[gnu::always_inline]] static void ColumnSums(const FilteredRunStretch& f, int i)
    {
        // Held apart from f, which the vector stores could otherwise change for the compiler.
        const FilterRowPair* const pair = f.mPairs + f.mRowFirst[i];
        const int total = f.mRowFirst[i + 1] - f.mRowFirst[i], width = f.mAreaWidth;
        const uint32_t* const texels = f.mTexels;
        const size_t pitch = f.mTexelPitch;
        uint16_t* const sums = f.mColumns;
        const V offset = O::Set16(f.mRowOffset[i]);
        const uint32_t* a[KEPT];
        const uint32_t* b[KEPT];
        V w[KEPT];
        // Past KEPT pairs, the sums go on from the first KEPT pairs' with no offset of their own.
        for (int done = 0; done < total || done == 0; done += KEPT) {
            const int pairs = std::min(KEPT, total - done);
            for (int p = 0; p < pairs; ++p) {
                a[p] = texels + size_t(pair[done + p].mFirst) * pitch;
                b[p] = texels + size_t(pair[done + p].mSecond) * pitch;
                w[p] = O::Set16(pair[done + p].mWeights);
            }
            uint16_t* const columns = done == 0 ? sums : sums + size_t(width + 8) * 4;
            const V start = done == 0 ? offset : O::Zero();
            // One or two pairs (enlargements and the usual reductions) with the count fixed for the compiler.
            // The last vector of a row of N columns or more ends at the area's end: the columns it
            // takes twice are given the same sums again.
            auto across = [&](auto fixed, auto offsetOn) {
                constexpr int PAIRS = decltype(fixed)::value;
                constexpr bool OFFSET = decltype(offsetOn)::value;
                int x = 0;
                for (; x + N <= width; x += N)
                    SumColumns<true, PAIRS, OFFSET>(columns, start, a, b, w, pairs, x, N);
                if (x < width && (WIDE || width >= N))
                    SumColumns<true, PAIRS, OFFSET>(columns, start, a, b, w, pairs, width - N, N);
                else if constexpr (!WIDE)
                    if (x < width)
                        SumColumns<false, PAIRS, OFFSET>(columns, start, a, b, w, pairs, x, width - x);
            };
            // A row whose weights down total the unit (most rows of a reduction) has a zero offset.
            if (pairs == 1)
                across(std::integral_constant<int, 1>(), std::true_type());
            else if (pairs == 2 && done == 0 && f.mRowOffset[i] == 0)
                across(std::integral_constant<int, 2>(), std::false_type());
            else if (pairs == 2)
                across(std::integral_constant<int, 2>(), std::true_type());
            else
                across(std::integral_constant<int, 0>(), std::true_type());
            if (done > 0)
                for (int k = 0; k < width * 4; k += 2 * N)
                    O::Store16(sums + k, O::Add16(O::Load16(sums + k), O::Load16(columns + k)));
        }
    }

    // The bias adds back 32768 times each run's weights, so every pixel's sums are exact in 32
    // bits. QUADS > 0 takes each pixel's run four columns at a time (QUADS of them), as L::QuadSums
    // does; 0 takes it a pair of columns at a time (PAIRS, or the stretch's count at 0), the
    // pixels in a vector side by side.
    template <int QUADS, int PAIRS> static void StretchOf(const FilteredRunStretch& f)
    {
        auto rows = [&f](auto fixed, auto out) {
            constexpr bool WIDE = decltype(fixed)::value;
            // Held apart from f, and in this function's own frame rather than reached through a
            // capture: the stores below could otherwise change them for the compiler.
            const uint16_t* const columns = f.mColumns;
            const int* const sources = f.mSources;
            const int16_t* const weights = f.mWeights;
            const int32_t* const bias = f.mBias;
            const int width = f.mWidth, height = f.mHeight, pairs = PAIRS > 0 ? PAIRS : f.mRunPairs;
            const size_t stride = size_t(f.mStride), pitch = f.mDestPitch;
            uint32_t* const dest = f.mDest;
            alignas(32) uint32_t pixels[N];
            const OpaqueBlend opaque;
            // A copy for the rows down, whose fields can stay in registers for the same reason.
            const FilteredRunStretch down = f;
            for (int i = 0; i < height; ++i) {
                ColumnSums<WIDE>(down, i);
                uint32_t* const row = dest + size_t(i) * pitch;
                auto step = [&](int j, int first) __attribute__((always_inline))
                {
                    V part[4];
                    for (int g = 0; g < 4; ++g) {
                        const int at = first + g * GROUP;
                        V sum = O::Load(reinterpret_cast<const uint32_t*>(bias + size_t(at) * 4));
                        if constexpr (QUADS > 0) {
                            sum =
                                O::Add32(sum, L::template QuadSums<QUADS>(columns, sources + at,
                                                                          weights + size_t(at) * QUADS * 16));
                        } else {
                            for (int m = 0; m < pairs; ++m) {
                                V c = O::LoadColumnPairs(columns, sources + at, 2 * m);
                                V w = O::Load16(reinterpret_cast<const uint16_t*>(weights) +
                                                (size_t(m) * stride + size_t(at)) * 8);
                                sum = O::Add32(sum, L::MulPairs(L::PairUp(c), w));
                            }
                        }
                        part[g] = O::Srl32(sum, 16);
                    }
                    Put<WIDE>(row, j, first, width, out, O::PackPixels(part), pixels, opaque);
                };
                if constexpr (WIDE)
                    Across(width, step);
                else
                    for (int j = 0; j < width; j += N)
                        step(j, LastVectorAt<false>(j, width));
            }
        };
        // Both the rows and the area of N pixels or more, or the short forms.
        if (f.mWidth >= N && f.mAreaWidth >= N)
            ByOutput(f.mOutput, [&](auto out) { rows(std::true_type(), out); });
        else
            rows(std::false_type(), f.mOutput);
    }

    // Where the vector of pixels from j is worked out: a short last one is taken as the row's last N
    // pixels, so that it reads and writes no copies, in a row of N pixels or more (WIDE says so).
    template <bool WIDE> static int LastVectorAt(int j, int width)
    {
        return width - j < N && (WIDE || width >= N) ? width - N : j;
    }

    // value with its lanes before j (pixels first .. j - 1, drawn already) cleared.
    [[gnu::always_inline]] static V FromDrawn(V value, int j, int first)
    {
        static constexpr int32_t KEEP[16] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1};
        static_assert(N <= 8);
        return O::And(value, O::Load(reinterpret_cast<const uint32_t*>(KEEP + 8 - (j - first))));
    }

    // The constants of the blend onto opaque pixels, made once a stretch and hidden from the compiler,
    // which would otherwise build each one again from an immediate in every vector, short of registers.
    struct OpaqueBlend
    {
        V mHigh = O::Hidden(O::Set32(0xFF00FF00)), mUnit = O::Hidden(O::Set16(256)),
          mAlpha = O::Hidden(O::Set32(0xFF000000));
    };

    static bool AllClear(V s, const OpaqueBlend& k) { return O::AllZero(O::And(s, k.mAlpha)); }

    // The blend of s onto the vector of pixels at p where all of them are opaque: each channel
    // (d (256 - a) >> 8) + (s a >> 8), as the split blend gives it. Each channel is taken in the high
    // byte of a 16-bit lane, so that the high half of its product is the shifted share. No byte of
    // the sum carries: the two shares add to at most 255. False (nothing written) where some pixel is
    // not opaque.
    [[gnu::always_inline]] static bool OverOpaque(uint32_t* p, V s, const OpaqueBlend& k)
    {
        const V d = O::Load(p);
        if (!O::AllBitsOf(d, k.mAlpha))
            return false;
        const V w = O::AlphaBoth(s), inv = O::Sub16(k.mUnit, w);
        const V blueRed = O::Add16(O::MulHi16(O::Sll16(d, 8), inv), O::MulHi16(O::Sll16(s, 8), w));
        const V green = O::Add16(O::MulHi16(O::And(d, k.mHigh), inv), O::MulHi16(O::And(s, k.mHigh), w));
        O::Store(p, O::Or(O::Or(blueRed, O::Sll16(green, 8)), k.mAlpha));
        return true;
    }

    // Over-blends the vector of pixels for first on onto the row from j, through the scratch pixels,
    // or stores it. Lanes before j, drawn already, are cleared for the blend: a clear pixel leaves its
    // destination as it was; a store gives them the same values again. WIDE (a row and an area of N
    // pixels or more) leaves out the short vector's copies: with no call in the loops, their constants stay
    // in registers rather than being built again for every vector. SHORT says which short forms a
    // whole vector's blend tries first, and in which order.
    enum Short
    {
        OPAQUE_FIRST, // onto opaque pixels, then a clear vector (the other form leaves both as they were)
        CLEAR_FIRST,  // the other way round, for pictures with clear margins (the effect cells)
        TRIED         // neither: the caller has tried them
    };
    template <bool WIDE, Short SHORT = OPAQUE_FIRST>
    [[gnu::always_inline]] static void Put(uint32_t* row, int j, int first, int width, Output output, V value,
                                           uint32_t* pixels, const OpaqueBlend& k)
    {
        if (output != FilteredRunStretch::BLEND) {
            if (output == FilteredRunStretch::ONTO_CLEAR) {
                // The blend's step onto clear pixels: whole weight wherever the pixel shows.
                const V a = O::Srl32(value, 24);
                value = O::Or(Blit::template MixPixels<Blit::SPLIT_ALL>(
                                  O::Zero(), value, O::AndNot(O::CmpEq32(a, O::Zero()), O::Set32(255))),
                              O::Sll32(a, 24));
            }
            if (WIDE || width - first >= N)
                return O::Store(row + first, value);
            O::Store(pixels, value);
            return void(std::memcpy(row + j, pixels, size_t(width - j) * sizeof(uint32_t)));
        }
        if (first != j)
            value = FromDrawn(value, j, first);
        if (WIDE || width - first >= N) {
            if (SHORT == OPAQUE_FIRST && (OverOpaque(row + first, value, k) || AllClear(value, k)))
                return;
            if (SHORT == CLEAR_FIRST && (AllClear(value, k) || OverOpaque(row + first, value, k)))
                return;
            O::Store(pixels, value);
            return Blit::template OverAt<Blit::SPLIT_ALL>(row + first, pixels);
        }
        O::Store(pixels, value);
        Blit::Tail(row + j, pixels, width - j, &Blit::template OverStep<Blit::SPLIT_ALL>);
    }

    // Each destination pixel the plain mean of a 2 x 2 block (the weights 128 both ways): its
    // sums are the block's sum times 2^14, so the value is that sum over 4, with no products.
    static void Halves(const FilteredRunStretch& f)
    {
        const int width = f.mWidth, height = f.mHeight;
        const Output output = f.mOutput;
        const uint32_t* const texels = f.mTexels + f.mSources[0];
        const size_t texelPitch = f.mTexelPitch, pitch = f.mDestPitch;
        const FilterRowPair* const pairs = f.mPairs;
        const int* const rowFirst = f.mRowFirst;
        uint32_t* const dest = f.mDest;
        alignas(32) uint32_t pixels[N];
        ByOutput(output, [&](auto out) {
            const OpaqueBlend opaque;
            for (int i = 0; i < height; ++i) {
                const FilterRowPair& pair = pairs[rowFirst[i]];
                const uint32_t* const a = texels + size_t(pair.mFirst) * texelPitch;
                const uint32_t* const b = texels + size_t(pair.mSecond) * texelPitch;
                uint32_t* const row = dest + size_t(i) * pitch;
                Across(
                    width, [&](int j, int first) __attribute__((always_inline)) {
                        const size_t at = size_t(first) * 2;
                        auto sums = [&](size_t k) {
                            return O::Srl16(
                                O::Add16(L::PairSums(O::Load(a + k)), L::PairSums(O::Load(b + k))), 2);
                        };
                        Put<true, CLEAR_FIRST>(row, j, first, width, out,
                                               L::PackPairSums(sums(at), sums(at + N)), pixels, opaque);
                    });
            }
        });
    }

    // step(j, first) for each vector of a row of N pixels or more, the last one overlapped.
    template <typename Step> [[gnu::always_inline]] static void Across(int width, Step step)
    {
        int j = 0;
        for (; j + N <= width; j += N)
            step(j, j);
        if (j < width)
            step(j, width - N);
    }

    // rows(output) with the usual output, the blend, fixed for the compiler.
    template <typename Rows> [[gnu::always_inline]] static void ByOutput(Output output, Rows rows)
    {
        if (output == FilteredRunStretch::BLEND)
            rows(std::integral_constant<Output, FilteredRunStretch::BLEND>());
        else
            rows(output);
    }

    // The kept pixels put as the stretch puts its own, the short last vector of a row overlapped.
    static void Blend(const FilteredRunStretch& f)
    {
        const int width = f.mWidth, height = f.mHeight;
        const uint32_t* const values = f.mValues;
        const uint32_t* const shares = f.mOverOpaque;
        const Output output = f.mOutput;
        const size_t pitch = f.mDestPitch;
        uint32_t* const dest = f.mDest;
        alignas(32) uint32_t pixels[N];
        if (width >= N && output == FilteredRunStretch::BLEND) {
            // The usual case, written out so that only the last vector of a row is masked.
            const OpaqueBlend opaque;
            for (int i = 0; i < height; ++i) {
                const uint32_t* const from = values + size_t(i) * size_t(width);
                const uint32_t* const share = shares + size_t(i) * size_t(width);
                uint32_t* const row = dest + size_t(i) * pitch;
                Across(
                    width, [&](int j, int first) __attribute__((always_inline)) {
                        if (!OntoOpaque(row, j, first, share))
                            Put<true, TRIED>(row, j, first, width, FilteredRunStretch::BLEND,
                                             O::Load(from + first), pixels, opaque);
                    });
            }
            return;
        }
        auto rows = [&](auto fixed) {
            constexpr bool WIDE = decltype(fixed)::value;
            const OpaqueBlend opaque;
            for (int i = 0; i < height; ++i) {
                const uint32_t* const from = values + size_t(i) * size_t(width);
                uint32_t* const row = dest + size_t(i) * pitch;
                for (int j = 0; j < width; j += N) {
                    const int first = LastVectorAt<WIDE>(j, width);
                    const V value = WIDE ? Texels<true>(from + first, N) : Texels<false>(from, width);
                    Put<WIDE>(row, j, first, width, output, value, pixels, opaque);
                }
            }
        };
        if (width >= N)
            rows(std::true_type());
        else
            rows(std::false_type());
    }

    // The blend of the vector for first on onto the row, lanes before j left alone, where every pixel
    // shown lands on an opaque one: each channel d (256 - a) / 256 plus the kept share. False
    // (nothing written) where some destination pixel is not opaque.
    [[gnu::always_inline]] static bool OntoOpaque(uint32_t* row, int j, int first, const uint32_t* shares)
    {
        V share = O::Load(shares + first);
        if (first != j)
            share = FromDrawn(share, j, first);
        const V a = O::Srl32(share, 24);
        if (O::AllSet(O::CmpEq32(a, O::Zero())))
            return true;
        const V d = O::Load(row + first);
        if (!O::AllSet(O::CmpEq32(O::Srl32(d, 24), O::Set32(255))))
            return false;
        const V inv = O::Sub16(O::Set16(256), O::Or(a, O::Sll32(a, 16)));
        const V redBlue = O::Srl16(O::Mul16(O::And(d, O::Set32(0x00FF00FF)), inv), 8);
        const V green = O::And(O::Mul16(O::Srl16(d, 8), inv), O::Set32(0xFF00));
        // No byte of the sum carries: each channel's two shares add to at most 255.
        O::Store(row + first, O::Or(O::Add32(O::Or(redBlue, green), share), O::Set32(0xFF000000)));
        return true;
    }

    static void Stretch(const FilteredRunStretch& f)
    {
        if (f.mValues)
            return Blend(f);
        if (f.mHalves && f.mWidth >= N)
            return Halves(f);
        switch (f.mRunPairs) {
        case 1:
            return StretchOf<0, 1>(f);
        case 2:
            return StretchOf<1, 0>(f);
        case 4:
            return StretchOf<2, 0>(f);
        default:
            return StretchOf<0, 0>(f);
        }
    }
};

} // namespace
} // namespace Lumo
