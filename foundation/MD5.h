#pragma once
#include <cstddef>
#include <cstdint>

class BigInt;

namespace Lumo {

// MD5 message digest (RFC 1321).
struct MD5Context
{
    uint32_t mState[4];
    uint32_t mCount[2]; // bits hashed, low word first
    uint8_t mBuffer[64];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const void* bytes, size_t length);
void MD5Final(uint8_t digest[16], MD5Context& context);
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

// The digest bits that data-file signatures cover; below the 96-bit verification modulus.
constexpr int HASH_DIGEST_BITS = 94;

// The MD5 digest of the bytes as a number (first digest byte most significant), cut to its top
// HASH_DIGEST_BITS bits.
void HashToBigInt(const void* bytes, size_t length, BigInt& result);

} // namespace Lumo
