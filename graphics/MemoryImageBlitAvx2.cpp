// The blit rows in 256-bit vectors: eight pixels a step, built for AVX2 alone and run only after the CPU
// check.
#include "graphics/BlitRows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "graphics/BlitRowsSimd.h"
#include "graphics/LaneShuffles.h"

namespace Lumo {
namespace {

struct Avx2Ops
{
    static __m256i CmpEq16(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
    // Whether v has some of the bits of bits set, but not all of them.
    static bool SomeBitsOf(__m256i v, __m256i bits) { return _mm256_testnzc_si256(v, bits) != 0; }
    // Whether v has none of the bits of bits set.
    static bool NoBitsOf(__m256i v, __m256i bits) { return _mm256_testz_si256(v, bits) != 0; }
    using V = __m256i;
    static constexpr int N = 8;
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set16(int x) { return _mm256_set1_epi16(short(x)); }
    static V Set32(uint32_t x) { return _mm256_set1_epi32(int(x)); }
    static V Set64Lanes(uint64_t x) { return _mm256_set1_epi64x(int64_t(x)); }
    static V Lo8(V v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
    static V Hi8(V v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
    static V Pack16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V UnpackLo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Srl16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Sll16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V mask, V b) { return _mm256_andnot_si256(mask, b); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V CmpGt32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V Min32Byte(V a) { return _mm256_min_epi32(a, _mm256_set1_epi32(255)); }
    static V MinLanes(V a, V b) { return _mm256_min_epi32(a, b); }
    static bool AllSet(V mask) { return _mm256_movemask_epi8(mask) == -1; }
    // Whether every bit of v is clear; whether v has every bit of bits set.
    static bool AllZero(V v) { return _mm256_testz_si256(v, v) != 0; }
    static bool AllBitsOf(V v, V bits) { return _mm256_testc_si256(v, bits) != 0; }
    // v, as a value the compiler no longer knows.
    static V Hidden(V v)
    {
        asm("" : "+x"(v));
        return v;
    }
    static V AddSat8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubSat8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V AddSat16(V a, V b) { return _mm256_adds_epu16(a, b); }
    static V Mul32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    // N 16-bit pixels in 32-bit lanes, and back.
    static V Load16Wide(const uint16_t* p)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store16Narrow(uint16_t* p, V v)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(Narrow16(v, v)));
    }
    static V Load16(const uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store16(uint16_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // The low halves of two vectors of 32-bit lanes, in order (the pack works per 128-bit half).
    static V Narrow16(V a, V b)
    {
        V packed = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_slli_epi32(a, 16), 16),
                                      _mm256_srai_epi32(_mm256_slli_epi32(b, 16), 16));
        return _mm256_permute4x64_epi64(packed, 0xD8);
    }
    static V AlphaToLanes(V v16) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v16, 0xFF), 0xFF); }
    // The unpacked halves hold pixels 0-1 and 4-5, and 2-3 and 6-7: back in order.
    static void StoreUnpacked(uint16_t* p, V lo, V hi)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 16), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    static V ToF(V v) { return _mm256_castps_si256(_mm256_cvtepi32_ps(v)); }
    static V DivF(V a, V b)
    {
        return _mm256_castps_si256(_mm256_div_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b)));
    }
    static V TruncF(V v) { return _mm256_cvttps_epi32(_mm256_castsi256_ps(v)); }

    static V MinSigned16(V a, V b) { return _mm256_min_epi16(a, b); }
    static V CmpGt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    // The lanes of mask (whole lanes set or clear) read from p or written to it; the others untouched.
    static V LoadLanes(const uint32_t* p, V mask)
    {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
    }
    static void StoreLanes(uint32_t* p, V mask, V v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v); }
    // Each lane's low 16 bits, or its pixel's alpha, in both halves of it.
    static V DupLow16(V v) { return Lanes::DupLow16(v); }
    static V AlphaBoth(V v) { return Lanes::AlphaBoth(v); }
    // Each colour channel c as (c a) >> 8 with the pixel's alpha a, and alpha 0. Blue and red, moved a byte
    // up in their 16-bit halves, take the high half of their product with the alpha; green, moved down to
    // the low byte, the low half, whose top byte is the same in green's place: one shuffle and two shifts,
    // where unpacking each byte beside the alpha took five shuffles.
    static V ColoursTimesAlpha(V s)
    {
        const V alpha = _mm256_shuffle_epi8(s, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1,
                                                                15, -1, 15, -1, 3, -1, 3, -1, 7, -1, 7, -1,
                                                                11, -1, 11, -1, 15, -1, 15, -1));
        const V redBlue = _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), alpha);
        const V green =
            _mm256_and_si256(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), alpha), _mm256_set1_epi32(0xFF00));
        return _mm256_or_si256(redBlue, green);
    }
    // Each 32-bit lane's value below 65536 in both of its halves, and one below 256 moved to the top byte,
    // with the multipliers 0x10001 and 0x1000000 (hidden from the compiler, which would make them shifts):
    // the multiplies run beside the shifts, which are what a blend has most of.
    static V BothHalves(V v, V multiplier) { return _mm256_mullo_epi32(v, multiplier); }
    static V AlphaByte(V v, V multiplier) { return _mm256_mullo_epi32(v, multiplier); }
    static V AtLeastOne(V v) { return _mm256_max_epi32(v, _mm256_set1_epi32(1)); }
    static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    // The four channels of columns sources[0] + offset and the one after it in the low half, those of
    // sources[1] + offset and the one after it in the high half.
    static V LoadColumnPairs(const uint16_t* columns, const int* sources, int offset)
    {
        return _mm256_loadu2_m128i(
            reinterpret_cast<const __m128i*>(columns + size_t(sources[1] + offset) * 4),
            reinterpret_cast<const __m128i*>(columns + size_t(sources[0] + offset) * 4));
    }
    // Four vectors of two pixels' channels in 32-bit lanes (one pixel a half) as eight pixels, in order.
    static V PackPixels(const V part[4])
    {
        V bytes =
            _mm256_packus_epi16(_mm256_packs_epi32(part[0], part[1]), _mm256_packs_epi32(part[2], part[3]));
        return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }
    // line[at[0]] to line[at[7]].
    static V LoadIndexed(const uint32_t* line, const int* at)
    {
        __m128i lo = _mm_setr_epi32(int(line[at[0]]), int(line[at[1]]), int(line[at[2]]), int(line[at[3]]));
        __m128i hi = _mm_setr_epi32(int(line[at[4]]), int(line[at[5]]), int(line[at[6]]), int(line[at[7]]));
        return _mm256_set_m128i(hi, lo);
    }
    static V LaneIndex() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    // The texel at each lane's index into base and its right, lower and lower-right neighbours. Each pair of
    // neighbours is read as one 64-bit word broadcast from memory and the words are joined by blends, which
    // leaves the shuffle port (the loop's busiest) only the final split; the indices, too, are read back from
    // memory rather than extracted, for the same reason. Both are faster here than the gather instructions.
    [[gnu::always_inline]] static void FetchQuads(const uint32_t* base, size_t pitch, V index, V t[4])
    {
        alignas(32) uint32_t at[N];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        // Otherwise the compiler takes the indices out of the register, one shuffle each.
        asm("" : "+m"(at));
        // The pair sits at any 4-byte boundary: read through memcpy, which the compiler still makes the one
        // broadcast load.
        auto pair = [&](const uint32_t* row, int k) __attribute__((always_inline)) {
            long long word;
            __builtin_memcpy(&word, row + at[k], sizeof word);
            return _mm256_set1_epi64x(word);
        };
        // The pairs of pixels k, k + 1, k + 4 and k + 5 in order.
        auto four = [&](const uint32_t* row, int k) __attribute__((always_inline)) {
            return _mm256_castsi256_ps(
                _mm256_blend_epi32(_mm256_blend_epi32(pair(row, k), pair(row, k + 1), 0x0C),
                                   _mm256_blend_epi32(pair(row, k + 4), pair(row, k + 5), 0xC0), 0xF0));
        };
        auto split = [&](const uint32_t* row, V& left, V& right) __attribute__((always_inline)) {
            __m256 a = four(row, 0), b = four(row, 2);
            left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        split(base, t[0], t[1]);
        split(base + pitch, t[2], t[3]);
    }
    // Each lane's low half from low and high half from high.
    static V Join16(V low, V high) { return _mm256_blend_epi16(low, high, 0xAA); }
    // Each lane's two signed 16-bit products of a and b, added.
    static V MulAddPairs16(V a, V b) { return _mm256_madd_epi16(a, b); }
    // a in the lanes where mask (whole lanes set or clear) is set, b elsewhere.
    static V Choose(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
};

} // namespace

