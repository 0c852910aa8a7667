// The surface rows in 128-bit vectors: four pixels a step, on every x86-64.
#include "display/DDImageRows.h"

#if defined(__SSE2__)
#include "display/DDImageRowsSimd.h"

namespace {
typedef uint32_t U __attribute__((vector_size(16)));
typedef int32_t I __attribute__((vector_size(16)));
typedef uint16_t H __attribute__((vector_size(8)));
typedef uint16_t H2 __attribute__((vector_size(16)));
typedef uint8_t B8 __attribute__((vector_size(16)));
} // namespace

const Lumo::SurfaceRows* Lumo::SurfaceRowsSse2()
{
    return &SurfaceRowKernels<U, I, H, H2, B8>::TABLE;
}

#else

const Lumo::SurfaceRows* Lumo::SurfaceRowsSse2()
{
    return nullptr;
}

#endif
