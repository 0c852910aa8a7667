// The span stores in 128-bit vectors: four pixels a step, the baseline every x86-64 runs.
#include "raster/SpanRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include "graphics/LaneShuffles.h"
#include "raster/SpanRowsSimd.h"

namespace Lumo::Raster {
namespace {

struct Sse2SpanOps
{
    using V = __m128i;
    static constexpr int N = 4;
    static constexpr bool kPermute = false;
    static V Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V Load16(const uint16_t* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    // The low 16 bits of each lane; the sign copy makes the saturating pack exact.
    static void Store16(uint16_t* p, V v)
    {
        const V s = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(s, s));
    }
    static V LoadBytes(const uint8_t* p)
    {
        int32_t four;
        std::memcpy(&four, p, 4);
        const V zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
    }
    static uint32_t First32(V v) { return uint32_t(_mm_cvtsi128_si32(v)); }
    static V BroadcastFirst(V v) { return _mm_shuffle_epi32(v, 0); }
    static V Lanes() { return _mm_setr_epi32(0, 1, 2, 3); }
    static V Zero() { return _mm_setzero_si128(); }
    static V Set32(uint32_t x) { return _mm_set1_epi32(int(x)); }
    static V AddSatU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V Mul(V a, V b) { return _mm_madd_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    // The high half of each 16-bit product.
    static V MulHi16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V Srl16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V Srl32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm_slli_epi32(a, n); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V Or(V a, V b) { return _mm_or_si128(a, b); }
    static V AndNot(V mask, V b) { return _mm_andnot_si128(mask, b); }
    static V Select(V mask, V a, V b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static bool AllSet(V mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
    static V CmpGt32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    // The low 32 bits of each lane's product.
    static V MulLo32(V a, V b)
    {
        const V even = _mm_mul_epu32(a, b);
        const V odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
    static V Sra32(V a, int n) { return _mm_srai_epi32(a, n); }
    // The full product of two values below 65536.
    static V Mul16To32(V a, V b)
    {
        return _mm_add_epi32(_mm_mullo_epi16(a, b), _mm_slli_epi32(_mm_mulhi_epu16(a, b), 16));
    }
    static V LessUnsigned(V a, V b)
    {
        const V sign = _mm_set1_epi32(int(0x80000000u));
        return _mm_cmpgt_epi32(_mm_xor_si128(b, sign), _mm_xor_si128(a, sign));
    }
    // Texels at the lanes' indices where the mask is set, else 0. Masked lanes read texel 0, so no
    // lane branches.
    [[gnu::always_inline]] static V Gather(const uint32_t* texels, V index, V mask)
    {
        alignas(16) uint32_t at[N];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_and_si128(index, mask));
        const V t =
            _mm_setr_epi32(int(texels[at[0]]), int(texels[at[1]]), int(texels[at[2]]), int(texels[at[3]]));
        return _mm_and_si128(t, mask);
    }
    // The texels at each lane's index and the next, every one of them inside the texture: a pair a load,
    // split into firsts and seconds.
    static void GatherPairs(const uint32_t* texels, V index, V& first, V& second)
    {
        alignas(16) uint32_t at[N];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        int64_t pair[N];
        for (int i = 0; i < N; ++i)
            std::memcpy(&pair[i], texels + at[i], sizeof(int64_t));
        const __m128 low = _mm_castsi128_ps(_mm_set_epi64x(pair[1], pair[0]));
        const __m128 high = _mm_castsi128_ps(_mm_set_epi64x(pair[3], pair[2]));
        first = _mm_castps_si128(_mm_shuffle_ps(low, high, 0x88));
        second = _mm_castps_si128(_mm_shuffle_ps(low, high, 0xDD));
    }
    // Bytes 0..7 (Lo) or 8..15 (Hi) into the high bytes of 16-bit lanes: two pixels each.
    static V WidenLo8(V v) { return _mm_unpacklo_epi8(_mm_setzero_si128(), v); }
    static V WidenHi8(V v) { return _mm_unpackhi_epi8(_mm_setzero_si128(), v); }
    // The low 16 bits of each 32-bit lane into the four 16-bit lanes its pixel has after WidenLo8 or WidenHi8.
    static V SpreadLo16(V w)
    {
        const V pair = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xA0), 0xA0);
        return _mm_unpacklo_epi32(pair, pair);
    }
    static V SpreadHi16(V w)
    {
        const V pair = _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xA0), 0xA0);
        return _mm_unpackhi_epi32(pair, pair);
    }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    // Each lane's low 16 bits, or its top byte, in both of its 16-bit halves.
    static V DupLow16(V w) { return Lanes::DupLow16(w); }
    static V AlphaBoth(V v) { return Lanes::AlphaBoth(v); }
    static V PackSatU16(V low, V high) { return _mm_packus_epi16(low, high); }
    // Eight 16-bit pixels in lane order, as Pack16 leaves them.
    static V LoadPacked16(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void StorePacked16(uint16_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // Two vectors of values below 65536 as one of 16-bit lanes; the sign copy makes the saturating pack exact.
    static V Pack16(V a, V b)
    {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    }
    static V ToF(V v) { return _mm_castps_si128(_mm_cvtepi32_ps(v)); }
    static V TruncF(V v) { return _mm_cvttps_epi32(_mm_castsi128_ps(v)); }
    static V DivF(V a, V b) { return _mm_castps_si128(_mm_div_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b))); }
};

} // namespace

const SpanRows* SpanRowsSse2()
{
    static constexpr SpanRows TABLE = SpanRowKernels<Sse2SpanOps>::MakeTable();
    return &TABLE;
}

} // namespace Lumo::Raster

#else

const Lumo::Raster::SpanRows* Lumo::Raster::SpanRowsSse2()
{
    return nullptr;
}

#endif
