#pragma once
#include <cstdint>

namespace Lumo {

// One vertex of a textured triangle: destination pixels, texture position 0..1, packed 0xAARRGGBB (0 = none).
struct TriVertex
{
    float mX = 0.0f;
    float mY = 0.0f;
    float mU = 0.0f;
    float mV = 0.0f;
    uint32_t mColor = 0;
};

} // namespace Lumo
