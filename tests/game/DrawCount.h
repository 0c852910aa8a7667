#pragma once
#include "foundation/Random.h"
#include "game/look/DrawRandom.h"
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

// How many drawing-only values a call draws. Its values are short, so a run of four that follows the call
// is matched against the sequence from the seed.
template <class F> int CountDrawRandom(F&& call, uint32_t seed = 777)
{
    Lumo::SeedDrawRandom(seed);
    call();
    int32_t after[4];
    for (int32_t& v : after)
        v = Lumo::DrawRandom();
    for (int n = 0; n < 100000; ++n) {
        Lumo::SeedDrawRandom(seed);
        for (int k = 0; k < n; ++k)
            Lumo::DrawRandom();
        bool same = true;
        for (int32_t v : after)
            same = same && Lumo::DrawRandom() == v;
        if (same)
            return n;
    }
    return -1;
}

} // namespace LumoTest
