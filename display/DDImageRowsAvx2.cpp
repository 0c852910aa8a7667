// The surface rows in 256-bit vectors: eight pixels a step, built for AVX2 alone and run only after the CPU
// check.
#include "display/DDImageRows.h"

#if defined(__AVX2__)
#include "display/DDImageRowsSimd.h"

namespace {
typedef uint32_t U __attribute__((vector_size(32)));
typedef int32_t I __attribute__((vector_size(32)));
typedef uint16_t H __attribute__((vector_size(16)));
typedef uint16_t H2 __attribute__((vector_size(32)));
typedef uint8_t B8 __attribute__((vector_size(32)));
} // namespace

const Lumo::SurfaceRows* Lumo::SurfaceRowsAvx2()
{
    return &SurfaceRowKernels<U, I, H, H2, B8>::TABLE;
}

#else

const Lumo::SurfaceRows* Lumo::SurfaceRowsAvx2()
{
    return nullptr;
}

#endif
