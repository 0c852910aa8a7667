#include "game/look/DrawRandom.h"

namespace Lumo {

namespace {
uint32_t gDrawRandomState = 1;
}

int32_t DrawRandom()
{
    gDrawRandomState = gDrawRandomState * 1103515245u + 12345u;
    return static_cast<int32_t>((gDrawRandomState >> 16) & 0x7FFFu);
}

void SeedDrawRandom(uint32_t seed)
{
    gDrawRandomState = seed;
}

} // namespace Lumo
