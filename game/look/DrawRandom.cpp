/*
 * Holds the shared generator state; equal seeds replay the same sequence.
 */
#include "game/look/DrawRandom.h"

namespace Lumo {

uint32_t DrawRandomState::gState = 1;

void SeedDrawRandom(uint32_t seed)
{
    DrawRandomState::gState = seed;
}

} // namespace Lumo
