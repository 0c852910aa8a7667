#pragma once
#include <cstdint>

namespace Lumo {

// The Mersenne twister MT19937 behind the process-wide random numbers. Replays rely on its exact
// sequence; it has no lock, so only one thread may draw from it.
class MTRand
{
public:
    static constexpr int kStateSize = 624;
    static constexpr uint32_t kDefaultSeed = 4357;

    constexpr MTRand() { SRand(kDefaultSeed); }

    // Seeds the generator; 0 stands for the default seed 4357.
    constexpr void SRand(uint32_t seed)
    {
        if (seed == 0)
            seed = kDefaultSeed;
        mState[0] = seed;
        for (uint32_t i = 1; i < kStateSize; ++i)
            mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + i;
        mIndex = kStateSize;
    }

    // The next value in 0..0x7FFFFFFF: the standard 32-bit output with its top bit cleared.
    int32_t Next();

private:
    void Regenerate();

    uint32_t mState[kStateSize] = {};
    int32_t mIndex = kStateSize;
};

// Seeds the process-wide generator.
void SeedRandom(uint32_t seed);
// Draws from the process-wide generator: 0..2147483647.
int32_t NextRandom();

} // namespace Lumo
