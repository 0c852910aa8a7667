// The blit rows in 128-bit vectors: four pixels a step, on every x86-64.
#include "graphics/BlitRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "graphics/BlitRowsSimd.h"
#include "graphics/LaneShuffles.h"

namespace Lumo {
namespace {

struct Sse2Ops
{
    static __m128i CmpEq16(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    // Whether v has some of the bits of bits set, but not all of them.
    static bool SomeBitsOf(__m128i v, __m128i bits)
    {
        __m128i set = _mm_and_si128(v, bits);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(set, _mm_setzero_si128())) != 0xFFFF &&
               _mm_movemask_epi8(_mm_cmpeq_epi32(set, bits)) != 0xFFFF;
    }
    // Whether v has none of the bits of bits set.
    static bool NoBitsOf(__m128i v, __m128i bits)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, bits), _mm_setzero_si128())) == 0xFFFF;
    }
    using V = __m128i;
    static constexpr int N = 4;
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set16(int x) { return _mm_set1_epi16(short(x)); }
    static V Set32(uint32_t x) { return _mm_set1_epi32(int(x)); }
    static V Set64Lanes(uint64_t x) { return _mm_set1_epi64x(int64_t(x)); }
    static V Lo8(V v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
    static V Hi8(V v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
    static V Pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    static V UnpackLo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Sll16(V a, int n) { return _mm_slli_epi16(a, n); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndNot(V mask, V b) { return _mm_andnot_si128(mask, b); }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V CmpGt32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    // Lanes under 2^31.
    static V MinLanes(V a, V b)
    {
        V over = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(over, b), _mm_andnot_si128(over, a));
    }
    // Lanes under 2^31 capped at 255.
    static V Min32Byte(V a) { return MinLanes(a, _mm_set1_epi32(255)); }
    static bool AllSet(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    // Whether every bit of v is clear; whether v has every bit of bits set.
    static bool AllZero(V v) { return AllSet(_mm_cmpeq_epi32(v, _mm_setzero_si128())); }
    static bool AllBitsOf(V v, V bits) { return AllSet(_mm_cmpeq_epi32(_mm_and_si128(v, bits), bits)); }
    // v, as a value the compiler no longer knows.
    static V Hidden(V v)
    {
        asm("" : "+x"(v));
        return v;
    }
    static V AddSat8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubSat8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V AddSat16(V a, V b) { return _mm_adds_epu16(a, b); }
    static V Mul32(V a, V b)
    {
        V even = _mm_mul_epu32(a, b);
        V odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
    // N 16-bit pixels in 32-bit lanes, and back.
    static V Load16Wide(const uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    static void Store16Narrow(uint16_t* p, V v)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), Narrow16(v, v));
    }
    static V Load16(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store16(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The low halves of two vectors of 32-bit lanes, in order.
    static V Narrow16(V a, V b)
    {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                               _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    }
    static V AlphaToLanes(V v16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF); }
    // Pixels 0-1 and 2-3 of the unpacked halves, back in order.
    static void StoreUnpacked(uint16_t* p, V lo, V hi)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), hi);
    }
    static V ToF(V v) { return _mm_castps_si128(_mm_cvtepi32_ps(v)); }
    static V DivF(V a, V b) { return _mm_castps_si128(_mm_div_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
    static V TruncF(V v) { return _mm_cvttps_epi32(_mm_castsi128_ps(v)); }

    static V MinSigned16(V a, V b) { return _mm_min_epi16(a, b); }
    static V CmpGt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
    // The lanes of mask (whole lanes set or clear) read from p or written to it; the others untouched.
    static V LoadLanes(const uint32_t* p, V mask)
    {
        alignas(16) uint32_t lanes[N], in[N] = {};
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), mask);
        for (int k = 0; k < N; ++k)
            if (lanes[k])
                in[k] = p[k];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(in));
    }
    static void StoreLanes(uint32_t* p, V mask, V v)
    {
        alignas(16) uint32_t lanes[N], out[N];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), mask);
        _mm_store_si128(reinterpret_cast<__m128i*>(out), v);
        for (int k = 0; k < N; ++k)
            if (lanes[k])
                p[k] = out[k];
    }
    // Each lane's low 16 bits, or its pixel's alpha, in both halves of it.
    static V DupLow16(V v) { return Lanes::DupLow16(v); }
    static V AlphaBoth(V v) { return Lanes::AlphaBoth(v); }
    // Each colour channel c as (c a) >> 8 with the pixel's alpha a, and alpha 0.
    // Worked where the channels lie, as the AVX2 rows do, without widening to 16 bits and packing back: red
    // and blue as the high halves of (c << 8) a, green as the middle byte of its own product.
    static V ColoursTimesAlpha(V s)
    {
        const V alpha = AlphaBoth(s);
        const V redBlue = _mm_mulhi_epu16(_mm_slli_epi16(s, 8), alpha);
        const V green = _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(s, 8), alpha), _mm_set1_epi32(0xFF00));
        return _mm_or_si128(redBlue, green);
    }
    // Each 32-bit lane's value below 65536 in both of its halves, and one below 256 moved to the top byte.
    // (No 32-bit multiply here: the multipliers are not needed.)
    static V BothHalves(V v, V) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }
    static V AlphaByte(V v, V) { return _mm_slli_epi32(v, 24); }
    // (No 32-bit maximum before SSE4.1: lanes of 0 become 1 through a compare.)
    static V AtLeastOne(V v) { return _mm_sub_epi32(v, _mm_cmpeq_epi32(v, _mm_setzero_si128())); }
    static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    // The four channels of column sources[0] + offset and of the one after it.
    static V LoadColumnPairs(const uint16_t* columns, const int* sources, int offset)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + size_t(sources[0] + offset) * 4));
    }
    // Four pixels' channels in 32-bit lanes as four pixels.
    static V PackPixels(const V part[4])
    {
        return _mm_packus_epi16(_mm_packs_epi32(part[0], part[1]), _mm_packs_epi32(part[2], part[3]));
    }
    // line[at[0]] to line[at[3]].
    static V LoadIndexed(const uint32_t* line, const int* at)
    {
        return _mm_setr_epi32(int(line[at[0]]), int(line[at[1]]), int(line[at[2]]), int(line[at[3]]));
    }
    static V LaneIndex() { return _mm_setr_epi32(0, 1, 2, 3); }
    // The texel at each lane's index into base and its right, lower and lower-right neighbours, each
    // pair of neighbours read as one 64-bit word.
    [[gnu::always_inline]] static void FetchQuads(const uint32_t* base, size_t pitch, V index, V t[4])
    {
        alignas(16) uint32_t at[N];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        V top[N], bottom[N];
        for (int k = 0; k < N; ++k) {
            const uint32_t* p = base + at[k];
            top[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            bottom[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch));
        }
        auto split = [](V p01, V p23, V& left, V& right) __attribute__((always_inline)) {
            __m128 a = _mm_castsi128_ps(p01), b = _mm_castsi128_ps(p23);
            left = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            right = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        };
        split(_mm_unpacklo_epi64(top[0], top[1]), _mm_unpacklo_epi64(top[2], top[3]), t[0], t[1]);
        split(_mm_unpacklo_epi64(bottom[0], bottom[1]), _mm_unpacklo_epi64(bottom[2], bottom[3]), t[2], t[3]);
    }
    // Each lane's low half from low and high half from high.
    static V Join16(V low, V high)
    {
        const V lowHalves = _mm_set1_epi32(0xFFFF);
        return _mm_or_si128(_mm_and_si128(low, lowHalves), _mm_andnot_si128(lowHalves, high));
    }
    // Each lane's two signed 16-bit products of a and b, added.
    static V MulAddPairs16(V a, V b) { return _mm_madd_epi16(a, b); }
    // a in the lanes where mask (whole lanes set or clear) is set, b elsewhere.
    static V Choose(V mask, V a, V b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
};

} // namespace

