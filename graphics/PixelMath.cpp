#include "graphics/PixelMath.h"

namespace Lumo {

namespace {

constexpr std::array<uint8_t, 65536> MakeBlendWeights()
{
    std::array<uint8_t, 65536> table{};
    for (uint32_t destAlpha = 0; destAlpha < 256; ++destAlpha)
        for (uint32_t a = 1; a < 256; ++a) {
            uint32_t outA = destAlpha + (255 - destAlpha) * a / 255;
            table[(destAlpha << 8) | a] = static_cast<uint8_t>(a * 255 / outA);
        }
    return table;
}

} // namespace

// Built at compile time, so it is ready before any other global is constructed.
constexpr std::array<uint8_t, 65536> gBlendWeightTable = MakeBlendWeights();

} // namespace Lumo
