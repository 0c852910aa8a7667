#pragma once
#include "graphics/BlitRows.h"

#include <cstdint>

// The stores of a span's row in vectors, chosen once from the CPU's features. A kernel shades a run of
// pixels into colours and codes, and the row stores them; every variant gives the scalar store's pixels.

namespace Lumo::Raster {

// A code below 240 is the blend's source alpha, the colour premultiplied by it.
constexpr uint8_t SPAN_CODE_OPAQUE = 254;
constexpr uint8_t SPAN_CODE_SKIP = 255;

// A run of a textured span: the texture, the 16.16 texture position of its first pixel (for bilinear
// texels already moved back half a texel) and its step, and the draw colour, each channel 0..255. Rows
// take textures narrower than 65536 texels.
struct TexturedRun
{
    const uint32_t* mTexels;
    uint32_t mWidth;
    uint32_t mCount; // texels; an index at or past it reads 0
    uint32_t mU;
    uint32_t mV;
    uint32_t mStepU;
    uint32_t mStepV;
    uint32_t mAlpha;
    uint32_t mRed;
    uint32_t mGreen;
    uint32_t mBlue;
};

constexpr int SPAN_ROW_BLEND = 1;
constexpr int SPAN_ROW_TINT = 2;

struct SpanRows
{
    // Onto 32-bit ARGB with alpha, as StoreArgb8888 stores each pixel.
    void (*mStoreArgb8888)(uint32_t* dest, const uint32_t* colours, const uint8_t* codes, int count);
    // The textured kernel without vertex colours, fetch, shade and store in one, by SPAN_ROW_* bits;
    // null where the level has none.
    void (*mNearestArgb8888[4])(uint32_t* dest, int count, const TexturedRun& span);
    void (*mBilinearArgb8888[4])(uint32_t* dest, int count, const TexturedRun& span);
};

const SpanRows* SpanRowsSse2(); // null where not built
const SpanRows* SpanRowsAvx2();
const SpanRows& ScalarSpanRows();

// The rows in use: the best the CPU runs unless a test asked for a lower level.
const SpanRows& ActiveSpanRows();
SimdLevel BestSpanSimdLevel();
// Returns the level set, capped at what the CPU runs.
SimdLevel SetSpanSimdLevel(SimdLevel level);

} // namespace Lumo::Raster
