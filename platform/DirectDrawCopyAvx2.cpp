// The shown surface's row copy in 256-bit vectors, built for AVX2 alone and run only after the CPU check.
#include "platform/DirectDrawState.h"

#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace Platform {

#if defined(__AVX2__)

// The answer is fixed when the file is compiled: true says the vector loop below was built in, not
// that the processor can run it.
bool HasCopyRowAvx2()
{
    return true;
}

// Neither pointer needs alignment, but the two ranges must not overlap, as the tail goes through
// memcpy. For 300 bytes, two 128-byte rounds reach 256, one 32-byte step reaches 288, and memcpy
// moves the last 12.
void CopyRowAvx2(uint8_t* to, const uint8_t* from, size_t bytes)
{
    size_t at = 0;
    for (; at + 128 <= bytes; at += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at + 96), d);
    }
    // Fewer than 128 bytes are left here, so this runs at most three times.
    for (; at + 32 <= bytes; at += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + at),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at)));
    // Copies the remaining 0 to 31 bytes exactly, so nothing past the row's end is read or
    // written.
    std::memcpy(to + at, from + at, bytes - at);
}

#else

bool HasCopyRowAvx2()
{
    return false;
}

// Without AVX2 the function still exists, so callers link in either build and get their row copied
// by the SSE2 version.
void CopyRowAvx2(uint8_t* to, const uint8_t* from, size_t bytes)
{
    CopyRowSse2(to, from, bytes);
}

#endif

} // namespace Platform
