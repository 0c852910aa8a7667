#pragma once
#include "tools/datagen/Canvas.h"
#include "tools/datagen/ResourceRows.h"

namespace Lumo::DataGen {

// Draws one image resource at its table size (or at the given smaller size for the mini profile).
Canvas PaintImage(const Row& row, int width, int height);

// The peg colours of a sheet row (0 blue, 1 orange, 2 purple, 3 green).
Rgba PegColour(int type);
// A friendly figure's hue for character number n.
uint32_t CharacterHue(int n);

} // namespace Lumo::DataGen
