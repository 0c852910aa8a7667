// The shown surface's double copy and its compare in 256-bit vectors, built for AVX2 alone and run only after
// the CPU check.
#include "platform/DirectDrawState.h"

#include <bit>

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

std::pair<size_t, size_t> DifferingSpanAvx2(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp)
{
    auto differing = [&](size_t at) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
        return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, y)));
    };
    // What is left of a row at either end, under a vector's width, goes to the narrower road.
    size_t first = 0;
    bool found = false;
    for (; first + 32 <= bytes; first += 32)
        if (const uint32_t d = differing(first)) {
            first += static_cast<size_t>(std::countr_zero(d));
            found = true;
            break;
        }
    if (!found) {
        const size_t tail = DifferingSpanSse2(a + first, b + first, bytes - first, 1).first;
        if (first + tail == bytes)
            return {bytes, bytes};
        first += tail;
    }
    size_t last = bytes;
    found = false;
    for (; last >= first + 32; last -= 32)
        if (const uint32_t d = differing(last - 32)) {
            last -= static_cast<size_t>(std::countl_zero(d));
            found = true;
            break;
        }
    if (!found)
        last = first + DifferingSpanSse2(a + first, b + first, last - first, 1).second;
    return {first / bpp * bpp, (last + bpp - 1) / bpp * bpp};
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

std::pair<size_t, size_t> DifferingSpanAvx2(const uint8_t* a, const uint8_t* b, size_t bytes, size_t bpp)
{
    return DifferingSpanSse2(a, b, bytes, bpp);
}

#endif

} // namespace Platform