const BlitRows* BlitRowsAvx2()
{
    return &BlitRowKernels<Avx2Ops>::TABLE;
}

} // namespace Lumo

#else

const Lumo::BlitRows* Lumo::BlitRowsAvx2()
{
    return nullptr;
}

#endif

// The filtered stretch's run form, a block of its own over the ops above.
#include "graphics/MemoryImageTransformRows.h"

#if defined(__AVX2__)
#include "graphics/MemoryImageTransformSimd.h"

namespace Lumo {
namespace {

struct Avx2RunOps
{
    static __m256i Flip(__m256i v) { return _mm256_xor_si256(v, _mm256_set1_epi8(char(0x80))); }
    static __m256i InterleaveLo(__m256i a, __m256i b) { return _mm256_unpacklo_epi8(a, b); }
    static __m256i InterleaveHi(__m256i a, __m256i b) { return _mm256_unpackhi_epi8(a, b); }
    static __m256i MulBytes(__m256i w, __m256i p) { return _mm256_maddubs_epi16(w, p); }
    static __m256i PairUp(__m256i v)
    {
        const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8,
                                               9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
        return _mm256_shuffle_epi8(v, order);
    }
    static __m256i MulPairs(__m256i a, __m256i b) { return _mm256_madd_epi16(a, b); }
    // The channels of pixels 2k and 2k + 1 added, in 16-bit lanes: sums 0-1 in the low half, 2-3 in
    // the high one.
    static __m256i PairSums(__m256i v)
    {
        const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, //
                                               0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        return _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, order), _mm256_set1_epi8(1));
    }
    // The pair sums of pixels 0-7 and 8-15 as eight pixels, in order.
    static __m256i PackPairSums(__m256i lo, __m256i hi)
    {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8);
    }
    // The sums of pixels sources[0] and sources[1], a run of four columns a vector: each half
    // holds two columns of one pixel, and the halves are added at the end.
    template <int QUADS>
    static __m256i QuadSums(const uint16_t* columns, const int* sources, const int16_t* weights)
    {
        __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
        auto run = [&](int source, int q) {
            return PairUp(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + size_t(source + 4 * q) * 4)));
        };
        auto weight = [&](int pixel, int q) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + (pixel * QUADS + q) * 16));
        };
        for (int q = 0; q < QUADS; ++q) {
            a = _mm256_add_epi32(a, MulPairs(run(sources[0], q), weight(0, q)));
            b = _mm256_add_epi32(b, MulPairs(run(sources[1], q), weight(1, q)));
        }
        return _mm256_add_epi32(_mm256_blend_epi32(a, b, 0xF0), _mm256_permute2x128_si256(a, b, 0x21));
    }
};

} // namespace

FilteredRunStretchFn FilteredRunStretchAvx2()
{
    return &FilteredRunKernels<Avx2Ops, Avx2RunOps>::Stretch;
}

} // namespace Lumo

#else

Lumo::FilteredRunStretchFn Lumo::FilteredRunStretchAvx2()
{
    return nullptr;
}

#endif
