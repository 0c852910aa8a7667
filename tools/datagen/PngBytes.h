#pragma once
#include <cstdint>
#include <vector>

namespace Lumo::DataGen {

// A PNG file in memory from 0xAARRGGBB pixels: RGBA, or grey when alphaOnly (the alpha as the grey level).
// Pixels back from PNG bytes as 0xAARRGGBB (grey files give white with the grey as alpha); false when the
// bytes are not a PNG.
bool DecodePng(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& argb, int& width, int& height);

std::vector<uint8_t> EncodePng(const std::vector<uint32_t>& argb, int width, int height,
                               bool alphaOnly = false);

} // namespace Lumo::DataGen
