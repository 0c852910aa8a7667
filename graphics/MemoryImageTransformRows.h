#pragma once
// The filtered stretch in vector form for pictures whose destination pixels each take one run of
// neighbouring columns: down, each destination row's source rows two at a time as byte products;
// across, each pixel's run two columns at a time as 16-bit products. Every sum is the plain
// loops' to the bit. Chosen by the blit rows' SIMD level.
#include <cstddef>
#include <cstdint>

namespace Lumo {

// Two source rows of one destination row and their weights down, each at most 255 and the two
// together at most 256 (a row of weight 256 comes as itself twice at 128).
struct FilterRowPair
{
    int mFirst, mSecond; // rows of the area
    uint16_t mWeights;   // first | second << 8
};

struct FilteredRunStretch
{
    uint32_t* mDest; // the first destination pixel
    size_t mDestPitch;
    int mWidth, mHeight;
    const uint32_t* mTexels; // the area's corner
    size_t mTexelPitch;
    int mAreaWidth;
    // Destination row i takes the pairs [mRowFirst[i], mRowFirst[i + 1]), and mRowOffset[i]:
    // 128 times its weights down less 32768, modulo 65536, which turns the products of the
    // pixels less 128 into the column sums less 32768 that the signed products across take.
    const FilterRowPair* mPairs;
    const int* mRowFirst;
    const uint16_t* mRowOffset;
    uint16_t* mColumns; // scratch, (mAreaWidth + 8) x 8
    // The first column of pixel j's run, inside the area; runs on to mStride (a multiple of 8)
    // with zero weights.
    const int* mSources;
    // Each pair of columns' two weights, alternating, four times over (once for each channel):
    // pair m of pixel j at (j x mRunPairs + m) x 8 when mRunPairs is 2 or 4 (the rows then take
    // four columns at a time), at (m x mStride + j) x 8 otherwise.
    const int16_t* mWeights;
    // 32768 times the total weight of pixel j's run, at j x 4, once for each channel.
    const int32_t* mBias;
    int mRunPairs;
    int mStride;
    // Pixel j takes columns mSources[0] + 2j and the one after, and each row one pair, all at 128.
    bool mHalves;
    // Where the pixels go (lanes past mWidth are left alone but for the blend's).
    enum Output : uint8_t
    {
        BLEND,     // over-blended onto mDest
        STORE,     // stored as they are, for a caller that keeps them
        ONTO_CLEAR // stored as the blend onto clear pixels gives them: mDest holds nothing yet
    };
    Output mOutput;
    // When set, nothing is stretched: these pixels, mWidth a row, kept from a stretch of the same
    // picture, are over-blended onto mDest as the stretch itself would blend them.
    const uint32_t* mValues;
    // With mValues, each of them as its share of a blend onto an opaque pixel: every colour byte
    // times the pixel's alpha, over 256, and the alpha byte as it is. The blend's split rounding
    // makes the two shares add exactly, so over opaque pixels only the destination's is worked out.
    const uint32_t* mOverOpaque;
};

class MemoryImage;
class FRect;
class Rect;

// Rows first to first + count - 1 of the filtered stretch of the source rectangle s of src onto a
// destination whose clipped part is d, over-blended onto out (row first at out, pitch in pixels):
// the pixels MemoryImage's filtered stretch gives there, for callers that keep them elsewhere. With
// clear, out's rows are taken as clear pixels, whatever they hold, and all written.
void FilteredStretchRows(MemoryImage* src, const Rect& d, const FRect& s, int first, int count, uint32_t* out,
                         size_t outPitch, bool clear = false);

using FilteredRunStretchFn = void (*)(const FilteredRunStretch& stretch);

// The routine for the blit rows' current level, or null at the scalar level.
FilteredRunStretchFn ActiveFilteredRunStretch();

// Each variant's routine (null when not built for this CPU family).
FilteredRunStretchFn FilteredRunStretchSse2();
FilteredRunStretchFn FilteredRunStretchAvx2();

} // namespace Lumo
