// The shown surface's double copy in 256-bit vectors, built for AVX2 alone and run only after the CPU check.
#include "platform/DirectDrawState.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace Platform {

#if defined(__AVX2__)

bool HasCopyTwiceAvx2()
{
    return true;
}

void CopyTwiceAvx2(uint8_t* first, uint8_t* second, const uint8_t* from, size_t bytes)
{
    size_t at = 0;
    for (; at + 64 <= bytes; at += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + at), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + at + 32), high);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + at), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + at + 32), high);
    }
    if (at + 32 <= bytes) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + at), v);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(second + at), v);
        at += 32;
    }
    CopyTwiceSse2(first + at, second + at, from + at, bytes - at);
}

#else

bool HasCopyTwiceAvx2()
{
    return false;
}

void CopyTwiceAvx2(uint8_t* first, uint8_t* second, const uint8_t* from, size_t bytes)
{
    CopyTwiceSse2(first, second, from, bytes);
}

#endif

} // namespace Platform
