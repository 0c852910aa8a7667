#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Lumo {

// Vector versions of the blitters' inner rows, chosen once from the CPU's features.
// Every row gives the same pixels as the plain loops it stands in for.
enum class SimdLevel
{
    SCALAR,
    SSE2,
    AVX2
};

// A rectangle of destination and source pixels of one size; pitches in pixels.
struct BlitRect
{
    uint32_t* mDest;
    size_t mDestPitch;
    const uint32_t* mSrc;
    size_t mSrcPitch;
    int mWidth;
    int mHeight;
};

// One contribution of the filtered stretch across a row: source column to slot.
struct StretchTap
{
    int mSource;
    int mSlot;
    uint32_t mWeight;
};

// One destination row of the filtered stretch: the source rows (already at the area's
// left edge) with their weights, whose total is at most 256, then the taps across, whose
// slots are offset by one; the sums are cut to 8 bits and over-blended onto dest with
// every channel's two products divided apart.
struct FilteredRow
{
    uint32_t* mDest;
    int mWidth;
    const uint32_t* const* mRows;
    const uint32_t* mWeights;
    int mRowCount;
    int mAreaWidth;
    const StretchTap* mTaps;
    int mTapCount;
    uint16_t* mColumns; // (mAreaWidth + 8) x 4
    uint32_t* mSums;    // (mWidth + 4) x 4
    uint32_t* mPixels;  // mWidth
};

// One row of the bilinear rotated blit (normal mode): texel quads at (u, v) >> 16 of
// mBase, every one inside the source, stepped by (du, dv); tinted by mTint when mTinted.
struct RotatedSpan
{
    uint32_t* mDest;
    const uint32_t* mBase;
    size_t mPitch;
    int64_t mU, mV, mDU, mDV;
    int64_t mCount;
    uint32_t mTint;
    bool mTinted;
};

// The display surface layouts the vector rows know: channels in their usual places.
enum class SurfaceLayout
{
    X888,
    R565,
    X555
};

struct BlitRows
{
    // Untinted over-blend onto a destination with alpha (blue divided in two halves).
    void (*mOver)(const BlitRect& rect);
    // Untinted blend onto an opaque destination: opaque pixels copied, clear ones skipped.
    void (*mOntoOpaque)(const BlitRect& rect);
    // Tinted over-blend (tint 0xAARRGGBB); grey when the three tint channels are equal.
    void (*mTint)(const BlitRect& rect, uint32_t tint, bool grey);
    // Saturating add of the source scaled by the factors (0x00RRGGBB) / 256, and by the
    // source alpha when useAlpha; white adds the plain (or alpha-scaled) source.
    void (*mAdd)(const BlitRect& rect, uint32_t factors, bool useAlpha, bool white);
    // The quick stretch's row: the untinted blit's over-blend of line[columns[j]] onto dest[j].
    void (*mOverGathered)(uint32_t* dest, const uint32_t* line, const int* columns, int count);
    void (*mFilteredRow)(const FilteredRow& row);
    // Each of count rows, in order.
    void (*mRotatedRows)(const RotatedSpan* rows, size_t count);
    // The same rows added (saturating) onto dest; the tint scales the sums by its alpha and channels.
    void (*mRotatedAddRows)(const RotatedSpan* rows, size_t count);
    // Surface rows over native source values (the surface's layout below, the source alpha in
    // the top byte); dest is a row of 16- or 32-bit pixels as the layout has them.
    // Each channel added with saturation; pixels whose value & skip is 0 are left alone, the
    // others lose a 32-bit pixel's top byte.
    void (*mSurfaceAdd)(void* dest, const uint32_t* src, int count, SurfaceLayout layout, uint32_t skip);
    // The premultiplied over-blend: each channel of dest times (256 - alpha) >> 8, plus the value
    // (its top byte too on 32 bits); pixels of alpha 0 are left alone. With fiveBit, 565 and 555
    // take the straight blit's form instead: all channels at once times (256 - alpha) >> 3, >> 5.
    void (*mSurfaceOver)(void* dest, const uint32_t* src, int count, SurfaceLayout layout, bool fiveBit);
    // ARGB pixels in the layout's native form (as ToNative gives them for a display of that layout).
    void (*mToNative)(uint32_t* out, const uint32_t* argb, int count, SurfaceLayout layout);
    // The untinted rotated row into a surface row of the layout at dest (the span's own
    // destination and tint unused): the bilinear sums >> 8 plus each destination channel times
    // the weight left (256 less the four weights) >> 8; 565 and 555 scale the destination in
    // 5 bits, all channels at once. With the span's mTinted set the row adds instead: each
    // channel's sum scaled by its factor in mTint (0x00RRGGBB) as the surface's add tables are
    // indexed, capped at the channel's maximum.
    void (*mSurfaceRotatedRow)(void* dest, const RotatedSpan& row, SurfaceLayout layout);
};

// The rows for the current level, or null at the scalar level.
const BlitRows* ActiveBlitRows();

// The best level this CPU runs, found once.
SimdLevel BestSimdLevel();
SimdLevel CurrentSimdLevel();
// The same without a call, for draws too small to pay for one: set with the level, and before any
// draw, when the program starts.
extern std::atomic<SimdLevel> gSimdLevelInForce;
inline SimdLevel SimdLevelInForce()
{
    return gSimdLevelInForce.load(std::memory_order_relaxed);
}
// Chooses a level (capped at the best one) so that tests and benchmarks can compare
// each variant with the plain loops; returns the level in force.
SimdLevel SetSimdLevel(SimdLevel level);

// The tables of each variant (null when not built for this CPU family).
const BlitRows* BlitRowsSse2();
const BlitRows* BlitRowsAvx2();

} // namespace Lumo
