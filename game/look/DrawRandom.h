#pragma once
#include <cstdint>

namespace Lumo {

// The drawing-only random source (0 .. 32767): visual jitter such as bubbles and particles. It is never
// part of a replay, so play code must keep to NextRandom and never touch this one.
int32_t DrawRandom();
void SeedDrawRandom(uint32_t seed);

} // namespace Lumo
