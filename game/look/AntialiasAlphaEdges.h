#pragma once
#include <cstdint>

namespace Lumo {

class MemoryImage;

// Smooths the stair steps of a generated alpha mask in place; only alpha bytes change.
// The caller announces the change to the image afterwards.
void AntialiasAlphaEdges(MemoryImage* image);

// Rewrites the alpha of the run [runStart, runEnd) of one row: rising, falling, or (split) rising
// over the first half and falling over the rest.
void RampAlphaRow(bool split, uint32_t* runEnd, uint32_t* runStart, bool falling);
// The same for a column run: every stride-th pixel from runStart up to runEnd (exclusive).
void RampAlphaColumn(bool split, uint32_t* runStart, int stride, uint32_t* runEnd, bool falling);

} // namespace Lumo
