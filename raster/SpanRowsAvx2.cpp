// The span stores in 256-bit vectors: eight pixels a step, built for AVX2 alone and run only after the
// CPU check.
#include "raster/SpanRows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "graphics/LaneShuffles.h"
#include "raster/SpanRowsSimd.h"

namespace Lumo::Raster {
namespace {

struct Avx2SpanOps
{
    using V = __m256i;
    static constexpr int N = 8;
    static constexpr bool kPermute = true;
    // Each lane takes the lane of v its offset (0..7) names.
    static V Permute(V v, V offsets) { return _mm256_permutevar8x32_epi32(v, offsets); }
    static V Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V Load16(const uint16_t* p)
    {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // The low 16 bits of each lane, packed within each half and the halves' quarters brought together.
    static void Store16(uint16_t* p, V v)
    {
        const V w = _mm256_and_si256(v, _mm256_set1_epi32(0xFFFF));
        const V packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(w, w), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    // The first n lanes (n below 8) from memory, the others 0; the lanes past n are never touched.
    static V FirstLanes(size_t n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(int(n)), Lanes()); }
    static V LoadFirst(const uint32_t* p, size_t n)
    {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), FirstLanes(n));
    }
    static void StoreFirst(uint32_t* p, size_t n, V v)
    {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), FirstLanes(n), v);
    }
    static V LoadBytes(const uint8_t* p)
    {
        int64_t eight;
        std::memcpy(&eight, p, 8);
        return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
    }
    static uint32_t First32(V v) { return uint32_t(_mm256_cvtsi256_si32(v)); }
    static V BroadcastFirst(V v) { return _mm256_broadcastd_epi32(_mm256_castsi256_si128(v)); }
    static V Lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set32(uint32_t x) { return _mm256_set1_epi32(int(x)); }
    static V AddSatU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V SubSatU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V Mul(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    // The high half of each 16-bit product.
    static V MulHi16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V Srl16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V Srl32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V Sll32(V a, int n) { return _mm256_slli_epi32(a, n); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    static V AndNot(V mask, V b) { return _mm256_andnot_si256(mask, b); }
    static V Select(V mask, V a, V b) { return _mm256_blendv_epi8(b, a, mask); }
    static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static bool AllSet(V mask) { return _mm256_movemask_epi8(mask) == -1; }
    static V CmpGt32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V MulLo32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    static V Sra32(V a, int n) { return _mm256_srai_epi32(a, n); }
    // The full product of two values below 65536: it fits the low 32 bits.
    static V Mul16To32(V a, V b) { return _mm256_mullo_epi32(a, b); }
    static V LessUnsigned(V a, V b)
    {
        const V sign = _mm256_set1_epi32(int(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(b, sign), _mm256_xor_si256(a, sign));
    }
    // Texels at the lanes' indices where the mask is set, else 0. Plain loads: the gather instruction is
    // slower than eight of them on CPUs with the gather-sampling mitigation. Masked lanes read texel 0,
    // so no lane branches.
    [[gnu::always_inline]] static V Gather(const uint32_t* texels, V index, V mask)
    {
        alignas(32) uint32_t at[N];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(index, mask));
        const V t =
            _mm256_setr_epi32(int(texels[at[0]]), int(texels[at[1]]), int(texels[at[2]]), int(texels[at[3]]),
                              int(texels[at[4]]), int(texels[at[5]]), int(texels[at[6]]), int(texels[at[7]]));
        return _mm256_and_si256(t, mask);
    }
    // The texels at each lane's index and the next, every one of them inside the texture: a pair a load,
    // split into firsts and seconds (the shuffles work within halves, the permute puts the quarters back
    // in lane order).
    static void GatherPairs(const uint32_t* texels, V index, V& first, V& second)
    {
        alignas(32) uint32_t at[N];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        int64_t pair[N];
        for (int i = 0; i < N; ++i)
            std::memcpy(&pair[i], texels + at[i], sizeof(int64_t));
        const __m256 low = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[0], pair[1], pair[2], pair[3]));
        const __m256 high = _mm256_castsi256_ps(_mm256_setr_epi64x(pair[4], pair[5], pair[6], pair[7]));
        first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)), 0xD8);
        second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0xDD)), 0xD8);
    }
    // Bytes 0..7 (Lo) or 8..15 (Hi) of each half into the high bytes of 16-bit lanes: two pixels a half.
    static V WidenLo8(V v) { return _mm256_unpacklo_epi8(_mm256_setzero_si256(), v); }
    static V WidenHi8(V v) { return _mm256_unpackhi_epi8(_mm256_setzero_si256(), v); }
    // The low 16 bits of each 32-bit lane into the four 16-bit lanes its pixel has after WidenLo8 or WidenHi8.
    static V SpreadLo16(V w)
    {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1,
                                                       0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
    }
    static V SpreadHi16(V w)
    {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8,
                                                       9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
    }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    // Each lane's low 16 bits, or its top byte, in both of its 16-bit halves.
    static V DupLow16(V w) { return Lanes::DupLow16(w); }
    static V AlphaBoth(V v) { return Lanes::AlphaBoth(v); }
    static V PackSatU16(V low, V high) { return _mm256_packus_epi16(low, high); }
    // Sixteen 16-bit pixels, their lanes in the order Pack16 leaves them: a pack works within halves.
    static V LoadPacked16(const uint16_t* p)
    {
        return _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), 0xD8);
    }
    static void StorePacked16(uint16_t* p, V v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(v, 0xD8));
    }
    // Two vectors of values below 65536 as one of 16-bit lanes.
    static V Pack16(V a, V b) { return _mm256_packus_epi32(a, b); }
    static V ToF(V v) { return _mm256_castps_si256(_mm256_cvtepi32_ps(v)); }
    static V TruncF(V v) { return _mm256_cvttps_epi32(_mm256_castsi256_ps(v)); }
    static V DivF(V a, V b)
    {
        return _mm256_castps_si256(_mm256_div_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b)));
    }
};

} // namespace

const SpanRows* SpanRowsAvx2()
{
    static constexpr SpanRows TABLE = SpanRowKernels<Avx2SpanOps>::MakeTable();
    return &TABLE;
}

} // namespace Lumo::Raster

#else

const Lumo::Raster::SpanRows* Lumo::Raster::SpanRowsAvx2()
{
    return nullptr;
}

#endif
