/*
 * Computes MD5 digests incrementally and reduces a digest to a big number. The order is MD5Init,
 * any number of MD5Update calls, then MD5Final, which pads through MD5Update, writes the digest
 * and zeroes the context, so the next hash needs a new MD5Init. Bytes that do not fill a 64-byte
 * block wait in the context's buffer, while full blocks go through MD5Transform into the four
 * state words.
 */
#include "foundation/MD5.h"

#include "foundation/BigInt.h"

#include <cstring>

namespace Lumo {

namespace {

// Per-round shift amounts.
constexpr int SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// floor(abs(sin(i + 1)) * 2^32), as the algorithm defines its additive constants.
constexpr uint32_t SINES[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie in 1 to 31, as all the SHIFTS do: with 0 the right shift would be by 32, which is
// undefined for a 32-bit value.
uint32_t RotateLeft(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Low byte first whatever the machine's byte order: 0x67452301 is written as 01 23 45 67.
void EncodeWords(uint8_t* out, const uint32_t* in, size_t words)
{
    for (size_t i = 0; i < words; i++)
        for (int b = 0; b < 4; b++)
            out[i * 4 + b] = static_cast<uint8_t>(in[i] >> (8 * b));
}

} // namespace

void MD5Init(MD5Context& context)
{
    context.mState[0] = 0x67452301;
    context.mState[1] = 0xefcdab89;
    context.mState[2] = 0x98badcfe;
    context.mState[3] = 0x10325476;
    context.mCount[0] = 0;
    context.mCount[1] = 0;
    std::memset(context.mBuffer, 0, sizeof(context.mBuffer));
}

void MD5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; i++)
        x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) |
               (static_cast<uint32_t>(block[i * 4 + 3]) << 24);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; i++) {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round visits all 16 words in its own order: this one starts at word 1 (81 % 16)
            // and steps by 5, the next starts at 5 and steps by 3, the last at 0 and steps by 7.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // The four variables shift roles each step; d must be saved first because the new b still
        // needs the old a, which d then replaces.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + SINES[i] + x[k], SHIFTS[round][i % 4]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Update(MD5Context& context, const void* bytes, size_t length)
{
    // Also keeps a null pointer with zero length away from memcpy.
    if (length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(bytes);
    // The count is in bits, so dividing by 8 and taking the low six bits gives the number of bytes
    // already waiting in the buffer.
    size_t index = (context.mCount[0] >> 3) & 0x3F;
    uint64_t bits = (static_cast<uint64_t>(context.mCount[1]) << 32) | context.mCount[0];
    bits += static_cast<uint64_t>(length) << 3;
    context.mCount[0] = static_cast<uint32_t>(bits);
    context.mCount[1] = static_cast<uint32_t>(bits >> 32);

    size_t room = 64 - index;
    size_t i = 0;
    // With 60 bytes waiting and 10 arriving, room is 4: those complete and hash the block, and the
    // last 6 move to the buffer's start.
    if (length >= room) {
        std::memcpy(context.mBuffer + index, input, room);
        MD5Transform(context.mState, context.mBuffer);
        for (i = room; i + 63 < length; i += 64)
            MD5Transform(context.mState, input + i);
        index = 0;
    }
    std::memcpy(context.mBuffer + index, input + i, length - i);
}

void MD5Final(uint8_t digest[16], MD5Context& context)
{
    uint8_t bits[8];
    // The length must be saved before padding, because MD5Update counts the padding bytes too.
    EncodeWords(bits, context.mCount, 2);
    size_t index = (context.mCount[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving exactly 8 for the length. At least one byte is needed
    // for the 0x80 mark: index 55 gives 1, while index 56 gives 64, the whole padding array.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    uint8_t padding[64] = {0x80};
    MD5Update(context, padding, padLen);
    MD5Update(context, bits, 8);
    EncodeWords(digest, context.mState, 4);
    std::memset(&context, 0, sizeof(context));
}

void HashToBigInt(const void* bytes, size_t length, BigInt& result)
{
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes, length);
    uint8_t digest[16];
    MD5Final(digest, context);

    BigInt value;
    for (uint8_t b : digest) {
        value <<= 8;
        value += BigInt(b);
    }
    // A digest with fewer significant bits than the width is kept whole.
    int shift = value.BitLength() - HASH_DIGEST_BITS;
    // The cut counts from the highest set bit: 128 significant bits are shifted by 34, but 120 by
    // just 26.
    if (shift > 0)
        value = BigInt::ShiftRight(value, shift);
    result = value;
}

} // namespace Lumo
