#pragma once
#include "graphics/BlitRows.h"
#include "raster/SpanTypes.h"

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
    const uint32_t* mDrawn; // the texture's drawn columns, or null
    int32_t mDrawnLevel;    // the level of them this colour needs (DrawnLevel)
    const uint32_t* mDrawnBox; // that level's two bounding words, or null
};

constexpr int SPAN_ROW_BLEND = 1;
constexpr int SPAN_ROW_TINT = 2;

// Destination blocks, as the stores number them: ARGB8888, RGB888, RGB565, RGB555, ADD888.
constexpr int SPAN_ROW_BLOCKS = 5;

// Each row takes its block's pixels (uint32_t or uint16_t).
using SpanStoreRow = void (*)(void* dest, const uint32_t* colours, const uint8_t* codes, int count);
using TexturedRow = void (*)(void* dest, int count, const TexturedRun& span);
// One row of two textured runs side by side, as two triangles' spans meeting on a row: pixels 0 .. split - 1
// from the first run, at (mU, mV) on pixel 0, and split .. count - 1 from the second, at (mSecondU, mSecondV)
// on pixel split.
struct TexturedRowJob
{
    void* mDest;
    int32_t mSplit;
    int32_t mCount;
    uint32_t mU;
    uint32_t mV;
    uint32_t mSecondU;
    uint32_t mSecondV;
};
// n such rows, each run stepping as first and second do (their positions unused); both share the texture and
// colour. A quad's rows come in one call, so what each row would set up again is set up once.
using TexturedRowPairs = void (*)(const TexturedRowJob* rows, int n, const TexturedRun& first,
                                  const TexturedRun& second);
// Rows of nearest texels read in order, one texel a pixel and one texture row a row: width x height pixels
// from dest on, rowBytes apart, from texels on, texelsPerRow apart, in the draw colour (each channel 0..255).
using TexelRows = void (*)(void* dest, size_t rowBytes, const uint32_t* texels, size_t texelsPerRow,
                           int width, int height, const SpanColor& color);

struct SpanRows
{
    // Each block's store of shaded colours and codes, as its scalar store takes each pixel.
    SpanStoreRow mStore[SPAN_ROW_BLOCKS];
    // The textured kernel without vertex colours, fetch, shade and store in one, by block and
    // SPAN_ROW_* bits; null where the level has none.
    TexturedRow mNearest[SPAN_ROW_BLOCKS][4];
    TexturedRow mBilinear[SPAN_ROW_BLOCKS][4];
    // The same for two runs side by side.
    TexturedRowPairs mNearestPair[SPAN_ROW_BLOCKS][4];
    TexturedRowPairs mBilinearPair[SPAN_ROW_BLOCKS][4];
    // The nearest rows' pixels of texels in order, by block and SPAN_ROW_* bits.
    TexelRows mInOrder[SPAN_ROW_BLOCKS][4];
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
