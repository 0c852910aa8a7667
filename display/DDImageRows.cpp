/*
 * Picks the surface row routines matching the current SIMD level, with null for the scalar level.
 */
#include "display/DDImageRows.h"

namespace Lumo {

const SurfaceRows* ActiveSurfaceRows()
{
    switch (CurrentSimdLevel()) {
    case SimdLevel::AVX2:
        return SurfaceRowsAvx2();
    case SimdLevel::SSE2:
        return SurfaceRowsSse2();
    case SimdLevel::SCALAR:
        break;
    }
    return nullptr;
}

} // namespace Lumo
