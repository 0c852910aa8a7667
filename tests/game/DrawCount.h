#pragma once
#include "foundation/Random.h"
#include <cstdint>

namespace LumoTest {

// How many NextRandom values a call draws: the generator is reseeded, the call made, and the next value
// looked up in a fresh copy of the sequence.
template <class F> int CountDraws(F&& call, uint32_t seed = 777)
{
    Lumo::SeedRandom(seed);
    call();
    int32_t next = Lumo::NextRandom();
    Lumo::MTRand fresh;
    fresh.SRand(seed);
    for (int n = 0; n < 1000000; ++n)
        if (fresh.Next() == next)
            return n;
    return -1;
}

} // namespace LumoTest
