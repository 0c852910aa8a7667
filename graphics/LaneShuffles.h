#pragma once
// Shuffles the vector kernels of the rasterizer and of the image blits share: each 32-bit lane's low 16 bits,
// or its pixel's alpha, in both 16-bit halves of the lane. Internal to each file that includes them, so a
// copy built for AVX2 never stands in for the SSE2 one.
#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace Lumo::Lanes {

[[gnu::always_inline]] static inline __m128i DupLow16(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0);
}

[[gnu::always_inline]] static inline __m128i AlphaBoth(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_srli_epi16(v, 8), 0xF5), 0xF5);
}

#if defined(__AVX2__)
[[gnu::always_inline]] static inline __m256i DupLow16(__m256i v)
{
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4,
                                                   5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
}

[[gnu::always_inline]] static inline __m256i AlphaBoth(__m256i v)
{
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1,
                                                   3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
}
#endif

} // namespace Lumo::Lanes
