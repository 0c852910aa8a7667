#pragma once
#include <cstdint>

namespace Lumo {

namespace DrawRandomState {
// Only DrawRandom and SeedDrawRandom touch it; it is here so that the draw inlines into the effect walk,
// which takes thousands a tick.
extern uint32_t gState;
} // namespace DrawRandomState

// The drawing-only random source (0 .. 32767): visual jitter such as bubbles and particles. It is never
// part of a replay, so play code must keep to NextRandom and never touch this one.
inline int32_t DrawRandom()
{
    DrawRandomState::gState = DrawRandomState::gState * 1103515245u + 12345u;
    return static_cast<int32_t>((DrawRandomState::gState >> 16) & 0x7FFFu);
}
void SeedDrawRandom(uint32_t seed);

} // namespace Lumo
