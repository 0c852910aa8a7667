#include "foundation/Random.h"

namespace Lumo {

namespace {
constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

// Constant-initialised, so it is seeded before any other global's constructor can draw.
constinit MTRand gMTRand;
} // namespace

void MTRand::Regenerate()
{
    // In place and in increasing order: words from 227 on read words already regenerated.
    for (int k = 0; k < kStateSize; ++k) {
        const uint32_t y = (mState[k] & kUpper) | (mState[(k + 1) % kStateSize] & kLower);
        mState[k] = mState[(k + kMiddle) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    mIndex = 0;
}

int32_t MTRand::Next()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<int32_t>(y & 0x7FFFFFFFu);
}

void SeedRandom(uint32_t seed)
{
    gMTRand.SRand(seed);
}

int32_t NextRandom()
{
    return gMTRand.Next();
}

} // namespace Lumo
