#pragma once
#include <cstdint>
#include <string>

namespace Lumo {

class Graphics;

// Draws the text in the shadow colour (packed 0xAARRGGBB, plain 0xRRGGBB is opaque) offset right and down,
// then in the context's own colour at (x, y).
void DrawShadowed(Graphics* g, const std::string& text, int x, int y, uint32_t shadowColor, int offset);

} // namespace Lumo