const BlitRows* BlitRowsSse2()
{
    return &BlitRowKernels<Sse2Ops>::TABLE;
}

} // namespace Lumo

#else

const Lumo::BlitRows* Lumo::BlitRowsSse2()
{
    return nullptr;
}

#endif

// The filtered stretch's run form, a block of its own over the ops above.
#include "graphics/MemoryImageTransformRows.h"

#if defined(__SSE2__)
#include "graphics/MemoryImageTransformSimd.h"

namespace Lumo {
namespace {

struct Sse2RunOps
{
    static __m128i Flip(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi8(char(0x80))); }
    static __m128i InterleaveLo(__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); }
    static __m128i InterleaveHi(__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); }
    // Without the byte products of later sets: each lane's two signed bytes times their weights.
    static __m128i MulBytes(__m128i w, __m128i p)
    {
        __m128i first = _mm_srai_epi16(_mm_slli_epi16(p, 8), 8), second = _mm_srai_epi16(p, 8);
        return _mm_add_epi16(_mm_mullo_epi16(first, _mm_and_si128(w, _mm_set1_epi16(0xFF))),
                             _mm_mullo_epi16(second, _mm_srli_epi16(w, 8)));
    }
    static __m128i PairUp(__m128i v) { return _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8)); }
    static __m128i MulPairs(__m128i a, __m128i b) { return _mm_madd_epi16(a, b); }
    // The channels of pixels 0 and 1, and of 2 and 3, added in 16-bit lanes.
    static __m128i PairSums(__m128i v)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        return _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
    }
    static __m128i PackPairSums(__m128i lo, __m128i hi) { return _mm_packus_epi16(lo, hi); }
    // The sums of pixel sources[0], a run of four columns two at a time.
    template <int QUADS>
    static __m128i QuadSums(const uint16_t* columns, const int* sources, const int16_t* weights)
    {
        __m128i sum = _mm_setzero_si128();
        for (int k = 0; k < 2 * QUADS; ++k) {
            const __m128i* p = reinterpret_cast<const __m128i*>(columns + size_t(sources[0] + 2 * k) * 4);
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + k * 8));
            sum = _mm_add_epi32(sum, MulPairs(PairUp(_mm_loadu_si128(p)), w));
        }
        return sum;
    }
};

} // namespace

FilteredRunStretchFn FilteredRunStretchSse2()
{
    return &FilteredRunKernels<Sse2Ops, Sse2RunOps>::Stretch;
}

} // namespace Lumo

#else

Lumo::FilteredRunStretchFn Lumo::FilteredRunStretchSse2()
{
    return nullptr;
}

#endif
